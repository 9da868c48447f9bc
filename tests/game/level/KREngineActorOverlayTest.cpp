// The developers' overlays of the actors and the AI, drawn on the screen
// and read back: the card trail, the hiding places, the attitudes, the
// element information, the detection lines, and the free cone with its
// controls and its place in the element pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "../../engine/DrawTestSupport.h"
#include "EngineTestActor.h"
#include "PlacedElement.h"
#include "TestBrainNPC.h"
#include "TestElement.h"
#include "objects/ObjectTestSupport.h"
#include "spatial/GridTestSupport.h"
#include "game/characters/KRBrannock.h"
#include "game/level/KRDrawManager.h"
#include "game/level/KREngine.h"
#include "game/level/KRManagerFactory.h"
#include "game/level/KRShadowPolygonInterface.h"
#include "game/npc/KRArtificialIntelligence.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/objects/KRElementObject.h"
#include "game/spatial/KRHidePoint.h"
#include "game/spatial/KRHotCorner.h"
#include "game/sprite/KRSprite.h"

namespace {

constexpr uint16_t kWhite = 0xFFFF;
// Surface pixels are 5-6-5: 0xFA00 is red 31 of 31 with green 16 of 63, and 0x00FF is blue 31 of
// 31 with green 7 of 63, so neither can be taken for white or for the black that Clear writes.
constexpr uint16_t kOrange = 0xFA00;
constexpr uint16_t kBlue = 0x00FF;

class OverlayNPC : public Placed<TestBrainNPC> {
public:
    OverlayNPC() : Placed<TestBrainNPC>(KRelementTypeNPC) {}
};

using OverlayActor = Placed<KRElementActor>;

// Records the cones it is asked to draw.
class ConeRecorder : public KRShadowPolygonInterface {
public:
    void ChangeAspect(bool) override {}
    void Resize(uint16_t, uint16_t) override {}
    void Initialize(bool, uint16_t, uint16_t) override {}
    // Notes its arguments and paints nothing. The eye is copied, but the view is kept by address,
    // so that a test can ask whether it was the engine's own mviewFreeCone that came in.
    void DisplayDebug(const QLGeoBoundingBox2D&, float, KRElementActor* actor, const QLGeoPoint3D& eye,
                      KRviewParameters& view, unsigned int surface) override {
        mActors.push_back(actor);
        mEye = eye;
        mpView = &view;
        muSurface = surface;
    }
    // The factory's create function stores the newest recorder here, because the engine makes its
    // cone through the factory and the test needs the concrete object.
    static ConeRecorder* mpLast;
    std::vector<KRElementActor*> mActors;
    QLGeoPoint3D mEye;
    KRviewParameters* mpView = nullptr;
    // Starts at 99, so that a recorded surface 0 proves that the value came from a call.
    unsigned muSurface = 99;
};
ConeRecorder* ConeRecorder::mpLast = nullptr;

// The tests put elements into an engine, call its overlays on surface 0 and read the pixels back.
// The view starts at (0, 0) and the zoom is 1, so a map coordinate is also a pixel coordinate.
class ActorOverlays : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        mpEngine = std::make_unique<KREngine>(&mManager);
        mpLayer = std::make_unique<KRDrawManager>(&mManager);
        mpLayer->mViewBox = mView;
        mpLayer->mulTargetSurface = 0;
        mpLayer->mfZoom = 1.0f;
        // The grid is prepared here but not finalized; a test that lends it to the engine calls
        // Finalize itself before anything is drawn.
        GridTest::Prepare(mGrid, 8, 8, 1);
        Clear();
    }
    void TearDown() override {
        // The cards, the combat points and the two switches are static and outlive a test, so they
        // are emptied and reset here; otherwise the next test would draw this one's places.
        KRArtificialIntelligence::mlistCardsHeap.Destroy();
        KRArtificialIntelligence::marrayCombatPoints.Destroy();
        KRArtificialIntelligence::mbDebugDisplay = 0;
        KRArtificialIntelligence::mbHidePointDisplay = false;
        // The engine goes before the factory's registrations, since a cone it holds was made
        // through a registered pair of create and delete functions.
        mpEngine.reset();
        mpLayer.reset();
        KRManagerFactory::UnregisterAll();
        DrawTest::TearDown();
    }

    void Clear() { Write(0, std::vector<uint16_t>(640 * 480, 0)); }
    size_t Count(uint16_t colour) {
        const std::vector<uint16_t> pixels = Read(0);
        return static_cast<size_t>(std::count(pixels.begin(), pixels.end(), colour));
    }
    uint16_t At(int x, int y) { return Pixel(0, x, y); }
    // A line on whole coordinates may fall on either pixel beside it.
    bool NearRow(int x, int y, uint16_t colour) {
        // Accepts rows y - 1 to y + 1 in column x. The indices are not checked, so y has to lie
        // between 1 and 478.
        const std::vector<uint16_t> pixels = Read(0);
        for (int dy = -1; dy <= 1; ++dy)
            if (pixels[static_cast<size_t>(y + dy) * 640 + static_cast<size_t>(x)] == colour) return true;
        return false;
    }
    bool NearColumn(int x, int y, uint16_t colour) {
        // The same for upright lines: NearColumn(18, 60, c) accepts pixels 17, 18 and 19 of row
        // 60, and x has to lie between 1 and 638.
        const std::vector<uint16_t> pixels = Read(0);
        for (int dx = -1; dx <= 1; ++dx)
            if (pixels[static_cast<size_t>(y) * 640 + static_cast<size_t>(x + dx)] == colour) return true;
        return false;
    }

    // Makes an element and puts it into the engine's array. The returned pointer is for setting it
    // up; the tests do not delete it.
    template <class T, class... Args>
    T* Add(Args... args) {
        auto* element = new T(args...);
        mpEngine->marrayElements.InsertLast(element);
        return element;
    }
    // Sets the three positions so that they agree: height moves a point up the map, so (100, 100,
    // 40) has the map point (100, 60). The move box is 10 units square around the map point; for a
    // map point (100, 100) its top edge is row 95 and its left edge column 95.
    static void Place(KRElement* element, float x, float y, float z = 0.0f) {
        element->mpSprite->mPosition3D = QLGeoVector3D(x, y, z);
        element->mpSprite->mPositionMap = QLGeoPoint2D(x, y - z);
        element->mpSprite->mMoveBoxMap = QLGeoBoundingBox2D(x - 5, y - z - 5, x + 5, y - z + 5);
    }

    const QLGeoBoundingBox2D mView{0, 0, 640, 480};
    std::unique_ptr<KREngine> mpEngine;
    std::unique_ptr<KRDrawManager> mpLayer;
    // Lent to the engine by plain pointer. The tests set the engine's pointer back to null before
    // TearDown destroys the engine.
    KRFastFindGrid mGrid;
};

