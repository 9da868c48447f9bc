// The plain mouse handlers of the input evaluation: the pointer over the
// ground, characters, lifts and doors (with the listening gauge of building
// doors), the clicks that select, use, walk, run, stop and deselect, the
// debugging teleport, the watch beacon's view mode, the follow-pick mode
// and the characters turning towards the cursor.
//
// Tobin alone meets his gunpowder trail here: pointer 132 over a mark,
// the trail's clicks, and while he lays it his powder walk and its stop.
//
// A horse the lone leader points at while standing gets the jump's preview.
//
// The skill modes and the box selection have files of their own, which
// the evaluation dispatches to.
#include <algorithm>
#include <cmath>

#include "game/KRheroRemark.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/KRglobalOptions.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/KRcommand.h"
#include "game/characters/KRElementActorPC.h"
#include "game/characters/KRTobin.h"
#include "game/level/KRChange.h"
#include "game/level/KREngine.h"
#include "game/level/KRpointer.h"
#include "game/objects/KRPowderMark.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRSector.h"
#include "game/spatial/KRSectorBuilding.h"
#include "game/spatial/KRPatch.h"
#include "game/spatial/KRSectorDoor.h"
#include "game/spatial/KRSectorPatch.h"
#include "game/spatial/KRSectorLift.h"
#include "game/spatial/KRSectorMotionArea.h"
#include "game/spatial/KRSightObstacle.h"
#include "game/sprite/KRSprite.h"
#include "game/sprite/KRposture.h"
#include "ui/input/QLThreadedInput.h"

