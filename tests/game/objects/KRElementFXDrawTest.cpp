// Effects on surfaces read back under the display: painting into the
// level picture at the zoom-1 place, wiping on the empty frame and at
// once, the blend at the frame store's strength against the keyed blit,
// the first display flag, and the ground effects the engine paints.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "../../engine/DrawTestSupport.h"
#include "EffectTestSupport.h"
#include "LogCapture.h"
#include "game/level/KRrawInput.h"
#include "game/level/KREngine.h"
#include "game/objects/KRElementFX.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRDrawManagerInterface.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRPatch.h"
#include "game/spatial/KRSectorDoor.h"
#include "game/spatial/KRSectorPatch.h"
#include "game/sprite/KRSprite.h"

namespace {

using namespace EffectTest;

// In 5-6-5 colour this is 16, 32, 16, a middle grey that leaves room in each channel for the
// pattern added in SetUp.
constexpr uint16_t kGrey = 0x8410;
constexpr uint16_t kWhite = 0xFFFF;

const KRrawInput& NoInput() {
    static const KRrawInput input{};
    return input;
}

class KRElementFXDrawTest : public DrawTest {
protected:
    // The order matters: the drawing base comes first because mManager is used below, the working
    // directory changes before WriteAnimationFile writes into it, and the log capture stands
    // before the engine so that it catches what the engine reports while being built. The random
    // folder name keeps parallel runs apart.
    void SetUp() override {
        DrawTest::SetUp();
        namespace fs = std::filesystem;
        std::random_device seed;
        mFolder = fs::temp_directory_path() / ("vardello-effects-" + std::to_string(seed()));
        fs::create_directories(mFolder);
        mPrevious = fs::current_path();
        fs::current_path(mFolder);
        QLFile::AddAlternatePath("");
        WriteAnimationFile();
        mLog = std::make_unique<LogCapture>();
        mEngine = std::make_unique<KREngine>(&mManager);
        std::string level = "level";
        QLFile none;
        mEngine->mFrameHolder.InitializeSpriteBank(level, none);
        // Two by two grid cells make a map box from (0, 0) to (127, 127), the same area the level
        // picture covers.
        mGrid.SizeMap(2, 2);
        // A level picture of 128 x 128 with a pattern, so that a wipe must
        // put back every pixel where it was.
        mEngine->mulLevelPictureSurface = mManager.CreateSurface(128, 128, 16);
        std::vector<uint16_t> picture(128 * 128);
        // Each step adds one to the green channel, from 32 up to 38, so red and blue never change.
        // As 128 leaves 2 when divided by 7, neighbours differ both along a row and down a column,
        // and a background restored one pixel off would be noticed.
        for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint16_t>(kGrey + (i % 7) * 0x20);
        Write(mEngine->mulLevelPictureSurface, picture);
        mBackground = picture;
    }
    // Tears down in the reverse order: effects go while the engine and the drawing manager still
    // live, and the process leaves the folder before it is deleted. The error code keeps a failed
    // deletion from throwing.
    void TearDown() override {
        mEffects.clear();
        mEngine.reset();
        mLog.reset();
        QLFile::mvectorAlternatePath.clear();
        std::filesystem::current_path(mPrevious);
        std::error_code ec;
        std::filesystem::remove_all(mFolder, ec);
        DrawTest::TearDown();
    }

    // The fixture owns the effect through a pointer, so the returned reference stays valid when
    // later calls make the vector grow.
    KRElementFX& Loaded(const LevelWriter::Effect& record) {
        mEffects.push_back(std::make_unique<KRElementFX>());
        EXPECT_GT(Load(*mEffects.back(), LevelWriter::EffectRecord(record)), 0);
        return *mEffects.back();
    }

    uint32_t Picture() const { return mEngine->mulLevelPictureSurface; }
    uint16_t Saved(int x, int y) const { return mBackground[static_cast<size_t>(y) * 128 + static_cast<size_t>(x)]; }

