/*
 * Saves and loads one stimulus, with the same code running in both directions by the stream's
 * mode. The kind, payload type and addressee come first, then the payload type picks the fields
 * that follow, and a marker closes the record to expose a shifted file. Sector references go
 * through the engine's grid, element references through the AI. Since reading and writing share
 * each sequence of fields, reordering one changes the save format.
 */
#include "game/npc/KRStimulus.h"

#include "engine/QLError.h"
#include "engine/QLFieldTransfer.h"
#include "game/level/KREngine.h"
#include "game/npc/KRAISaveForms.h"
#include "game/npc/KRArtificialIntelligence.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/characters/KRElementActorPC.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/sprite/KRSprite.h"

namespace {
constexpr const char* kSource = "game/npc/KRStimulus";
// Noises carry their sector reference from this save version on.
constexpr int32_t kNoiseSectorVersion = 266;
constexpr uint16_t kNoSector = 0xFFFF;

// The sector of the engine's selected character, for noises of old saves.
KRSector* SelectedSector() {
    const KREngine* engine = KREngine::mpEngine;
    if (engine == nullptr || engine->mlistSelection.IsEmpty()) return nullptr;
    const KRElementActorPC* character = engine->mlistSelection[0];
    return character != nullptr && character->mpSprite != nullptr ? character->mpSprite->mpSector : nullptr;
}

// Pause gives access to the underlying file, so that another serializer can carry on at the same
// place in the stream.
bool Element(QLFieldTransfer& t, KRElement*& element) {
    if (KRArtificialIntelligence::SerializePointerToElement(element, t.Pause())) return true;
    QLError(false, kSource, __LINE__, "Serialization failed");
    return false;
}

bool Noise(QLFieldTransfer& t, KRnoise& noise) {
    KRposition& at = noise.mposition;
    // Two fields keep their place in the record without being used: written as 0, and dropped when
    // read.
    uint32_t rawSector = 0;
    uint16_t spare = 0;
    if (!t.Field(at.mfX) || !t.Field(at.mfY) || !t.Field(rawSector) || !t.Field(at.muwLevel) || !t.Field(spare))
        return false;
    // Writing stores the sector whatever the version. Only a read looks at it: a version 265 save
    // has no bytes for a sector here, so none may be consumed.
    if (!t.Reading() || t.Pause().mlVersion >= kNoiseSectorVersion) {
        if (!KRAISaveForms::Sector(t, at.mpSector)) return false;
    } else {
        at.mpSector = SelectedSector();
    }
    return t.Field(noise.mulType) && t.Field(noise.muwVolume) && t.Field(noise.muwValue) &&
           t.Field(noise.muwSourceIndex);
}
}  // namespace

namespace KRAISaveForms {
bool Marker(QLFieldTransfer& t) {
    uint16_t marker = kMarker;
    if (!t.Field(marker)) return false;
    if (marker == kMarker) return true;
    return t.Fail("Read error: File has shifted.");
}

bool Sector(QLFieldTransfer& t, KRSector*& sector) {
    KRFastFindGrid* grid = KREngine::mpEngine != nullptr ? KREngine::mpEngine->mpFastFindGrid : nullptr;
    // Without a grid the reference is still two bytes long: 0xFFFF is written, and on reading the
    // value is skipped and the sector becomes null.
    if (grid != nullptr) return grid->SerializeSectorPointer(t.Pause(), &sector);
    uint16_t none = kNoSector;
    if (!t.Field(none)) return false;
    if (t.Reading()) sector = nullptr;
    return true;
}

bool Position(QLFieldTransfer& t, KRposition& position) {
    return t.Field(position.mfX) && t.Field(position.mfY) && Sector(t, position.mpSector) &&
           t.Field(position.muwLevel);
}
}  // namespace KRAISaveForms

bool KRStimulus::Serialize(QLFile& file) {
    using namespace KRAISaveForms;
    QLFieldTransfer t(file, "stimulus");
    if (!t.Field(mulKind) || !t.Field(mulPayloadType)) return false;
    if (!KREngine::SerializeElementPointer(t.Pause(), mpAddressee)) return false;
    bool done = true;
    switch (mulPayloadType) {
        case kNone: break;
        case kNoise: done = Noise(t, mnoise); break;
        case kPosition: done = Position(t, mposition); break;
        case kElement:
        case kActor:
        case kObject:
        case kHorse: done = Element(t, mpElement); break;
        case kHint: {
            // The informant is held as an NPC pointer, but Element needs a reference to a plain
            // element pointer, hence this local. After a read the cast turns an element that is no
            // NPC into null.
            KRElement* informant = mhint.mpInformant;
            done = Position(t, mhint.mposition) && Element(t, informant) && t.Field(mhint.mulFrame);
            // Only an NPC informs.
            if (done && t.Reading()) mhint.mpInformant = KRElementActorNPCOf(informant);
            break;
        }
        case kAttack: done = Position(t, mposition) && Element(t, mpElement); break;
        case kValue: done = t.Field(muwValue); break;
        default: return false;
    }
    // The marker is handled only when the payload succeeded, so a failure isn't followed by a
    // second, misleading report.
    return done && Marker(t);
}