namespace {

// Pointer numbers.
// By the building's occupants (villains, civilians, nobody): open, locked.
constexpr int16_t kOccupantsOpen[3] = {KRpointerHouseVillains, KRpointerHouseCivilians, KRpointerHouseEmpty};
// Indexed by what GetKindOfOccupants returns, like the open table, so the order of the entries
// must match its values. Both are read only once the kind is known to lie in 0 to 2.
constexpr int16_t kOccupantsLocked[3] = {KRpointerLockedVillains, KRpointerLockedCivilians, KRpointerLockedEmpty};

// The listening gauge.
constexpr float kListeningDistance = 40.0f;
// The gauge is set to twice the count: frame 25 gives 50, frame 50 gives 100. Another length here
// needs another factor in PickMousePointerForDoor.
constexpr uint16_t kListeningFilled = 50;  // frames over which the gauge fills
// Must stay above kListeningFilled, or the occupants would show before the gauge is full. In the
// 20 frames between, the gauge is left as it stands.
constexpr uint16_t kListeningKnown = 70;   // the frame the occupants are known
constexpr float kOccupantsMarkerHeight = 20.0f;

constexpr uint32_t kWalk = 3;
constexpr uint32_t kRun = 5;
constexpr uint8_t kPriorityStop = 8;
// Lirae's idle while her animal is away.
constexpr uint32_t kLiraeWaitingForAnimal = 1;

// Click bits.

// One count for the whole program, as the cursor it drives is one.
uint16_t gDoorListeningCounter = 0;

// Count and gauge go back together. The door code sets the gauge only while someone listens, so
// clearing the count alone would leave the old reading on the cursor.
void ResetListening() {
    gDoorListeningCounter = 0;
    QLThreadedInput::SetProgression(0);
}

// The horse-jump preview pair, let go (its path with it).
void ForgetJumpPreview(KREngine& engine) {
    // The character stands for the whole pair: it is set and cleared along with the horse, so
    // without one there is no path to delete and this can be called on every pass over the ground.
    if (engine.mpJumpPreviewCharacter != nullptr) {
        engine.DeleteJumpTrajectory();
        engine.mbPreviewShown = 0;
    }
    engine.mpJumpPreviewCharacter = nullptr;
    engine.mpJumpPreviewHorse = nullptr;
}

// The order the character carries out now (its current activity).
uint32_t Running(const KRElementActorPC* character) {
    // The value for null matches no activity compared in these handlers, so a test with == simply
    // fails for an absent character. A test with != would succeed and needs its own null check, as
    // in PerformOrientation.
    return character != nullptr ? character->GetCurrentActivity() : 0xFFFFFFFF;
}

bool IsClimbingPosture(uint32_t posture) { return posture == KRpostureOnLift || posture == KRpostureOnLadder; }

bool InBuilding(const KRElementActorPC* character) {
    const KRSector* sector = character->mpSprite->mpSector;
    return sector != nullptr && (sector->mulType & KRsectorTypeBuilding) != 0;
}

KRSectorBuilding* BuildingOf(const KRDoor* door) {
    // The second side is looked at first and wins if both are buildings. The type bit is tested
    // before the cast because static_cast checks nothing itself.
    for (KRSector* side : {door->mpSecondSector, door->mpFirstSector})
        if (side != nullptr && (side->mulType & KRsectorTypeBuilding) != 0) return static_cast<KRSectorBuilding*>(side);
    return nullptr;
}

// The focus step's pointer over the ground and whether a click there
// sends the selection.
void SetPointerAndTarget(KREngine& engine, int16_t pointer, bool valid) {
    // Pointer and validity are set in one call so that they agree: the click handlers read only
    // mbClickTargetValid, the player sees only the pointer.
    engine.muwMousePointer = static_cast<uint16_t>(pointer);
    engine.mbClickTargetValid = valid ? 1 : 0;
}

// Tobin alone and not laying it, pointing at his powder trail.
bool FocusPowderTrail(KREngine& engine, const QLGeoPoint2D& point) {
    KRTobin* tobin = engine.TobinAlone();
    // While he lays powder the trail is not offered, since his clicks then mean walking on; see
    // TobinClicksTrail.
    if (tobin == nullptr || tobin->mubLayingPowder != 0 || !engine.mpPowderMark) return false;
    uint16_t mark = 0;
    if (!engine.mpPowderMark->IsFocused(point, mark)) return false;
    engine.muwMousePointer = KRpointerPowderTrail;
    return true;
}

// A horse the lone leader points at while standing: the jump onto it is
// previewed.
void PreviewJumpOnto(KREngine& engine, KRElement* element, KRElementActorPC* leader, bool used,
                     const QLGeoPoint2D& point) {
    // Only an element taken for use counts, which FocusTopmostActor grants to a lone selected
    // character. For an element that is merely selectable the horse stays null and a held preview
    // is dropped.
    auto* horse =
        used && element->mulType == KRelementTypeHorse ? dynamic_cast<KRElementActorHorse*>(element) : nullptr;
    if (horse != nullptr && !leader->IsInMotion() && Running(leader) != 119) {
        // The old path goes only when rider or horse changes. While the same pair stays under the
        // cursor the trajectory is evaluated again on each pass without being deleted first.
        if (engine.mpJumpPreviewCharacter != leader || engine.mpJumpPreviewHorse != horse) {
            engine.DeleteJumpTrajectory();
            engine.mbPreviewShown = 0;
        }
        engine.mpJumpPreviewCharacter = leader;
        engine.mpJumpPreviewHorse = horse;
        engine.StateIsValidTrajectory(point, point);
    } else {
        ForgetJumpPreview(engine);
    }
}

// The topmost actor that takes the focus: a squad character to select, or
// (for one selected character) something it may use. Whether there was one.
bool FocusTopmostActor(KREngine& engine, KRrawInput& input, const QLGeoPoint2D& point, KRElementActorPC* leader,
                       int selected) {
    const QLGeoBoundingBox2D noBox;
    // The last element of the array counts as topmost, so the search runs backwards and ends at
    // the first hit. Elements beneath it get no focus.
    for (int i = engine.marrayElements.Count() - 1; i >= 0; --i) {
        KRElement* element = engine.marrayElements[i];
        if (element == nullptr) continue;
        KRElement* focuser = nullptr;
        // Selecting goes before using: an element that answers to both gets a null focuser and so
        // counts as one to select.
        if (element->IsFocusable(point, nullptr, KRfocusSelect))
            focuser = nullptr;
        else if (selected == 1 && element->IsFocusable(point, leader, KRfocusUse))
            focuser = leader;
        else
            continue;
        if (const KRChange* change = element->MouseFocus(focuser))
            engine.PerformProcessChange(change, noBox, input, engine.mfZoom);
        // Called for whatever took the focus, horse or not, because this call also drops the
        // preview when the cursor has moved from a horse to something else.
        PreviewJumpOnto(engine, element, leader, focuser != nullptr, point);
        return true;
    }
    return false;
}

// The leader is dereferenced at once, so a selection is required; ManageInputMouseFocus sees to
// that before it asks for the ground. A sector that fails the cast has kind 0 and gets the plain
// lift rules of the last branch.
void FocusLift(KREngine& engine, const KRSector* sector, KRElementActorPC* leader, int selected, KRpointer noWay) {
    const auto* lift = dynamic_cast<const KRSectorLift*>(sector);
    const uint32_t state = lift != nullptr ? lift->mulLiftKind : 0;
    const bool riding = leader->IsRiding();
    // Kind 4 is open to Brannock alone: with him and a second character selected, the pointer is
    // noWay and the target invalid. The other kinds refuse only a riding leader, and kind 1
    // differs from the rest just in showing the arrow.
    if (state == 4)
        SetPointerAndTarget(engine, selected == 1 && leader == engine.mpBrannock ? KRpointerLift : noWay,
                            selected == 1 && leader == engine.mpBrannock);
    else if (state == 1)
        SetPointerAndTarget(engine, riding ? noWay : KRpointerArrow, !riding);
    else
        SetPointerAndTarget(engine, riding ? noWay : KRpointerLift, !riding);
}

// A patch under the cursor: its layer and sector, and the pointer of the
// door it switches.
void FocusPatch(KREngine& engine, KRrawInput& input, const KRSector* sector) {
    const auto* area = dynamic_cast<const KRSectorPatch*>(sector);
    // With no patch behind the sector nothing is changed, and the pointer and target of the
    // earlier tests stay.
    if (KRPatch* patch = area != nullptr ? area->mpPatch : nullptr) {
        engine.mpFocusedPatch = patch;
        engine.muwCursorLayer = patch->muwLayer;
        engine.mwFocusedSector = static_cast<int16_t>(patch->muwParameter);
        // The target is valid whatever pointer the door yields, so a locked door can still be
        // walked up to. The simple click then sends the group to the patch's reference point.
        engine.mbClickTargetValid = 1;
        engine.muwMousePointer = static_cast<uint16_t>(engine.ChooseMousePointerForDoor(input, patch->mpSwitchedDoor));
    }
}

void FocusDoor(KREngine& engine, KRrawInput& input, const KRSector* sector) {
    const KRFastFindGrid* grid = engine.mpFastFindGrid;
    engine.mbClickTargetValid = 1;
    // A door is put on the highest layer, for example 3 of 4 layers, and not on the one the search
    // returned. The grid cannot be null here, as the sector was found through it.
    engine.muwCursorLayer = grid->muwNumberOfLayers > 0 ? grid->muwNumberOfLayers - 1 : 0;
    engine.mwFocusedSector = sector->mswNumber;
    const auto* doorSector = dynamic_cast<const KRSectorDoor*>(sector);
    engine.muwMousePointer = static_cast<uint16_t>(
        engine.ChooseMousePointerForDoor(input, doorSector != nullptr ? doorSector->mpDoor : nullptr));
}

// The ground under the cursor, from the leader's layer; a later test
// overrides the pointer and target of an earlier one.
void FocusGround(KREngine& engine, KRrawInput& input, const QLGeoPoint2D& point, KRElementActorPC* leader,
                 int selected) {
    // No actor took the focus, so a jump shown for a horse the cursor has left must go.
    ForgetJumpPreview(engine);
    KRFastFindGrid* grid = engine.mpFastFindGrid;
    KRSector* sector = nullptr;
    // Handed to the grid search as the starting layer and read back afterwards, when it becomes
    // the cursor's layer.
    uint16_t layer = leader->mpSprite->muwLevel;
    const int16_t number = grid == nullptr        ? -1
                           : input.mubModifier ? grid->GetSectorScreenHidden(point, sector, layer)
                                               : grid->GetSectorScreen(point, sector, layer);
    engine.mwFocusedSector = number < 0 ? -1 : number;
    engine.muwCursorLayer = layer;
    const int16_t arrow = input.mubModifier ? KRpointerArrowModifier : KRpointerArrow;
    const KRpointer noWay = input.mubModifier ? KRpointerNoWayModifier : KRpointerNoWay;
    // The leader's own sector is decided before the types are looked at. Standing in a lift or
    // door sector, he gets the arrow and a valid target there, not the lift's or door's pointer.
    if (number >= 0 && sector != nullptr && sector == leader->mpSprite->mpSector) {
        SetPointerAndTarget(engine, arrow, true);
    } else if (number < 0 || sector == nullptr) {
        SetPointerAndTarget(engine, noWay, false);
    } else {
        const uint32_t type = sector->mulType;
        // The tests are not exclusive, as a sector can carry several type bits. With both the
        // motion area and the door bit set, the arrow is set first and the door's pointer replaces
        // it, so the order of these four lines is the precedence.
        if ((type & KRsectorTypeMotionArea) == KRsectorTypeMotionArea) SetPointerAndTarget(engine, arrow, true);
        if ((type & KRsectorTypeLift) != 0) FocusLift(engine, sector, leader, selected, noWay);
        if ((type & KRsectorTypePatch) != 0) FocusPatch(engine, input, sector);
        if ((type & KRsectorTypeDoor) != 0) FocusDoor(engine, input, sector);
    }
}

}  // namespace

