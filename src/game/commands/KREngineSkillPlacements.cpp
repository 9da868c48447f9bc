// The skills that put something down where the player clicks: Brannock's
// watch, Pellam's scarecrow, Quintaro's tequila, Tobin's snake and keg.
// The character walks to an allowed spot near the click and places its
// thing there, or the walk and the placing become its quick action.
#include "game/KRheroRemark.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/characters/KRElementActorPC.h"
#include "game/characters/KRTobin.h"
#include "game/level/KREngine.h"
#include "game/level/KRPowderMarkInterface.h"
#include "game/level/KRrawInput.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRSector.h"
#include "game/spatial/KRSectorLift.h"
#include "game/sprite/KRSprite.h"
#include "geometry/QLGeoBoundingBox2D.h"

namespace {

// Holds what differs between the five placings, so that one routine, KRPlaceAt, can serve them
// all. The click handlers check their character and the focused sector, then hand their constant
// record down through KRPlaceByClick. The watch handler calls KRPlaceAt itself, because its gait
// and duration come from more than one click. KRPlaceAt asks FindPlacementSpot for room, then
// launches walk and placing as one sequence or stores them as a quick action. It reads
// mwFocusedSector and muwCursorLayer, so both must describe the clicked point before it runs.
struct KRPlacement {
    uint32_t animation;  // its stop distance
    KRcommand command;
    uint16_t marker;
    // True ends the action mode once the placing is recorded; false, as for the tequila, skips
    // that step.
    bool disarmWhenRecorded;
    // Read only when the placing is launched at once; a recorded one shows a titbit instead.
    bool groundMark;
    bool towardClick;
};

// The values are positional, and swapping two of the three flags would still compile: here a
// recorded scarecrow disarms, a launched one marks the ground, and the search ignores the clicked
// point.
constexpr KRPlacement kPlaceScareCrow{51, KRcommandSetScarecrow, 9, true, true, false};
constexpr KRPlacement kPlaceTequila{86, KRcommandSetTequila, 0, false, true, false};
constexpr KRPlacement kPlaceSnake{60, KRcommandSetSnake, 20, true, true, true};
constexpr KRPlacement kPlaceTNT{63, KRcommandSetTNT, 21, true, false, false};
constexpr KRPlacement kPlaceWatch{38, KRcommandSetWatch, 13, true, true, false};

// Sectors where no watch may be set.
constexpr uint32_t kPlacementNoWatch = 0x1000;
// The marker's height over the ground.
constexpr uint32_t kPlacementMarkerObstacles = 4;

}  // namespace

// Moves the character's own move box to the clicked point, lets the grid look for an allowed
// position and returns the centre of the box. The spot is written only on success, so test the
// result before using it.
bool KREngine::FindPlacementSpot(KRElementActorPC* character, const QLGeoPoint2D& point, uint16_t layer,
                                 bool towardClick, QLGeoPoint2D& spot) const {
    if (mpFastFindGrid == nullptr || character == nullptr) return false;
    const KRSprite& sprite = *character->mpSprite;
    const QLGeoBoundingBox2D* own = sprite.GetMoveBox(sprite.mulPosture);
    // A posture without a move box is searched as a box of no size at the clicked point.
    QLGeoBoundingBox2D box = own != nullptr ? *own : QLGeoBoundingBox2D(0.0f, 0.0f, 0.0f, 0.0f);
    // The move box is relative to the character: one from (-8, -4) to (8, 4), shifted by a click
    // at (200, 150), spans (192, 146) to (208, 154).
    box += QLGeoVector2D(point.x, point.y);
    const bool found = towardClick ? mpFastFindGrid->FindAutorizedPosition(box, point, layer)
                                   : mpFastFindGrid->FindAutorizedPosition(box, layer);
    if (!found) return false;
    spot = box.GetCenter();
    return true;
}

