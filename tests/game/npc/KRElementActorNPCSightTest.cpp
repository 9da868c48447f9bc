// The NPC's view cone: the body-turn correction, drunkenness, the fading
// cone of a dying NPC, the reopening after a dazzle, the cone types, the
// view radius over the ground and obstacles by day and night, and the
// hand-over to the cone renderer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "NPCSightTestSupport.h"
#include "PlacedElement.h"
#include "game/level/KRShadowPolygonInterface.h"
#include "game/objects/KRElementObject.h"
#include "game/spatial/KRSectorShadow.h"
#include "game/spatial/KRSightObstacle.h"
#include "spatial/GridTestSupport.h"

namespace {

using AI = KRArtificialIntelligence;

// The tests drive an NPC one RefreshView at a time and read the result from its mView. Facings are
// counted in sixteenths of a turn, clockwise from up: 4 is right, 8 is down and 12 is left, so one
// step is kPi / 8. The fixture adds nothing to its base, which supplies Watcher, the engine and
// the grid.
class KRElementActorNPCSightTest : public NPCSightTest {};

// When the body turns between two refreshes, the offset takes up the opposite angle, so the gaze
// at first stays where it was. A turn of 3 gives -3 * kPi / 8. A turn of 6 would give -6 * kPi / 8
// and is held at -kPi / 2.
TEST_F(KRElementActorNPCSightTest, ABodyTurnShiftsTheGazeBackUpToAQuarterTurn) {
    struct Case {
        int turn;
        float offset;
    };
    // The cases cover both directions of turn, with 4 lying exactly on the limit and 6 and -5
    // beyond it.
    for (const Case& c : {Case{1, -kPi / 8}, Case{3, -3 * kPi / 8}, Case{-2, kPi / 4}, Case{4, -kPi / 2},
                          Case{6, -kPi / 2}, Case{-5, kPi / 2}}) {
        // A new watcher for each case starts at facing 8 with no offset left from the case before.
        Brain* npc = Watcher(100, 100, 8);
        npc->CloseEyes();
        // The facing is written straight into the sprite, so the refresh meets the whole turn at
        // once. The mask keeps it within 0 to 15.
        npc->mpSprite->muwDirection = static_cast<uint16_t>((8 + c.turn) & 15);
        npc->RefreshView();
        EXPECT_NEAR(npc->mView.mfViewOffset, c.offset, 1e-5f) << c.turn;
        // The new facing is remembered by the refresh, so the next one measures its turn from here
        // and does not correct the same turn twice.
        EXPECT_EQ(npc->muwLastFacing, (8 + c.turn) & 15);
        EXPECT_EQ(npc->mView.mbStatusChanged, 1);
    }
    // At the clamp the view looks along the body's side: here right of facing up.
    Brain* npc = Watcher(100, 100, 4);
    npc->CloseEyes();
    // From 4 to 0 is four steps to the left, so the offset becomes +kPi / 2. Added to a body
    // facing up, that leaves the gaze on (1, 0), the way it pointed before.
    npc->mpSprite->muwDirection = 0;
    npc->RefreshView();
    EXPECT_NEAR(npc->mView.mViewDirection.x, 1.0f, 1e-5f);
    EXPECT_NEAR(npc->mView.mViewDirection.y, 0.0f, 1e-5f);
}

TEST_F(KRElementActorNPCSightTest, DrunkennessMakesTheConeBreatheWithinItsBounds) {
    // The sober run is the control: with 0 the radius and the angle must not move in any tick, so
    // the swings at 100 come from the alcohol.
    for (uint8_t alcohol : {0, 100}) {
        Brain* npc = Watcher(100, 100);
        // Factor and target are set to the same value, so no opening or closing of the cone
        // towards its target mixes with the swing being measured.
        npc->mView.mfHalfAngleFactor = npc->mView.mfTargetHalfAngleFactor = 0.8f;
        npc->mubBloodAlcohol = alcohol;
        // Each low starts above and each high below what the cone can reach, so the first tick
        // replaces all four.
        float lowRadius = 1e9f, highRadius = 0, lowAngle = 10, highAngle = 0;
        // The bounds below are on the extremes of the swing, so the run has to be long enough to
        // come near both ends.
        for (int tick = 0; tick < 5000; ++tick) {
            npc->RefreshView();
            // The template argument is spelled out because the radius is an integer and the
            // running extreme a float, from which std::min could not deduce one type.
            lowRadius = std::min<float>(lowRadius, npc->mView.muwMaxRadius);
            highRadius = std::max<float>(highRadius, npc->mView.muwMaxRadius);
            lowAngle = std::min(lowAngle, npc->mView.mfHalfAngle);
            highAngle = std::max(highAngle, npc->mView.mfHalfAngle);
        }
        if (alcohol == 0) {
            EXPECT_EQ(lowRadius, 300);
            EXPECT_EQ(highRadius, 300);
            EXPECT_FLOAT_EQ(lowAngle, 0.8f);
            EXPECT_FLOAT_EQ(highAngle, 0.8f);
            continue;
        }
        // With a base radius of 300, the radius must fall below 30 at some time and rise above
        // 330, but never pass 360.
        EXPECT_LT(lowRadius, 0.1f * 300);
        EXPECT_GT(highRadius, 1.1f * 300);
        EXPECT_LE(highRadius, 1.2f * 300);
        // For the base of 0.8 the angle may not go under 0.08, less a little for rounding, yet
        // must get below 0.16 to show that it really swings.
        EXPECT_GE(lowAngle, 0.1f * 0.8f - 1e-4f);
        EXPECT_LT(lowAngle, 0.2f * 0.8f);
        EXPECT_FLOAT_EQ(highAngle, 0.95f) << "1.3 times 0.8 is held at 0.95";
    }
}

TEST_F(KRElementActorNPCSightTest, ADyingConeShrinksFasterEachTickThenTheEyesClose) {
    Brain* npc = Watcher(100, 100);
    // The alert is raised first so that the 0 expected at the end shows a change made by the
    // closing of the eyes.
    npc->SetAlertStatus(1, false);
    npc->mView.mubViewStatus = 8;
    std::vector<int> radii;
    // The loop ends by itself when the status leaves 8. The limit of 20 only keeps a cone that
    // never closes from hanging the test.
    for (int tick = 0; tick < 20 && npc->mView.mubViewStatus == 8; ++tick) {
        npc->RefreshView();
        radii.push_back(npc->mView.muwConeRadius);
    }
    // 300 - 10 - 15 - 20 - 25 - 30 - 35 - 40 - 45 - 50 = 30; then 55 more is below 0.
    EXPECT_EQ(radii, (std::vector<int>{290, 275, 255, 230, 200, 165, 125, 80, 30, 0}));
    // The tick that brings the radius to 0 also ends the fading: the status goes from 8 to 0 and
    // the alert falls back with it.
    EXPECT_EQ(npc->mView.mubViewStatus, 0);
    EXPECT_EQ(npc->mulAlertStatus, 0u);
}

TEST_F(KRElementActorNPCSightTest, ADazzledConeReopensSlowlyAndWaitsForTheDazzleToPass) {
    Brain* npc = Watcher(100, 100);
    // The cone radius is the goal and the opening is how far the cone has come back, so the radius
    // in use starts at 100 and not at 1000.
    npc->mView.muwConeRadius = 1000;
    npc->mView.muwOpening = 100;
    std::vector<int> radii;
    for (int tick = 0; tick < 13; ++tick) {
        npc->RefreshView();
        radii.push_back(npc->mView.muwRadius);
    }
    // The radius shown is the opening before that tick's step. The steps are 5 up to 150 and 2
    // from there on, so after the thirteenth refresh the radius is 154 and the opening already
    // 156.
    EXPECT_EQ(radii, (std::vector<int>{100, 105, 110, 115, 120, 125, 130, 135, 140, 145, 150, 152, 154}));
    // While the request stands, refreshes leave the opening alone: two of them pass and it is
    // still 156.
    npc->mubDazzleRequest = 1;
    npc->RefreshView();
    npc->RefreshView();
    EXPECT_EQ(npc->mView.muwOpening, 156);
    npc->mubDazzleRequest = 0;
    // One short of the goal, so a step of 2 would lead to 1001. The opening must stop at the cone
    // radius of 1000 instead.
    npc->mView.muwOpening = 999;
    npc->RefreshView();
    npc->RefreshView();
    EXPECT_EQ(npc->mView.muwRadius, 1000);
    EXPECT_EQ(npc->mView.muwOpening, 1000);
}

TEST_F(KRElementActorNPCSightTest, TheConeTypesWriteTheirValues) {
    struct Row {
        int32_t type;
        float halfAngle;
        uint16_t radius;
        float scanSpeed;
        float turnSpeed;
        uint8_t status;
        float radiusFactor;
    };
    // The NPC starts each row looking straight (status 1) with a scan speed of 1.
    for (const Row& r : {Row{0, 0.5f, 300, 0.03927f, 0.19635f, 2, 1},
                         Row{2, 0.5f, 300, 0.19635f, 0.19635f, 2, 1},
                         Row{3, 0.8f, 300, 0.3927f, 0.19635f, 2, 1},
                         Row{4, 0.8f, 300, 1.0f, 0.19635f, 1, 1},
                         Row{6, 0.5f, 300, 1.0f, 0.19635f, 1, 1},
                         Row{7, 0.5f, 120, 0.03927f, 0.19635f, 1, 1},
                         Row{8, 0.3f, 300, 0.03927f, 0.7854f, 1, 1},
                         Row{10, 0.3f, 300, 0.015708f, 0.19635f, 2, 1},
                         Row{12, 0.22f, 300, 0.03927f, 0.7854f, 1, 1},
                         Row{13, 0.5f, 180, 0.015708f, 0.19635f, 2, 1},
                         Row{15, 0.15f, 300, 0.006283f, 0.19635f, 2, 2},
                         Row{16, 0.5f, 300, 0.006283f, 0.19635f, 2, 2},
                         Row{17, 0.5f, 300, 0.10472f, 0.19635f, 2, 1}}) {
        Brain* npc = Watcher(100, 100);
        // The values set before the call differ from what most rows expect, so a field the type
        // fails to write shows up. The intensity of 3 must become 154 for every row.
        npc->mView.mfScanSpeed = 1.0f;
        npc->mView.mubViewStatus = 1;
        npc->mView.muwIntensity = 3;
        npc->SetViewCone(r.type);
        EXPECT_EQ(npc->mslViewConeType, r.type);
        EXPECT_FLOAT_EQ(npc->mView.mfTargetHalfAngleFactor, r.halfAngle) << r.type;
        EXPECT_EQ(npc->mView.muwConeRadius, r.radius) << r.type;
        EXPECT_FLOAT_EQ(npc->mView.mfScanSpeed, r.scanSpeed) << r.type;
        EXPECT_FLOAT_EQ(npc->mView.mfTurnSpeed, r.turnSpeed) << r.type;
        EXPECT_EQ(npc->mView.mubViewStatus, r.status) << r.type;
        EXPECT_FLOAT_EQ(npc->mView.mfRadiusFactor, r.radiusFactor) << r.type;
        EXPECT_EQ(npc->mView.muwIntensity, 154) << r.type;
        EXPECT_EQ(npc->mView.mbHalfAngleAnimating, 1) << r.type;
        // Types 15 and 16 share their speeds, status and radius factor, but only 16 sets this
        // flag.
        EXPECT_EQ(npc->mView.mbSnipering, r.type == 16 ? 1 : 0) << r.type;
    }
    // Type 9 follows the IQ (50 here: as 2) but is kept as 9; above 17 only the type.
    Brain* npc = Watcher(100, 100);
    npc->SetViewCone(9);
    EXPECT_EQ(npc->mslViewConeType, 9);
    EXPECT_FLOAT_EQ(npc->mView.mfScanSpeed, 0.19635f);
    // The speed is changed to a value that type 9 did not write, so finding it again after type 18
    // proves the speed was left alone.
    npc->mView.mfScanSpeed = 1.0f;
    npc->SetViewCone(18);
    EXPECT_EQ(npc->mslViewConeType, 18);
    EXPECT_FLOAT_EQ(npc->mView.mfScanSpeed, 1.0f);
    // During a glance the status goes to the saved copy.
    npc->mbGlanceTimer = 1;
    npc->mView.mubViewStatus = 9;
    npc->mSavedView.mubViewStatus = 7;
    // The live status 9 belongs to the running glance and must stay. Type 0 puts its status 2 into
    // the saved view, in place of the 7 there.
    npc->SetViewCone(0);
    EXPECT_EQ(npc->mView.mubViewStatus, 9);
    EXPECT_EQ(npc->mSavedView.mubViewStatus, 2);
}

TEST_F(KRElementActorNPCSightTest, TheRadiusOverTheGroundAndAnObstacle) {
    Brain* npc = Watcher(100, 100);
    // The reach of 300 is the slanted side of a right triangle and the eye's height the upright
    // one: the root of 300 * 300 - 180 * 180 is 240.
    EXPECT_FLOAT_EQ(npc->ComputeViewRadius(QLGeoPoint3D(100, 100, 180), nullptr), 240.0f);
    // Cached for this NPC and tick, whatever the eye.
    EXPECT_FLOAT_EQ(npc->ComputeViewRadius(QLGeoPoint3D(100, 100, 0), nullptr), 240.0f);
    KRSightObstacle::ResetLastViewedGround();
    // Here 300 * 300 - 400 * 400 is negative and its root would be NaN. NaN compares unequal to
    // everything, so the check for 0 would catch it.
    const float high = npc->ComputeViewRadius(QLGeoPoint3D(100, 100, 400), nullptr);
    EXPECT_EQ(high, 0.0f) << "an eye above the reach sees no ground, and no NaN";

    KRSightObstacle obstacle(KRsightObstacleSight);
    obstacle.mTopPlane.SetPoints(QLGeoPoint3D(0, 0, 50), QLGeoPoint3D(10, 0, 50), QLGeoPoint3D(0, 10, 50));
    obstacle.mTopPlane.InitializeAll();
    const float normalZ = obstacle.mTopPlane.GetNormal().z;
    // The plane must be level for the heights below to be plain differences in z. The sign of the
    // normal depends on the order of the three points, hence fabs.
    ASSERT_NEAR(std::fabs(normalZ), 1.0f, 1e-5f);
    // The height counts from the top plane at 50, not from the ground: 360 - 50 = 310 is beyond
    // the reach of 300.
    EXPECT_EQ(npc->ComputeViewRadius(QLGeoPoint3D(100, 100, 360), &obstacle), 0.0f) << "310 above the plane";
    EXPECT_EQ(obstacle.GetLastViewedRadius(npc), 0.0f) << "nothing cached";
    // Now 230 - 50 = 180, which gives the same 240 as over the ground. This result is kept in the
    // obstacle, under this NPC.
    EXPECT_FLOAT_EQ(npc->ComputeViewRadius(QLGeoPoint3D(100, 100, 230), &obstacle), 240.0f);
    EXPECT_FLOAT_EQ(obstacle.GetLastViewedRadius(npc), 240.0f);
}

TEST_F(KRElementActorNPCSightTest, AtNightTheRadiusIsHalvedAwayFromTheLights) {
    Brain* npc = Watcher(100, 300);
    mpEngine->mbNight = 1;
    EXPECT_FLOAT_EQ(npc->ComputeViewRadius(QLGeoPoint3D(100, 300, 0), nullptr), 150.0f);
    // A light whose centre lies at the cone's middle point, 150 ahead.
    KRSightObstacle::ResetLastViewedGround();
    // The centre of the rectangle is (100, 150). The watcher at (100, 300) looks up the map, so
    // half its reach of 300 ends exactly there.
    mGrid.AddSector(GridTest::Rect<KRSectorShadow>(KRsectorTypeShadowArea, 90, 140, 110, 160), 0, true);
    ASSERT_TRUE(mGrid.Finalize());
    EXPECT_FLOAT_EQ(npc->ComputeViewRadius(QLGeoPoint3D(100, 300, 0), nullptr), 300.0f);
    mpEngine->mbNight = 0;
}

// Stands in for the real cone renderer: it draws nothing, counts the calls and keeps the last
// arguments. The colour is not an argument; the test reads it from the inherited colour fields.
class RecordingRenderer : public KRShadowPolygonInterface {
public:
    void ChangeAspect(bool) override {}
    void Resize(uint16_t, uint16_t) override {}
    void Initialize(bool, uint16_t, uint16_t) override {}
    void DisplayDebug(const QLGeoBoundingBox2D&, float zoom, KRElementActor* actor, const QLGeoPoint3D& eye,
                      KRviewParameters& view, unsigned int surface) override {
        ++miCalls;
        mfZoom = zoom;
        mpActor = actor;
        mEye = eye;
        // The address is kept rather than a copy, so the test can tell that the NPC passes its own
        // mView. It is valid only as long as that NPC lives.
        mpView = &view;
        muSurface = surface;
    }
    int miCalls = 0;
    float mfZoom = 0;
    KRElementActor* mpActor = nullptr;
    QLGeoPoint3D mEye;
    KRviewParameters* mpView = nullptr;
    unsigned muSurface = 0;
};

TEST_F(KRElementActorNPCSightTest, TheConeIsHandedToTheRendererOnlyWhenItCanBeSeen) {
    RecordingRenderer renderer;
    uint32_t saved[3];
    // The civilian colours are static and shared by all NPCs, so they are saved here and written
    // back at the end for the tests that follow.
    std::copy(KRElementActorNPC::mulCivilianColors, KRElementActorNPC::mulCivilianColors + 3, saved);
    // A calm civilian shows the civilians' green (red in the lowest byte).
    KRElementActorNPC::InitCivilianColors(0x40C020, saved[1], saved[2]);
    QLGeoBoundingBox2D box(0, 0, 640, 480);
    QLArray<KRElement*> none;
    struct Case {
        const char* name;
        void (*spoil)(Brain&);
    };
    // Each case spoils one condition on an otherwise visible NPC, so a call that gets through
    // names the missing check.
    for (const Case& c : {Case{"eyes closed", [](Brain& n) { n.mView.mubViewStatus = 0; }},
                          Case{"fading", [](Brain& n) { n.mView.mubViewStatus = 8; }},
                          Case{"lying dead", [](Brain& n) { n.mpSprite->mulPosture = 14; }},
                          Case{"hidden", [](Brain& n) { n.mbShown = 0; }},
                          Case{"eyes below ground", [](Brain& n) { n.mpSprite->mPosition3D.z = -100; }}}) {
        Brain* npc = Watcher(100, 100);
        npc->mpViewConeRenderer = &renderer;
        c.spoil(*npc);
        npc->ShowDetectionPolygon(box, 1.0f, 7, false, none);
        EXPECT_EQ(renderer.miCalls, 0) << c.name;
    }
    Brain* npc = Watcher(100, 100);
    npc->mpViewConeRenderer = &renderer;
    // The untouched NPC is the control: it is drawn, so the zeros above come from the spoiled
    // conditions. The counter was never reset and must now be exactly 1.
    npc->ShowDetectionPolygon(box, 0.5f, 7, false, none);
    ASSERT_EQ(renderer.miCalls, 1);
    EXPECT_EQ(renderer.mpActor, static_cast<KRElementActor*>(npc));
    EXPECT_EQ(renderer.mpView, &npc->mView);
    EXPECT_EQ(renderer.muSurface, 7u);
    EXPECT_FLOAT_EQ(renderer.mfZoom, 0.5f);
    EXPECT_FLOAT_EQ(renderer.mEye.z, 32.0f);
    EXPECT_EQ(renderer.muwRed, 0x20);
    EXPECT_EQ(renderer.muwGreen, 0xC0);
    EXPECT_EQ(renderer.muwBlue, 0x40);
    KRElementActorNPC::InitCivilianColors(saved[0], saved[1], saved[2]);
}

TEST_F(KRElementActorNPCSightTest, ViewTargetsGlancesAndLosingTheTarget) {
    Brain* npc = Watcher(100, 100);
    Brain* other = Watcher(200, 100);
    // The second argument says whether the body turns along. For an element without turning the
    // status is 6; for a point it is 4 without turning and 5 with it.
    npc->SetViewTarget(other, false);
    EXPECT_EQ(npc->mView.mubViewStatus, 6);
    // Looking at a target to its right turns the gaze that way, a step a tick, up to the scan amplitude.
    for (int tick = 0; tick < 10; ++tick) npc->RefreshView();
    // The target is a quarter turn to the right, about 1.57, but a body that stays put lets the
    // gaze go only to about 0.8.
    EXPECT_NEAR(npc->mView.mfViewOffset, 0.8f, 0.2f);
    EXPECT_GT(npc->mView.mViewDirection.x, 0.5f);
    // Losing the target leaves the gaze on the place where it was: the element status 6 becomes
    // the point status 4, with the target's last position.
    npc->LoseViewTarget(other);
    EXPECT_EQ(npc->mView.mubViewStatus, 4);
    EXPECT_FLOAT_EQ(npc->mView.mTargetPoint.x, 200.0f);

    KRposition where;
    where.mfX = 100;
    where.mfY = 300;
    npc->mView.mubViewStatus = 2;
    npc->GlanceAt(where, 20);
    EXPECT_EQ(npc->mView.mubViewStatus, 9);
    // The whole view is put aside while the glance uses the live one, so the status from before,
    // 2, is found in the copy.
    EXPECT_EQ(npc->mSavedView.mubViewStatus, 2);
    EXPECT_EQ(npc->mbGlanceTimer, 1);
    // A new target cancels the glance without restoring the saved view.
    npc->SetViewTarget(QLGeoPoint2D(50, 50), false);
    EXPECT_EQ(npc->mbGlanceTimer, 0);
    EXPECT_EQ(npc->mView.mubViewStatus, 4);
    npc->SetViewTarget(QLGeoPoint2D(300, 100), true);
    EXPECT_EQ(npc->mView.mubViewStatus, 5);
    // The point (300, 100) lies straight to the right of the NPC, which is direction 4 of 16.
    EXPECT_EQ(npc->mpSprite->muwDesiredDirection, 4);
    // Only the turning of the body is given up, from 5 to 4; the gaze keeps its point.
    npc->DontFixDirectionOnViewTarget();
    EXPECT_EQ(npc->mView.mubViewStatus, 4);
}

// A gaze turned on a man off the axes rests on him: a map difference holds
// its y squashed, so the gaze takes it stretched back, and he stays inside
// the cone however narrow it grows, whether the body turns with the gaze
// or the gaze swings alone.
TEST_F(KRElementActorNPCSightTest, AGazeOnAManKeepsHimInsideTheNarrowestCone) {
    for (bool turn : {true, false}) {
        SCOPED_TRACE(turn ? "turning" : "swinging");
        Brain* npc = Watcher(100, 100, 4);
        Brain* other = Watcher(190, 135);
        npc->SetViewTarget(other, turn);
        const QLGeoVector2D d(QLGeoPoint2D(100, 100), QLGeoPoint2D(190, 135));
        for (int tick = 0; tick < 12; ++tick) {
            // Set again before each refresh, so the cone is narrow in every tick, whatever the
            // refresh does to the factor.
            npc->mView.mfHalfAngleFactor = 0.05f;
            npc->RefreshView();
        }
        // The two signs together say that the man's direction lies between the edges; 0 means
        // exactly on an edge and still counts as seen.
        EXPECT_GE(npc->mView.mFirstEdge.Det(d), 0.0f);
        EXPECT_LE(npc->mView.mSecondEdge.Det(d), 0.0f);
    }
}

// A body turned on a target faces where the gaze rests on it: the turn
// takes the map difference into the gaze's space as the gaze does.
TEST_F(KRElementActorNPCSightTest, TheBodyTurnsToWhereTheGazeRests) {
    Brain* npc = Watcher(100, 100, 4);
    Brain* other = Watcher(160, 160);
    npc->SetViewTarget(other, true);
    for (int tick = 0; tick < 12; ++tick) npc->RefreshView();
    const int gaze = npc->mView.mViewDirection.GetSector0to15(1.0f) & 15;
    // The map difference is (60, 60), which taken as it stands is sector 6, halfway between right
    // and down. Stretching the y makes it steeper and gives 7, so a turn that forgot the stretch
    // would fail here.
    EXPECT_EQ(gaze, 7);
    EXPECT_EQ(npc->mpSprite->muwDirection, gaze);
}

// A gunner at his gun turns on what he looks at only within the gun's arc,
// when his sprite can man it.
TEST_F(KRElementActorNPCSightTest, AGunnerLookingAtATargetTurnsWithinTheGunsArc) {
    auto* gun = Make<Placed<KRElementObject>>(KRelementTypeObject);
    // The arc runs from 2 to 6, and the NPC starts inside it at 4.
    gun->muwArcStart = 2;
    gun->muwArcEnd = 6;
    for (bool mans : {true, false}) {
        Brain* npc = Watcher(100, 100, 4);
        npc->mpGattlingServed = gun;
        npc->mpGattling = gun;
        QLArray<uint16_t>& rows = npc->mpSprite->marrayRowOfAnimation;
        while (rows.Count() <= 68) rows.InsertLast(KRSprite::kNoRow);
        // Row 68 decides whether the sprite can man the gun. The array is first filled up with
        // kNoRow so that this index exists.
        rows[68] = mans ? 0 : KRSprite::kNoRow;
        npc->SetViewTarget(QLGeoPoint2D(20, 100), true);
        npc->RefreshView();
        // The target is straight to the left, direction 12, outside the arc. With the gun row the
        // turn stops at 6; without it the arc does not count and the body may go to 12.
        EXPECT_EQ(npc->mpSprite->muwDesiredDirection, mans ? 6 : 12) << (mans ? "the arc's nearer end" : "no gun row");
        npc->mpGattling = nullptr;
    }
}

}  // namespace
