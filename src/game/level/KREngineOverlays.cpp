// The developers' overlays of the actors and the AI: the card trail, the
// hiding places, the NPCs' attitudes, the element information, detection
// lines and points, and the free view cone steered by hand. Nothing in
// normal play turns them on; a developer build or a test sets their
// switches. They draw on the screen whatever surface they are handed.
#include <cmath>

#include "engine/QLDrawManager.h"
#include "engine/QLDrawViewport.h"
#include "engine/QLList.h"
#include "game/level/KRDrawManager.h"
#include "game/level/KRElement.h"
#include "game/level/KRElementActorNPCInterface.h"
#include "game/level/KRElementActorPCInterface.h"
#include "game/level/KREngine.h"
#include "game/spatial/KRCombatPoint.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRHotCorner.h"
#include "game/spatial/KRRepulsiveLine.h"
#include "game/spatial/KRRepulsivePoint.h"
#include "game/spatial/KRSector.h"
#include "game/spatial/KRSightObstacle.h"
#include "game/sprite/KRSprite.h"
#include "geometry/QLGeoIntersection2D.h"

namespace {

constexpr uint32_t kScreen = 0;
constexpr uint16_t kWhite = 0xFFFF;
constexpr uint16_t kOrange = 0xFA00;
constexpr uint16_t kBlack = 0x0000;
constexpr uint16_t kBlue = 0x00FF;
constexpr uint16_t kRangeColour = 0xDDDD;
// One colour for each point that ComputeDetectionPoints fills, in the same order.
constexpr uint16_t kDetectionColours[3] = {0xAFFA, 0xAFFA, 0x00AF};
// The posture whose eyes the hiding places are measured from.
constexpr uint32_t kHidingThreatPosture = 15;
constexpr uint32_t kHorseBits = 0x103;
// Map units between the dots of a detection line.
constexpr float kDotSpacing = 6.0f;
constexpr float kFreeConeTurn = 0.01f;
constexpr float kFreeConeFallTop = 1000.0f;

// With the view's corner at (100, 50) and zoom 2, the map point (110, 60) lands on (20, 20).
QLGeoPoint2D ToScreen(const QLGeoPoint2D& point, const QLGeoBoundingBox2D& view, float zoom) {
    return QLGeoPoint2D((point.x - view.GetMin().x) * zoom, (point.y - view.GetMin().y) * zoom);
}

// The map box clipped to the view and moved to the screen; false when
// nothing of it is left.
bool ScreenBox(const QLGeoBoundingBox2D& box, const QLGeoBoundingBox2D& view, float zoom, QLDrawBox& screen) {
    // Clipping happens in map units before the scaling, so a box that straddles the view's edge
    // keeps its visible part. The output is left untouched on failure, so callers must check the
    // result before using it.
    const QLGeoBoundingBox2D clipped = view.Clip(box);
    if (!clipped.IsSomewhere() || !clipped.IsOK()) return false;
    const QLGeoPoint2D low = ToScreen(clipped.GetMin(), view, zoom);
    const QLGeoPoint2D high = ToScreen(clipped.GetMax(), view, zoom);
    screen = QLDrawBox(low.x, low.y, high.x, high.y);
    return true;
}

// A filled square of half side 2 around a map point.
void FillMark(QLDrawManager* manager, const QLGeoPoint2D& at, const QLGeoBoundingBox2D& view, float zoom,
              uint16_t colour) {
    QLDrawBox screen;
    if (ScreenBox(QLGeoBoundingBox2D(at.x - 2.0f, at.y - 2.0f, at.x + 2.0f, at.y + 2.0f), view, zoom, screen))
        manager->Fill(kScreen, &screen, colour, 0);
}

void DrawSegment(QLDrawManager* manager, const QLGeoPoint2D& a, const QLGeoPoint2D& b,
                 const QLGeoBoundingBox2D& view, float zoom, uint16_t colour) {
    KRSector::DrawClipped(manager, kScreen, QLGeoSegment2D(a, b), view, view, zoom, colour);
}

// The four edges of a map box, each clipped.
void DrawBoxEdges(QLDrawManager* manager, const QLGeoBoundingBox2D& box, const QLGeoBoundingBox2D& view, float zoom,
                  uint16_t colour) {
    const QLGeoPoint2D& low = box.GetMin();
    const QLGeoPoint2D& high = box.GetMax();
    // The first corner is repeated at the end so that four consecutive pairs close the outline.
    const QLGeoPoint2D corners[5] = {low, {high.x, low.y}, high, {low.x, high.y}, low};
    for (int i = 0; i < 4; ++i) DrawSegment(manager, corners[i], corners[i + 1], view, zoom, colour);
}

// A 3D point as the map shows it.
QLGeoPoint2D MapPoint(const QLGeoPoint3D& point) { return QLGeoPoint2D(point.x, point.y - point.z); }

// Keeps the top 5, 6 and 5 bits of the channels and drops the rest: (255, 128, 0) becomes 0xF800 |
// 0x0400, which is 0xFC00.
uint16_t To565(uint8_t red, uint8_t green, uint8_t blue) {
    return static_cast<uint16_t>(((red & 0xF8) << 8) | ((green & 0xFC) << 3) | (blue >> 3));
}

}  // namespace