namespace {

// The walk to the spot and the placing, launched or recorded with the
// titbit's run flag; the character refuses when no spot or no way is
// found. Whether the placing was recorded as the quick action.
bool KRPlaceAt(KREngine& engine, KRrawInput& input, const QLGeoPoint2D& point, KRElementActorPC* character,
               const KRPlacement& placing, uint16_t value, uint32_t gait, bool running) {
    // The sign test must come before the cast, as -1 would turn into sector 65535. Without a
    // sector the walk is still tried, with a null one.
    KRSector* sector = engine.mpFastFindGrid != nullptr && engine.mwFocusedSector >= 0
                           ? engine.mpFastFindGrid->GetSector(static_cast<uint16_t>(engine.mwFocusedSector))
                           : nullptr;
    const uint16_t layer = engine.muwCursorLayer;
    QLGeoPoint2D spot;
    // The search comes before the first allocation, so this refusal has nothing to free.
    if (!engine.FindPlacementSpot(character, point, layer, placing.towardClick, spot)) {
        character->HeroSpeaking(KRheroRemarkNoWay, 0, 255);
        return false;
    }
    const float distance = KREngine::SkillActionDistance(character, placing.animation);
    auto* place = new KRSequenceElement;
    // Recording needs two sequences: the walk holds just the seek and becomes the quick action,
    // while the placing waits in the character's post-quick-seek sequence.
    if (input.mubRecording) {
        auto* seek = new KRSequenceElement;
        seek->AsSeekSequence(1, KRcommandSeek, character, spot, layer, sector, gait, distance);
        auto* walk = new KRSequence;
        seek->AppendToSequence(walk);
        place->AsPhysicsOperation(1, placing.command, character, spot, nullptr, value, 0, 0, 0);
        // Zero for the placings by click; the watch passes its duration.
        place->mulValue = value;
        auto* after = new KRSequence;
        place->AppendToSequence(after);
        character->SetPostQuickSeekSequence(after);
        QLGeoPoint3D marker(spot.x, spot.y, 0.0f);
        // The titbit takes a 3D point. The grid needs no second test here, since a null one has
        // already made FindPlacementSpot fail.
        engine.mpFastFindGrid->Convert2DTo3D(marker, spot, kPlacementMarkerObstacles);
        engine.StoreSkillQuickAction(input, character, walk, placing.marker, nullptr, marker, layer,
                                     placing.disarmWhenRecorded, running);
        return true;
    }
    const KRSprite& from = *character->mpSprite;
    auto* sequence = new KRSequence;
    // The same variable goes to the move and then to the placing, which takes the step number the
    // move leaves in it.
    uint16_t step = 1;
    const bool built = sequence->AppendMoveToSequence(step, character, gait, from.mPositionMap, from.mpSector,
                                                      from.muwLevel, spot, sector, layer, nullptr, distance, false,
                                                      false);
    if (built) {
        place->AsPhysicsOperation(step, placing.command, character, spot, nullptr, value, 0, 0, 0);
        place->mulValue = value;
        place->AppendToSequence(sequence);
        if (placing.groundMark) engine.mGroundMark.AddGroundMark(spot, from.muwLevel);
    } else {
        // No sequence holds the element yet, so it is freed here. The sequence itself goes on to
        // LaunchSkill, which deletes it and lets the character refuse because built is false.
        delete place;
    }
    engine.LaunchSkill(character, sequence, built, true);
    return false;
}

// A placing by click: the gait of the click, a double click runs.
int KRPlaceByClick(KREngine& engine, KRrawInput& input, const QLGeoPoint2D& point, KRElementActorPC* character,
                   const KRPlacement& placing) {
    KRPlaceAt(engine, input, point, character, placing, 0, KREngine::SkillGait(input),
              KREngine::IsDoubleClick(input));
    return 0;
}

}  // namespace

int KREngine::ManageInputActionScareCrow(KRrawInput& input, const QLGeoPoint2D& point) {
    // SkillOnlyRuns comes before the sector test, so an unrecorded double click makes Pellam run
    // even where no sector is focused.
    if (mpPellam == nullptr || SkillOnlyRuns(input, mpPellam) || mwFocusedSector == -1) return 0;
    return KRPlaceByClick(*this, input, point, mpPellam, kPlaceScareCrow);
}

int KREngine::ManageInputActionTequila(KRrawInput& input, const QLGeoPoint2D& point) {
    if (mpQuintaro == nullptr || SkillOnlyRuns(input, mpQuintaro) || mwFocusedSector == -1) return 0;
    return KRPlaceByClick(*this, input, point, mpQuintaro, kPlaceTequila);
}

