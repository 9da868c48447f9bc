/*
 * Loads a building and its doors from a level record, keeps the list of actors inside and carries
 * that list through saved games. Loading, entering and leaving all change mlistOccupants, and they
 * set the actors' shown flags according to whether one of the two body carriers is inside.
 * Serialize stores only the list and the knife, so ShowOccupantsAsEntered has to work the flags
 * out again from the actors' own state. The level engine turns indices and references into actors,
 * so it must exist before occupants are loaded or serialized.
 */
#include "game/spatial/KRSectorBuilding.h"

#include <string>
#include <vector>

#include "engine/QLError.h"
#include "engine/QLFile.h"
#include "engine/QLFileField.h"
#include "engine/QLRecordReader.h"
#include "game/spatial/KRActorInterface.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRElementInterface.h"
#include "game/spatial/KREngineInterface.h"
#include "game/spatial/KRFastFindGrid.h"

namespace {

const char* const kSource = "game/spatial/KRSectorBuilding";
constexpr uint32_t kBrannock = 271;
constexpr uint32_t kQuintaro = 1295;
// The smallest door record: flags, an empty polygon, three points and no
// patch.
constexpr uint64_t kSmallestDoor = 40;
constexpr uint32_t kLyingAnimation = 14;
// Compared with the action state, while kLyingAnimation is compared with the animation number, so
// the two values are not interchangeable.
constexpr uint32_t kLyingAsBody = 6;

// What Brannock or Quintaro inside sees: a knocked-out human not lying as a
// body, or an NPC whose corpse the script lets in or with a knife in it.
bool IsBodyInSight(const KRActorInterface& inside) {
    const uint32_t kind = inside.GetActorType();
    // The mask 0x7 is wider than the 0xF test below: type 0x17 passes both, but 271 (0x10F) has
    // bit 3 set and passes only this one.
    const bool knockedOut = (kind & 0x7) == 0x7 && inside.GetAnimation() != kLyingAnimation &&
                            inside.IsConcussed() && inside.GetActionState() != kLyingAsBody;
    const bool body = (kind & 0xF) == 0x7 && (inside.HasCorpseInBuildingFlag() || inside.HasKnifeStuck());
    return knockedOut || body;
}

}  // namespace

int KRSectorBuilding::LoadFromFile(QLRecordReader& parent, KRFastFindGrid& grid, QLArray<KRElement*>&) {
    QLRecordReader& r = parent;
    // The reader is shared with the enclosing record, so the size returned is the difference from
    // this position.
    const uint64_t start = r.Consumed();
    uint16_t capacity = 0, count = 0;
    if (!r.Read(capacity) || !r.Read(count) || !r.CheckCount(count, 2, "occupants")) return -1;
    // The capacity in the record is read only to keep the stream in step; its value is dropped for
    // the fixed 100.
    muwCapacity = kCapacity;
    std::vector<uint16_t> indices(count);
    for (uint16_t& index : indices)
        if (!r.Read(index)) return -1;
    uint16_t doors = 0;
    if (!r.Read(doors) || !r.CheckCount(doors, kSmallestDoor, "doors")) return -1;
    // Occupants are placed at the door read last, so this stays null when the record has no doors.
    KRDoor* last = nullptr;
    for (unsigned i = 0; i < doors; ++i) {
        auto* door = new KRDoor;
        if (door->LoadFromFile(r, grid, this) < 0) {
            delete door;
            return -1;
        }
        grid.mArrayDoors.InsertLast(door);
        last = door;
    }
    if (count == 0) return static_cast<int>(r.Consumed() - start);
    if (last == nullptr) return r.Fail("building %d has %u occupants and no door to put them at", mswNumber, count), -1;
    const KREngineInterface* engine = KREngineInterface::mpEngineInterface;
    const int actors = engine != nullptr ? engine->GetNumberOfActors() : 0;
    // All indices are checked before the first actor is touched, so a bad one leaves nobody half
    // placed. Without an engine the number of actors is 0 and every index fails here, which keeps
    // the loop below from using a null engine.
    for (uint16_t index : indices)
        if (index >= actors) return r.Fail("building %d: occupant %u is beyond the %d actors", mswNumber, index, actors), -1;
    // Interiors lie on the last layer: 4 layers give 3. With no layers it stays 0, as 0 - 1 would
    // wrap to 65535.
    const uint16_t level = grid.muwNumberOfLayers > 0 ? grid.muwNumberOfLayers - 1 : 0;
    for (uint16_t index : indices) {
        KRElementActor* actor = engine->GetActor(index);
        mlistOccupants.InsertLast(actor);
        if (KRActorInterface* who = KRActorInterfaceOf(actor)) {
            who->SetShown(false);
            who->PlaceAt(level, this, last->mSecondPoint);
        }
    }
    return static_cast<int>(r.Consumed() - start);
}