// The starting cone, looking towards negative x. All three radii are set to the same 500, and the
// fields that UpdateFreeShadowPolygon adjusts begin at known values because its changes are
// relative.
KRviewParameters KREngine::FreeConeView() {
    KRviewParameters view;
    view.mViewDirection = QLGeoVector2D(-1.0f, 0.0f);
    view.mfHalfAngle = 0.5f;
    view.muwConeRadius = view.muwRadius = view.muwMaxRadius = 500;
    view.muwIntensity = 192;
    // What the controls change besides: the angle and the opening.
    view.mfViewOffset = 0.0f;
    view.muwOpening = 0;
    return view;
}

void KREngine::DisplayCards(const QLGeoBoundingBox2D& view, float zoom) {
    if (!KRElementActorNPCInterface::IsAttributeDisplayOn() || mpDrawManager == nullptr) return;
    const KRElement* previous = nullptr;
    for (const KRElement* card : KRElementActorNPCInterface::GetCardsHeap()) {
        // A skipped card does not become the previous one, so the trail runs straight from the
        // card before it to the card after it. A lone card draws nothing.
        if (card == nullptr || card->mpSprite == nullptr) continue;
        if (previous != nullptr)
            DrawSegment(mpDrawManager, previous->mpSprite->mPositionMap, card->mpSprite->mPositionMap, view, zoom,
                        kWhite);
        previous = card;
    }
}

void KREngine::DisplayHidePoints(const QLGeoBoundingBox2D& view, float zoom) {
    if (!KRElementActorNPCInterface::IsHidePointDisplayOn() || mpDrawManager == nullptr) return;
    // Measured from Brannock's eyes; without him (or a grid) every place is white.
    QLGeoPoint3D eye;
    KRElementActorPCInterface* brannock = KRElementActorPCInterfaceOf(mpBrannock);
    // The eye point is filled in just when this holds, so the grading below must stay behind the
    // same test.
    const bool measured = brannock != nullptr && mpFastFindGrid != nullptr;
    if (measured) brannock->ComputeEyesPoint(eye, kHidingThreatPosture);
    // Declared outside the loop because an ungraded result reuses the colour of the place before
    // it. Grading also comes before the view test, so a place out of sight can still pass its
    // colour on.
    uint16_t colour = kWhite;
    for (KRCombatPoint* place : KRElementActorNPCInterface::GetHidingPlaces()) {
        if (place == nullptr) continue;
        if (measured) {
            switch (place->IsGoodHidingPlace(eye, mpFastFindGrid)) {
            case KRCombatPoint::kGood: colour = kWhite; break;
            case KRCombatPoint::kExposed: colour = kOrange; break;
            case KRCombatPoint::kNoLineOfFire: colour = kBlack; break;
            default: break;  // the last place's colour
            }
        }
        const KRposition position = place->GetPosition();
        const QLGeoPoint2D at(position.mfX, position.mfY);
        QLDrawBox screen;
        if (!ScreenBox(QLGeoBoundingBox2D(at.x - 2.0f, at.y - 2.0f, at.x + 2.0f, at.y + 2.0f), view, zoom, screen))
            continue;
        // An occupied place is outlined and a free one filled, which leaves the colour to carry
        // the grade alone.
        if (place->mbOccupied != 0) mpDrawManager->DrawBoundingBox(kScreen, screen, colour, 0);
        else mpDrawManager->Fill(kScreen, &screen, colour, 0);
        if (!place->IsHotCorner()) continue;
        // The downcast relies on the IsHotCorner test just above; mCornerPosition belongs to the
        // derived type.
        const KRposition& corner = static_cast<const KRHotCorner*>(place)->mCornerPosition;
        const QLGeoPoint2D cornerPoint(corner.mfX, corner.mfY);
        // The place's own mark is known to be at least partly visible by now, but its corner may
        // not be, and this line is not clipped, so a corner outside the view gets none.
        if (!view.IsInside_p(cornerPoint)) continue;
        mpDrawManager->DrawLine(kScreen, ToScreen(at, view, zoom), ToScreen(cornerPoint, view, zoom), colour);
    }
}

