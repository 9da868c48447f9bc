// The minimap: its boxes, the unrolling, the view rectangle and the dots,
// the key and the mouse, DisplayMap, the dot order and the saved record.
// Needs a display.
#include "game/level/KRMinimap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "PlacedElement.h"
#include "WidgetTestSupport.h"
#include "engine/QLFile.h"
#include "game/actors/KRElementActorAnimal.h"
#include "game/actors/KRElementActorHuman.h"
#include "game/level/KREngine.h"
#include "game/objects/KRElementObject.h"
#include "game/sprite/KRSprite.h"
#include "ui/input/QLKeyCodes.h"

namespace {

using namespace widgets;

// Drives the minimap against a small engine with flat-coloured pictures, so that one screen pixel
// tells which picture was drawn there. The fixture sets up the level size, the view and the map
// surface in the engine first, then creates the minimap that reads them. Tests place elements in
// the engine's list, send mouse and key input through ProcessInput and advance the animation by
// one step per Refresh. They then compare boxes, animation values, the engine's view and pixels.
// The last test writes the state to a file and reads it back, also from damaged bytes.
constexpr uint16_t kMapColour = kBlue;
// Gives each dot picture its own colour. The + 1 keeps dot 0 from being black, which is the
// cleared screen: dot 0 is 0x0841, dot 11 is 0x630C.
uint16_t DotColour(int dot) { return static_cast<uint16_t>(0x0841 * (dot + 1)); }

// Level 1000 x 500 on a 110 x 60 map picture: the inner box (5 pixels in)
// is 100 x 50, a tenth of the level. The button (20 x 10) has its corner at
// (200, 150), so the map covers (110, 100) to (220, 160) and the inner box
// starts at (115, 105).
class KRMinimapTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        ResourceWriter writer;
        PictureSixteenWriter button = Plain(20, 10, kRed);
        // The button's top-left pixel is transparent, so a click exactly on the button's corner
        // can be told from one on its face.
        button.Set(0, 0, kKey);
        writer.AddCollection(KRMinimap::kButtonResource, {button, Plain(20, 10, kGreen), Plain(4, 4, kWhite)});
        std::vector<PictureSixteenWriter> dots;
        for (int dot = 0; dot < KRMinimap::kDotCount; ++dot) dots.push_back(Plain(3, 3, DotColour(dot)));
        writer.AddCollection(KRMinimap::kDotResource, dots);
        ASSERT_TRUE(Attach(writer));

        mEngine = std::make_unique<KREngine>(&mManager);
        mEngine->mvMapSize = QLGeoVector2D(1000.0f, 500.0f);
        mEngine->mvViewSize = QLGeoVector2D(400.0f, 258.0f);
        mEngine->mpointView = QLGeoPoint2D(100.0f, 50.0f);
        std::vector<uint16_t> map(110 * 60, kMapColour);
        // Rows are 110 pixels long, so this is column 30 of row 20. With the map's corner at (110,
        // 100) it appears at screen (140, 120).
        map[20 * 110 + 30] = kKey;  // a transparent pixel at (30, 20)
        mEngine->mulMinimapSurface = mManager.CreateSurface(110, 60, 16);
        Write(mEngine->mulMinimapSurface, map);
        mManager.SetColorKeyingForSurface(mEngine->mulMinimapSurface, kKey);