int KREngine::ManageInputActionSnake(KRrawInput& input, const QLGeoPoint2D& point) {
    if (mpTobin == nullptr || SkillOnlyRuns(input, mpTobin) || mwFocusedSector == -1) return 0;
    return KRPlaceByClick(*this, input, point, mpTobin, kPlaceSnake);
}

int KREngine::ManageInputActionTNT(KRrawInput& input, const QLGeoPoint2D& point) {
    if (mpTobin == nullptr || SkillOnlyRuns(input, mpTobin) || mwFocusedSector == -1) return 0;
    // Only the ground a patch may open takes the keg.
    if (!IsOnPatchForKeg(point)) return 0;
    // Without the trail or the keg there is nothing to lead.
    auto* tobin = dynamic_cast<KRTobin*>(mpTobin);
    if (!mpPowderMark || tobin == nullptr || tobin->mpTNT == nullptr) return 0;
    mpPowderMark->SetSourceObject(tobin->mpTNT);
    return KRPlaceByClick(*this, input, point, mpTobin, kPlaceTNT);
}

// Works over two clicks: the first checks the place, walks there unless recording, and raises
// mbWatchAim; the next single click lowers it and sets the watch.
int KREngine::ManageInputActionWatch(KRrawInput& input, const QLGeoPoint2D& point) {
    KRElementActorPC* brannock = mpBrannock;
    if (brannock == nullptr || mpFastFindGrid == nullptr) return 0;
    // A double click is never the placing click: with the aim already raised, a recorded one
    // chooses the place anew.
    const bool placeNow = !IsDoubleClick(input) && mbWatchAim != 0;
    if (IsDoubleClick(input)) {
        // Kept in a member because the placing comes with a later click. After a recorded double
        // click, the single click that places takes neither branch and so still uses kGaitRun.
        mulWatchActionMode = kGaitRun;
        if (!input.mubRecording) {
            brannock->MakeRunning();
            return 0;
        }
    } else if (!placeNow) {
        mulWatchActionMode = kGaitWalk;
    }
    const uint32_t gait = mulWatchActionMode;
    if (!placeNow) {
        // Choosing the place.
        const float distance = SkillActionDistance(brannock, kPlaceWatch.animation);
        KRSector* sector = nullptr;
        uint16_t layer = 0;
        // The other placings rely on a sector already focused; this click looks it up from the
        // point and updates both members.
        mwFocusedSector = mpFastFindGrid->GetSector(point, sector, layer);
        muwCursorLayer = layer;
        if (sector == nullptr || (sector->mulType & kPlacementNoWatch) != 0) return 0;
        // Nor on a moving lift.
        if (const auto* lift = dynamic_cast<const KRSectorLift*>(sector);
            lift != nullptr && (sector->mulType & KRsectorTypeLift) != 0 && (lift->mulLiftKind == 2 || lift->mulLiftKind == 4))
            return 0;
        QLGeoPoint2D spot;
        if (!FindPlacementSpot(brannock, point, layer, false, spot)) {
            brannock->HeroSpeaking(KRheroRemarkNoWay, 0, 255);
            return 0;
        }
        if (!input.mubRecording) {
            const KRSprite& from = *brannock->mpSprite;
            auto* sequence = new KRSequence;
            uint16_t step = 1;
            const bool built = sequence->AppendMoveToSequence(step, brannock, gait, from.mPositionMap, from.mpSector,
                                                              from.muwLevel, spot, sector, layer, nullptr, distance,
                                                              false, false);
            if (built) mGroundMark.AddGroundMark(spot, from.muwLevel);
            // Leaving before the aim is raised means the next single click chooses a place again.
            if (!LaunchSkill(brannock, sequence, built, true)) return 0;
        }
        mbWatchAim = 1;
        input.mubWatchMode = 1;
        return 0;
    }
    // Setting the watch with the chosen duration.
    mbWatchAim = 0;
    input.mubWatchMode = 0;
    // A recorded watch runs as its gait says and closes the preview.
    if (KRPlaceAt(*this, input, point, brannock, kPlaceWatch, WatchDuration(mwWatchStep), gait, gait == kGaitRun))
        mbPreviewShown = 0;
    return 0;
}