void KREngine::DisplayNPCAttitudes(uint32_t, const QLGeoBoundingBox2D& view, float zoom) {
    if (mpDrawManager == nullptr) return;
    // An attitude out of range keeps the last NPC's colour, white at first.
    uint8_t red = 255, green = 255, blue = 255;
    for (KRElementActorNPC* npc : mlistNPC) {
        const KRElementActorNPCInterface* ai = KRElementActorNPCInterfaceOf(npc);
        const KRElement* element = ElementOfActor(KRElementActorOf(npc));
        if (ai == nullptr || element == nullptr || element->mpSprite == nullptr) continue;
        // Attitudes 1 to 4 map onto alert colours 0 to 2, with 2 and 3 sharing the middle one. The
        // channels are passed by reference and outlive each turn of the loop, which is what lets
        // an unlisted value keep the earlier colour.
        switch (ai->GetAttitude()) {
        case 0: red = green = blue = 255; break;
        case 1: KRElementActorNPCInterface::GetStandardAlertColor(red, green, blue, 0); break;
        case 2:
        case 3: KRElementActorNPCInterface::GetStandardAlertColor(red, green, blue, 1); break;
        case 4: KRElementActorNPCInterface::GetStandardAlertColor(red, green, blue, 2); break;
        default: break;
        }
        DrawBoxEdges(mpDrawManager, *element->mpSprite->GetMoveBoxMap(), view, zoom, To565(red, green, blue));
    }
}

void KREngine::DisplayActorInfo(uint32_t, const QLGeoBoundingBox2D& view, float zoom) {
    if (mpDrawManager == nullptr) return;
    KRDrawManager* layer = KRDrawManager::mpDrawManager;
    for (KRElement* element : marrayElements) {
        if (element == nullptr || element->mpSprite == nullptr || !element->IsInPlay() || !IsDiagnosed(element))
            continue;
        const KRSprite& sprite = *element->mpSprite;
        const uint32_t t = element->mulType;
        // Needs all three low bits, whereas the movement line below needs two of them, so an
        // element that shows detection points shows its movement line as well.
        if ((t & 7) == 7) {
            QLGeoPoint3D points[3];
            element->ComputeDetectionPoints(points[0], points[1], points[2]);
            for (int i = 0; i < 3; ++i) FillMark(mpDrawManager, MapPoint(points[i]), view, zoom, kDetectionColours[i]);
        }
        // Joins last position to present one, so the length shows the latest movement.
        if ((t & 3) == 3) DrawSegment(mpDrawManager, sprite.mPreviousPositionMap, sprite.mPositionMap, view, zoom, kWhite);
        DrawBoxEdges(mpDrawManager, *sprite.GetMoveBoxMap(), view, zoom, kWhite);
        QLList<KRRepulsivePoint*> points;
        QLList<KRRepulsiveLine*> lines;
        element->GetRepulsiveObjects(points, lines, nullptr);
        QLDrawViewport viewport;
        // The surface is locked just when there are points to draw, and the release sits in the
        // same block so that the two stay paired for each element.
        if (!points.IsEmpty() && layer != nullptr &&
            mpDrawManager->GetSurfaceViewport(kScreen, viewport, QLDrawManager::kLockRead | QLDrawManager::kLockWrite)) {
            // Clamps before narrowing, because converting an out-of-range float to an unsigned
            // short is undefined. A radius of -3 becomes 0 and 70000 becomes 65535; a NaN also
            // ends as 65535, since fmin returns its other operand.
            const auto radius = [](float r) { return static_cast<unsigned short>(std::fmax(0.0f, std::fmin(r, 65535.0f))); };
            for (const KRRepulsivePoint* point : points) {
                layer->DrawCircle(viewport, *point, radius(point->mfInnerRadius), kWhite);
                layer->DrawCircle(viewport, *point, radius(point->mfRange), kRangeColour);
            }
            mpDrawManager->ReleaseSurfaceViewport(viewport);
        }
        // The current point is its row's; a sprite without that row has none.
        const QLArray<KRspriteScript*>& rows = sprite.GetRows();
        // Both the bounds and the null test have to come before GetCurrentPointMap, which depends
        // on the row.
        if (sprite.muwRow < rows.Count() && rows[sprite.muwRow] != nullptr)
            FillMark(mpDrawManager, sprite.GetCurrentPointMap(), view, zoom, kWhite);
    }
}