        mMap = std::make_unique<KRMinimap>();
        // The box has no size: its corner alone counts, and the button's extent comes from its
        // picture. The map shares the button's bottom-right corner (220, 160) and reaches 110 x 60
        // up and left from it.
        ASSERT_TRUE(mMap->Create("Minimap", QLGeoBoundingBox2D(200.0f, 150.0f, 200.0f, 150.0f), 0, &*mResources));
        mMap->AttachToDisplay(0);
    }
    void TearDown() override {
        // The minimap works on the engine and the engine on the base fixture's mManager, so they
        // are taken down in that order. A test may already have reset mMap, which does no harm
        // here.
        mMap.reset();
        mEngine.reset();
        WidgetTest::TearDown();
    }

    // Places an element at a level position and puts it into the engine's list, where Refresh and
    // SortForMinimap find it. The returned pointer is for changing fields afterwards; the fixture
    // does not delete it. The default dot code 1 leaves the choice of dot to the element's class
    // and state.
    template <class Base = KRElement>
    Placed<Base>* Add(uint32_t type, QLGeoPoint2D at, uint16_t code = 1) {
        auto* element = new Placed<Base>(type);
        element->mpSprite->SetPositionMap(at);
        element->muwMinimapDot = code;
        mEngine->marrayElements.InsertLast(element);
        return element;
    }
    void Open() {
        // With the second argument true the map is open at once, without the unrolling frames. The
        // screen is cleared before the single Refresh, so what is read back comes from that frame.
        mMap->DisplayMap(true, true);
        mManager.Fill(1, nullptr, 0, 0);
        mMap->Refresh();
    }

    std::unique_ptr<KREngine> mEngine;
    std::unique_ptr<KRMinimap> mMap;
};

TEST_F(KRMinimapTest, BoxesFollowTheButtonCornerAndTheInputWaitsForTheFrameLoop) {
    EXPECT_EQ(KRMinimap::mpMinimap, mMap.get());
    EXPECT_EQ(mMap->mButtonBox.GetMin(), QLGeoPoint2D(200, 150));
    EXPECT_EQ(mMap->mButtonBox.GetMax(), QLGeoPoint2D(220, 160));
    EXPECT_EQ(mMap->mMapBox.GetMin(), QLGeoPoint2D(110, 100));
    EXPECT_EQ(mMap->mMapBox.GetMax(), QLGeoPoint2D(220, 160));
    // The point is on the button, yet the click is refused until the input flag is set.
    EXPECT_EQ(mMap->ProcessInput(At(210, 155, 1)), nullptr);
    mMap->SetInputFlag(true);
    EXPECT_NE(mMap->ProcessInput(At(210, 155)), nullptr);

    // Moving the corner moves both boxes: 957 + 20 = 977 is the new right edge, and 977 - 110 =
    // 867 the map's left one.
    mMap->SetCustomBox(QLGeoBoundingBox2D(957.0f, 686.0f, 957.0f, 686.0f));
    EXPECT_EQ(mMap->mButtonBox.GetMax(), QLGeoPoint2D(977, 696));
    EXPECT_EQ(mMap->mMapBox.GetMin(), QLGeoPoint2D(867, 636));

    QLGeoPoint2D p;
    ASSERT_TRUE(mMap->RealToMap(QLGeoPoint2D(1000, 500), p));
    // After a conversion at the other place, the results must follow the box back: the level's
    // origin is again the inner box's corner.
    mMap->SetCustomBox(QLGeoBoundingBox2D(200.0f, 150.0f, 200.0f, 150.0f));
    ASSERT_TRUE(mMap->RealToMap(QLGeoPoint2D(0, 0), p));
    EXPECT_EQ(p, QLGeoPoint2D(115, 105));
    // A tenth of (1000, 500) is (100, 50); added to (115, 105) it gives (215, 155).
    ASSERT_TRUE(mMap->RealToMap(QLGeoPoint2D(1000, 500), p));
    EXPECT_EQ(p, QLGeoPoint2D(215, 155));
    // A level without size has no scale, so RealToMap reports failure instead of a point.
    mEngine->mvMapSize = QLGeoVector2D(0.0f, 0.0f);
    EXPECT_FALSE(mMap->RealToMap(QLGeoPoint2D(10, 10), p));

    // The minimap withdraws itself from the static pointer when destroyed.
    mMap.reset();
    EXPECT_EQ(KRMinimap::mpMinimap, nullptr);
}

