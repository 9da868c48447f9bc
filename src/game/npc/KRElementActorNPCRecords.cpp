// The NPC's two records: the level record of its element hunk, and its
// section of a saved game.
#include <algorithm>
#include <string>

#include "engine/QLError.h"
#include "engine/QLFieldTransfer.h"
#include "engine/QLDrawManager.h"
#include "engine/QLRecordReader.h"
#include "game/KRglobalOptions.h"
#include "game/level/KREngine.h"
#include "game/npc/KRAISaveForms.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/objects/KRElementProjectile.h"
#include "game/sprite/KRSprite.h"

namespace {
const char* const kSource = "game/npc/KRElementActorNPCRecords";
// The animation slots both present in an NPC whose AI runs.
constexpr int kFirstAISlot = 3;
// Must stay the higher of the two slots, because LoadStateFromFile tests the row count against
// this one alone before it indexes both.
constexpr int kSecondAISlot = 5;

// Both ends count as inside. With 256 and 289, version 289 gives false, while 255 and 290 give
// true.
bool Outside(int32_t version, int32_t first, int32_t last) { return version < first || version > last; }

// Fixed-width filler of a memory image.
bool Spare(QLFieldTransfer& t, uint32_t count) {
    // The buffer holds four bytes, so count may be at most 4. Writing puts out zeros; reading
    // drops the bytes, since nothing looks at them afterwards.
    uint8_t zeros[4] = {};
    return t.Bytes(zeros, count);
}

// Logs a failed step and hands the result back unchanged, so a caller can wrap a call in it and
// still stop on failure.
bool Reference(bool done) {
    if (!done) QLError(false, kSource, __LINE__, "Serialization failed");
    return done;
}
}  // namespace

// --- the level record ----------------------------------------------------------------

int KRElementActorNPC::LoadStateFromFile(QLRecordReader& reader) {
    // The sprite comes first in the record, and its byte count goes into the sum returned at the
    // end. A negative result from any part ends the load with -1.
    const int sprite = mpSprite->LoadSpriteFromFile(reader, KRframeKindActor);
    if (sprite < 0) return -1;
    uint16_t length = 0;
    if (!reader.Read(length)) return -1;
    // The name's buffer holds 31 characters: a longer one is refused rather
    // than cut to another class's name.
    if (length > kMaxScriptName)
        return reader.Fail("script class name of %u bytes, more than %u", static_cast<unsigned>(length),
                           static_cast<unsigned>(kMaxScriptName)),
               -1;
    std::string name(length, '\0');
    // The name is read even when scripts are switched off; otherwise the attributes would start in
    // the middle of it.
    if (length != 0 && !reader.ReadBytes(name.data(), length)) return -1;
    if (gGlobalOptions.mbScriptOption != 0 && !name.empty()) {
        // A name that Bind does not find leaves the flag at 0, and Serialize then leaves out the
        // script's member variables.
        mbScriptBound = Bind(name) ? 1 : 0;
        if (mbScriptBound == 0)
            QLError(false, kSource, __LINE__,
                    "Structural error in KRD, an NPC has got a script reference that does not exist !");
        mpVirtualMachine = this;
    } else {
        mbScriptBound = 0;
    }
    const int attributes = LoadAttributesFromFile(reader);
    if (attributes < 0) return -1;
    const int path = mPatrolPath.LoadFromFile(reader);
    if (path < 0) return -1;
    uint16_t initial = 0;
    if (!reader.Read(initial)) return -1;
    mslInitialAction = initial;

    QLDrawManager* draw = mpDrawManager != nullptr ? mpDrawManager : QLDrawManager::mpDrawManager;
    if (draw != nullptr) {
        // A second load would otherwise overwrite the handles of the surfaces made by the first.
        // kNoSurface marks a handle that has nothing to delete.
        if (mulDrawSurface != kNoSurface) draw->DeleteSurface(mulDrawSurface);
        if (mulDrawSurface2 != kNoSurface) draw->DeleteSurface(mulDrawSurface2);
        // An empty sprite still gets a surface of one by one pixel.
        const uint16_t width = std::max<uint16_t>(mpSprite->muwMaxWidth, 1);
        const uint16_t height = std::max<uint16_t>(mpSprite->muwMaxHeight, 1);
        mulDrawSurface = draw->CreateSurface(width, height, 16);
        // The sum is an int and is capped before the cast: a width of 65534 plus 2 would otherwise
        // wrap to 0 in 16 bits.
        mulDrawSurface2 = draw->CreateSurface(static_cast<uint16_t>(std::min(width + 2, 0xFFFF)),
                                              static_cast<uint16_t>(std::min(height + 2, 0xFFFF)), 16);
    }
    const QLArray<uint16_t>& rows = mpSprite->marrayRowOfAnimation;
    // The count is tested first, so slots 3 and 5 are not read from a shorter table. One missing
    // animation is enough to leave the AI off.
    mbAIActive = rows.Count() > kSecondAISlot && rows[kFirstAISlot] != KRSprite::kNoRow &&
                         rows[kSecondAISlot] != KRSprite::kNoRow
                     ? 1
                     : 0;
    // The 4 stands for the two 16-bit values read here, the name's length and the initial action.
    return sprite + length + attributes + path + 4;
}

