// The level engine's views of the level data for the developers: the
// diagnostics (bad patrol-path legs, badly placed boxes) kept for the view,
// and the overlays of lines, sectors, obstacles, doors, elevation, the path
// graph and the strike mode's lightning, drawn by the element pass.
#include "engine/QLDrawManager.h"
#include "engine/QLListUnique.h"
#include "game/KRglobalOptions.h"
#include "game/level/KRElement.h"
#include "game/level/KRElementActorNPCInterface.h"
#include "game/level/KRElementActorPCInterface.h"
#include "game/level/KRElementObjectInterface.h"
#include "game/level/KREngine.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRLine.h"
#include "game/spatial/KRMobileInterface.h"
#include "game/spatial/KRPathFinder.h"
#include "game/spatial/KRSectorDoor.h"
#include "game/spatial/KRSightObstacle.h"
#include "game/spatial/KRWaypoint.h"
#include "game/sprite/KRSprite.h"
#include "platform/zarsdlfw.h"

namespace {
constexpr uint16_t kRed = 0xF000;
constexpr uint16_t kBlack = 0x0000;
}  // namespace

// Keeps one record for each path, known by its pointer, so a second report only reddens another
// leg. Leg i joins waypoints i and i + 1: four waypoints with index 1 give black, red, black, and
// a later report of 2 gives black, red, red.
void KREngine::AddBadPathToDisplay(const QLArray<KRWaypoint*>* path, uint16_t index) {
    if (path == nullptr) return;
    for (KRdisplayPolyLine* record : mlistBadPolyLines) {
        if (record->mpWaypoints != path) continue;
        // An index beyond the last leg is ignored here, and in a new record it leaves all legs
        // black.
        if (index < record->marrayColours.Count()) record->marrayColours[index] = kRed;
        return;
    }
    auto* record = new KRdisplayPolyLine;
    record->mpWaypoints = path;
    for (int i = 0; i + 1 < path->Count(); ++i) {
        const KRWaypoint* a = (*path)[i];
        const KRWaypoint* b = (*path)[i + 1];
        // The coordinates are copied, so the drawing needs no waypoints, and one moved later is
        // still shown at its reported place.
        record->marraySegments.InsertLast(QLGeoSegment2D(QLGeoPoint2D(a->mswX, a->mswY), QLGeoPoint2D(b->mswX, b->mswY)));
        record->marrayColours.InsertLast(i == index ? kRed : kBlack);
    }
    mlistBadPolyLines.InsertLast(record);
}

// Stores the box as four red segments in the same list as the paths, so one drawing routine serves
// both. There is no search for an earlier record: the same box reported twice is stored twice.
void KREngine::AddBadBoxToDisplay(const QLGeoBoundingBox2D& box) {
    const QLGeoPoint2D& low = box.GetMin();
    const QLGeoPoint2D& high = box.GetMax();
    // The first corner is repeated at the end, so that joining each corner to the next also closes
    // the outline.
    const QLGeoPoint2D corners[5] = {low, {low.x, high.y}, high, {high.x, low.y}, low};
    auto* record = new KRdisplayPolyLine;
    for (int i = 0; i < 4; ++i) {
        record->marraySegments.InsertLast(QLGeoSegment2D(corners[i], corners[i + 1]));
        record->marrayColours.InsertLast(kRed);
    }
    mlistBadPolyLines.InsertLast(record);
}

// ---------------------------------------------------------------------------
// The developers' overlays