TEST_F(KRMinimapTest, TheMapUnrollsInFiveFramesAndRollsUpInThree) {
    mMap->Refresh();
    EXPECT_EQ(ScreenAt(210, 155), kRed);  // the button
    mMap->DisplayMap(true, false);
    // The value is the part still rolled up. It starts at 1 and is halved by each Refresh; after
    // 0.0625 it snaps to 0, and on that frame alone the map becomes open.
    const float opening[] = {0.5f, 0.25f, 0.125f, 0.0625f, 0.0f};
    for (int frame = 0; frame < 5; ++frame) {
        SCOPED_TRACE(frame);
        mManager.Fill(1, nullptr, 0, 0);
        mMap->Refresh();
        EXPECT_FLOAT_EQ(mMap->mfAnimation, opening[frame]);
        EXPECT_EQ(mMap->mbOpen, frame == 4);
    }
    // The first frame showed the bottom-right half, growing from the corner.
    mManager.Fill(1, nullptr, 0, 0);
    // Back to the start by hand: Refresh halves 1 to 0.5, so the part drawn runs from (165, 130)
    // to (220, 160). The pixel (200, 150) lies inside it, (150, 120) outside.
    mMap->mfAnimation = 1.0f;
    mMap->mbOpen = false;
    mMap->Refresh();
    EXPECT_EQ(ScreenAt(200, 150), kMapColour);
    EXPECT_EQ(ScreenAt(150, 120), 0);
    mMap->mfAnimation = 0.0f;
    mMap->mbOpen = true;

    // DisplayMap is ignored while the closing runs.
    mMap->DisplayMap(false, false);
    // Closing starts at 0.1 and doubles with each Refresh: 0.2, 0.4, then 0 with the map closed.
    // Until that last frame mbOpen stays true.
    EXPECT_FLOAT_EQ(mMap->mfAnimation, 0.1f);
    const float closing[] = {0.2f, 0.4f, 0.0f};
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        mMap->DisplayMap(true, true);
        mMap->Refresh();
        EXPECT_FLOAT_EQ(mMap->mfAnimation, closing[frame]);
        EXPECT_EQ(mMap->mbOpen, frame < 2);
    }
    // With no animation running, DisplayMap takes effect again, and its instant form leaves
    // nothing to animate.
    mMap->DisplayMap(true, true);
    EXPECT_TRUE(mMap->mbOpen);
    mMap->DisplayMap(false, true);
    EXPECT_FALSE(mMap->mbOpen);
    EXPECT_EQ(mMap->mfAnimation, 0.0f);
}

