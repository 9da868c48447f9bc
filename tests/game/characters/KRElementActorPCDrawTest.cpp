// A player character drawn on surfaces read back through memory locks (the
// selection fade, the afterimage against the character, the roll preview,
// the selection outline), the cursor it asks for and the mouse modes that
// may pick it, pixel-exact.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../../engine/DrawTestSupport.h"
#include "game/actors/KROrder.h"
#include "game/characters/KRElementActorPC.h"
#include "engine/QLDisBox2D.h"
#include "game/level/KRDrawManager.h"
#include "game/level/KRElementActorNPCInterface.h"
#include "game/level/KREngine.h"
#include "game/npc/KRArtificialIntelligence.h"
#include "game/npc/KRElementActorNPC.h"
#include "TestBrainNPC.h"
#include "game/level/KRrawInput.h"
#include "game/spatial/KRSector.h"
#include "game/sprite/KRFrameHolder.h"
#include "game/sprite/KRSprite.h"

namespace {

constexpr uint16_t kRed = 0xF800;
constexpr uint16_t kWhite = 0xFFFF;
constexpr uint16_t kOutline = 0x07E0;  // green
constexpr uint16_t T = KRFrameHolder::kTransparent;

class TestCharacter : public KRElementActorPC {
public:
    explicit TestCharacter(uint32_t type = KRelementTypePC) { mulType = type; }
    uint16_t MyNumberIs() const override { return 0; }
};

const KRrawInput& NoInput() {
    static const KRrawInput input{};
    return input;
}

class PCDrawTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        mHolder = std::make_unique<KRFrameHolder>();
        // An 8 x 8 frame: a red square of 4 x 4 in its middle, transparent
        // around it, so a click beside the square is on no pixel.
        std::vector<uint16_t> pixels(64, T);
        for (int y = 2; y < 6; ++y)
            for (int x = 2; x < 6; ++x) pixels[static_cast<size_t>(y) * 8 + static_cast<size_t>(x)] = kRed;
        mFrame = Frame(8, 8, pixels);
        mpCharacter = Make();
    }
    void TearDown() override {
        mCharacters.clear();
        mHolder.reset();
        DrawTest::TearDown();
    }

    uint16_t Frame(uint16_t width, uint16_t height, const std::vector<uint16_t>& pixels) {
        std::vector<uint16_t> words;
        for (uint16_t y = 0; y < height; ++y) {
            words.push_back(0);
            words.push_back(static_cast<uint16_t>(width - 1));
            words.insert(words.end(), pixels.begin() + y * width, pixels.begin() + (y + 1) * width);
        }
        auto* frame = new KRpackedSprite;
        frame->muwWidth = width;
        frame->muwHeight = height;
        frame->mulSize = static_cast<uint32_t>(words.size() * 2);
        frame->mpuwData = new uint16_t[words.size()];
        std::copy(words.begin(), words.end(), frame->mpuwData);
        mHolder->marrayFrames.InsertLast(frame);
        return static_cast<uint16_t>(mHolder->marrayFrames.Count() - 1);
    }

    // A character at map point (100, 50) playing the frame, with its two
    // work surfaces and the selection outline's colour.
    TestCharacter* Make(uint32_t type = KRelementTypePC) {
        auto character = std::make_unique<TestCharacter>(type);
        KRSprite& sprite = *character->mpSprite;
        QLArray<QLGeoVector2D> offsets;
        offsets.InsertLast(QLGeoVector2D());
        sprite.InitializeScriptFromLoadedFrame(mFrame, 1, 2, 0, offsets);
        sprite.muwRow = 0;
        sprite.muwFrame = 0;
        sprite.SetPositionMap(QLGeoPoint2D(100, 50));
        sprite.ComputePositionAll();
        character->mulDrawSurface = mManager.CreateSurface(8, 8, 16);
        character->mulDrawSurface2 = mManager.CreateSurface(12, 8, 16);
        character->muwMinimapColour1 = kOutline;
        character->mbAlphaKeying = 0;
        mCharacters.push_back(std::move(character));
        return mCharacters.back().get();
    }

    // Refreshes onto a white target of the view (96, 46) .. (116, 66) and
    // returns the target.
    uint32_t Draw(TestCharacter& character, uint32_t flags = 0) {
        const uint32_t target = Solid(20, 20, kWhite);
        character.Refresh(target, 1.0f, View(), NoInput(), flags);
        return target;
    }
    static QLGeoBoundingBox2D View() { return QLGeoBoundingBox2D(96, 46, 116, 66); }

    // The red channel's share of a pixel between white (0) and red (100).
    static int RedShare(uint16_t pixel) {
        const int green = (pixel >> 5) & 0x3F;
        return (63 - green) * 100 / 63;
    }

    std::unique_ptr<KRFrameHolder> mHolder;
    uint16_t mFrame = 0;
    std::vector<std::unique_ptr<TestCharacter>> mCharacters;
    TestCharacter* mpCharacter = nullptr;
};

