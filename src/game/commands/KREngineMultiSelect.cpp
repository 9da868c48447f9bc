// Box selection: the left button drags a rubber band that selects the
// squad characters inside it on release, the right button one that
// deselects them. A drag of 40 or less is left to the clicks.
#include <algorithm>

#include "game/KRheroRemark.h"
#include "game/characters/KRElementActorPC.h"
#include "game/level/KRElementActorPCInterface.h"
#include "game/level/KREngine.h"
#include "game/level/KRrawInput.h"
#include "game/sprite/KRSprite.h"

namespace {

// The distance is measured between cursor positions before MultiSelectScreen applies the zoom, so
// at zoom 0.5 the rubber band has to span more than 20 on screen. Exactly 40 still counts as a
// click, because every test treats only larger values as a drag.
constexpr float kMultiSelectThreshold = 40.0f;
constexpr uint16_t kMultiSelectColour = 1847;
constexpr uint16_t kMultiUnSelectColour = 883;

// Sorting the corners lets the drag run in any direction: a start at (100, 20) and an end at (30,
// 80) give the box (30, 20, 100, 80).
QLGeoBoundingBox2D MultiSelectBox(const QLGeoPoint2D& a, const QLGeoPoint2D& b) {
    return QLGeoBoundingBox2D(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
}

// Turns a map point into a view point for drawing only; the hit test keeps map coordinates. With
// origin (100, 50) and zoom 2, the point (300, 200) becomes (400, 300).
QLGeoPoint2D MultiSelectScreen(const QLGeoPoint2D& p, const QLGeoPoint2D& origin, float zoom) {
    return QLGeoPoint2D((p.x - origin.x) * zoom, (p.y - origin.y) * zoom);
}

// Touching is enough: either the map position lies in the box or the bounding box crosses it. With
// no usable bounds, the position alone decides.
bool MultiSelectInBox(KRElementActorPC* character, const QLGeoBoundingBox2D& box) {
    KRElement* element = KRElementOf(character);
    if (box.IsInside_p(element->mpSprite->mPositionMap)) return true;
    const QLGeoBoundingBox2D* bounds = element->GetBoundingBox();
    return bounds != nullptr && bounds->IsSomewhere() && box.IsIntersecting(*bounds);
}

}  // namespace

// Only records what to draw, so the corners must already be converted by MultiSelectScreen.
void KREngine::DrawMultiSelect(const QLGeoPoint2D& a, const QLGeoPoint2D& b, uint16_t colour) {
    mboxMultiSelect = MultiSelectBox(a, b);
    muwMultiSelectColour = colour;
    mbMultiSelectShown = 1;
}

bool KREngine::ManageInputMultiSelect(KRrawInput& input, const QLGeoPoint2D& cursor) {
    const bool held = (input.muwClicks & KRrawInput::kClickLeftHeld) != 0;
    const float dragged = (cursor - mpointMultiSelectStart).Norm();
    // The first call with the button down only sets the anchor. The distance computed above still
    // refers to the previous anchor then, so this branch must return without using it.
    // ManageInputMultiUnSelect keeps its anchor in the same member.
    if (held && mbMultiSelectLeft == 0) {
        mbMultiSelectLeft = 1;
        mpointMultiSelectStart = cursor;
        return false;
    }
    if (held) {
        if (dragged > kMultiSelectThreshold) {
            // Without the modifier the old selection goes as soon as the drag passes the
            // threshold, not at release. StateSaveActions has to run first, while the list still
            // holds its characters. With the modifier the list stays and the box adds to it.
            if (!input.mubModifier) {
                StateSaveActions();
                mlistSelection.Destroy();
            }
            DrawMultiSelect(MultiSelectScreen(mpointMultiSelectStart, mpointView, mfZoom),
                            MultiSelectScreen(cursor, mpointView, mfZoom), kMultiSelectColour);
        }
        return false;
    }
    // The flag is copied before it is cleared, since the release is seen only once. Returning
    // false leaves the event to the click handling; true means a box was applied.
    const bool wasDragging = mbMultiSelectLeft != 0;
    mbMultiSelectLeft = 0;
    if (!wasDragging || dragged <= kMultiSelectThreshold) return false;
    input.mubRecording = 0;
    input.mubModifier = 0;
    PerformMultiSelect(input, MultiSelectBox(mpointMultiSelectStart, cursor));
    return true;
}

// Works like the left button's handler, but the drag itself leaves the selection alone and the
// modifier plays no part; characters are removed only at release.
bool KREngine::ManageInputMultiUnSelect(KRrawInput& input, const QLGeoPoint2D& cursor) {
    const bool held = (input.muwClicks & KRrawInput::kClickRightHeld) != 0;
    const float dragged = (cursor - mpointMultiSelectStart).Norm();
    if (held && mbMultiSelectRight == 0) {
        mbMultiSelectRight = 1;
        mpointMultiSelectStart = cursor;
        return false;
    }
    if (held) {
        if (dragged > kMultiSelectThreshold)
            DrawMultiSelect(MultiSelectScreen(mpointMultiSelectStart, mpointView, mfZoom),
                            MultiSelectScreen(cursor, mpointView, mfZoom), kMultiUnSelectColour);
        return false;
    }
    const bool wasDragging = mbMultiSelectRight != 0;
    mbMultiSelectRight = 0;
    if (!wasDragging || dragged <= kMultiSelectThreshold) return false;
    PerformMultiUnSelect(input, MultiSelectBox(mpointMultiSelectStart, cursor));
    return true;
}

// Returns how many eligible characters the box caught, counting those that were already selected.
uint16_t KREngine::PerformMultiSelect(const KRrawInput& input, const QLGeoBoundingBox2D& box) {
    uint16_t count = 0;
    // The order is fixed, so with several hits the last one here becomes mpLastSelected: a box
    // over mpBrannock and mpTobin leaves mpTobin, wherever the drag ended.
    for (KRElementActorPC* character : {mpBrannock, mpPellam, mpTobin, mpYsolde, mpQuintaro, mpLirae}) {
        if (character == nullptr) continue;
        const KRElementActorHuman& human = *character;
        const uint16_t number = character->MyNumberIs();
        if (human.mswLifePoints <= 0 || human.mbUnconscious != 0) continue;
        // The bound keeps the index within 0 to 5; a character with a higher number skips this
        // test and is not rejected by it.
        if (number < 6 && input.maubOutOfPlay[number] != 0) continue;
        if (!MultiSelectInBox(character, box)) continue;
        KRElementActorPCInterface* pc = KRElementActorPCInterfaceOf(character);
        pc->HeroSpeaking(KRheroRemarkSelected, 0, 255);
        pc->RestartHiddenOutline();
        mpLastSelected = character;
        // A character kept by a modifier drag may already be listed, and a second entry would
        // survive a single Delete in PerformMultiUnSelect.
        if (mlistSelection.Find(character) < 0) mlistSelection.InsertLast(character);
        ++count;
    }
    if (count < 2) {
        mbMultiSelection = 0;
        // A single catch brings back the action saved for the first character in the list; an
        // empty box leaves muwCurrentAction as it was.
        if (count == 1 && !mlistSelection.IsEmpty())
            muwCurrentAction = KRElementActorPCInterfaceOf(mlistSelection[0])->GetSavedAction();
    } else {
        mbMultiSelection = 1;
        StateNormalizeActions();
    }
    return count;
}

// Unlike selection, this does not check life or consciousness, so a character who fell while
// selected can still be removed. The result is always 0.
uint16_t KREngine::PerformMultiUnSelect(const KRrawInput& /*input*/, const QLGeoBoundingBox2D& box) {
    for (KRElementActorPC* character : {mpBrannock, mpPellam, mpTobin, mpYsolde, mpQuintaro, mpLirae}) {
        if (character == nullptr || !MultiSelectInBox(character, box)) continue;
        // The index is looked up afresh for each character, because a Delete in an earlier pass
        // can shift the entries behind it.
        const int at = mlistSelection.Find(character);
        if (at < 0) continue;
        // Stores the current action with the character, which is the value PerformMultiSelect
        // reads back through GetSavedAction when it catches that character alone.
        KRElementActorPCInterfaceOf(character)->SetSavedAction(muwCurrentAction);
        mlistSelection.Delete(at);
    }
    mbMultiSelection = 0;
    return 0;
}