TEST_F(KRMinimapTest, TheOpenMapShowsTheViewRectangleTheOverlayAndDotsWhoseCornerIsInside) {
    Add(KRelementTypeMobile, QLGeoPoint2D(600, 300), 500);          // dot 11 at (175, 135)
    // The 3 x 3 dot is centred on (109, 135), so its corner lies left of the map's edge at 110 and
    // the whole dot is dropped, not cut.
    Add(KRelementTypeMobile, QLGeoPoint2D(-60, 300), 100);          // its corner at x 108: none
    // The corner is still inside, so the dot is drawn whole and colours column 220, the first one
    // past the map.
    Add(KRelementTypeMobile, QLGeoPoint2D(1045, 500), 300);         // corner (218.5, 154): reaches past
    // (800, 100) would be (195, 115); 20 level pixels are 2 on the map, so the dot is centred on
    // row 117 and row 115 shows plain map.
    Add(KRelementTypeHorse, QLGeoPoint2D(800, 100));                // dot 0, 20 level pixels lower
    Add(KRelementTypeMobile, QLGeoPoint2D(400, 400), 500)->mbInPlay = 0;
    Open();
    EXPECT_EQ(ScreenAt(113, 103), kWhite);  // the overlay at the map's corner
    EXPECT_EQ(ScreenAt(150, 140), kMapColour);
    EXPECT_EQ(ScreenAt(175, 135), DotColour(11));
    EXPECT_EQ(ScreenAt(108, 135), 0);
    EXPECT_EQ(ScreenAt(109, 135), 0);
    EXPECT_EQ(ScreenAt(220, 155), DotColour(7));
    EXPECT_EQ(ScreenAt(195, 117), DotColour(0));
    EXPECT_EQ(ScreenAt(195, 115), kMapColour);
    EXPECT_EQ(ScreenAt(155, 145), kMapColour);  // out of play: no dot

    // The view (100, 50) to (500, 250): screen (125, 110) to (165, 130),
    // outlined in black and not clipped to the map.
    auto black = [&](int x0, int y0, int x1, int y1) {
        // Counts black pixels in a rectangle whose last column and row are included.
        int count = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) count += ScreenAt(x, y) == 0;
        return count;
    };
    // Three rows around the rectangle's top edge at y 110 leave room for rounding: of 31 columns
    // at least 25 must be black. The right edge at x 165 is checked likewise.
    EXPECT_GE(black(130, 109, 160, 111), 25);
    EXPECT_GE(black(164, 115, 166, 125), 9);
    // Inside the rectangle nothing is black, so it is an outline and not a filled area.
    EXPECT_EQ(black(142, 115, 155, 125), 0);  // the map's own key pixel is at (140, 120)
    // The drawing order is the engine's again.
    for (int i = 1; i < mEngine->marrayElements.Count(); ++i)
        EXPECT_FALSE(PredEngine(mEngine->marrayElements[i], mEngine->marrayElements[i - 1]));
}

TEST_F(KRMinimapTest, DotsFollowTheCodeTheClassAndTheState) {
    auto* human = Add<KRElementActorHuman>(KRelementTypeCivilian, QLGeoPoint2D(0, 0));
    auto* object = Add<KRElementObject>(KRelementTypeObject, QLGeoPoint2D(0, 0));
    KRElement* plain = Add(KRelementTypeTarget, QLGeoPoint2D(0, 0));
    struct Case {
        KRElement* element;
        uint32_t type;
        uint16_t code;
        uint32_t posture;
        bool stunned;
        int dot;
    };
    const uint32_t stand = KRpostureStanding, dead = KRpostureDead, lying = KRpostureLying;
    // Codes 0 and 7 give no dot, and some others a fixed one. Code 1 goes by class and state: a
    // standing villain gets 4, a stunned civilian 9. Death outweighs being stunned: Pellam lying
    // stunned gets 3, but dead and stunned 2.
    const Case cases[] = {
        {plain, KRelementTypeTarget, 0, stand, false, KRMinimap::kNoDot},
        {plain, KRelementTypeTarget, 7, stand, false, KRMinimap::kNoDot},
        {plain, KRelementTypeTarget, 101, stand, false, 3},
        {plain, KRelementTypeTarget, 202, stand, false, 5},
        {plain, KRelementTypeTarget, 401, stand, false, 0},
        {plain, KRelementTypeTarget, 111, stand, false, KRMinimap::kNoDot},  // not a human
        {plain, KRelementTypeTarget, 1, stand, false, KRMinimap::kNoDot},
        {plain, KRelementTypeAnimal, 1, stand, false, 10},
        {human, KRelementTypeCivilian, 111, dead, false, 2},
        {human, KRelementTypeCivilian, 222, stand, true, 6},
        {human, KRelementTypeVillain, 333, stand, false, 7},
        {human, KRelementTypeCivilian, 1, dead, false, 8},
        {human, KRelementTypeCivilian, 1, stand, true, 9},
        {human, KRelementTypeVillain, 1, stand, false, 4},
        {human, KRelementTypeVillain, 1, dead, true, 5},
        {human, KRelementTypeBrannock, 1, stand, false, 1},
        {human, KRelementTypeBrannock, 1, stand, true, 3},
        {human, KRelementTypePellam, 1, lying, false, 2},
        {human, KRelementTypePellam, 1, lying, true, 3},
        {human, KRelementTypePellam, 1, dead, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " code " << c.code << " posture " << c.posture);
        // The same few elements serve all cases, so type, code, posture and the unconscious flag
        // are set anew each time and nothing carries over from the case before.
        c.element->mulType = c.type;
        c.element->muwMinimapDot = c.code;
        c.element->mpSprite->mulPosture = c.posture;
        human->mbUnconscious = c.stunned ? 1 : 0;
        // Starts away from zero to show that ChooseDot writes the offset itself, even when it
        // returns kNoDot.
        QLGeoPoint2D offset(1, 1);
        EXPECT_EQ(KRMinimap::ChooseDot(*c.element, offset), c.dot);
        EXPECT_EQ(offset, QLGeoPoint2D(0, 0));
    }
    // Objects: some types hide by their animation, type 15 without Quintaro.
    const struct {
        uint16_t type;
        uint32_t animation;
        int dot;
    } objects[] = {
        {3, 0, 11}, {7, 33, KRMinimap::kNoDot}, {7, 32, 11}, {11, 5, KRMinimap::kNoDot},
        {11, 7, 11}, {15, 0, KRMinimap::kNoDot},
    };
    for (const auto& o : objects) {
        SCOPED_TRACE(testing::Message() << "object " << o.type << " " << o.animation);
        // The object keeps code 1 from Add, so its type and animation decide: type 7 is hidden at
        // animation 33 and shown at 32.
        object->muwObjectType = o.type;
        object->meAnimation = o.animation;
        QLGeoPoint2D offset;
        EXPECT_EQ(KRMinimap::ChooseDot(*object, offset), o.dot);
    }
}