// --- the save record -----------------------------------------------------------------

// The 140-byte memory image, field by field at its offsets; the element
// goes as 4 raw bytes, which the reference after the block rewrites.
bool KRElementActorNPC::SerializeView(QLFieldTransfer& t, KRviewParameters& v) {
    // Keeps the layout in step: zero goes out on writing, and what comes in on reading is dropped.
    // Serialize transfers the real reference after the block.
    uint32_t element = 0;
    bool done = t.Field(v.mslAlertStatus) && t.Field(v.mubViewStatus) && t.Field(v.mbStatusChanged) &&
                t.Field(v.muwIntensity) && t.Field(v.mfScanAmplitude) && t.Field(v.mfScanPhase) &&
                t.Field(v.mfScanSpeed) && t.Field(v.mfTurnSpeed) && t.Field(v.mfViewOffset) &&
                t.Field(v.mfHalfAngleFactor) && t.Field(v.mfTargetHalfAngleFactor) && t.Field(v.mfHalfAngleStep) &&
                t.Field(v.mbHalfAngleAnimating) && Spare(t, 3) && t.Field(v.mfSwayPhase) && t.Field(v.mfSwaySpeed) &&
                t.Field(v.mubSpare) && Spare(t, 3) && t.Field(v.mfSwayAmplitude);
    // After one failure the remaining fields are skipped, because done is tested before each
    // transfer.
    for (QLGeoVector2D* vector : {&v.mViewDirection, &v.mFirstEdge, &v.mSecondEdge})
        done = done && t.Field(vector->x) && t.Field(vector->y);
    done = done && t.Field(v.mTargetPoint.x) && t.Field(v.mTargetPoint.y) && t.Field(element) &&
           t.Field(v.muwConeRadius) && t.Field(v.muwRadius) && t.Field(v.muwOpening) && t.Field(v.mswFadeStep) &&
           t.Field(v.mfRadiusFactor) && t.Field(v.mfHalfAngle) && t.Field(v.muwMaxRadius) && Spare(t, 2) &&
           t.Field(v.mfHalfAngleMultiplier);
    for (float& phase : v.mfDrunkennessPhases) done = done && t.Field(phase);
    return done && t.Field(v.mbSnipering) && Spare(t, 3);
}

// Writes the list as a count and its entries, or replaces it with the entries read. Tick and
// reference alternate, so both directions must keep that order.
bool KRElementActorNPC::SerializeSoldiers(QLFieldTransfer& t, QLList<KRsoldierInfo>& list) {
    int32_t count = list.Count();
    if (!t.Count(count, 6)) return false;
    if (count < 0) return t.Fail("a negative count of soldiers");
    if (!t.Reading()) {
        for (KRsoldierInfo& info : list)
            if (!t.Field(info.mulTick) || !Reference(KREngine::SerializeElementPointer(t.Pause(), info.mpNPC)))
                return false;
        return true;
    }
    // Emptied only once the count has been accepted, so a bad count leaves the old list in place.
    list.Destroy();
    for (int32_t i = 0; i < count; ++i) {
        KRsoldierInfo info;
        if (!t.Field(info.mulTick) || !Reference(KREngine::SerializeElementPointer(t.Pause(), info.mpNPC)))
            return false;
        // A repeated entry is still read in full, to keep the stream in step, but not inserted.
        // The list can therefore end up shorter than the count.
        if (list.Find(info) < 0) list.InsertLast(info);
    }
    return true;
}