TEST_F(PCDrawTest, SelectingStartsAFadeOf20RefreshesFrom100To40ThenItStops) {
    TestCharacter& c = *mpCharacter;
    std::vector<int> alphas;
    for (int i = 0; i < 25; ++i) {
        Draw(c, KRElementActorPC::kSelectedFlag);
        alphas.push_back(c.mslHulkTicksLeft > 0 ? c.mswHulkAlpha : -1);
    }
    EXPECT_EQ(c.mbSelectionShown, 1);
    EXPECT_EQ(alphas[0], 100);
    EXPECT_EQ(alphas[1], 97);
    EXPECT_EQ(alphas[19], 43);
    for (int i = 1; i < 20; ++i) EXPECT_LT(alphas[i], alphas[i - 1]) << i;
    for (int i = 20; i < 25; ++i) EXPECT_EQ(alphas[i], -1) << "stopped at " << i;
    EXPECT_EQ(c.mbHulkFading, 1);
    EXPECT_EQ(c.mfHulkDuration, 1.0f);

    // The engine clears the flag when it selects the character again.
    c.mbSelectionShown = 0;
    Draw(c, KRElementActorPC::kSelectedFlag);
    EXPECT_EQ(c.mslHulkTicksLeft, 20);
    EXPECT_EQ(c.mswHulkAlpha, 100);
    // Deselected with the fade still running: it runs out; then the flag goes.
    for (int i = 0; i < 20; ++i) Draw(c, 0);
    EXPECT_EQ(c.mslHulkTicksLeft, 0);
    EXPECT_EQ(c.mbSelectionShown, 1);
    Draw(c, 0);
    EXPECT_EQ(c.mbSelectionShown, 0);
}

TEST_F(PCDrawTest, ALongerDurationAndAFadeInRunByTheirOwnFormula) {
    TestCharacter& c = *mpCharacter;
    c.mfHulkDuration = 2.0f;
    c.mbHulkFading = 0;
    Draw(c, KRElementActorPC::kSelectedFlag);
    EXPECT_EQ(c.mulHulkTicksTotal, 40u);
    EXPECT_EQ(c.mswHulkAlpha, 40) << "fading in starts at 40";
    Draw(c, KRElementActorPC::kSelectedFlag);
    EXPECT_EQ(c.mswHulkAlpha, 41);
}

TEST_F(PCDrawTest, TheCharacterDrawsOpaqueAndItsFrameSoundIsTheResult) {
    const uint32_t target = Draw(*mpCharacter);
    EXPECT_EQ(Pixel(target, 6, 6), kRed) << "the square at (102, 52)";
    EXPECT_EQ(Pixel(target, 5, 5), kWhite) << "the transparent rim";
    EXPECT_EQ(Pixel(target, 10, 10), kWhite);
}

// In the AI's detection test (the console's switch) the character is
// drawn at half strength with its shadow wiped and no edge map; a jump
// onto a horse (order kind 119) is noted in the rendering record.
TEST_F(PCDrawTest, TheDetectionTestDrawsTheCharacterSeeThrough) {
    TestCharacter& c = *mpCharacter;
    KRArtificialIntelligence::mbDetectionTestMode = true;
    uint32_t target = Draw(c);
    KRArtificialIntelligence::mbDetectionTestMode = false;
    EXPECT_NEAR(RedShare(Pixel(target, 6, 6)), 50, 3);
    EXPECT_FALSE(c.mpSprite->mbEdgeMapFresh) << "rendered with flags 2";
    target = Draw(c);
    EXPECT_EQ(Pixel(target, 6, 6), kRed);
    EXPECT_TRUE(c.mpSprite->mbEdgeMapFresh);

    EXPECT_EQ(c.BodyRenderingInfo(0, 0).mubJumping, 0);
    KROrder jump;
    jump.meKind = 119;
    c.mpCurrentOrder = &jump;
    EXPECT_EQ(c.BodyRenderingInfo(0, 0).mubJumping, 1);
    c.mpCurrentOrder = nullptr;
}