TEST_F(KRMinimapTest, ClicksCentreTheViewOpenAndCloseButNotOnTheEdgeOrAKeyPixel) {
    mMap->SetInputFlag(true);
    // The closed button: hover, a key-coloured corner, a right click, a
    // left click.
    EXPECT_NE(mMap->ProcessInput(At(210, 155)), nullptr);
    EXPECT_EQ(mMap->mulButtonLook, KRMinimap::kLookHighlighted);
    // This is the button's transparent pixel, so the minimap does not take the input and it stays
    // free for what lies behind.
    EXPECT_EQ(mMap->ProcessInput(At(200.5f, 150.5f)), nullptr);
    EXPECT_EQ(mMap->ProcessInput(At(230, 155)), nullptr);
    EXPECT_EQ(mMap->mulButtonLook, KRMinimap::kLookNormal);
    // A right click on the closed button is taken but starts nothing; a left click sets the
    // animation to 1 and the look to pressed.
    EXPECT_NE(mMap->ProcessInput(At(210, 155, 2)), nullptr);
    EXPECT_EQ(mMap->mfAnimation, 0.0f);
    EXPECT_NE(mMap->ProcessInput(At(210, 155, 1)), nullptr);
    EXPECT_EQ(mMap->mulButtonLook, KRMinimap::kLookPressed);
    EXPECT_TRUE(mMap->mbOpening);
    EXPECT_EQ(mMap->mfAnimation, 1.0f);

    // Skips the unrolling by setting the state its last frame would leave.
    mMap->mfAnimation = 0.0f;
    mMap->mbOpen = true;
    mEngine->mbFollow = 1;
    const QLGeoPoint2D before = mEngine->mpointView;
    // Within 5 pixels of the edge, and on the map's transparent pixel.
    mMap->ProcessInput(At(112, 130, 1));
    EXPECT_EQ(mMap->ProcessInput(At(140.5f, 120.5f, 1)), nullptr);
    EXPECT_EQ(mEngine->mpointView, before);
    EXPECT_EQ(mEngine->mbFollow, 1);
    // (165, 130) is level (500, 250): the view's centre, clamped.
    EXPECT_NE(mMap->ProcessInput(At(165, 130, 1)), nullptr);
    // Half the 400 x 258 view is taken off the clicked point: 500 - 200 = 300 and 250 - 129 = 121.
    // Choosing a place by hand also ends following.
    EXPECT_EQ(mEngine->mpointView, QLGeoPoint2D(300, 121));
    EXPECT_EQ(mEngine->mbFollow, 0);
    mMap->ProcessInput(At(215, 155, 1));
    // The click is level (1000, 500), which would put the view at (800, 371). x is held at 1000 -
    // 400 = 600; y is held at 282, which is 40 beyond 500 - 258.
    EXPECT_EQ(mEngine->mpointView, QLGeoPoint2D(600, 282));

    // On the open map a right click does act: it starts the closing at 0.1.
    EXPECT_NE(mMap->ProcessInput(At(165, 130, 2)), nullptr);
    EXPECT_FALSE(mMap->mbOpening);
    EXPECT_FLOAT_EQ(mMap->mfAnimation, 0.1f);
}

