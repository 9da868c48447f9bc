/*
 * Loads a zone's polygon, place and script class from the level, keeps the list of actors in the
 * zone, and raises its script events when Enter or Leave is called. Loading settles whether events
 * run: HasRunningScript needs both the has-script byte and a successful bind, and EnterOne and
 * LeaveOne test it before they raise an event. Enter and Leave share Cross, which handles the
 * actor first and then its followers. Serialize saves or restores the occupants and, with level
 * scripts on, the script variables.
 */
#include "game/spatial/KRSectorScript.h"

#include <string>
#include <vector>

#include "engine/QLError.h"
#include "engine/QLFile.h"
#include "engine/QLFileField.h"
#include "engine/QLRecordReader.h"
#include "game/KRglobalOptions.h"
#include "game/spatial/KRActorInterface.h"
#include "game/spatial/KRElementInterface.h"
#include "game/spatial/KREngineInterface.h"

namespace {
const char* const kSource = "game/spatial/KRSectorScript";
constexpr uint16_t kMarker = 0x7777;
constexpr int kReferenceSize = 4;

}  // namespace

KRSectorScript::KRSectorScript() : KRSector(KRsectorTypeScriptArea), KRObjectScript(kKindSector) {}

int KRSectorScript::LoadFromFile(QLRecordReader& parent) {
    const int polygon = KRSector::LoadFromFile(parent);
    if (polygon < 0) return -1;
    if (!parent.Read(muwLevel) || !parent.Read(mswSectorNumber) || !parent.Read(mbHasScript)) return -1;
    // Level, number and flag take 2 + 2 + 1 = 5 bytes. A name adds its 2-byte length and its own
    // bytes, so a 10-byte name gives polygon + 17 at the end.
    if (mbHasScript == 0) return polygon + 5;
    uint16_t length = 0;
    if (!parent.Read(length) || !parent.CheckCount(length, 1, "script class name")) return -1;
    // The name is still passed over so that the reader stands at the next record, and clearing the
    // flag keeps HasRunningScript false.
    if (gGlobalOptions.mbScriptOption == 0) {
        mbHasScript = 0;
        return parent.Skip(length) ? polygon + 7 + length : -1;
    }
    std::vector<char> name(length);
    if (length != 0 && !parent.ReadBytes(name.data(), length)) return -1;
    SetScriptName(name.data(), length);
    InitializeExtensions();
    mbScriptBound = Bind(mpszScriptName);
    // The zone is its own virtual machine; the pointer is set before Initialize is called below.
    mpVirtualMachine = this;
    if (mbScriptBound)
        IZoneScript::Initialize();
    else  // the zone keeps its flag; its events are skipped
        QLError(false, kSource, __LINE__,
                "Structural error in KRD, a Sector has got a script reference that does not exist !");
    return polygon + 7 + length;
}

int KRSectorScript::LoadFromFile(QLFile& file) {
    QLRecordReader reader(file, "script sector " + std::to_string(mswNumber));
    return LoadFromFile(reader);
}

namespace {
// A carried body's own followers are walked too; a loop of carriers ends here.
constexpr int kScriptZoneMostFollowers = 8;

int ScriptZoneFollowersOf(KRElementActor* actor, KRElementActor* (&followers)[2]) {
    KRActorInterface* body = KRActorInterfaceOf(actor);
    return body != nullptr ? body->GetZoneFollowers(followers) : 0;
}
}  // namespace

void KRSectorScript::Enter(KRElementActor* actor) { Cross(actor, true, 0); }

void KRSectorScript::Leave(KRElementActor* actor) { Cross(actor, false, 0); }

// Depth starts at 0 and the call at depth 8 returns at once, so a chain is followed through eight
// actors. If two actors named each other as followers, the walk would alternate between them and
// still end there.
void KRSectorScript::Cross(KRElementActor* actor, bool entering, int depth) {
    if (actor == nullptr || depth >= kScriptZoneMostFollowers) return;
    if (entering)
        EnterOne(actor);
    else
        LeaveOne(actor);
    KRElementActor* followers[2] = {};
    const int count = ScriptZoneFollowersOf(actor, followers);
    for (int i = 0; i < count; ++i) Cross(followers[i], entering, depth + 1);
}