uint16_t KREngine::GetDoorListeningCounter() { return gDoorListeningCounter; }

// Answers whether the pointer changed, by comparing it with its value on entry. The powder trail
// is the exception and answers true whenever it is focused.
bool KREngine::ManageInputMouseFocus(KRrawInput& input, const QLGeoPoint2D& point) {
    const uint16_t entry = muwMousePointer;
    // A grid block is 64 map units wide, so 100 blocks accept x from 0 up to but not including
    // 6400. Without a grid both sizes are 0 and every point counts as outside.
    const float width = mpFastFindGrid != nullptr ? mpFastFindGrid->muwWidthInBlocks * 64.0f : 0.0f;
    const float height = mpFastFindGrid != nullptr ? mpFastFindGrid->muwHeightInBlocks * 64.0f : 0.0f;
    if (point.x < 0.0f || point.y < 0.0f || point.x >= width || point.y >= height) {
        muwMousePointer = KRpointerNoWay;
        return muwMousePointer != entry;
    }
    // Skills that keep the plain pointer while their character is at it.
    const bool plain = muwCurrentAction == 0 || (muwCurrentAction == 8 && Running(mpQuintaro) == 84) ||
                       (muwCurrentAction == 21 && Running(mpYsolde) == 74) ||
                       (muwCurrentAction == 28 && mpLirae != nullptr && mpLirae->mulWeaponStance == 9);
    // Under any other action the pointer and the focus fields are left as they are.
    if (!plain) return false;

    // Sector, patch and layer describe this pass only. A patch left over from the last pass would
    // draw the next ground click to its reference point, as the simple click asks for the patch
    // first.
    mwFocusedSector = -1;
    mpFocusedPatch = nullptr;
    muwCursorLayer = 0;
    muwMousePointer = KRpointerArrow;
    const int selected = mlistSelection.Count();
    KRElementActorPC* leader = FirstSelected();
    // Before the actors: for Tobin alone, a mark under the cursor hides a character or horse at
    // the same place.
    if (FocusPowderTrail(*this, point)) return true;
    if (selected > 0 && !FocusTopmostActor(*this, input, point, leader, selected))
        FocusGround(*this, input, point, leader, selected);
    return muwMousePointer != entry;
}