TEST_F(KRMinimapTest, TheKeyOpensAndClosesEvenWhileAnAnimationRuns) {
    mMap->SetInputFlag(true);
    mMap->muwAccelerator = kKeyM;
    Key(kKeyM, true);
    // The key acts when it is released, not while it is down, and does so with the mouse at (0,
    // 0), far from the button.
    EXPECT_EQ(mMap->ProcessInput(At(0, 0)), nullptr);
    Key(kKeyM, false);
    EXPECT_NE(mMap->ProcessInput(At(0, 0)), nullptr);
    EXPECT_TRUE(mMap->mbOpening);
    mMap->Refresh();
    EXPECT_FLOAT_EQ(mMap->mfAnimation, 0.5f);
    mMap->DisplayMap(true, true);  // ignored while unrolling
    EXPECT_FALSE(mMap->mbOpen);
    Key(kKeyM, true, 600);
    Key(kKeyM, false, 100);
    mMap->ProcessInput(At(0, 0));
    // DisplayMap was refused during the unrolling, but the key is not: it puts the animation back
    // from 0.5 to 1.
    EXPECT_FLOAT_EQ(mMap->mfAnimation, 1.0f);  // the opening starts again
    // A full unrolling takes five Refresh calls; the key closes the map once mbOpen is set and
    // otherwise opens it.
    for (int frame = 0; frame < 5; ++frame) mMap->Refresh();
    ASSERT_TRUE(mMap->mbOpen);
    Key(kKeyM, true, 600);
    Key(kKeyM, false, 100);
    mMap->ProcessInput(At(0, 0));
    EXPECT_FALSE(mMap->mbOpening);
    EXPECT_FLOAT_EQ(mMap->mfAnimation, 0.1f);
    EXPECT_EQ(mMap->mulButtonLook, KRMinimap::kLookPressed);
}