// One routine serves both directions, so the order of the calls is the file's layout. Moving,
// adding or dropping a field makes existing records unreadable unless the version decides it.
bool KRElementActorNPC::Serialize(QLFile& file) {
    QLFieldTransfer t(file, "NPC " + std::to_string(mulCreationID));
    const bool reading = t.Reading();
    if (!t.Field(muwLastFacing) || !t.Field(muwListIndex) || !t.Field(mbAlertFlash) || !t.Field(mbAlertLatch) ||
        !t.Field(mbPleaseDetectMe) || !t.Field(muwPleaseDetectMeCount))
        return false;
    for (KRviewParameters* view : {&mView, &mSavedView}) {
        if (!SerializeView(t, *view)) return false;
        // Each view is followed at once by its own element reference, before the next view begins.
        if (!Reference(KREngine::SerializeElementPointer(t.Pause(), view->mpTargetElement))) return false;
    }
    // Holds the place of the sector in the block, like the raw element in SerializeView; the
    // sector itself follows as a reference.
    uint32_t rawSector = 0;
    if (!t.Field(mPostPosition.x) || !t.Field(mPostPosition.y) || !t.Field(rawSector) ||
        !t.Field(muwPostSectorNumber) || !Spare(t, 2))
        return false;
    if (!Reference(KRAISaveForms::Sector(t, mpPostSector))) return false;
    if (!t.Field(mPostFacing.x) || !t.Field(mPostFacing.y)) return false;
    if (!Reference(KREngine::SerializeElementPointer(t.Pause(), mpPartner))) return false;
    if (!Reference(KREngine::SerializeElementPointer(t.Pause(), mpKnife))) return false;
    if (!t.Field(muwDazzleDirection) || !t.Field(mbDazzleImmunity) || !t.Field(mfViewJitter) || !t.Field(mubSpare) ||
        !t.Field(mbThrownOut))
        return false;
    if (!Reference(SerializeThisAI(t.Pause()))) return false;
    // The script's variables are in the record only if a script is bound, so the NPC must have the
    // same binding when loading as when saving. Otherwise the marker and all that follows would be
    // read from the wrong place.
    if (mbScriptBound != 0 && SerializeMemberVariable(t.Pause()) == 0) return false;
    if (!KRAISaveForms::Marker(t)) return false;
    if (!t.Field(mslLastReportedAction) || !t.Field(muwArmy)) return false;
    if (!SerializeSoldiers(t, mlistWatchedSoldiers) || !SerializeSoldiers(t, mlistSeenSoldiers)) return false;
    const int32_t version = t.Pause().mlVersion;
    // The stream's version rules both ways, so a record of an old layout
    // is written as it is read.
    if (Outside(version, 256, 289) && (!t.Field(muwDeafness) || !t.Field(mulDeafnessFrame))) return false;
    if (Outside(version, 256, 278) && !t.Field(mbCorpseInBuilding)) return false;
    // The counter is not transferred here; a loaded NPC has it cleared before the human part is
    // read.
    if (reading) muwIdleCounter = 0;
    // The human part closes the record. The knife is settled after it, when nothing more is to be
    // read that could change posture or carrier.
    if (!KRElementActorHuman::Serialize(t.Pause())) return false;
    // No record carries the knife's shown flag: in a living or carried body
    // it is hidden, as the blow and the carry hid it; in a body lying dead
    // it shows, as the fall showed it.
    if (reading && mpKnife != nullptr)
        mpKnife->mbShown = GetPosture() == KRpostureDead && mpCarrier == nullptr ? 1 : 0;
    return true;
}