namespace {

constexpr uint16_t kBlue = 0x00FF;
constexpr uint16_t kGreen = 0x0CC0;
constexpr uint16_t kOrange = 0xFA00;
constexpr uint16_t kWhite = 0xFFFF;
constexpr uint16_t kScarlet = 0xF800;
constexpr uint16_t kElevation = 0xDFF0;
constexpr uint32_t kDoorHighlight = 0x60D0;
constexpr uint32_t kDoorHighlightAlpha = 96;
constexpr int16_t kObjectWithoutElevation = 11;

// The box the grid is asked about: the view, its bottom-right pulled in.
QLGeoBoundingBox2D QueryBox(const QLGeoBoundingBox2D& view) {
    // A view from 0 to 640 asks for 0 to 639, which keeps out what merely starts at the far edge.
    return QLGeoBoundingBox2D(view.GetMin(), QLGeoPoint2D(view.GetMax().x - 1.0f, view.GetMax().y - 1.0f));
}

// The view box drawn into by the bad poly-lines and the lightning.
QLGeoBoundingBox2D Inset(const QLGeoBoundingBox2D& view) {
    // A view from 0 to 640 leaves 4 to 636 for the lines. The margin is in level units, so on the
    // screen it grows with the zoom.
    return QLGeoBoundingBox2D(view.GetMin().x + 4.0f, view.GetMin().y + 4.0f, view.GetMax().x - 4.0f,
                              view.GetMax().y - 4.0f);
}

// A filled square of half side `half` at a level point, clipped to the view.
void FillSquare(QLDrawManager* manager, uint32_t target, const QLGeoBoundingBox2D& view, float zoom,
                const QLGeoPoint2D& at, float half, uint16_t colour) {
    // Clipped in level units first, then moved to the view's corner and scaled. With the corner at
    // 100 and zoom 2, a point at 110 with half side 2 covers 108 to 112 and is filled from 16 to
    // 24, so the markers grow with the zoom.
    const QLGeoBoundingBox2D square(at.x - half, at.y - half, at.x + half, at.y + half);
    const QLGeoBoundingBox2D clipped = view.Clip(square);
    // A square wholly outside the view leaves no usable box, and nothing is filled.
    if (!clipped.IsSomewhere() || !clipped.IsOK()) return;
    const float scale = zoom != 1.0f ? zoom : 1.0f;
    const QLGeoPoint2D& origin = view.GetMin();
    const QLDrawBox box((clipped.GetMin().x - origin.x) * scale, (clipped.GetMin().y - origin.y) * scale,
                        (clipped.GetMax().x - origin.x) * scale, (clipped.GetMax().y - origin.y) * scale);
    manager->Fill(target, &box, colour, 0);
}

}  // namespace

// Asks the grid for the lines of one layer and type near the view and lets each draw itself.
// Without a grid that is ready, or without a draw manager, the call does nothing, so the overlays
// can stay switched on while no level is ready.
void KREngine::DisplayLines(uint32_t, const QLGeoBoundingBox2D& view, float zoom, uint16_t layer, uint32_t type,
                            uint16_t colour) {
    if (mpFastFindGrid == nullptr || mpDrawManager == nullptr || !mpFastFindGrid->IsReady()) return;
    QLListUnique<KRLine*> lines;
    mpFastFindGrid->GetLines(lines, layer, QueryBox(view), type);
    for (KRLine* line : lines) line->Display(mpDrawManager, view, zoom, colour);
}

// The layer argument is not used: the grid is asked with 0 in its place.
void KREngine::DisplaySectors(uint32_t target, const QLGeoBoundingBox2D& view, float zoom, uint16_t, uint32_t type,
                              uint16_t colour) {
    if (mpFastFindGrid == nullptr || mpDrawManager == nullptr || !mpFastFindGrid->IsReady()) return;
    QLListUnique<KRSector*> sectors;
    mpFastFindGrid->GetSectors(sectors, 0, QueryBox(view), type);
    for (KRSector* sector : sectors) sector->Display(mpDrawManager, target, view, zoom, colour);
}

// Works as DisplaySectors does, again with 0 whatever layer is passed. The type decides the
// picture: 2 is used for the obstacle overlay and 4 for the projection areas.
void KREngine::DisplayObstacles(uint32_t target, const QLGeoBoundingBox2D& view, float zoom, uint16_t, uint32_t type,
                                uint16_t colour) {
    if (mpFastFindGrid == nullptr || mpDrawManager == nullptr || !mpFastFindGrid->IsReady()) return;
    QLListUnique<KRSightObstacle*> obstacles;
    mpFastFindGrid->GetObstacles(obstacles, 0, QueryBox(view), type);
    for (KRSightObstacle* obstacle : obstacles) obstacle->Display(mpDrawManager, target, view, zoom, colour);
}

void KREngine::DisplayAllObstacles(uint32_t target, const QLGeoBoundingBox2D& view, float zoom) {
    DisplayObstacles(target, view, zoom, 0, 2, kWhite);
}