TEST_F(ActorOverlays, TheCardTrailJoinsConsecutiveCardsUnderItsSwitch) {
    // The element goes into both the engine's array and the static card list, and only its map
    // position is set, as the trail is checked on the map.
    auto card = [&](float x, float y) {
        auto* element = Add<TestElement>(KRelementTypeObject);
        element->mpSprite->mPositionMap = QLGeoPoint2D(x, y);
        KRArtificialIntelligence::mlistCardsHeap.InsertLast(element);
    };
    KRArtificialIntelligence::mbDebugDisplay = 1;
    mpEngine->DisplayCards(mView, 1.0f);
    EXPECT_EQ(Count(kWhite), 0u) << "no card";
    card(10, 10);
    mpEngine->DisplayCards(mView, 1.0f);
    EXPECT_EQ(Count(kWhite), 0u) << "one card";
    card(50, 10);
    card(50, 50);
    KRArtificialIntelligence::mbDebugDisplay = 0;
    mpEngine->DisplayCards(mView, 1.0f);
    EXPECT_EQ(Count(kWhite), 0u) << "switched off";
    KRArtificialIntelligence::mbDebugDisplay = 1;
    mpEngine->DisplayCards(mView, 1.0f);
    EXPECT_TRUE(NearRow(30, 10, kWhite)) << "first to second";
    EXPECT_TRUE(NearColumn(50, 30, kWhite)) << "second to third";
    // (30, 30) is the middle of the diagonal from the last card (50, 50) back to the first (10,
    // 10), where a closing line would pass.
    EXPECT_FALSE(NearRow(30, 30, kWhite)) << "the trail does not close";
}