TEST_F(PCDrawTest, AnAfterimageFadesOutWhileTheCharacterFadesIn) {
    TestCharacter& c = *mpCharacter;
    c.mpointAfterimage = QLGeoPoint2D(108, 56);  // its square at (110, 58)
    c.muwAfterimageTicks = 20;
    c.muwAfterimageDuration = 20;
    for (int tick = 0; tick < 20; ++tick) {
        const uint32_t target = Draw(c);
        const int ghost = 100 - 5 * tick;
        EXPECT_NEAR(RedShare(Pixel(target, 15, 13)), ghost, 3) << "afterimage, tick " << tick;
        EXPECT_NEAR(RedShare(Pixel(target, 7, 7)), 100 - ghost, 3) << "character, tick " << tick;
    }
    EXPECT_EQ(c.muwAfterimageTicks, 0);
    const uint32_t target = Draw(c);
    EXPECT_EQ(Pixel(target, 15, 13), kWhite) << "the afterimage is gone";
    EXPECT_EQ(Pixel(target, 7, 7), kRed);
}

TEST_F(PCDrawTest, TheRollPreviewShowsOnceAtHalfStrength) {
    TestCharacter& c = *mpCharacter;
    // Stance animation 143 plays the first row; direction 0.
    c.mpSprite->marrayRowOfAnimation[143] = 0;
    c.mbShowRollGhost = 1;
    c.mpointRollGhost = QLGeoPoint2D(108, 56);
    uint32_t target = Draw(c);
    EXPECT_NEAR(RedShare(Pixel(target, 15, 13)), 50, 3);
    EXPECT_EQ(c.mbShowRollGhost, 0);
    EXPECT_EQ(c.mpSprite->mPositionMap, QLGeoPoint2D(100, 50)) << "the sprite is back";
    target = Draw(c);
    EXPECT_EQ(Pixel(target, 15, 13), kWhite);
    // A sprite without the roll's rows shows no preview.
    c.mpSprite->marrayRowOfAnimation[144] = KRSprite::kNoRow;
    c.mbShowRollGhost = 1;
    c.mbRollGhostSide = 1;
    target = Draw(c);
    EXPECT_EQ(Pixel(target, 15, 13), kWhite);
}

TEST_F(PCDrawTest, InABuildingOrOutOfPlayTheCharacterIsNotDrawn) {
    TestCharacter& c = *mpCharacter;
    KRSector building;
    building.mulType = KRsectorTypeBuilding;
    c.mpSprite->mpSector = &building;
    EXPECT_EQ(Pixel(Draw(c), 6, 6), kWhite);
    c.mpSprite->mpSector = nullptr;
    c.mbInPlay = 0;
    EXPECT_EQ(Pixel(Draw(c), 6, 6), kWhite);
    EXPECT_EQ(c.Refresh(Solid(4, 4, kWhite), 1.0f, View(), NoInput(), 0), nullptr);
}

TEST_F(PCDrawTest, InABuildingOnlyTheWholeOutlineShowsUnlessCarriedIn) {
    KRDrawManager layer(&mManager);
    TestCharacter& c = *mpCharacter;
    KRSector building;
    building.mulType = KRsectorTypeBuilding;
    c.mpSprite->mpSector = &building;
    const uint32_t target = Solid(20, 20, kWhite);
    layer.mulTargetSurface = target;
    EXPECT_EQ(c.Refresh(target, 1.0f, View(), NoInput(), 0), nullptr);
    for (int x : {4, 5, 10, 11}) EXPECT_EQ(Pixel(target, x, 7), kOutline) << x;
    EXPECT_EQ(Pixel(target, 7, 7), kWhite) << "no picture inside";
    KROrder carried;
    for (uint32_t kind : {108u, 109u, 110u}) {
        carried.meKind = kind;
        c.mpCurrentOrder = &carried;
        const uint32_t other = Solid(20, 20, kWhite);
        layer.mulTargetSurface = other;
        c.Refresh(other, 1.0f, View(), NoInput(), 0);
        EXPECT_EQ(Pixel(other, 4, 7), kWhite) << "a body carried in shows nothing, kind " << kind;
    }
    c.mpCurrentOrder = nullptr;
}