    // The map points of the level picture that differ from the saved one.
    std::vector<std::pair<int, int>> Changed() {
        // Goes row by row, the same order as Box, so the two lists compare directly. A pixel
        // painted in its old colour would not be listed; the frames' red is not in the grey
        // pattern, so nothing painted is missed.
        const std::vector<uint16_t> now = Read(Picture());
        std::vector<std::pair<int, int>> changed;
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x)
                if (now[static_cast<size_t>(y) * 128 + static_cast<size_t>(x)] != Saved(x, y)) changed.emplace_back(x, y);
        return changed;
    }

    // The second corner is exclusive: (10, 20) to (14, 23) gives 4 by 3, twelve points.
    static std::vector<std::pair<int, int>> Box(int x0, int y0, int x1, int y1) {
        std::vector<std::pair<int, int>> points;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) points.emplace_back(x, y);
        return points;
    }

    std::filesystem::path mFolder;
    std::filesystem::path mPrevious;
    std::unique_ptr<LogCapture> mLog;
    std::unique_ptr<KREngine> mEngine;
    KRFastFindGrid mGrid;
    std::vector<uint16_t> mBackground;
    std::vector<std::unique_ptr<KRElementFX>> mEffects;
};

TEST_F(KRElementFXDrawTest, PaintingAtZoomTwoLandsAtTheMapPlaceAndTheEmptyFrameWipesIt) {
    KRElementFX& effect = Loaded(Effect("water", 10, 20));
    ASSERT_NE(effect.mulRestoreSurface, KRElementFX::kNoRestoreSurface);
    // The restore surface is as large as the restore box, not the map: it holds only the
    // background under the effect's frames.
    EXPECT_EQ(mManager.GetWidth(effect.mulRestoreSurface), 4);
    EXPECT_EQ(mManager.GetHeight(effect.mulRestoreSurface), 3);

    // A view cone's box at zoom 2: the frame goes where it lies on the map.
    mEngine->mfZoom = 2.0f;
    // On a screen with this view the sprite point (10, 20) would fall at ((10 - 4) * 2, (20 - 8) *
    // 2) = (12, 24). The picture is kept at zoom 1, so the change must still cover x 10 to 13 and
    // y 20 to 22.
    effect.BlitToBackground(Picture(), 2.0f, QLGeoBoundingBox2D(4, 8, 68, 72), 0);
    EXPECT_EQ(effect.mbPainted, 1);
    EXPECT_EQ(Changed(), Box(10, 20, 14, 23));
    EXPECT_EQ(Pixel(Picture(), 12, 21), kRed);

    // The row's empty frame puts the saved background back.
    effect.Hourglass();
    effect.Hourglass();
    ASSERT_TRUE(effect.mpSprite->IsEmptyFrame());
    effect.BlitToBackground(Picture(), 2.0f, QLGeoBoundingBox2D(4, 8, 68, 72), 0);
    EXPECT_EQ(effect.mbPainted, 0);
    EXPECT_TRUE(Changed().empty());
}

TEST_F(KRElementFXDrawTest, RefreshOnTheEmptyFrameRestoresTheViewAndThePicture) {
    KRElementFX& effect = Loaded(Effect("water", 10, 20));
    const QLGeoBoundingBox2D view(0, 0, 64, 64);
    effect.Hourglass();
    effect.BlitToBackground(Picture(), 1.0f, view, 0);
    ASSERT_EQ(effect.mbPainted, 1);
    effect.Hourglass();
    ASSERT_TRUE(effect.mpSprite->IsEmptyFrame());

    const uint32_t screen = Solid(64, 64, kWhite);
    // Here no BlitToBackground follows the frame change, so Refresh has to do the wiping: it
    // copies the saved pixels to the screen and into the picture, then clears mbPainted. Outside
    // the box the screen keeps its white, as at (9, 20).
    effect.Refresh(screen, 1.0f, view, NoInput(), 0);
    EXPECT_EQ(effect.mbPainted, 0);
    EXPECT_TRUE(Changed().empty());
    for (auto [x, y] : Box(10, 20, 14, 23)) EXPECT_EQ(Pixel(screen, x, y), Saved(x, y)) << x << "," << y;
    EXPECT_EQ(Pixel(screen, 9, 20), kWhite);

    // RestoreBackground wipes at once, whatever the frame.
    effect.Hourglass();
    effect.BlitToBackground(Picture(), 1.0f, view, 0);
    ASSERT_FALSE(Changed().empty());
    effect.RestoreBackground();
    EXPECT_EQ(effect.mbPainted, 0);
    EXPECT_TRUE(Changed().empty());
}