void KREngine::DisplayDetectionPoints(uint32_t, const QLGeoBoundingBox2D& view, float zoom) {
    if (mpDrawManager == nullptr) return;
    for (KRElement* element : marrayElements) {
        // The horse value 0x103 has both low bits set and would pass the mask, so it is excluded
        // by comparing the whole type.
        if (element == nullptr || (element->mulType & 3) != 3 || element->mulType == kHorseBits)
            continue;
        QLGeoPoint3D points[3];
        element->ComputeDetectionPoints(points[0], points[1], points[2]);
        for (const QLGeoPoint3D& point : points) FillMark(mpDrawManager, MapPoint(point), view, zoom, kWhite);
    }
}

// Records the two actors instead of their positions, so DisplayDetectionLines follows them as they
// move. The heights are added to each actor's z at drawing time.
void KREngine::CreateDetectionLine(KRElementActor* looking, float lookingHeight, KRElementActor* seen,
                                   float seenHeight) {
    auto* line = new KRdetectionLine;
    line->mpLooking = looking;
    line->mfLookingHeight = lookingHeight;
    line->mpSeen = seen;
    line->mfSeenHeight = seenHeight;
    mlistDetectionLines.InsertLast(line);
}

void KREngine::DisplayDetectionLines(const QLGeoBoundingBox2D& view, float zoom) {
    for (int index = 0; index < mlistDetectionLines.Count();) {
        KRdetectionLine* line = mlistDetectionLines[index];
        const KRElement* looking = ElementOfActor(line->mpLooking);
        const KRElement* seen = ElementOfActor(line->mpSeen);
        // When either end cannot be placed the dots are skipped, but the line still counts down
        // below and so does not linger.
        if (mpDrawManager != nullptr && looking != nullptr && seen != nullptr && looking->mpSprite != nullptr &&
            seen->mpSprite != nullptr) {
            const QLGeoVector3D& a3 = looking->mpSprite->mPosition3D;
            const QLGeoVector3D& b3 = seen->mpSprite->mPosition3D;
            const QLGeoPoint3D a(a3.x, a3.y, a3.z + line->mfLookingHeight);
            const QLGeoPoint3D b(b3.x, b3.y, b3.z + line->mfSeenHeight);
            const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
            const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
            // The finite test and the cap keep the cast within range. A length of 60 gives 10,
            // reduced to 8 below, so the dots lie 7.5 apart; a length of 12 keeps its 2 dots, at
            // the middle and the end.
            uint16_t n = std::isfinite(length) ? static_cast<uint16_t>(std::fmin(length / kDotSpacing, 65535.0f)) : 0;
            if (n >= 3) n = static_cast<uint16_t>(n - 2);
            // Points under one spacing apart get no dots, and no step.
            for (uint16_t k = 1; n != 0 && k <= n; ++k) {
                const float f = static_cast<float>(k) / static_cast<float>(n);
                // The last dot takes the end point itself, so rounding in the interpolation cannot
                // shift it off the target.
                const QLGeoPoint3D dot = k == n ? b : QLGeoPoint3D(a.x + dx * f, a.y + dy * f, a.z + dz * f);
                const QLGeoPoint2D map = MapPoint(dot);
                if (!view.IsInside_p(map)) continue;
                const QLGeoPoint2D at = ToScreen(map, view, zoom);
                // The size is added after scaling, so a dot stays 2 screen units wide at any zoom.
                const QLDrawBox box(at.x, at.y, at.x + 2.0f, at.y + 2.0f);
                mpDrawManager->Fill(kScreen, &box, kWhite, 0);
            }
        }
        // Counted down after drawing, so a line with 1 left is shown once more and then removed.
        // The index stays put on removal because the next line takes that slot.
        if (--line->mubFramesLeft == 0) mlistDetectionLines.Delete(index);
        else ++index;
    }
}