TEST_F(PCDrawTest, TheHiddenOutlineShowsOnlyWhileItsCountdownRunsUnlessForced) {
    KRDrawManager layer(&mManager);
    TestCharacter& c = *mpCharacter;
    const uint32_t target = Solid(20, 20, kWhite);
    layer.mulTargetSurface = target;
    c.mslHulkTicksLeft = 0;
    c.ShowHulk(View(), 1.0f, kOutline, kOutline, false);
    EXPECT_EQ(Pixel(target, 4, 7), kWhite) << "no countdown, not forced";
    c.mslHulkTicksLeft = 5;
    c.mswHulkAlpha = 100;
    c.ShowHulk(View(), 1.0f, kOutline, kOutline, false);
    EXPECT_EQ(Pixel(target, 4, 7), kOutline);
    EXPECT_EQ(Pixel(target, 7, 7), kWhite) << "only the outline";
}

TEST_F(PCDrawTest, TheSelectionOutlineBlendsAtTheFadesAlpha) {
    KRDrawManager layer(&mManager);
    TestCharacter& c = *mpCharacter;
    const uint32_t target = Draw(c, KRElementActorPC::kSelectedFlag);
    ASSERT_EQ(c.mswHulkAlpha, 100);
    layer.mulTargetSurface = target;
    c.ShowSelection(View(), 1.0f);
    // Two pixels wide just outside the square's left and right edges
    // (map columns 100, 101 and 106, 107).
    for (int x : {4, 5, 10, 11}) EXPECT_EQ(Pixel(target, x, 7), kOutline) << x;
    EXPECT_EQ(Pixel(target, 7, 7), kRed);
    EXPECT_EQ(Pixel(target, 12, 7), kWhite);
    EXPECT_EQ(Pixel(target, 5, 4), kWhite) << "no row of the square, no outline";
    // Three refreshes on, at 91 percent over the white.
    uint32_t faded = 0;
    for (int i = 0; i < 3; ++i) faded = Draw(c, KRElementActorPC::kSelectedFlag);
    ASSERT_EQ(c.mswHulkAlpha, 91);
    layer.mulTargetSurface = faded;
    c.ShowSelection(View(), 1.0f);
    EXPECT_TRUE(Near565(Pixel(faded, 4, 7), 3, 63, 3));
    // Once the fade has run out there is no outline.
    for (int i = 0; i < 17; ++i) Draw(c, KRElementActorPC::kSelectedFlag);
    const uint32_t later = Draw(c, KRElementActorPC::kSelectedFlag);
    layer.mulTargetSurface = later;
    c.ShowSelection(View(), 1.0f);
    EXPECT_EQ(Pixel(later, 5, 7), kWhite);
}

// A townsman of the plainest brain that draws nothing.
class Watcher : public TestBrainNPC {
public:
    Watcher() { mulType = KRelementTypeCivilian; }
    const KRChange* Refresh(uint32_t, float, const QLGeoBoundingBox2D&, const KRrawInput&, uint32_t) override {
        return nullptr;
    }
};