void KRSectorBuilding::Enter(KRElementActor* actor) {
    // Listed first, so the loop at the end also covers the newcomer.
    mlistOccupants.InsertLast(actor);
    if (KRActorInterface* entering = KRActorInterfaceOf(actor)) entering->EnterBuilding(this);
    const KRActorInterface* who = KRActorInterfaceOf(actor);
    const uint32_t type = who != nullptr ? who->GetActorType() : 0;
    if (type != kBrannock && type != kQuintaro) return;
    // A matching type proves the actor interface exists, since the type is 0 without one. Clearing
    // the pointer keeps the same knife from being handed back at the next entry.
    if (type == kBrannock && mpKnife != nullptr) {
        KRActorInterfaceOf(actor)->TakeKnifeBack();
        mpKnife = nullptr;
    }
    // The two who carry bodies see the bodies inside.
    for (KRElementActor* occupant : mlistOccupants)
        if (KRActorInterface* inside = KRActorInterfaceOf(occupant); inside != nullptr && IsBodyInSight(*inside))
            inside->SetShown(true);
}

void KRSectorBuilding::Leave(KRElementActor* actor) {
    // The villains inside hear of it before the leaver is gone from the list.
    if (KRActorInterface* leaving = KRActorInterfaceOf(actor)) leaving->LeaveBuilding();
    // An actor who is not listed gives a negative index; nothing is deleted, but the rest of the
    // method still runs for him.
    const int at = mlistOccupants.Find(actor);
    if (at >= 0) mlistOccupants.Delete(at);
    KRActorInterface* who = KRActorInterfaceOf(actor);
    // Out of the door he is in plain view again: an occupant hidden inside
    // would otherwise walk the level unseen, unclickable and blind.
    if (who != nullptr) who->SetShown(true);
    const uint32_t type = who != nullptr ? who->GetActorType() : 0;
    if (type != kBrannock && type != kQuintaro) return;
    // The other of the two still inside keeps the others shown.
    if (StandsInside(type == kBrannock ? kQuintaro : kBrannock)) return;
    // This hides everyone left inside, not just the bodies. The leaver is already off the list, so
    // the flag set for him above survives.
    for (KRElementActor* occupant : mlistOccupants)
        if (KRActorInterface* inside = KRActorInterfaceOf(occupant)) inside->SetShown(false);
}

bool KRSectorBuilding::StandsInside(uint32_t type) const {
    for (KRElementActor* occupant : mlistOccupants) {
        const KRActorInterface* inside = KRActorInterfaceOf(occupant);
        const KRElementInterface* element = KRElementInterfaceOf(occupant);
        // The sector number must match as well as the list entry. The cast brings the signed
        // serial number to the unsigned form the element reports, as -1 would otherwise never
        // equal 65535.
        if (inside != nullptr && inside->GetActorType() == type && element != nullptr &&
            element->GetSectorNumber() == static_cast<uint16_t>(mswNumber))
            return true;
    }
    return false;
}