// PickMousePointerForDoor returns from many places. This wrapper records whichever pointer it
// chose in muwDoorPointer, so callers should come through here.
int16_t KREngine::ChooseMousePointerForDoor(KRrawInput& input, KRDoor* door) {
    const int16_t pointer = PickMousePointerForDoor(input, door);
    muwDoorPointer = static_cast<uint16_t>(pointer);
    return pointer;
}

// The checks run from special to general: special authorisation, then building doors with their
// listening, then gates, then any other door. The first that applies decides, so moving one
// changes which pointer a door shows.
int16_t KREngine::PickMousePointerForDoor(KRrawInput& input, KRDoor* door) {
    if (door == nullptr) {
        ResetListening();
        return KRpointerDoor;
    }
    const bool locked = door->mbLockedForSquad != 0;
    const bool pellam = mpPellam != nullptr && mlistSelection.Find(mpPellam) >= 0;
    const KRpointer pick = door->mbLockPickable ? KRpointerPickLock : KRpointerLockUnpickable;

    if (locked && door->mbHasSpecialAutorisations) {
        if (mlistSelection.Count() == 0) return KRpointerForbiddenDoor;
        // A permission holds for one direction, so a character counts only from the side it stands
        // on: inwards from the first sector, outwards from the second. One such character is
        // enough for the whole selection.
        for (const bool inwards : {true, false}) {
            const KRSector* side = inwards ? door->mpFirstSector : door->mpSecondSector;
            for (KRElementActorPC* character : mlistSelection)
                if (character->mpSprite->mpSector == side && door->HasSpecialAutorisation(character, inwards))
                    return KRpointerAuthorisedDoor;
        }
        return KRpointerForbiddenDoor;
    }

    if (door->mulKind == 1 || door->mulKind == 2) {
        // With Pellam selected a locked building door is a matter of picking, and the listening
        // below is never reached.
        if (locked && pellam) return pick;
        const KRSectorBuilding* building = BuildingOf(door);
        uint16_t occupants = 0;
        const int kind = building != nullptr ? building->GetKindOfOccupants(occupants) : KRSectorBuilding::kNobody;
        // Guards the two tables against a kind outside 0 to 2. A door with no building on either
        // side counts as having nobody inside, which is a known kind.
        const bool known = kind >= 0 && kind <= 2;
        const int16_t occupantsPointer = known ? (locked ? kOccupantsLocked[kind] : kOccupantsOpen[kind]) : 0;
        bool listened = false;
        for (KRElementActorPC* character : mlistSelection) {
            // Someone already inside knows the occupants, so the pointer shows them at once,
            // without the gauge and without the number above the cursor.
            if (building != nullptr && character->mpSprite->mpSector == building) {
                if (known) return occupantsPointer;
                listened = false;
                break;
            }
            // One selected character near enough will do. The test is strict: a distance of
            // exactly 40 does not count.
            if ((character->mpSprite->mPositionMap - door->mMiddlePoint).MaxNorm() < kListeningDistance)
                listened = true;
        }
        if (!known) {
            // An answer no pointer shows: the door as any other.
        } else if (listened) {
            // Grows by one per call while the hover counter runs and starts over when that is 0,
            // so moving off the door costs the progress made.
            gDoorListeningCounter = mlHoverCounter != 0 ? static_cast<uint16_t>(gDoorListeningCounter + 1) : 0;
            if (gDoorListeningCounter >= kListeningKnown) {
                // Equality, not >=, so the number is added once, on the frame the count reaches
                // 70. From 71 on only the pointer is returned. An empty building gets no number.
                if (gDoorListeningCounter == kListeningKnown && kind != KRSectorBuilding::kNobody) {
                    // Drawn above the cursor: a 3D point whose map point is the cursor's.
                    const QLGeoPoint2D cursor(mpointView.x + input.mCursor.x / mfZoom,
                                              mpointView.y + input.mCursor.y / mfZoom);
                    const QLGeoPoint3D at(cursor.x, cursor.y, kOccupantsMarkerHeight);
                    mTitbits.AddTitbit(at, muwCursorLayer, KRtitbitNumber, nullptr, occupants, nullptr, false, 0);
                }
                return occupantsPointer;
            }
            input.mubPointerFlag = 1;
            // From frame 51 the gauge is no longer touched and keeps the 100 it was given at frame
            // 50.
            if (gDoorListeningCounter <= kListeningFilled)
                QLThreadedInput::SetProgression(static_cast<float>(gDoorListeningCounter * 2));
            return locked ? KRpointerLockedDoor : KRpointerDoor;
        } else {
            ResetListening();
            return locked ? KRpointerLockedDoor : KRpointerDoor;
        }
    }

    // An open gate shows the authorised pointer rather than the plain door's, and a locked one the
    // forbidden pointer unless Pellam is there to pick it.
    if (door->mulKind == KRDoor::kGate) {
        if (!locked) return KRpointerAuthorisedDoor;
        return pellam ? pick : KRpointerForbiddenDoor;
    }

    // Reached by the remaining kinds of door and by building doors with an unknown kind of
    // occupants. Neither is listened at, so a count begun at another door ends here.
    ResetListening();
    if (locked) return pellam ? pick : KRpointerLockedDoor;
    return KRpointerDoor;
}