TEST_F(ActorOverlays, HidingPlacesAreBoxesWithTheirCornerLinesAndBrannocksColours) {
    // Makes a hot corner at (x, y) whose corner lies at (cx, cy). The hide and fire points share
    // one spot at height 10, which matters once the places are judged from Brannock's eyes.
    auto corner = [&](float x, float y, float cx, float cy, uint8_t occupied) {
        auto* place = new KRHotCorner;
        place->mEndPosition.mfX = x;
        place->mEndPosition.mfY = y;
        place->mCornerPosition.mfX = cx;
        place->mCornerPosition.mfY = cy;
        place->mbOccupied = occupied;
        place->mHidePoint = place->mFirePoint = QLGeoVector3D(x, y, 10);
        KRArtificialIntelligence::marrayCombatPoints.InsertLast(place);
    };
    corner(20, 20, 60, 20, 0);     // free, its corner to the right
    corner(20, 60, -50, 60, 1);    // occupied: an outline, its corner out of view
    corner(700, 300, 100, 300, 0);  // out of the view: no line either
    auto* hide = new KRHidePoint;
    hide->mPosition.mfX = 100;
    hide->mPosition.mfY = 20;
    hide->mHidePoint = hide->mFirePoint = QLGeoVector3D(100, 20, 10);
    KRArtificialIntelligence::marrayCombatPoints.InsertLast(hide);
    mpEngine->DisplayHidePoints(mView, 1.0f);
    EXPECT_EQ(Count(kWhite), 0u) << "switched off";

    KRArtificialIntelligence::mbHidePointDisplay = true;
    mpEngine->DisplayHidePoints(mView, 1.0f);
    EXPECT_EQ(At(20, 20), kWhite) << "without Brannock every place is white, filled when free";
    EXPECT_TRUE(NearRow(40, 20, kWhite)) << "the hot corner's line";
    EXPECT_EQ(At(20, 60), 0) << "an occupied place is an outline";
    // The left edge of the outline: the box reaches about two pixels from its centre at x = 20,
    // while the centre itself stays black.
    EXPECT_TRUE(NearColumn(18, 60, kWhite));
    // The line from (700, 300) to the corner at (100, 300) would cross the view at x = 200. Its
    // absence shows that the place's own position decides, not its corner's.
    EXPECT_FALSE(NearRow(200, 300, kWhite)) << "a place out of view is skipped with its line";

    // Seen from Brannock's eyes over open ground: the hide point is exposed;
    // the hot corner faces away from him, so it cannot fire at him.
    auto* brannock = Add<EngineTestCharacter<KRBrannock>>();
    Place(brannock, 300, 300);
    mpEngine->mpBrannock = brannock;
    mpEngine->mpFastFindGrid = &mGrid;
    ASSERT_TRUE(mGrid.Finalize());
    // Black is one of the colours expected below, so the ground is painted 0x1111 first; on a
    // black surface a place that was not drawn would pass as a black one.
    Write(0, std::vector<uint16_t>(640 * 480, 0x1111));
    mpEngine->DisplayHidePoints(mView, 1.0f);
    EXPECT_EQ(At(100, 20), kOrange);
    EXPECT_EQ(At(20, 20), 0x0000);
    EXPECT_TRUE(NearRow(40, 20, 0x0000));
    mpEngine->mpFastFindGrid = nullptr;
}

TEST_F(ActorOverlays, AttitudesColourTheMoveBoxesFromTheAlertColours) {
    // The attitude colours are static and shared with other tests. They are saved here and put
    // back at the end, which is reached because the checks between are EXPECTs that do not return
    // early.
    const uint32_t saved[3] = {KRElementActorNPC::mulColors[0], KRElementActorNPC::mulColors[1],
                               KRElementActorNPC::mulColors[2]};
    // Red in the lowest byte: calm red, suspicious green, alarmed blue.
    KRElementActorNPC::mulColors[0] = 0x0000FF;
    KRElementActorNPC::mulColors[1] = 0x00FF00;
    KRElementActorNPC::mulColors[2] = 0xFF0000;
    struct Case {
        uint32_t attitude;
        uint16_t colour;
    };
    // The order of the table counts: 7 must be drawn first, where no colour has been chosen yet,
    // and 9 expects the same blue as the 4 just before it. Attitude 1 takes the first alert
    // colour, 2 and 3 the second, 4 the third.
    const Case cases[] = {{7, kWhite},  // out of range on the first drawn
                          {1, 0xF800}, {0, kWhite}, {2, 0x07E0}, {3, 0x07E0}, {4, 0x001F},
                          {9, 0x001F}};  // out of range: the last colour
    // The boxes are 10 wide and stand 30 apart, so each NPC's edges can be read without touching a
    // neighbour's.
    float x = 20;
    for (const Case& c : cases) {
        auto* npc = Add<OverlayNPC>();
        Place(npc, x, 100);
        npc->mulAttitude = c.attitude;
        x += 30;
    }
    mpEngine->DisplayNPCAttitudes(7, mView, 1.0f);
    x = 20;
    for (const Case& c : cases) {
        // The top edge is checked at row 100 - 5 and the left edge at column x - 5; for the first
        // NPC these are (20, 95) and (15, 100).
        EXPECT_TRUE(NearRow(static_cast<int>(x), 95, c.colour)) << "attitude " << c.attitude;
        EXPECT_TRUE(NearColumn(static_cast<int>(x) - 5, 100, c.colour)) << "attitude " << c.attitude;
        x += 30;
    }
    for (int i = 0; i < 3; ++i) KRElementActorNPC::mulColors[i] = saved[i];
}