void KRSectorBuilding::ShowOccupantsAsEntered() {
    const bool carrierInside = StandsInside(kBrannock) || StandsInside(kQuintaro);
    for (KRElementActor* occupant : mlistOccupants) {
        KRActorInterface* inside = KRActorInterfaceOf(occupant);
        const KRElementInterface* element = KRElementInterfaceOf(occupant);
        if (inside == nullptr) continue;
        // With no carrier inside, a body in sight falls through to the last test and is hidden
        // there.
        if (carrierInside && IsBodyInSight(*inside)) {
            inside->SetShown(true);
            continue;
        }
        // Those the level's record put inside stay in play, hidden; a body
        // carried in was hidden when its carrier walked out. Whoever walked
        // in or was put in by the script left play and stays shown, as
        // entering leaves him.
        const bool body = IsBodyInSight(*inside) || inside->IsUnconscious() || inside->GetActionState() == kLyingAsBody;
        if ((element != nullptr && element->IsInPlay()) || body) inside->SetShown(false);
    }
}

int KRSectorBuilding::GetKindOfOccupants(uint16_t& count) const {
    if (mlistOccupants.IsEmpty()) return kNobody;
    uint16_t villains = 0, civilians = 0;
    for (KRElementActor* occupant : mlistOccupants) {
        const KRActorInterface* who = KRActorInterfaceOf(occupant);
        if (who == nullptr || (who->GetActorType() & 0xF) != 0x7 || who->GetAnimation() == kLyingAnimation) continue;
        // Villains are picked by five bits: 0x17 counts as a villain, 0x07 as a civilian, and
        // 0x10F was already skipped by the four-bit test above.
        ++((who->GetActorType() & 0x1F) == 0x17 ? villains : civilians);
    }
    // Villains take precedence: one villain among five civilians answers kVillains with a count of
    // 1. If everyone inside was skipped, the count becomes 0 and the answer is kNobody.
    if (villains > 0) {
        count = villains;
        return kVillains;
    }
    count = civilians;
    return civilians > 0 ? kCivilians : kNobody;
}

void KRSectorBuilding::DisplayDoors(QLDrawManager* manager, unsigned surface, const QLGeoBoundingBox2D& view,
                                    float zoom, unsigned short colour) {
    KRSectorMotionArea::DisplayDoors(manager, surface, view, zoom, colour);
}

bool KRSectorBuilding::Serialize(QLFile& file) {
    KREngineInterface* engine = KREngineInterface::mpEngineInterface;
    if (engine == nullptr) {
        QLError(false, kSource, __LINE__, "Building %d: its occupants are saved or loaded without a level engine.",
                mswNumber);
        return false;
    }
    // The same variable is written when saving and overwritten when loading, so it starts with the
    // expected value.
    uint16_t marker = kMarker;
    if (file.mbRead) {
        QLRecordReader reader(file, "building " + std::to_string(mswNumber));
        uint16_t count = 0;
        if (!reader.Read(count) || !reader.CheckCount(count, 4, "occupants")) return false;
        // The old occupants are dropped only after the count has passed its check; a failure
        // further on leaves the list partly filled.
        mlistOccupants.Destroy();
        for (unsigned i = 0; i < count; ++i) {
            KRElementActor* actor = nullptr;
            if (!engine->ReadActorReference(reader, actor)) return false;
            mlistOccupants.InsertLast(actor);
        }
        if (!engine->ReadProjectileReference(reader, mpKnife) || !reader.Read(marker)) return false;
        if (marker != kMarker) return reader.Fail("Read error: File has shifted.");
    } else {
        // The order of writing (count, actors, knife, marker) must stay the same as the order of
        // reading above.
        uint16_t count = static_cast<uint16_t>(mlistOccupants.Count());
        if (QLSerializeField(file, count) < 0) return file.ReportFailure(kSource, __LINE__);
        for (KRElementActor* actor : mlistOccupants)
            if (!engine->WriteActorReference(file, actor)) return false;
        if (!engine->WriteProjectileReference(file, mpKnife) || QLSerializeField(file, marker) < 0)
            return file.ReportFailure(kSource, __LINE__);
    }
    return true;
}