// The obstacle stored in the watched element's sprite is drawn again in orange after the white
// ones, so its colour is not covered. It is drawn whether or not the query found it.
void KREngine::DisplayProjectionAreas(uint32_t target, const QLGeoBoundingBox2D& view, float zoom) {
    DisplayObstacles(target, view, zoom, 0, 4, kWhite);
    if (mpWatchCandidate == nullptr || mpWatchCandidate->mpSprite == nullptr || mpDrawManager == nullptr) return;
    if (KRSightObstacle* under = mpWatchCandidate->mpSprite->mpSightObstacle)
        under->Display(mpDrawManager, target, view, zoom, kOrange);
}

// The path finder does the drawing itself, so the target is not passed on. sizeIndex selects which
// graph is shown, and links and nodes can be asked for separately.
void KREngine::DisplayPathFindGraph(uint32_t, const QLGeoBoundingBox2D& view, float zoom, uint16_t sizeIndex,
                                    uint16_t, bool graph, bool nodes) {
    if (mpPathFinder == nullptr) return;
    if (graph) mpPathFinder->DrawGraph(view, zoom, sizeIndex);
    if (nodes) mpPathFinder->DrawNodes(view, zoom, sizeIndex);
}

// Goes through the whole door array instead of asking the grid for those near the view, and relies
// on clipping for the rest. The squares come after the lines so that they lie on top: green for
// the first point, orange for the second.
void KREngine::DisplayDoors(uint32_t target, const QLGeoBoundingBox2D& view, float zoom) {
    if (mpFastFindGrid == nullptr || mpDrawManager == nullptr) return;
    for (const KRDoor* door : mpFastFindGrid->mArrayDoors) {
        if (door == nullptr) continue;
        // Kind 0 is drawn straight from the first point to the second. Other kinds bend through
        // the middle point, which gets a white square of its own below.
        if (door->mulKind == 0) {
            KRSector::DrawClipped(mpDrawManager, target, QLGeoSegment2D(door->mFirstPoint, door->mSecondPoint), view,
                                  view, zoom, kBlue);
        } else {
            KRSector::DrawClipped(mpDrawManager, target, QLGeoSegment2D(door->mFirstPoint, door->mMiddlePoint), view,
                                  view, zoom, kBlue);
            KRSector::DrawClipped(mpDrawManager, target, QLGeoSegment2D(door->mMiddlePoint, door->mSecondPoint), view,
                                  view, zoom, kBlue);
        }
        FillSquare(mpDrawManager, target, view, zoom, door->mFirstPoint, 2.0f, kGreen);
        if (door->mulKind != 0) FillSquare(mpDrawManager, target, view, zoom, door->mMiddlePoint, 2.0f, kWhite);
        FillSquare(mpDrawManager, target, view, zoom, door->mSecondPoint, 2.0f, kOrange);
    }
}

// Fills door sectors instead of drawing the doors' points. Kinds 4 and 5 are left out, and the
// view and target are not used here.
void KREngine::DisplayAllDoors(uint32_t, const QLGeoBoundingBox2D&, float) {
    if (mpFastFindGrid == nullptr) return;
    for (const KRDoor* door : mpFastFindGrid->mArrayDoors) {
        if (door == nullptr || door->mulKind == 4 || door->mulKind == 5) continue;
        const KRSectorDoor* sector = door->mpSectorDoor;
        // Fewer than three points enclose no area, so such a sector is passed over.
        if (sector != nullptr && sector->Size() >= 3) sector->DisplayAlpha(kDoorHighlight, kDoorHighlightAlpha, false);
    }
    // The vehicles draw their own doors over the elements.
    for (int i = 0; i < GetNumberOfMobiles(); ++i)
        if (KRMobileInterface* mobile = GetMobile(i)) mobile->RequestTrainDoorsDisplay();
}