TEST_F(KRMinimapTest, DotsAreOrderedByClassThenDepthThenCreation) {
    // The elements are created in an order unlike the expected one; the object, first here, must
    // end up last.
    auto* object = Add(KRelementTypeObject, QLGeoPoint2D(0, 0));
    auto* pc = Add(KRelementTypeBrannock, QLGeoPoint2D(0, 0));
    auto* villain = Add(KRelementTypeVillain, QLGeoPoint2D(0, 0));
    auto* horse = Add(KRelementTypeHorse, QLGeoPoint2D(0, 0));
    auto* animal = Add(KRelementTypeAnimal, QLGeoPoint2D(0, 0));
    auto* civilian = Add(KRelementTypeCivilian, QLGeoPoint2D(0, 0));
    auto* effect = Add(KRelementTypeFX, QLGeoPoint2D(0, 0));
    auto* second = Add(KRelementTypeCivilian, QLGeoPoint2D(0, 0));
    auto* nan = Add(KRelementTypeCivilian, QLGeoPoint2D(0, 0));
    civilian->mpSprite->mfDisplayOrder = 5.0f;
    second->mpSprite->mfDisplayOrder = 5.0f;
    effect->mpSprite->mfDisplayOrder = 9.0f;
    // A NaN compares false with every number, so a plain comparison would make it equal to both 5
    // and 9 and give the sort no consistent order. It has to go last within its class.
    nan->mpSprite->mfDisplayOrder = std::numeric_limits<float>::quiet_NaN();
    mEngine->SortForMinimap();
    // The effect ranks with the civilians and is placed among them by depth: 5, 5, 9, then NaN.
    // The two at 5 stay in order of creation.
    const std::vector<KRElement*> expected = {civilian, second, effect, nan, animal, horse, villain, pc, object};
    ASSERT_EQ(mEngine->marrayElements.Count(), 9);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(mEngine->marrayElements[i], expected[i]) << i;
    // A sort predicate must never put an element before itself, and a NaN must not come before a
    // real depth.
    EXPECT_FALSE(KRMinimap::PredMinimap(nan, nan));
    EXPECT_FALSE(KRMinimap::PredMinimap(nan, civilian));
}

TEST_F(KRMinimapTest, TheRecordRoundTripsAndAFailedOwnerReferenceIsReported) {
    // The path's owner is saved as a number, so the animal has to be in the engine's list for
    // loading to find the same element again.
    auto* animal = Add<KRElementActorAnimal>(KRelementTypeLiraeAnimal, QLGeoPoint2D(0, 0));
    mMap->mbShowPath = true;
    mMap->mbOpen = true;
    mMap->mfAnimation = 0.4f;
    mMap->muwPathStart = 3;
    mMap->mpPathOwner = animal;
    QLFile out;
    ASSERT_EQ(out.Open("minimap.sav", QLFile::kWrite), QLFile::kNoError);
    ASSERT_TRUE(mMap->Serialize(out));
    // Closed before the bytes are read back, so that the whole record is in the file.
    out.Close();
    Bytes bytes;
    ASSERT_TRUE(ReadFileBytes("minimap.sav", bytes));
    ASSERT_EQ(bytes.size(), KRMinimap::kRecordSize);

    KRMinimap read;
    // Writes the given bytes over the saved file and loads them into the second minimap. Serialize
    // is the same call as for saving; the mode the file was opened in sets the direction.
    auto load = [&](const Bytes& record) {
        EXPECT_TRUE(WriteFileBytes("minimap.sav", record));
        QLFile in;
        EXPECT_EQ(in.Open("minimap.sav", QLFile::kRead), QLFile::kNoError);
        return read.Serialize(in);
    };
    ASSERT_TRUE(load(bytes));
    EXPECT_TRUE(read.mbShowPath);
    EXPECT_TRUE(read.mbOpen);
    EXPECT_FALSE(read.mbOpening);
    EXPECT_FLOAT_EQ(read.mfAnimation, 0.4f);
    EXPECT_EQ(read.muwPathStart, 3);
    EXPECT_EQ(read.mpPathOwner, animal);

    // The owner's number cut short: the record fails.
    Bytes cut(bytes.begin(), bytes.end() - 1);
    // Has to exist before the load, or the message about the failed record would not be captured.
    LogCapture log;
    EXPECT_FALSE(load(cut));
    EXPECT_GE(log.Count("minimap"), 1u);
    // An animation that is no number in 0 to 1 would never end.
    Bytes bad = bytes;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The animation is the 4-byte float at offset 4. The record is still accepted, with the bad
    // value replaced by 0, the state of no animation running.
    std::memcpy(&bad[4], &nan, 4);
    EXPECT_TRUE(load(bad));
    EXPECT_EQ(read.mfAnimation, 0.0f);
}

}  // namespace