// Null unless he is the only one selected, so callers need just one test for both "alone" and "is
// Tobin".
KRTobin* KREngine::TobinAlone() const {
    return mlistSelection.Count() == 1 && mlistSelection[0] == mpTobin ? dynamic_cast<KRTobin*>(mpTobin) : nullptr;
}

// True means the click is used up. The simple and double click ask this before they search the
// elements, so while he lays powder a click on a character or horse does not reach it there. Only
// the simple click, with single set, has him speak, which keeps a double click from repeating the
// remark.
bool KREngine::TobinClicksTrail(KRrawInput& input, const QLGeoPoint2D& point, bool single) {
    KRTobin* tobin = TobinAlone();
    if (tobin == nullptr) return false;
    if (tobin->mubLayingPowder != 0) {
        // He walks on laying powder; the click is his whatever it finds.
        if (mwFocusedSector < 0) return true;
        PerformGroupMove(input, point, KRTobin::kPowderWalk);
        if (single) tobin->HeroSpeaking(KRheroRemarkAcknowledged, 0, 255);
        return true;
    }
    auto* trail = dynamic_cast<KRPowderMark*>(mpPowderMark.get());
    return trail != nullptr && trail->MouseClicked(input, point, input.muwClicks, tobin);
}

bool KREngine::ManageInputProcessLeftVirginClick(KRrawInput& input, const QLGeoPoint2D& point) {
    if ((input.muwClicks & KRrawInput::kClickLeft) == 0) return false;
    KRElementActorPC* character = KRElementActorPCOf(FindFocusable(point, nullptr, KRfocusSelect));
    if (character == nullptr) return false;
    // The actions are saved while the list still holds its characters; after Destroy there would
    // be none to save for. With the modifier the list is kept and the character added to it.
    if (!input.mubModifier) {
        StateSaveActions();
        mlistSelection.Destroy();
    }
    // Keeps a character from being listed twice. Clicking one that is already selected does not
    // take it out.
    if (mlistSelection.Find(character) < 0) mlistSelection.InsertLast(character);
    mpLastSelected = character;
    return true;
}

bool KREngine::ManageInputProcessLeftSimpleClick(KRrawInput& input, const QLGeoPoint2D& point) {
    if (!mbMultiSelectAllowed) return false;
    KRElementActorPC* leader = FirstSelected();
    if (TobinAlone() != nullptr && TobinClicksTrail(input, point, true)) return true;
    for (int i = marrayElements.Count() - 1; i >= 0; --i) {
        KRElement* element = marrayElements[i];
        if (element == nullptr) continue;
        // At each element a use is tried before a selection, and the first element that accepts
        // either ends the search.
        if (element->IsFocusable(point, leader, KRfocusClick)) {
            // A horse takes one rider at a time.
            if (element->mulType == KRelementTypeHorse && mlistSelection.Count() != 1) continue;
            input.muwAction = 0;
            muwSavedAction = 0;
            // A click may change the selection. The count taken beforehand leaves out characters
            // added meanwhile, and the live count keeps the index within a list that shrinks: if
            // the first of 3 calls empties it, the loop ends at k = 1.
            const int count = mlistSelection.Count();
            for (int k = 0; k < count && k < mlistSelection.Count(); ++k)
                element->MouseClicked(input, point, input.muwClicks, mlistSelection[k]);
            return true;
        }
        if (!element->IsFocusable(point, nullptr, KRfocusSelect)) continue;
        KRElementActorPC* character = KRElementActorPCOf(element);
        if (character == nullptr) continue;
        input.mubRecording = 0;
        if (!input.mubModifier) {
            StateSaveActions();
            mlistSelection.Destroy();
        }
        if (mlistSelection.Find(character) < 0) mlistSelection.InsertLast(character);
        mpLastSelected = character;
        character->HeroSpeaking(KRheroRemarkSelected, 0, 255);
        // A lone character takes up its own saved action again. Several may have different ones,
        // so the actions are normalised instead.
        if (mlistSelection.Count() == 1) {
            mbMultiSelection = 0;
            muwCurrentAction = character->GetSavedAction();
        } else {
            mbMultiSelection = 1;
            StateNormalizeActions();
        }
        // A selection answers false, unlike a used element or a move order. A caller cannot read
        // false as "nothing happened".
        return false;
    }
    // The ground: the group walks to the focused patch's approach point,
    // else to the cursor.
    if (mlistSelection.Count() == 0) return false;
    // Asked before the target test, and the order goes to the patch's reference point, wherever on
    // the patch the cursor is.
    if (mpFocusedPatch != nullptr) {
        PerformGroupMove(input, mpFocusedPatch->mReferencePoint, kWalk);
        return true;
    }
    if (!mbClickTargetValid || mwFocusedSector < 0) return false;
    PerformGroupMove(input, point, kWalk);
    return true;
}