// What the watched NPC sees of a character is outlined in its colour: by
// thirds standing, by squares around the seen points lying.
TEST_F(PCDrawTest, TheWatchedNPCsSeenPartsAreOutlinedInItsColour) {
    KREngine engine;
    uint16_t outline = 0;  // the watched NPC's alert colour, once watched
    KRDrawManager layer(&mManager);
    TestCharacter& c = *mpCharacter;
    // The layout of each third, the flags set as the detection sets them.
    auto outlined = [&](uint8_t eyes, uint8_t belt, uint8_t feet) {
        c.mbSeenEyes = eyes;
        c.mbSeenBelt = belt;
        c.mbSeenFeet = feet;
        const uint32_t target = Draw(c);
        layer.mulTargetSurface = target;
        c.ShowSelection(View(), 1.0f);
        int count = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) {
                const uint16_t pixel = Pixel(target, x, y);
                count += outline != 0 ? pixel == outline : pixel != kWhite && pixel != kRed;
            }
        return count;
    };
    // A townsman 100 below the character looking up the screen at him.
    const uint16_t savedRadius = KRArtificialIntelligence::muwStandardViewPolygonRadius;
    KRArtificialIntelligence::muwStandardViewPolygonRadius = 300;
    auto* npc = new Watcher;
    engine.marrayElements.InsertLast(npc);
    npc->mpSprite->SetPositionMap(QLGeoPoint2D(100, 150));
    npc->mpSprite->ComputePositionAll();
    npc->mView.mubViewStatus = 1;
    npc->RefreshView();
    engine.mlistPC.InsertLast(&c);
    // His detection pass while nobody watches his cone marks nothing.
    npc->RefreshDetection();
    EXPECT_EQ(c.mbSeenEyes + c.mbSeenBelt + c.mbSeenFeet, 0) << "no NPC watched";
    EXPECT_EQ(outlined(c.mbSeenEyes, c.mbSeenBelt, c.mbSeenFeet), 0);
    // The beacon planted between them: the element pass makes him the
    // watched one, and his next pass marks all three points seen.
    engine.mBeacon.Move(QLGeoVector3D(100, 110, 0), 0, nullptr);
    KRrawInput input;
    engine.PerformRefreshAllElements(0, input);
    ASSERT_EQ(engine.mpWatchCandidate, npc);
    npc->RefreshDetection();
    const uint32_t rgb = KRElementActorNPCInterface::GetWatchedAlertColor(npc);
    outline = QLDrawManager::CreateColor(static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                                         static_cast<uint8_t>(rgb));
    ASSERT_NE(outline, kWhite);
    const int whole = outlined(c.mbSeenEyes, c.mbSeenBelt, c.mbSeenFeet);
    EXPECT_EQ(whole, 16) << "both sides of the four rows, two wide";
    EXPECT_EQ(c.mbSeenEyes + c.mbSeenBelt + c.mbSeenFeet, 0) << "the next detection pass sets them again";
    engine.mlistPC.Destroy();
    KRArtificialIntelligence::muwStandardViewPolygonRadius = savedRadius;
    // Thirds of the 8 rows are 2 rows high, the last taking the rest: the
    // square's rows 2-3 are the belt's, 4-5 the feet's; the head's are empty.
    EXPECT_EQ(outlined(0, 1, 0), 8);
    EXPECT_EQ(outlined(0, 0, 1), 8);
    EXPECT_EQ(outlined(1, 0, 0), 0);
    EXPECT_EQ(outlined(0, 0, 0), 0);

    // Lying: squares of 19 (eyes, feet) and 15 (belt) pixels, corners included.
    c.mpSprite->mulPosture = KRpostureLying;
    const struct {
        uint8_t eyes, belt, feet;
        int boxes;
    } cases[] = {{0, 0, 1, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {1, 0, 1, 2}, {1, 1, 0, 1}, {0, 1, 1, 1}, {1, 1, 1, 3}};
    for (const auto& k : cases) {
        c.mbSeenEyes = k.eyes;
        c.mbSeenBelt = k.belt;
        c.mbSeenFeet = k.feet;
        QLDisBox2D first(0, 0, 0, 0), second(0, 0, 0, 0);
        ASSERT_EQ(c.SeenPartsBoxes(first, second), k.boxes) << int(k.eyes) << int(k.belt) << int(k.feet);
        if (k.boxes == 3) continue;
        const int side = k.belt && !k.eyes && !k.feet ? 15 : 19;
        if (k.belt + k.eyes + k.feet == 1 || k.boxes == 2) {
            EXPECT_EQ(first.mlMaxX - first.mlMinX, side);
            EXPECT_EQ(first.mlMaxY - first.mlMinY, side);
        }
        if (k.boxes == 2) { EXPECT_EQ(second.mlMaxX - second.mlMinX, 19); }
        if (k.belt && (k.eyes || k.feet)) {
            EXPECT_GE(first.mlMaxX - first.mlMinX, 19) << "grown to hold the belt's square";
        }
    }
}