void KRSectorScript::EnterOne(KRElementActor* actor) {
    KRElementInterface* element = KRElementInterfaceOf(actor);
    if (element == nullptr) return;
    if (mlistOccupants.Find(actor) >= 0) {
        const QLGeoPoint2D at = element->GetMapPoint();
        QLError(false, kSource, __LINE__, "VERBOTEN : Actor entering a script sector twice (%3.2f,%3.2f) !", at.x,
                at.y);
    } else {
        mlistOccupants.InsertLast(actor);
    }
    // The event is raised for a reported double entry too; only the list insertion is skipped.
    if (HasRunningScript()) IZoneScript::EnterZone(element->GetElement());
}

void KRSectorScript::LeaveOne(KRElementActor* actor) {
    KRElementInterface* element = KRElementInterfaceOf(actor);
    if (element == nullptr) return;
    const int index = mlistOccupants.Find(actor);
    if (index >= 0) {
        // The actor is off the list before ExitZone is raised, so a handler that looks at the
        // occupants no longer finds it.
        mlistOccupants.Delete(index);
    } else {
        const QLGeoPoint2D at = element->GetMapPoint();
        QLError(false, kSource, __LINE__, "VERBOTEN : Actor leaving a script sector he hadn't entered (%3.2f,%3.2f) !",
                at.x, at.y);
    }
    if (HasRunningScript()) IZoneScript::ExitZone(element->GetElement());
}

bool KRSectorScript::IsReallyInside(KRElement* element) const {
    const KRElementInterface* inside = KRElementInterfaceOf(element);
    if (inside == nullptr) return false;
    // The cast compares the motion-area number as unsigned: a stored -1 becomes 65535 rather than
    // being promoted to a negative int.
    return inside->GetLevel() == muwLevel && inside->GetSectorNumber() == static_cast<uint16_t>(mswSectorNumber) &&
           IsInside_p(inside->GetMapPoint());
}

bool KRSectorScript::Serialize(QLFile& file) {
    KREngineInterface* engine = KREngineInterface::mpEngineInterface;
    if (engine == nullptr) {
        QLError(false, kSource, __LINE__, "Script sector %d: its occupants are saved or loaded without a level engine.",
                mswNumber);
        return false;
    }
    if (file.mbRead) {
        QLRecordReader reader(file, "script sector " + std::to_string(mswNumber));
        uint16_t count = 0;
        // The count is checked before the list is emptied, so a count that is refused leaves the
        // occupants as they were. A reference that fails later leaves those read so far.
        if (!reader.Read(count) || !reader.CheckCount(count, kReferenceSize, "occupants")) return false;
        mlistOccupants.Destroy();
        for (unsigned i = 0; i < count; ++i) {
            KRElementActor* actor = nullptr;
            if (!engine->ReadActorReference(reader, actor)) return false;
            // Inserted directly rather than through Enter: restoring a game raises no EnterZone
            // and does not walk the followers, which have references of their own if they were
            // listed.
            if (actor != nullptr) mlistOccupants.InsertLast(actor);
        }
    } else {
        uint16_t count = static_cast<uint16_t>(mlistOccupants.Count());
        if (QLSerializeField(file, count) < 0) return file.ReportFailure(kSource, __LINE__);
        for (KRElementActor* actor : mlistOccupants)
            if (!engine->WriteActorReference(file, actor)) return false;
    }
    // The variables are in the stream only with level scripts on, so the option must be the same
    // when saving and loading; otherwise the marker is looked for in the wrong place.
    if (gGlobalOptions.mbScriptOption != 0 && SerializeMemberVariable(file) == 0) return false;
    uint16_t marker = kMarker;
    if (QLSerializeField(file, marker) < 0) return file.ReportFailure(kSource, __LINE__);
    if (marker != kMarker) return file.ReportProblem(kSource, __LINE__, "Read error: File has shifted.");
    return true;
}