TEST_F(KRElementFXDrawTest, TheTransparencyFlagBlendsTheKeyColourAtTheFrameStoresStrength) {
    // Blending needs both the record's blend byte and the transparency flag. If either is missing,
    // the key colour itself is drawn and the strength plays no part.
    struct Case {
        bool transparency;
        uint8_t blend;
        uint16_t strength;
        bool blended;
    };
    const QLGeoBoundingBox2D view(0, 0, 64, 64);
    const uint16_t key = mEngine->muwKeyColour;
    for (const Case& c : {Case{true, 1, 40, true}, Case{true, 1, 70, true}, Case{false, 1, 40, false},
                          Case{true, 0, 40, false}}) {
        mEngine->mFrameHolder.muwQuickActionStrength = c.strength;  // as the level's MISC hunk sets it
        // The height of 4 keeps the effect off the ground, so no background is saved and Refresh
        // is the only thing that touches the screen.
        LevelWriter::Effect record = Effect("shade", 10, 20, 4);
        record.blend = c.blend;
        KRElementFX& effect = Loaded(record);
        effect.mbAlphaKeying = c.transparency ? 1 : 0;
        const uint32_t screen = Solid(64, 64, kWhite);
        effect.Refresh(screen, 1.0f, view, NoInput(), 0);
        const QLGeoPoint2D at = effect.mpSprite->mPositionSprite;
        const uint16_t pixel = Pixel(screen, static_cast<int>(at.x), static_cast<int>(at.y));
        if (!c.blended) {
            EXPECT_EQ(pixel, key) << "keyed: " << c.transparency << c.blend;
            continue;
        }
        // The key colour's pixels shade what lies under them by the strength.
        const float kept = 1.0f - c.strength / 100.0f;
        const auto shade = [kept](int target) { return static_cast<int>(target * kept + 0.5f); };
        EXPECT_TRUE(Near565(pixel, shade(31), shade(63), shade(31), 2)) << "strength " << c.strength;
        EXPECT_EQ(Pixel(screen, static_cast<int>(at.x) + 2, static_cast<int>(at.y)), kWhite) << "nothing beside";
    }
}

TEST_F(KRElementFXDrawTest, TheFirstDisplayFlagHidesAndKeepsUnpaintedThePlainGroundEffect) {
    Profiles profiles;
    profiles.mConfig.mbEffectsOption = false;
    const QLGeoBoundingBox2D view(0, 0, 64, 64);
    struct Case {
        bool alwaysDrawn;
        uint16_t height;
        bool drawn;
        bool painted;
    };
    // With the option off, a plain ground effect is neither drawn nor painted. Always drawn brings
    // it back on the screen but not into the picture, and a height above zero is not affected by
    // the option at all.
    for (const Case& c : {Case{false, 0, false, false}, Case{true, 0, true, false}, Case{false, 6, true, true}}) {
        LevelWriter::Effect record = Effect("flag", 10, 20, c.height);
        record.alwaysDrawn = c.alwaysDrawn;
        KRElementFX& effect = Loaded(record);
        const uint32_t screen = Solid(64, 64, kWhite);
        effect.Refresh(screen, 1.0f, view, NoInput(), 0);
        const QLGeoPoint2D at = effect.mpSprite->mPositionSprite;
        EXPECT_EQ(Pixel(screen, static_cast<int>(at.x) + 1, static_cast<int>(at.y) + 1) == kRed, c.drawn)
            << c.alwaysDrawn << " " << c.height;
        effect.BlitToBackground(Picture(), 1.0f, view, 0);
        EXPECT_EQ(effect.mbPainted == 1, c.painted) << c.alwaysDrawn << " " << c.height;
        effect.RestoreBackground();
        // RestoreBackground cannot undo the raised effect of the last case, which has no saved
        // background, so the picture is rewritten from the test's own copy.
        Write(Picture(), mBackground);
    }
}