TEST_F(PCDrawTest, HoveringAskesForTheCursorOfWhoActs) {
    TestCharacter& c = *mpCharacter;
    TestCharacter& pellam = *Make(KRelementTypePellam);
    TestCharacter& tobin = *Make(KRelementTypeTobin);
    const auto cursor = [&](KRElement* actor) -> int {
        const KRChange* change = c.MouseFocus(actor);
        if (change == nullptr) return 0;
        EXPECT_EQ(change, &c.mchangeMouse);
        EXPECT_EQ(change->mulKind, KRChange::kKindPointer);
        return change->muwPointer;
    };
    EXPECT_EQ(cursor(&pellam), 111);
    c.mbSelectionShown = 1;
    EXPECT_EQ(cursor(&pellam), 0) << "no change over a selected character";
    c.mbUnconscious = 1;
    EXPECT_EQ(cursor(&pellam), 252);
    EXPECT_EQ(cursor(&tobin), 116);
    EXPECT_EQ(cursor(nullptr), 0);
    c.mbUnconscious = 0;
    c.mpSprite->mulPosture = KRpostureDead;
    EXPECT_EQ(cursor(&pellam), 252);
    EXPECT_EQ(c.DefaultActionFocus(&tobin)->muwPointer, 111);
}

TEST_F(PCDrawTest, TheMouseModesPickByStateAndByPixel) {
    TestCharacter& c = *mpCharacter;
    TestCharacter& pellam = *Make(KRelementTypePellam);
    TestCharacter& brannock = *Make(KRelementTypeBrannock);
    TestCharacter& tobin = *Make(KRelementTypeTobin);
    Draw(c);  // the frame in the first work surface
    const QLGeoPoint2D on(103, 53), beside(101, 51);
    enum State { Standing, Unconscious, Dead, Wounded, Selected, Unselectable };
    const auto set = [&](State state) {
        c.mbUnconscious = state == Unconscious ? 1 : 0;
        c.mpSprite->mulPosture = state == Dead ? KRpostureDead : KRpostureStanding;
        c.mswLifePoints = state == Dead ? 0 : state == Wounded ? 60 : 100;
        c.mbSelectionShown = state == Selected ? 1 : 0;
        c.mbSelectable = state == Unselectable ? 0 : 1;
    };
    struct Case {
        uint32_t mode;
        State state;
        KRElement* actor;
        bool on;
    };
    const Case cases[] = {
        {0, Standing, nullptr, true},       {15, Dead, nullptr, true},         {3, Standing, nullptr, false},
        {1, Unconscious, &pellam, true},    {1, Dead, &pellam, false},         {2, Standing, &pellam, false},
        {1, Dead, &brannock, true},         {2, Unconscious, &tobin, false},   {1, Standing, &brannock, false},
        {8, Standing, &tobin, true},        {8, Selected, &tobin, false},      {8, Dead, &tobin, false},
        {8, Unconscious, &tobin, false},    {8, Unselectable, &tobin, false},  {10, Wounded, &pellam, true},
        {10, Standing, &pellam, false},     {10, Dead, &pellam, false},        {13, Unconscious, &pellam, true},
        {13, Unconscious, &tobin, false},   {13, Dead, &pellam, false},        {16, Standing, nullptr, true},
        {16, Dead, nullptr, false},
    };
    for (const Case& k : cases) {
        set(k.state);
        EXPECT_EQ(c.IsFocusable(on, k.actor, static_cast<KRfocus>(k.mode)), k.on)
            << "mode " << k.mode << ", state " << k.state;
        EXPECT_FALSE(c.IsFocusable(beside, k.actor, static_cast<KRfocus>(k.mode)))
            << "beside the pixels, mode " << k.mode << ", state " << k.state;
    }
    // A body being carried is busy for the healer's modes.
    set(Unconscious);
    KROrder carried;
    carried.meKind = 108;
    c.mpCurrentOrder = &carried;
    EXPECT_FALSE(c.IsFocusable(on, &pellam, static_cast<KRfocus>(13)));
    EXPECT_TRUE(c.IsFocusable(on, &pellam, static_cast<KRfocus>(0)));
    c.mpCurrentOrder = nullptr;
    c.mbInPlay = 0;
    EXPECT_FALSE(c.IsFocusable(on, &pellam, static_cast<KRfocus>(0)));
}

}  // namespace