void KREngine::DisplayFreeShadowPolygon(const QLGeoBoundingBox2D& view, float zoom) {
    const QLGeoPoint3D& eye = mpointFreeConeEye;
    if (mpShadowPolygon != nullptr) mpShadowPolygon->DisplayDebug(view, zoom, nullptr, eye, mviewFreeCone, kScreen);
    if (mpDrawManager == nullptr) return;
    // A vertical line on the map from the eye's footprint at z 0 up to the eye itself: an eye at
    // (200, 300, 80) gives (200, 300) to (200, 220).
    const QLGeoSegment2D height(QLGeoPoint2D(eye.x, eye.y), MapPoint(eye));
    // Used just to test visibility; the whole height is passed on below and clipped again by
    // DrawSegment. With none of it in view, the fall tests and the ground mark are skipped too.
    const QLGeoIntersection2D clipped = view.Clip(height);
    if (clipped.GetType() != QLGeoIntersection2D::kSegment && clipped.GetType() != QLGeoIntersection2D::kPoint) return;
    uint16_t colour = kWhite;
    QLGeoPoint3D impact;
    KRSightObstacle* obstacle = nullptr;
    // First drop, from height 1000 down to the eye. Something in the way turns the height line
    // orange, and the obstacle reported, if there is one, is drawn in the same colour.
    if (mpFastFindGrid != nullptr &&
        !mpFastFindGrid->IsReachableImpactFall(QLGeoPoint3D(eye.x, eye.y, kFreeConeFallTop), eye.z, impact, obstacle)) {
        colour = kOrange;
        if (obstacle != nullptr) obstacle->Display(mpDrawManager, kScreen, view, zoom, kOrange);
    }
    DrawSegment(mpDrawManager, height.p1, height.p2, view, zoom, colour);
    // Colour doubles as the result of the first drop: orange means the eye's position is blocked
    // from above, and no ground mark is sought.
    if (colour != kWhite || mpFastFindGrid == nullptr) return;
    obstacle = nullptr;
    // Second drop, from the eye to just below z 0. Reaching the bottom unhindered means there was
    // no impact to mark; otherwise impact holds the point used below.
    if (mpFastFindGrid->IsReachableImpactFall(eye, -1.0f, impact, obstacle)) return;
    const QLGeoPoint2D ground = MapPoint(impact);
    const QLGeoBoundingBox2D box(ground.x - 4.0f, ground.y - 4.0f, ground.x + 4.0f, ground.y + 4.0f);
    QLDrawBox screen;
    // Unlike FillMark, this mark must lie wholly inside the view, so it vanishes at the edge
    // instead of being cut.
    if (view.IsInside_b(box) && ScreenBox(box, view, zoom, screen)) mpDrawManager->Fill(kScreen, &screen, kBlue, 0);
}

void KREngine::UpdateFreeShadowPolygon(KRrawInput& input) {
    // In this mode the same input scrolls the view, and the return keeps it from moving the cone
    // as well.
    if (input.mubViewMode != 0) {
        PerformManageKeyScrolling(input);
        return;
    }
    // Each axis comes out as -1, 0 or 1, and opposite keys held together cancel. The steps below
    // are per call, with no scaling by elapsed time.
    const int across = (input.mubScrollRight != 0 ? 1 : 0) - (input.mubScrollLeft != 0 ? 1 : 0);
    const int down = (input.mubScrollDown != 0 ? 1 : 0) - (input.mubScrollUp != 0 ? 1 : 0);
    // The selection modifier wins over the wide-snapshot one.
    if (input.mubModifier != 0) {
        if (across != 0) mviewFreeCone.mViewDirection.Rotate(kFreeConeTurn * static_cast<float>(across));
        // Down is positive, so holding up raises the eye by one unit a call and holding down
        // lowers it.
        mpointFreeConeEye.z -= static_cast<float>(down);
    } else if (input.mubSuspendAction != 0) {
        mviewFreeCone.mfViewOffset += kFreeConeTurn * static_cast<float>(across);
        // The sign is reversed here too: up adds one to the opening and down takes one away.
        mviewFreeCone.muwOpening = static_cast<uint16_t>(mviewFreeCone.muwOpening - down);
    } else {
        // With no modifier the eye slides over the map at constant height, one unit a call on each
        // axis; y grows downwards, so here down is added.
        mpointFreeConeEye.x += static_cast<float>(across);
        mpointFreeConeEye.y += static_cast<float>(down);
    }
}