TEST_F(ActorOverlays, ElementInformationShowsPointsLinesBoxesAndRepulsion) {
    auto* npc = Add<OverlayNPC>();
    Place(npc, 100, 100);
    // The previous map point lies 40 to the right, so the joining line passes (120, 100), well
    // outside the move box that ends at 105.
    npc->mpSprite->mPreviousPositionMap = QLGeoPoint2D(140, 100);
    auto* keg = Add<Concrete<KRElementObject>>();
    keg->mulType = KRelementTypeObject;
    keg->muwObjectType = KRElementObject::kTypeKeg;
    keg->mbInPlay = 1;
    Place(keg, 300, 300);
    auto* vehicle = Add<TestElement>(KRelementTypeMobile);
    vehicle->mbInPlay = 1;
    Place(vehicle, 500, 300);
    npc->mbInPlay = 1;

    mpEngine->DisplayActorInfo(5, mView, 1.0f);
    EXPECT_GT(Count(0x00AF), 0u) << "the third detection point";
    EXPECT_GT(Count(0xAFFA), 0u) << "the first two";
    EXPECT_TRUE(NearRow(120, 100, kWhite)) << "the line from the previous map point";
    EXPECT_TRUE(NearRow(100, 95, kWhite)) << "the move box";
    EXPECT_TRUE(NearRow(300, 295, kWhite)) << "the object's move box";
    // The keg repels within 3 (white) and 13 (the range colour).
    EXPECT_TRUE(NearColumn(313, 300, 0xDDDD) || NearColumn(287, 300, 0xDDDD));
    // Row 295 is where the vehicle's move box would have its top edge.
    EXPECT_FALSE(NearRow(500, 295, kWhite)) << "no vehicle";
}

TEST_F(ActorOverlays, DetectionLinesDotEverySixUnitsForTenFrames) {
    auto* looking = Add<OverlayActor>(KRelementTypeActor);
    auto* seen = Add<OverlayActor>(KRelementTypeActor);
    Place(looking, 100, 200);
    // Dots along the line, by the distance: none under 6, then n, less 2 from 18.
    struct Case {
        float distance;
        size_t dots;
    };
    // The pixels of one dot are measured, not assumed. The first case has to be the one at
    // distance 6, which draws a single dot; the later counts are multiples of it.
    size_t perDot = 0;
    // The count is the distance divided by 6 and rounded down, less 2 from 18 on: 11.9 gives 1, 17
    // gives 2, 18 gives 3 - 2 = 1 and 30 gives 5 - 2 = 3.
    for (const Case& c : {Case{6, 1}, Case{5, 0}, Case{11.9f, 1}, Case{12, 2}, Case{17, 2}, Case{18, 1},
                          Case{30, 3}}) {
        Place(seen, 100 + c.distance, 200);
        mpEngine->CreateDetectionLine(looking, 0.0f, seen, 0.0f);
        Clear();
        mpEngine->DisplayDetectionLines(mView, 1.0f);
        if (perDot == 0) perDot = Count(kWhite);
        ASSERT_GT(perDot, 0u);
        EXPECT_EQ(Count(kWhite), c.dots * perDot) << "distance " << c.distance;
        // A line lives for ten frames, so it is removed by hand before the next distance is
        // measured; otherwise its dots would be counted again.
        mpEngine->mlistDetectionLines.Destroy();
    }
    // The last dot is the seen point, raised by its height.
    Place(seen, 130, 200);
    mpEngine->CreateDetectionLine(looking, 0.0f, seen, 40.0f);
    for (int frame = 1; frame <= 10; ++frame) {
        Clear();
        mpEngine->DisplayDetectionLines(mView, 1.0f);
        // The seen point at y = 200 with height 40 lands on row 160.
        ASSERT_EQ(At(130, 160), kWhite) << "frame " << frame;
    }
    // The tenth drawing also takes the line off the list, so the frame after finds nothing to
    // draw.
    EXPECT_EQ(mpEngine->mlistDetectionLines.Count(), 0);
    Clear();
    mpEngine->DisplayDetectionLines(mView, 1.0f);
    EXPECT_EQ(Count(kWhite), 0u);
}