// Without a restore surface there is nothing to put back, so the three ways of wiping, a blit on
// the empty frame, a refresh on it and RestoreBackground, must all leave the painted pixels alone.
TEST_F(KRElementFXDrawTest, AnEffectAboveTheGroundIsNeverWiped) {
    KRElementFX& effect = Loaded(Effect("water", 10, 20, 5));
    EXPECT_EQ(effect.mulRestoreSurface, KRElementFX::kNoRestoreSurface);
    const QLGeoBoundingBox2D view(0, 0, 64, 64);
    effect.Hourglass();
    effect.BlitToBackground(Picture(), 1.0f, view, 0);
    const auto painted = Changed();
    ASSERT_FALSE(painted.empty());
    effect.Hourglass();
    ASSERT_TRUE(effect.mpSprite->IsEmptyFrame());
    effect.BlitToBackground(Picture(), 1.0f, view, 0);
    effect.Refresh(Solid(64, 64, kWhite), 1.0f, view, NoInput(), 0);
    effect.RestoreBackground();
    EXPECT_EQ(Changed(), painted);
}

// The areas the drawing layer is asked to fill, by their first vertex.
class FilledAreas : public KRDrawManagerInterface {
public:
    void DrawAlphaConstantPolygon(const QLGeoPolygon2DList& polygon, unsigned colour, unsigned alpha, bool) override {
        mvectorFills.push_back({polygon.Get(0), colour, alpha});
    }
    struct Fill {
        QLGeoPoint2D first;
        unsigned colour, alpha;
    };
    std::vector<Fill> mvectorFills;
};

// A linked effect drawn while the view highlights its patch fills the
// patch's current area and its door's area; not while the patch waits for
// the effect, and not without the highlight.
TEST_F(KRElementFXDrawTest, AHighlightedPatchsEffectFillsItsAreas) {
    KRElementFX& effect = Loaded(Effect("flag", 10, 20, 4));
    KRPatch patch;
    KRSectorPatch unapplied, applied, doorArea;
    for (KRSector* area : {static_cast<KRSector*>(&unapplied), static_cast<KRSector*>(&applied),
                           static_cast<KRSector*>(&doorArea)}) {
        const float x = area == &unapplied ? 0.0f : area == &applied ? 30.0f : 60.0f;
        for (const QLGeoPoint2D& p : {QLGeoPoint2D(x, 0), QLGeoPoint2D(x, 10), QLGeoPoint2D(x + 10, 10)})
            area->AddLast(p);
    }
    patch.mpSectorUnapplied = &unapplied;
    patch.mpSectorApplied = &applied;
    KRDoor door;
    KRSectorDoor doorSector;
    for (const QLGeoPoint2D& p : {QLGeoPoint2D(60, 0), QLGeoPoint2D(60, 10), QLGeoPoint2D(70, 10)}) doorSector.AddLast(p);
    door.mpSectorDoor = &doorSector;
    effect.LinkPatch(&patch);
    FilledAreas fills;
    const QLGeoBoundingBox2D view(0, 0, 64, 64);
    const uint32_t screen = Solid(64, 64, kWhite);

    // The list is not cleared between the steps, so its size adds up: 0 without the highlight, 1
    // for the unapplied area, 3 once the applied area and the door's join, and 4 when a pending
    // change leaves only the door's to be filled.
    effect.Refresh(screen, 1.0f, view, NoInput(), 0);
    EXPECT_TRUE(fills.mvectorFills.empty()) << "not highlighted";
    patch.mbHighlight = 1;
    effect.Refresh(screen, 1.0f, view, NoInput(), 0);
    ASSERT_EQ(fills.mvectorFills.size(), 1u);
    EXPECT_EQ(fills.mvectorFills[0].first, QLGeoPoint2D(0, 0)) << "the unapplied area";
    EXPECT_EQ(fills.mvectorFills[0].colour, 0x60D0u);
    EXPECT_EQ(fills.mvectorFills[0].alpha, 96u);
    patch.mbApplied = 1;
    patch.mpSwitchedDoor = &door;
    effect.Refresh(screen, 1.0f, view, NoInput(), 0);
    ASSERT_EQ(fills.mvectorFills.size(), 3u);
    EXPECT_EQ(fills.mvectorFills[1].first, QLGeoPoint2D(30, 0)) << "the applied area";
    EXPECT_EQ(fills.mvectorFills[2].first, QLGeoPoint2D(60, 0)) << "the door's area";
    patch.mbTransitionPending = 1;
    effect.Refresh(screen, 1.0f, view, NoInput(), 0);
    ASSERT_EQ(fills.mvectorFills.size(), 4u) << "only the door's while the patch waits";
    // The patch is local to this test while the effect lives in the fixture until TearDown, so the
    // link is cut before the patch is destroyed.
    effect.LinkPatch(nullptr);
}