// Shows where each element stands on the map against its position in space. Elements without a
// sprite, out of play or refused by IsDiagnosed are left out.
void KREngine::DisplayElevation(uint32_t target, const QLGeoBoundingBox2D& view, float zoom) {
    if (mpFastFindGrid != nullptr)
        for (uint16_t layer = 0; layer < mpFastFindGrid->muwNumberOfLayers; ++layer)
            DisplayLines(target, view, zoom, layer, 4, kElevation);
    if (mpDrawManager == nullptr) return;
    // Height is drawn straight up the screen, where y gets smaller: a position of (200, 300, 40)
    // gives a line from (200, 300) to (200, 260). A height of 0 gives a line without length.
    const auto drawHeight = [&](const QLGeoVector3D& at) {
        KRSector::DrawClipped(mpDrawManager, target,
                              QLGeoSegment2D(QLGeoPoint2D(at.x, at.y), QLGeoPoint2D(at.x, at.y - at.z)), view, view,
                              zoom, kBlue);
    };
    for (KRElement* element : marrayElements) {
        if (element == nullptr || element->mpSprite == nullptr || !element->IsInPlay() || !IsDiagnosed(element))
            continue;
        const KRSprite& sprite = *element->mpSprite;
        FillSquare(mpDrawManager, target, view, zoom, sprite.mPositionMap, 3.0f, kScarlet);
        // This square is smaller than the scarlet one and drawn after it, so when both points
        // coincide a scarlet rim stays visible around the black.
        FillSquare(mpDrawManager, target, view, zoom, QLGeoPoint2D(sprite.mPosition3D.x, sprite.mPosition3D.y), 2.0f,
                   kBlack);
        drawHeight(sprite.mPosition3D);
    }
    if (mBeacon.IsActive()) drawHeight(mBeacon.GetPosition());
}

// Decides by the lowest bits of the type. Low bits 3 are accepted and 2 refused. With low bits 0
// the next ones count: 4, 8 and 12 pass, while 0 and 16 do not.
bool KREngine::IsDiagnosed(KRElement* element) {
    const uint32_t t = element->mulType;
    if ((t & 3) == 2) return false;
    // An object is judged by its own object type. One without the object interface falls through
    // to the last line, where low bits of 1 match none of the three tests, so it is refused.
    if ((t & 3) == 1)
        if (const KRElementObjectInterface* object = KRElementObjectInterfaceOf(element))
            return object->GetObjectType() != kObjectWithoutElevation;
    return (t & 3) == 3 || (t & 15) == 8 || (t & 7) == 4;
}

// Segments and colours are parallel arrays with one colour for each segment, so code that adds to
// one must add to the other.
void KREngine::DisplayBadPolyLines(uint32_t target, const QLGeoBoundingBox2D& view, float zoom) {
    if (mpDrawManager == nullptr) return;
    const QLGeoBoundingBox2D clip = Inset(view);
    for (const KRdisplayPolyLine* record : mlistBadPolyLines)
        for (int i = 0; i < record->marraySegments.Count(); ++i)
            KRSector::DrawClipped(mpDrawManager, target, record->marraySegments[i], clip, view, zoom,
                                  record->marrayColours[i], 3.0f);
}