TEST_F(ActorOverlays, DetectionPointsSkipHorses) {
    auto* rider = Add<OverlayActor>(KRelementTypeActor);
    auto* horse = Add<OverlayActor>(KRelementTypeHorse);
    Place(rider, 100, 100);
    Place(horse, 200, 100);
    // Both actors go through the same call, so the rider's white point shows that the overlay ran
    // and that the horse was left out on purpose.
    mpEngine->DisplayDetectionPoints(3, mView, 1.0f);
    EXPECT_EQ(At(100, 100), kWhite);
    EXPECT_EQ(At(200, 100), 0);
}

TEST_F(ActorOverlays, TheFreeConeControlsFollowTheirTable) {
    EXPECT_FLOAT_EQ(mpEngine->mpointFreeConeEye.x, 1716);
    EXPECT_EQ(mpEngine->mviewFreeCone.muwMaxRadius, 500);
    EXPECT_FLOAT_EQ(mpEngine->mviewFreeCone.mViewDirection.x, -1);
    struct Case {
        const char* name;
        // The modifier is the "selection" key and wide the suspend-action key of the names below;
        // the rest are the four scroll keys.
        uint8_t modifier, wide, left, right, up, down;
        float x, y, height, directionY, offset;
        uint16_t opening;
    };
    // Alone, the scroll keys move the eye by 1 on the ground. With the selection key, up and down
    // change the height by 1 and left and right turn the view by 0.01. With the wide key, left and
    // right change the offset by 0.01 and up and down the opening by 1.
    const Case cases[] = {
        {"alone left", 0, 0, 1, 0, 0, 0, 1715, 534, 100, 0, 0, 0},
        {"alone right and down", 0, 0, 0, 1, 0, 1, 1717, 535, 100, 0, 0, 0},
        {"selection up", 1, 0, 0, 0, 1, 0, 1716, 534, 101, 0, 0, 0},
        {"selection left turns", 1, 0, 1, 0, 0, 0, 1716, 534, 100, 0.01f, 0, 0},
        {"wide right and up", 0, 1, 0, 1, 1, 0, 1716, 534, 100, 0, 0.01f, 1},
        {"both: the selection wins", 1, 1, 0, 0, 0, 1, 1716, 534, 99, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Eye and cone are put back for every case, so that each row states the result of a single
        // frame from the same start.
        mpEngine->mpointFreeConeEye = QLGeoPoint3D(1716, 534, 100);
        mpEngine->mviewFreeCone = KREngine::FreeConeView();
        KRrawInput input;
        input.mubModifier = c.modifier;
        input.mubSuspendAction = c.wide;
        input.mubScrollLeft = c.left;
        input.mubScrollRight = c.right;
        input.mubScrollUp = c.up;
        input.mubScrollDown = c.down;
        mpEngine->UpdateFreeShadowPolygon(input);
        EXPECT_FLOAT_EQ(mpEngine->mpointFreeConeEye.x, c.x) << c.name;
        EXPECT_FLOAT_EQ(mpEngine->mpointFreeConeEye.y, c.y) << c.name;
        EXPECT_FLOAT_EQ(mpEngine->mpointFreeConeEye.z, c.height) << c.name;
        // The sign is dropped: the test fixes the size of the turn, not its direction.
        EXPECT_NEAR(std::abs(mpEngine->mviewFreeCone.mViewDirection.y), c.directionY, 1e-4f) << c.name;
        EXPECT_NEAR(mpEngine->mviewFreeCone.mfViewOffset, c.offset, 1e-6f) << c.name;
        EXPECT_EQ(mpEngine->mviewFreeCone.muwOpening, c.opening) << c.name;
    }
    // With the view key the camera moves, not the cone.
    mpEngine->mpointFreeConeEye = QLGeoPoint3D(1716, 534, 100);
    KRrawInput view;
    view.mubViewMode = 1;
    view.mubScrollLeft = 1;
    mpEngine->UpdateFreeShadowPolygon(view);
    EXPECT_FLOAT_EQ(mpEngine->mpointFreeConeEye.x, 1716);
}

TEST_F(ActorOverlays, TheFreeConeDrawsItsEyeLineAndGroundAndReplacesTheWatchedCone) {
    // The pair has to be registered before Make, which creates the cone through it. The delete
    // function casts back to the recorder, the type that the create function made.
    KRManagerFactory::Register<KRShadowPolygonInterface>(
        []() -> KRShadowPolygonInterface* { return ConeRecorder::mpLast = new ConeRecorder; },
        [](KRShadowPolygonInterface* cone) { delete static_cast<ConeRecorder*>(cone); });
    mpEngine->mpShadowPolygon.Make();
    ConeRecorder& cone = *ConeRecorder::mpLast;
    ASSERT_TRUE(mGrid.Finalize());
    mpEngine->mpFastFindGrid = &mGrid;
    // With height 100 the eye's map point is (30, 50), and its ground point is (30, 150). The line
    // between them passes (30, 100), where it is checked.
    mpEngine->mpointFreeConeEye = QLGeoPoint3D(30, 150, 100);

    mpEngine->DisplayFreeShadowPolygon(mView, 1.0f);
    ASSERT_EQ(cone.mActors.size(), 1u);
    EXPECT_EQ(cone.mActors[0], nullptr);
    EXPECT_EQ(cone.mpView, &mpEngine->mviewFreeCone);
    EXPECT_FLOAT_EQ(cone.mEye.z, 100);
    EXPECT_EQ(cone.muSurface, 0u);
    EXPECT_TRUE(NearColumn(30, 100, kWhite)) << "nothing above the eye: a white line";
    EXPECT_EQ(At(30, 150), kBlue) << "the ground under the eye";

    // A roof above the eye turns the line orange; no ground box then.
    KRFastFindGrid roofed;
    GridTest::Prepare(roofed, 8, 8, 1);
    // The prism spans the eye's column from height 150 to 160, so it lies above the eye at height
    // 100.
    ASSERT_TRUE(roofed.AddObstacle(ObjectTest::Prism(0, 100, 64, 200, 150, 160), 0, true));
    ASSERT_TRUE(roofed.Finalize());
    mpEngine->mpFastFindGrid = &roofed;
    Clear();
    mpEngine->DisplayFreeShadowPolygon(mView, 1.0f);
    EXPECT_TRUE(NearColumn(30, 100, kOrange));
    EXPECT_NE(At(30, 150), kBlue);

    // In the element pass the free cone takes the watched NPC's place.
    // He looks up the screen at the beacon planted before him: one pass
    // makes him the watched one, and the free cone takes his place.
    const uint16_t savedRadius = KRArtificialIntelligence::muwStandardViewPolygonRadius;
    // The larger radius is needed just while RefreshView runs, so that the beacon 60 units away
    // falls inside the view. The static is put back before the first check that could leave the
    // test.
    KRArtificialIntelligence::muwStandardViewPolygonRadius = 300;
    auto* watched = Add<OverlayNPC>();
    Place(watched, 300, 300);
    watched->mpViewConeRenderer = &cone;
    watched->mView.mubViewStatus = 1;
    watched->RefreshView();
    KRArtificialIntelligence::muwStandardViewPolygonRadius = savedRadius;
    mpEngine->mBeacon.Move(QLGeoVector3D(300, 240, 0), 0, nullptr);
    // The roofed grid is a local of this test, so the engine must let go of it before it is
    // destroyed.
    mpEngine->mpFastFindGrid = nullptr;
    KRrawInput input;
    mpEngine->mbFreeViewCone = 0;
    // This first pass runs with the free cone off, so that the NPC becomes the watched one.
    // Without it the second pass would have no watched cone to replace.
    mpEngine->PerformRefreshAllElements(0, input);
    ASSERT_EQ(mpEngine->mpWatchCandidate, watched);
    // Drops what the first pass recorded, so that the single entry expected below comes from the
    // second pass; its null actor marks the free cone.
    cone.mActors.clear();
    mpEngine->mbFreeViewCone = 1;
    mpEngine->PerformRefreshAllElements(0, input);
    ASSERT_EQ(cone.mActors.size(), 1u);
    EXPECT_EQ(cone.mActors[0], nullptr);
    mpEngine->mpWatchCandidate = nullptr;
}

}  // namespace