TEST_F(KRElementFXDrawTest, AGroundEffectWithoutARestoreSurfaceIsDrawnButNeverPainted) {
    // The frame of this profile begins left of and above its sprite point, as the red pixel at (8,
    // 18) shows for the point (10, 20). Such a ground effect is reported at loading and gets no
    // restore surface; it could not be wiped, so it is never painted.
    KRElementFX& effect = Loaded(Effect("wide", 10, 20));
    EXPECT_EQ(mLog->Count("KRElementFX has left time-space continuum"), 1u);
    EXPECT_EQ(effect.mulRestoreSurface, KRElementFX::kNoRestoreSurface);
    const QLGeoBoundingBox2D view(0, 0, 64, 64);
    const uint32_t screen = Solid(64, 64, kWhite);
    effect.Refresh(screen, 1.0f, view, NoInput(), 0);
    EXPECT_EQ(Pixel(screen, 8, 18), kRed);
    effect.BlitToBackground(Picture(), 1.0f, view, 0);
    EXPECT_EQ(effect.mbPainted, 0);
    EXPECT_TRUE(Changed().empty());
}

TEST_F(KRElementFXDrawTest, TheEnginePaintsTheGroundEffectsOnly) {
    struct Placed {
        const char* profile;
        int16_t x, y;
        uint16_t height;
        uint16_t kind;
    };
    // Only the first and last should be painted. The second lies above the ground and the third
    // differs from the first in its kind, so each of those two is ruled out by one property alone.
    for (const Placed& p : {Placed{"water", 10, 20, 0, 0x1001}, Placed{"water", 30, 20, 4, 0x1001},
                            Placed{"water", 50, 20, 0, 0x0800}, Placed{"flag", 70, 20, 0, 0x1001}}) {
        auto* effect = new KRElementFX;
        // PrepareBackgroundAnimations receives nothing but a box and finds the effects in the
        // engine's element list, so they are placed there and not in mEffects.
        mEngine->marrayElements.InsertLast(effect);
        ASSERT_GT(Load(*effect, LevelWriter::EffectRecord(Effect(p.profile, p.x, p.y, p.height))), 0);
        effect->muwKind = p.kind;
        effect->Hourglass();
    }
    mEngine->PrepareBackgroundAnimations(QLGeoBoundingBox2D(0, 0, 127, 127));
    std::vector<std::pair<int, int>> expected = Box(10, 20, 14, 23);
    for (auto point : Box(70, 20, 74, 23)) expected.push_back(point);
    // The two boxes were appended one after the other, while Changed lists whole rows, so the
    // points are sorted by y and then by x before the comparison.
    std::sort(expected.begin(), expected.end(),
              [](auto a, auto b) { return a.second != b.second ? a.second < b.second : a.first < b.first; });
    EXPECT_EQ(Changed(), expected);
}

}  // namespace