bool KREngine::ManageInputProcessLeftDoubleClick(KRrawInput& input, const QLGeoPoint2D& point) {
    KRElementActorPC* leader = FirstSelected();
    if (TobinAlone() != nullptr && TobinClicksTrail(input, point, false)) return true;
    const QLGeoBoundingBox2D noBox;
    bool used = false;
    // Unlike the simple click, this goes through all elements and gives the click to each one that
    // accepts it, on behalf of the leader only. The changes they return are processed here.
    for (int i = 0; i < marrayElements.Count(); ++i) {
        KRElement* element = marrayElements[i];
        if (element == nullptr || !element->IsFocusable(point, leader, KRfocusClick)) continue;
        used = true;
        if (const KRChange* change = element->MouseClicked(input, point, input.muwClicks, leader))
            PerformProcessChange(change, noBox, input, mfZoom);
    }
    if (used) return true;
    // While recording, the second click gives a full order to run. Otherwise the characters are
    // only switched to running further down and keep the goal they have.
    if (input.mubRecording && mpFocusedPatch != nullptr) {
        PerformGroupMove(input, mpFocusedPatch->mReferencePoint, kRun);
        return true;
    }
    if (!mbClickTargetValid || mwFocusedSector < 0) return false;
    if (input.mubRecording) {
        PerformGroupMove(input, point, kRun);
        return true;
    }
    // The walk of the first click goes on at a run.
    for (KRElementActorPC* character : mlistSelection) character->MakeRunning();
    return true;
}

// The cases are tried in order and each ends the click: recording, Lirae's animal, Tobin's powder,
// then stopping or putting down. The selection is cleared only if none of these found anything to
// do.
bool KREngine::ManageInputProcessRightClick(KRrawInput& input, const QLGeoPoint2D& point) {
    if (input.mubRecording) {
        input.mubRecording = 0;
        if ((input.muwClicks & KRrawInput::kClickLeftDouble) == 0)
            for (KRElementActorPC* character : mlistSelection)
                if (IsClimbingPosture(character->mpSprite->mulPosture) || InBuilding(character))
                    character->DisableAllActions();
        return true;
    }
    // Lirae alone, her animal out on an errand, calls it back.
    if (mlistSelection.Count() == 1 && mlistSelection[0] == mpLirae && Running(mpLirae) == kLiraeWaitingForAnimal) {
        ManageInputUnActionSorrel(input, point);
        return true;
    }
    // Tobin alone stops laying his trail and turns his back to it.
    if (KRTobin* tobin = TobinAlone(); tobin != nullptr && tobin->mubLayingPowder != 0) {
        tobin->Stop(kPriorityStop, false);
        tobin->mubLayingPowder = 0;
        KRSprite& sprite = *tobin->mpSprite;
        // There are 16 directions, so adding 8 is half a turn and the mask wraps it: 3 becomes 11,
        // 12 becomes 4. The desired direction is turned as well, or the two would no longer agree.
        sprite.muwDirection = static_cast<uint16_t>((sprite.muwDirection + 8) & 15);
        sprite.muwDesiredDirection = static_cast<uint16_t>((sprite.muwDesiredDirection + 8) & 15);
        return true;
    }
    KRSequenceManager* manager = mpSequenceManager.get() != nullptr ? mpSequenceManager.get() : KRSequenceManager::mpInstance;
    bool done = false;
    for (KRElementActorPC* character : mlistSelection) {
        // Read before Stop is called, so letting the follower go does not depend on the posture
        // the character has afterwards.
        KRElementActorHorse* horse = character->GetPosture() == KRpostureRiding ? character->mpHorse : nullptr;
        if (character->IsInMotion()) {
            // Stops the ridden horse too, and lets its follower go.
            character->Stop(kPriorityStop, false);
            if (horse != nullptr) horse->SetFollower(nullptr);
            done = true;
            continue;
        }
        // Counts as done only if there was a follower. A rider standing without one does not keep
        // the selection from being cleared.
        if (horse != nullptr) {
            // A rider standing still only lets the follower go.
            if (horse->mpFollower != nullptr) done = true;
            horse->SetFollower(nullptr);
            continue;
        }
        KRcommand command = KRcommandNone;
        // Only these three postures have something to end on the spot, and 13 only for Quintaro.
        // Any other standing character gets no command.
        switch (character->mpSprite->mulPosture) {
            case 11: command = KRcommandDropBody; break;
            case 12: command = KRcommandHandOver; break;
            case 13: command = character == mpQuintaro ? KRcommandLeaveGatling : KRcommandNone; break;
            default: break;
        }
        // Tested before the element is allocated, so none is made that nobody would launch. Once
        // launched, it is not deleted here.
        if (command == KRcommandNone || manager == nullptr) continue;
        auto* element = new KRSequenceElement;
        element->AsQuickSequence(1, command, character, 0, false, KRSequenceElement::kNoAnimation, false);
        manager->LaunchSequenceElement(element);
        done = true;
    }
    // One character with something to stop keeps the whole selection: with one walking and one
    // idle, the click stops the first and both stay selected.
    if (done) return true;
    StateSaveActions();
    mlistSelection.Destroy();
    return true;
}