// Draws each strike as a jagged line from the top of the map down to its point. The bends are
// random and made anew at each drawing, so a bolt flickers while it lasts. The countdown also runs
// here, and so counts drawings, not game time.
void KREngine::DisplayThunderBolts(uint32_t target, const QLGeoBoundingBox2D& view, float zoom) {
    const QLGeoBoundingBox2D clip = Inset(view);
    for (int index = 0; index < mlistThunder.Count();) {
        KRthunder* strike = mlistThunder[index];
        const QLGeoPoint2D& p = strike->mPoint;
        const uint16_t depth = static_cast<uint16_t>(static_cast<int32_t>(p.y));
        for (int pass = 1; pass <= 2 && mpDrawManager != nullptr; ++pass) {
            // The bolt starts at the top edge, from 64 to the left of the strike to 63 to the
            // right.
            QLGeoPoint2D from(p.x + static_cast<float>(vardrand() & 0x7F) - 64.0f, 0.0f);
            // The first pass uses legs about 15 high, the second about 30. For a depth of 300 that
            // is n = 20 with step 15 and then n = 10 with step 30, drawn as 19 and 9 legs.
            const uint16_t n = static_cast<uint16_t>(depth / (pass == 1 ? 15 : 30));
            // Fewer than two parts give no leg at all: a strike less than 30 below the top draws
            // nothing, and one less than 60 lacks the second pass.
            if (n < 2) continue;
            const uint16_t step = static_cast<uint16_t>(depth / n);
            for (uint16_t i = 1; i < n; ++i) {
                QLGeoPoint2D next = p;
                // The last leg keeps the exact strike point, so the bolt lands there however its
                // bends fell.
                if (i != n - 1) {
                    // Two separate draws in a fixed order; within one call's arguments the order
                    // of evaluation would be open. They shift the bend by -32 to 31 across and -16
                    // to 15 down.
                    const int r1 = vardrand(), r2 = vardrand();
                    next = QLGeoPoint2D(p.x + static_cast<float>(r1 & 0x3F) - 32.0f,
                                        static_cast<float>(i * step + (r2 & 0x1F) - 16));
                }
                KRSector::DrawClipped(mpDrawManager, target, QLGeoSegment2D(from, next), clip, view, zoom, kWhite);
                if (pass == 2) {
                    // One screen pixel expressed in level units, so the second copy thickens the
                    // coarse bolt by the same amount at any zoom. A zoom of 0 is replaced to avoid
                    // dividing by it.
                    const QLGeoVector2D right(1.0f / (zoom != 0.0f ? zoom : 1.0f), 0.0f);
                    KRSector::DrawClipped(mpDrawManager, target, QLGeoSegment2D(from + right, next + right), clip, view,
                                          zoom, kWhite);
                }
                from = next;
            }
        }
        // Tested after drawing, so a countdown of 2 is drawn three times, at 2, 1 and 0.
        if (strike->mswCountdown == 0) {
            // The index stays, because the next strike moves into the freed place; advancing it
            // would skip that one.
            mlistThunder.Delete(index);
        } else {
            --strike->mswCountdown;
            ++index;
        }
    }
}

// Flips the switch that DisplayDebugOverlays reads for the lightning, and returns the new setting.
bool KREngine::OhLordChangeYourMind() {
    gGlobalOptions.mbHolyFury = gGlobalOptions.mbHolyFury != 0 ? 0 : 1;
    return gGlobalOptions.mbHolyFury != 0;
}

// The order of the calls is the order of painting, so later overlays cover earlier ones. Each has
// its own switch except the bad poly-lines, which show whenever something has been recorded.
void KREngine::DisplayDebugOverlays(uint32_t target, const QLGeoBoundingBox2D& view, float zoom) {
    if (mbDisplayElevation) DisplayElevation(target, view, zoom);
    if (mbDisplayActorInfo) DisplayActorInfo(target, view, zoom);
    if (KRElementActorNPCInterface::IsAttributeDisplayOn()) DisplayNPCAttitudes(target, view, zoom);
    if (mbDisplayObstacles) DisplayObstacles(target, view, zoom, 0, 2, kWhite);
    if (mbDisplayAllParkings) mParkingAttendant.DisplayAllParkings(mpDrawManager, target, view, zoom, 0xFFFF);
    // The grid is tested here as well as in DisplayLines, because the number of layers is read
    // from it first.
    if (mbDisplayMotionLines && mpFastFindGrid != nullptr)
        for (uint16_t layer = 0; layer < mpFastFindGrid->muwNumberOfLayers; ++layer)
            DisplayLines(target, view, zoom, layer, 2, kElevation);
    if (mbDisplayPathFindGraph && mpBrannock != nullptr)
        if (const KRElement* brannock = KRElementOf(mpBrannock); brannock != nullptr && brannock->mpSprite != nullptr) {
            // The graph shown is the one for this actor's present posture, so the picture can
            // change when the posture does.
            const uint16_t size = brannock->mpSprite->GetPathFinderIndex(brannock->mpSprite->mulPosture);
            DisplayPathFindGraph(target, view, zoom, size, 0, true, true);
        }
    if (mbDisplayDoors) DisplayDoors(target, view, zoom);
    if (mbDisplayProjectionAreas) DisplayProjectionAreas(target, view, zoom);
    DisplayBadPolyLines(target, view, zoom);
    if (gGlobalOptions.mbHolyFury) DisplayThunderBolts(target, view, zoom);
    // The lines follow the sectors, so orange stays visible where both run along the same edge.
    // Only layer 0 is asked for, unlike the motion lines above.
    if (mbDisplaySectors) {
        DisplaySectors(target, view, zoom, 0, 0x10000, kWhite);
        DisplayLines(target, view, zoom, 0, 0x1000, kOrange);
    }
}