bool KREngine::ManageInputProcessTeleport(KRrawInput& input, const QLGeoPoint2D& point) {
    if (!input.mubTeleport) return false;
    KRSequenceManager* manager = mpSequenceManager.get() != nullptr ? mpSequenceManager.get() : KRSequenceManager::mpInstance;
    // In teleport mode the click is used up even when there is nobody to move or no manager to
    // carry it out.
    if (mlistSelection.Count() == 0 || manager == nullptr) return true;
    // A copy, and the shift is worked out once from it, so the group keeps its formation. With the
    // first at (100, 100), another at (130, 90) and a click at (500, 300), the shift is (400, 200)
    // and the other lands at (530, 290).
    const QLGeoPoint2D first = mlistSelection[0]->mpSprite->mPositionMap;
    const QLGeoVector2D shift(point.x - first.x, point.y - first.y);
    const int count = mlistSelection.Count();
    for (int i = 0; i < count && i < mlistSelection.Count(); ++i) {
        KRElementActorPC* character = mlistSelection[i];
        const QLGeoPoint2D& at = character->mpSprite->mPositionMap;
        // The first takes the point itself, so rounding in the shift cannot put it beside the
        // cursor.
        const QLGeoPoint2D to = i == 0 ? point : QLGeoPoint2D(at.x + shift.x, at.y + shift.y);
        auto* element = new KRSequenceElement;
        element->AsGenericMove(1, KRcommandTeleport, character, to, kRun, nullptr, 0.0f, false, false);
        manager->LaunchSequenceElement(element);
        for (KRElementActorPC* present : mlistPC) present->HeroSpeaking(KRheroRemarkMoveDone, 2, 255);
    }
    return true;
}

// Follow and view mode are independent and both may act in one call. The beacon's highlight at the
// end is tested even when neither is on.
bool KREngine::ManageInputView(KRrawInput& input, const QLGeoPoint2D& point) {
    if (input.mubFollowMode) {
        if (input.muwClicks == 0) {
            // Last to first: the first of the list stays followed.
            for (int i = marrayElements.Count() - 1; i >= 0; --i) {
                KRElement* element = marrayElements[i];
                if (element != nullptr && element->AsActor() != nullptr &&
                    element->IsFocusable(point, nullptr, KRfocusFollow))
                    SelectFollowElement(element->AsActor());
            }
        }
        if ((input.muwClicks & KRrawInput::kClickRight) != 0) input.mubFollowMode = 0;
    }
    if (input.mubViewMode) {
        if ((input.muwClicks & KRrawInput::kClickLeft) != 0) {
            KRSector* sector = nullptr;
            uint16_t layer = 0;
            const int16_t number = mpFastFindGrid == nullptr ? -1
                                   : input.mubModifier  ? mpFastFindGrid->GetSectorScreenHidden(point, sector, layer)
                                                        : mpFastFindGrid->GetSectorScreen(point, sector, layer);
            mwFocusedSector = number < 0 ? -1 : number;
            muwCursorLayer = layer;
            // The beacon goes only on a motion area, on a layer without the top bit. Anywhere else
            // the click takes it away, and the latch is left set, so the mode goes on.
            if (number < 0 || sector == nullptr || (layer & 0x8000) != 0 ||
                (sector->mulType & KRsectorTypeMotionArea) != KRsectorTypeMotionArea) {
                mBeacon.SetActive(false);
            } else {
                const auto* area = dynamic_cast<const KRSectorMotionArea*>(sector);
                KRSightObstacle* top = area != nullptr ? area->GetProjectionArea(point) : nullptr;
                float z = 0.0f;
                // The cursor gives y - z, while the plane needs y itself. Putting y = point.y + z
                // into z = za*x + zb*y + zc and solving for z gives the quotient below, which has
                // no value at zb = 1. With za = 0, zb = 0.5, zc = 10 and point.y = 100, z is 120
                // and y is 220, and 0.5*220 + 10 is 120 again.
                if (top != nullptr && top->mTopPlane.zb != 1.0f) {
                    const QLGeoPlane3D& plane = top->mTopPlane;
                    z = (point.x * plane.za + point.y * plane.zb + plane.zc) / (1.0f - plane.zb);
                }
                mBeacon.Move(QLGeoVector3D(point.x, point.y + z, z), layer, top);
                mBeacon.SetActive(true);
                // With the latch set the mode is good for one placement; without it, further
                // clicks move the beacon again.
                if (input.mubViewModeLatch) {
                    input.mubViewModeLatch = 0;
                    input.mubViewMode = 0;
                }
            }
        } else {
            // After a right click no new target is sought while the cursor stays on the candidate,
            // or the element just dealt with would be taken again at once. When the cursor leaves
            // it, or there was none, the flag drops and the search resumes on the next call.
            if (!mbBeaconCandidateChosen) {
                // Last to first: the first of the list stays the target.
                for (int i = marrayElements.Count() - 1; i >= 0; --i) {
                    KRElement* element = marrayElements[i];
                    if (element != nullptr && element->IsFocusable(point, nullptr, KRfocusWatch)) {
                        mpBeaconTarget = element;
                        if (gGlobalOptions.mbDebugOverlay && gGlobalOptions.mbHolyFury)
                            ThouShaltFeelTheHolyFuryOfThyLord(element->AsActor());
                    }
                }
            } else if (mpWatchCandidate == nullptr || !mpWatchCandidate->IsFocusable(point, nullptr, KRfocusWatch)) {
                mbBeaconCandidateChosen = 0;
            }
            if ((input.muwClicks & KRrawInput::kClickRight) != 0) {
                // One right click does one thing: remove the beacon under the cursor, else drop
                // the latch, else turn the current target into the candidate.
                if (mBeacon.IsActive() && mBeacon.IsFocused(point)) {
                    mBeacon.SetActive(false);
                } else if (input.mubViewModeLatch) {
                    input.mubViewModeLatch = 0;
                } else {
                    mpWatchCandidate = mpBeaconTarget;
                    mpBeaconTarget = nullptr;
                    mbBeaconCandidateChosen = 1;
                }
            }
        }
    }
    if (mBeacon.IsActive() && mBeacon.IsFocused(point)) {
        mbBeaconHighlight = 1;
        mBeacon.mbOutlineRequested = 1;
    }
    return true;
}

// True means the current action or pointer calls for facing the cursor, even if nobody turned in
// this call. False comes while recording, with nobody selected, or when no case applies.
bool KREngine::PerformOrientation(KRrawInput& input, const QLGeoPoint2D& point) {
    if (input.mubRecording || mlistSelection.Count() == 0) return false;
    KRElementActorPC* leader = FirstSelected();
    const uint16_t action = muwCurrentAction;
    const bool shooting = action == 1 || action == 10 || action == 29 || action == 30;
    bool go = shooting || action == 24;
    if (!go && action == 16 && Running(mpBrannock) == 181) go = true;
    if (!go && action == 19 && Running(mpYsolde) == 77) go = true;
    // The null test is needed because of the !=: Running gives 0xFFFFFFFF for an absent character,
    // which also differs from 72.
    if (!go && action == 20 && mpYsolde != nullptr && Running(mpYsolde) != 72) go = true;
    if (!go && muwMousePointer == KRpointerSkill && !(action == 23 && leader->IsTransporting())) go = true;
    if (!go) return false;

    // The gauge shows the best of the group: levels of 3, 7 and 5 give 7. Over the display it is
    // not computed and keeps its last value.
    if (shooting && !input.mubOverDisplay) {
        KRElement* target = FindFocusable(point, leader, KRfocusGeneral);
        uint16_t gauge = 0;
        for (KRElementActorPC* character : mlistSelection)
            gauge = std::max(gauge, character->CalculateShootingLevel(target, point, action, mbNight != 0));
        muwThrowGauge = gauge;
    }
    // These two activities follow the cursor on every call, even while it moves, so this comes
    // before the test for a resting cursor.
    for (KRElementActorPC* character : mlistSelection) {
        const uint32_t running = Running(character);
        if (running == 67 || running == 68) character->LookAt(point);
    }
    // Compared exactly, so the slightest movement since the previous position puts off the turning
    // of the others.
    if (input.mubOverDisplay || point.x != mpointCursorPrevious.x || point.y != mpointCursorPrevious.y) return true;
    // The cursor rests: whoever stands idle enough faces it.
    static constexpr uint32_t kBusy[] = {84, 95, 96, 136, 137, 138, 203, 44, 49, 50, 62, 67, 68, 69, 72, 20, 35, 36};
    for (KRElementActorPC* character : mlistSelection) {
        if (character->IsInMotion()) continue;
        const uint32_t running = Running(character);
        // 67 and 68 are in the list too, as those characters have already been turned above.
        if (std::find(std::begin(kBusy), std::end(kBusy), running) != std::end(kBusy)) continue;
        const uint32_t next = character->GetCommand();
        // The activity alone does not tell here: a character in one of these four is left alone
        // only if its command is to fire or flash the mirror, since turning would spoil its aim.
        // With any other command it faces the cursor.
        if ((running == 55 || running == 8 || running == 17 || running == 28) &&
            (next == KRcommandFire || next == KRcommandFlashMirror))
            continue;
        if (running == 77 && next == KRcommandFlashMirror) continue;
        character->LookAt(point);
    }
    return true;
}
