// The demo level drawn as the game draws it, in one process that loads it
// once: reference frames of an idle frame, a scroll step, every frame of a
// zoom in and a zoom out and the level-data overlays, read back from the
// screen and compared with the pictures kept beside this file, channel by
// channel within a tolerance (so another Mesa release does not fail them);
// the storm's rain and lightning; the saved and loaded messages; Pellam
// standing and walking, and stopping his distance short of a goal beyond
// the rock. Then the second demo level, loaded once: its
// objects drawn (the roofed one in shadow), their pointers, the bottle
// Pellam shoots, which lights the lantern, and Pellam picking up a supply
// and his scarecrow.
// Then the third demo level, Level_02: its guards on duty, and its
// script's zones.
// VARDELLO_WRITE_FRAMES=1 writes the reference frames instead of comparing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "DemoLevelPlaces.h"
#include "DrawTestSupport.h"
#include "FileBytes.h"
#include "LogCapture.h"
#include "PictureSixteenWriter.h"
#include "PngWriter.h"
#include "engine/QLFile.h"
#include "game/sound/KRSoundCacheEntry.h"
#include "engine/QLPictureSixteen.h"
#include "engine/QLRecordReader.h"
#include "engine/QLResourceManager.h"
#include "game/KRglobalOptions.h"
#include "game/VardelloWinMain.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/actors/KROrder.h"
#include "game/actors/KRactionState.h"
#include "game/characters/KRPellam.h"
#include "game/characters/KRTobin.h"
#include "game/level/KRElementActorPCInterface.h"
#include "game/npc/KRArtificialIntelligence.h"
#include "game/npc/KRElementActorNPCCivilian.h"
#include "game/objects/KRElementFX.h"
#include "game/objects/KRElementObject.h"
#include "game/objects/KRElementTarget.h"
#include "game/objects/KRPowderMark.h"
#include "game/level/KRElementFactory.h"
#include "game/level/KREngine.h"
#include "game/level/KRpointer.h"
#include "game/level/KRManagerFactory.h"
#include "game/level/KRaction.h"
#include "game/level/KRMinimap.h"
#include "game/session/KRGame.h"
#include "game/session/KRSimulator.h"
#include "game/sound/KRSound.h"
#include "game/spatial/KRCombatPoint.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRPatch.h"
#include "game/spatial/KRSector.h"
#include "game/spatial/KRSightObstacle.h"
#include "game/sprite/KRFrameHolder.h"
#include "game/sprite/KRSprite.h"
#include "game/villain/KRElementActorNPCVillain.h"
#include "script/QLSimpleVirtualMachine.h"
#include "ui/fonts/QLFont.h"
#include "ui/fonts/QLFontRenderer.h"
#include "game/actors/KRElementActorAnimal.h"
#include "game/characters/KRLirae.h"
#include "game/characters/KRYsolde.h"
#include "game/objects/KRElementProjectile.h"
#include "game/sprite/KRspriteScript.h"
#include "game/actors/KRWeaponCatalogInterface.h"
#include "game/objects/KRFirearm.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/objects/KRElementFXMasked.h"
#include "game/objects/KRElementMobile.h"
#include "game/spatial/KRSectorBuilding.h"
#include "game/sprite/KRTitbits.h"
#include "platform/RMIX.h"
#include "game/sound/KRSoundSource.h"
#include "game/spatial/KRSectorRailroad.h"
#include "game/level/KRDrawManager.h"
#include "game/spatial/KRSectorDoor.h"
#include "game/spatial/KRSectorMotionArea.h"
#include "game/spatial/KRPathFinder.h"
#include "game/spatial/KRpathRequest.h"
#include "game/actors/KRpointTrajectory.h"
#include "game/characters/KRElementActorPC.h"
#include "game/menus/KRMenu.h"
#include "game/menus/KRMenuSentence.h"
#include "game/scripting/KRScript.h"

namespace {

constexpr uint16_t kWidth = 320;
constexpr uint16_t kHeight = 240;

// The walk a click builds for an actor, from where it stands to a point of
// the given sector and layer, launched in the engine's pipeline; null when
// no route through the level's doors reaches the point.
KRSequence* LaunchWalk(KREngine& engine, KRElementActor* actor, QLGeoPoint2D to, KRSector* sector, uint16_t layer) {
    auto* sequence = new KRSequence;
    uint16_t step = 1;
    const KRSprite& from = *actor->mpSprite;
    if (!sequence->AppendMoveToSequence(step, actor, 3, from.mPositionMap, from.mpSector, from.muwLevel, to, sector,
                                        layer, nullptr, 0.0f, false, false)) {
        delete sequence;
        return nullptr;
    }
    engine.mpSequenceManager->LaunchSequence(sequence);
    return sequence;
}

// The same to a ground point, its sector and layer found as a click finds
// them; null also when no accessible sector holds the point.
KRSequence* LaunchWalk(KREngine& engine, KRElementActor* actor, QLGeoPoint2D to) {
    KRSector* sector = nullptr;
    uint16_t layer = 0;
    if (engine.mpFastFindGrid->GetSectorScreenAccessible(to, sector, layer) < 0) return nullptr;
    return LaunchWalk(engine, actor, to, sector, layer);
}

// A demo level, loaded once for every case of its suite.
struct DemoLevel {
    // `scripts`: the level's script runs, as in the game.
    explicit DemoLevel(const char* name = "Level_00", bool scripts = false) {
        saved = gGlobalOptions;
        gGlobalOptions.mbScriptOption = scripts ? 1 : 0;
        manager.OpenScreen(kWidth, kHeight, 1);
        QLFile::AddAlternatePath("");
        resources.emplace();
        // The game's three resource files: the speakers' exclamation lists
        // index the last one's wave table.
        for (const char* name : {"Data\\Interface\\default.res", "Data\\Interface\\Texts.res",
                                 "Data\\Sounds\\Expressions\\Expressions.res"})
            resources->AttachResourceFile(name);
        gGlobalOptions.mstrAnimationsFolder = "Data\\Animations";
        gGlobalOptions.mstrCharactersFolder = "Data\\Characters";
        gGlobalOptions.mstrConfigurationFolder = "Data\\Configuration";
        gGlobalOptions.mstrLevelsFolder = "Data\\Levels";
        gGlobalOptions.mstrLevelName = name;
        VardelloRegisterEngineCreators();
        // The level's compiled script, loaded before the engine as the game
        // loads it.
        if (scripts) QLSimpleVirtualMachine::Initialize(gGlobalOptions.mstrLevelsFolder + "\\" + name);
        sound.emplace(0);
        std::string error;
        sound->Initialize(error);
        engine.emplace(&manager, &*sound);
        loaded = engine->LoadStateFromFile(name);
        engine->mpLevelResources = &*resources;
        loaded = loaded && font.LoadFromFile("Data\\Interface\\Fonts\\dialog.fnt");
        renderer = std::make_unique<QLFontRenderer>(&font, 0);
        engine->mpHudFontRenderer = renderer.get();
    }
    ~DemoLevel() {
        engine.reset();
        renderer.reset();
        sound.reset();
        resources.reset();
        QLSimpleVirtualMachine::Destroy();
        KRManagerFactory::UnregisterAll();
        KRElementFactory::Unregister(0x1001);
        KRElementFactory::Unregister(0x0002);
        KRElementFactory::Unregister(0x0301);
        KRElementFactory::Unregister(0x0800);
        for (uint16_t kind = 0x1101; kind <= 0x1117; ++kind) KRElementFactory::Unregister(kind);
        gGlobalOptions = saved;
        QLFile::CloseAllArchives();
        QLFile::mvectorAlternatePath.clear();
        std::vector<uint32_t> numbers;
        for (const auto& entry : manager.mmapSurfaces) numbers.push_back(entry.first);
        for (uint32_t number : numbers)
            if (number != 0) manager.DeleteSurface(number);
    }

    LogCapture log;
    KRglobalOptions saved;
    QLDrawManager manager;
    std::optional<QLResourceManager> resources;
    std::optional<KRSound> sound;
    std::optional<KREngine> engine;
    QLFont font;
    std::unique_ptr<QLFontRenderer> renderer;
    bool loaded = false;
};

// With VARDELLO_SHOTS naming a folder, a screen (or another picture of
// the width given) is written there as NAME.png, enlarged, for a person
// to look at.
void Shot(const std::vector<uint16_t>& screen, const std::string& name, int width = kWidth, int scale = 2) {
    const char* folder = std::getenv("VARDELLO_SHOTS");
    if (folder == nullptr) return;
    const int height = static_cast<int>(screen.size()) / width;
    PngImage image(width * scale, height * scale, 3);
    for (int y = 0; y < height * scale; ++y)
        for (int x = 0; x < width * scale; ++x) {
            const uint16_t pixel = screen[static_cast<size_t>(y / scale) * width + x / scale];
            uint8_t* out = &image.pixels[(static_cast<size_t>(y) * width * scale + x) * 3];
            out[0] = static_cast<uint8_t>((pixel >> 11) * 255 / 31);
            out[1] = static_cast<uint8_t>(((pixel >> 5) & 63) * 255 / 63);
            out[2] = static_cast<uint8_t>((pixel & 31) * 255 / 31);
        }
    std::string error;
    EXPECT_TRUE(WritePng(std::string(folder) + "/" + name + ".png", image, &error)) << error;
}

// The player's click at a map point, the character alone selected and the
// action chosen: the button pressed and released through the frame's input
// evaluation. The input's clock runs a second since the last click, as the
// ticks between two would take in play.
void ClickOnMap(KREngine& engine, KRrawInput& input, KRElementActorPC* character, uint16_t action, QLGeoPoint2D at,
                uint16_t clicks) {
    static int64_t now = 0;
    engine.StateSelectActor(0);
    engine.mlistSelection.InsertLast(character);
    input.muwAction = action;
    input.mCursor =
        QLGeoPoint2D((at.x - engine.mpointView.x) * engine.mfZoom, (at.y - engine.mpointView.y) * engine.mfZoom);
    engine.mpfnNow = [] { return now; };
    now += 1000;
    for (const uint16_t bits : {uint16_t{0}, clicks, uint16_t{0}}) {
        now += 40;
        input.muwClicks = bits;
        engine.PerformEvaluateInput(input);
    }
}

// A walk as the game orders one: a move to `to`, ending `distance` short of
// it, alone in a sequence that the level's manager runs.
struct Walk {
    KRSequenceElement* move;
    KRSequence* sequence;
};
Walk SendWalking(KREngine& engine, KRElement* walker, QLGeoPoint2D to, float distance = 0.0f) {
    auto* move = new KRSequenceElement;
    move->AsGenericMove(1, KRcommandMove, walker, to, 3, nullptr, distance, false, false);
    auto* sequence = new KRSequence;
    move->AppendToSequence(sequence);
    engine.mpSequenceManager->LaunchSequence(sequence);
    return {move, sequence};
}

class DemoViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { mpLevel = new DemoLevel; }
    static void TearDownTestSuite() {
        delete mpLevel;
        mpLevel = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(mpLevel->loaded) << testing::PrintToString(mpLevel->log.Lines());
        KREngine& engine = Engine();
        engine.mbThunderStorm = 0;
        engine.mfZoom = 1.0f;
        engine.muwZoomIndex = 1;
        engine.mpointView = demo_level::kFireAndRockView;
        engine.mbViewValid = 0;
        engine.mulTick = 2;
        engine.mulFlashTick1 = engine.mulFlashTick2 = 1000;
    }

    static KREngine& Engine() { return *mpLevel->engine; }
    static QLDrawManager& Manager() { return mpLevel->manager; }

    static std::vector<uint16_t> Screen() {
        QLDrawViewport view;
        EXPECT_TRUE(Manager().GetSurfaceViewport(1, view, QLDrawManager::kLockRead));
        std::vector<uint16_t> pixels;
        for (int y = 0; y < view.musHeight; ++y)
            pixels.insert(pixels.end(), view.mpPixels + y * (view.mulPitch / 2),
                          view.mpPixels + y * (view.mulPitch / 2) + view.musWidth);
        Manager().ReleaseSurfaceViewport(view);
        return pixels;
    }

    // The screen against the kept frame: every channel within a few levels,
    // a handful of pixels (edges a rasteriser may place differently) aside.
    static void CompareFrame(const std::string& name) {
        const std::vector<uint16_t> screen = Screen();
        const std::string path = std::string(VARDELLO_FRAMES_DIR) + "/" + name + ".16";
        if (std::getenv("VARDELLO_WRITE_FRAMES") != nullptr) {
            PictureSixteenWriter picture(kWidth, kHeight);
            picture.Pixels() = screen;
            std::string error;
            ASSERT_TRUE(picture.WriteTo(path, PictureSixteenWriter::kBzip2, &error)) << error;
            return;
        }
        Bytes bytes;
        std::string error;
        ASSERT_TRUE(ReadFileBytes(path, bytes, &error)) << error;
        QLRecordReader reader(bytes.data(), bytes.size(), name, "frame");
        QLPictureSixteen picture;
        ASSERT_TRUE(picture.LoadFromRecord(reader)) << name;
        ASSERT_EQ(picture.GetWidth(), kWidth);
        ASSERT_EQ(picture.GetHeight(), kHeight);
        const auto* kept = reinterpret_cast<const uint16_t*>(picture.GetDataPointer());
        const size_t row = picture.GetSize() / 2 / kHeight;
        int different = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const uint16_t want = kept[y * row + x];
                if (!Near565(screen[static_cast<size_t>(y) * kWidth + x], want >> 11, (want >> 5) & 63, want & 31, 3))
                    ++different;
            }
        EXPECT_LE(different, kWidth * kHeight / 400) << name << ": pixels off the kept frame";
    }

    static DemoLevel* mpLevel;
    KRrawInput mInput;
};

DemoLevel* DemoViewTest::mpLevel = nullptr;

TEST_F(DemoViewTest, FramesMatchTheKeptOnes) {
    KREngine& engine = Engine();
    engine.Draw(mInput);
    engine.Draw(mInput);
    CompareFrame("demo_idle");
    engine.mvScrollStep = QLGeoVector2D(48, 24);
    engine.mubScrollState = 1;
    engine.Draw(mInput);
    CompareFrame("demo_scroll");
    mInput.mCursor = QLGeoPoint2D(100, 70);
    for (const bool in : {true, false}) {
        if (in) {
            engine.mbZoomInPending = 1;
            engine.muwZoomIndex = 2;
        } else {
            engine.mbZoomOutPending = 1;
            engine.muwZoomIndex = 1;
        }
        engine.mubScrollState = 3;
        for (int frame = 1; frame <= 8; ++frame) {
            engine.Draw(mInput);
            CompareFrame(std::string(in ? "demo_zoom_in_" : "demo_zoom_out_") + std::to_string(frame));
            engine.mubScrollState = 4;
        }
        EXPECT_EQ(engine.mbZoomRunning, 0);
        EXPECT_EQ(engine.mfZoom, in ? 2.0f : 1.0f);
    }
}

TEST_F(DemoViewTest, TheStormShowsRainAndLightning) {
    KREngine& engine = Engine();
    engine.mbThunderStorm = 1;
    std::srand(5);
    EXPECT_FALSE(engine.Draw(mInput));
    const uint16_t drop = PictureSixteenWriter::Rgb565(170, 190, 215);
    std::vector<uint16_t> screen = Screen();
    EXPECT_GT(std::count(screen.begin(), screen.end(), drop), 200) << "rain drops";
    engine.mulFlashTick1 = engine.mulTick;
    EXPECT_TRUE(engine.Draw(mInput));
    screen = Screen();
    int grey = 0;
    for (uint16_t pixel : screen) {
        const int r = pixel >> 11, g = (pixel >> 5) & 63, b = pixel & 31;
        grey += r == b && g == 2 * r && r >= 8 ? 1 : 0;
    }
    EXPECT_EQ(grey, kWidth * kHeight) << "the flash frame";
}

// The developers' overlays over the building's two doors: the doors'
// lines and points, the sight obstacles' outlines and the path graph.
TEST_F(DemoViewTest, TheLevelDataOverlaysMatchTheKeptFrame) {
    KREngine& engine = Engine();
    engine.mpointView = QLGeoPoint2D(800, 620);
    engine.mbViewValid = 0;
    engine.mbDisplayObstacles = engine.mbDisplayDoors = engine.mbDisplayPathFindGraph = 1;
    engine.Draw(mInput);
    engine.Draw(mInput);
    engine.mbDisplayObstacles = engine.mbDisplayDoors = engine.mbDisplayPathFindGraph = 0;
    CompareFrame("demo_overlays");
    engine.mbViewValid = 0;
}

// The rain is laid on the screen's pixels: the screen is, pixel for pixel,
// the frame without rain with each tile given its own keyed blit, in the
// first frame of a renewal and in the next one that keeps the tiles.
TEST_F(DemoViewTest, TheRainLaidOnTheScreenGivesEveryTilesPixels) {
    KREngine& engine = Engine();
    QLDrawManager& manager = Manager();
    uint32_t pictures[5] = {};
    for (uint32_t i = 0; i < 5; ++i) ASSERT_TRUE(mpLevel->resources->GetSurfaceForResource(200, i, pictures[i]));
    const auto tilesOneByOne = [&] {
        engine.mbThunderStorm = 0;
        engine.mbViewValid = 0;
        engine.Draw(mInput);
        const int cols = kWidth / 64 + 1, rows = kHeight / 64 + 1;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                QLDrawBox destination(64.0f * c, 64.0f * r - engine.muwRainOffset, 64.0f * c + 64.0f,
                                      64.0f * r - engine.muwRainOffset + 64.0f);
                QLDrawBox source(0.0f, 0.0f, 64.0f, 64.0f);
                manager.ClipForBlit(destination, source);
                manager.Blit(pictures[engine.marrayRainTiles[r * cols + c]], &source, 0, &destination,
                             QLDrawManager::kBlitColorKey);
            }
        engine.mbThunderStorm = 1;
        return Screen();
    };
    for (uint32_t tick : {2u, 3u}) {
        engine.mulTick = tick;
        engine.mbThunderStorm = 1;
        engine.mbViewValid = 0;
        std::srand(5);
        EXPECT_FALSE(engine.Draw(mInput));
        const std::vector<uint16_t> layered = Screen();
        EXPECT_TRUE(layered == tilesOneByOne()) << "tick " << tick;
    }
}

TEST_F(DemoViewTest, TheSavedAndLoadedMessagesShowInTheOneLineBox) {
    KREngine& engine = Engine();
    engine.Draw(mInput);
    const std::vector<uint16_t> plain = Screen();
    const int lineHeight = mpLevel->font.GetHeight();
    const auto changedInBox = [&](const std::vector<uint16_t>& screen) {
        int changed = 0;
        for (int y = kHeight - 82; y < kHeight - 82 + lineHeight; ++y)
            for (int x = 80; x < kWidth - 80; ++x) changed += screen[y * kWidth + x] != plain[y * kWidth + x] ? 1 : 0;
        return changed;
    };
    for (uint8_t KREngine::*flag : {&KREngine::mbSavedMessage, &KREngine::mbLoadedMessage}) {
        engine.*flag = 1;
        engine.muwMessageCountdown = 75;
        engine.Draw(mInput);
        EXPECT_GT(changedInBox(Screen()), 30);
        EXPECT_EQ(engine.muwMessageCountdown, 74);
        engine.*flag = 0;
    }
}

// Pellam stands in the yard, idle, drawn at his place; then a go-to
// handed to the sequence manager walks him round the rock to its goal.
// Kept last: the walk moves him for good.
TEST_F(DemoViewTest, PellamStandsInTheYardAndWalksWhereHeIsSent) {
    KREngine& engine = Engine();
    auto* pellam = dynamic_cast<KRPellam*>(engine.mpPellam);
    ASSERT_NE(pellam, nullptr);
    ASSERT_EQ(engine.mlistPC.Count(), 1);
    EXPECT_EQ(*engine.mlistPC.begin(), pellam);
    KRSprite& sprite = *pellam->mpSprite;
    EXPECT_EQ(sprite.mPositionMap, demo_level::kPellam);
    EXPECT_NE(sprite.mpSector, nullptr) << "on the yard";
    for (int tick = 0; tick < 3; ++tick) ASSERT_EQ(engine.PerformHourglass(), 0);
    EXPECT_EQ(pellam->mpRunningElement, nullptr) << "idle";
    EXPECT_EQ(pellam->meIdleAnimation, 0u);
    EXPECT_EQ(sprite.mulAnimation, 0u) << "standing";
    EXPECT_EQ(sprite.mPositionMap, demo_level::kPellam);

    // Drawn: the frame with him against the kept one, and his box against
    // the same view without him.
    // Him a half view across and three quarters down.
    const QLGeoPoint2D view(demo_level::kPellam.x - 160, demo_level::kPellam.y - 180);
    engine.mpointView = view;
    engine.mbViewValid = 0;
    // The kept frame is the yard once the outline his selection flashes has
    // faded, as a second into the level: the fade counts frames, so it must
    // not be left to the draws of the tests before.
    engine.Draw(mInput);
    for (int frame = 0; frame < 200 && pellam->mslHulkTicksLeft > 0; ++frame) engine.Draw(mInput);
    ASSERT_EQ(pellam->mslHulkTicksLeft, 0) << "the selection's outline faded";
    engine.Draw(mInput);
    CompareFrame("demo_pellam");
    const std::vector<uint16_t> with = Screen();
    pellam->mbInPlay = 0;
    engine.mbViewValid = 0;
    engine.Draw(mInput);
    engine.Draw(mInput);
    const std::vector<uint16_t> without = Screen();
    pellam->mbInPlay = 1;
    const int left = static_cast<int>(demo_level::kPellam.x - 32 - view.x);
    const int top = static_cast<int>(demo_level::kPellam.y - 70 - view.y);
    int inside = 0, outside = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const bool changed = with[y * kWidth + x] != without[y * kWidth + x];
            const bool his = x >= left && x < left + 64 && y >= top && y < top + 88;
            (his ? inside : outside) += changed ? 1 : 0;
        }
    EXPECT_GT(inside, 400) << "his figure";
    EXPECT_LT(outside, 40) << "nothing else";

    // Across the yard, round the rock to its far side.
    ASSERT_TRUE(engine.TurnPathFinderOn());
    const auto [move, sequence] = SendWalking(engine, pellam, demo_level::kBeyondTheRock);
    int tick = 0;
    for (; tick < 3000 && !sequence->IsToBeDeleted(); ++tick) {
        ASSERT_EQ(engine.PerformHourglass(), 0);
        const QLGeoPoint2D p = sprite.mPositionMap;
        ASSERT_FALSE(p.x > demo_level::kRockLeft && p.x < demo_level::kRockRight && p.y > demo_level::kRockTop &&
                     p.y < demo_level::kRockBottom)
            << "inside the rock at tick " << tick;
        if (move->meCommand == KRcommandMoveAwaitPath) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    engine.TurnPathFinderOff();
    ASSERT_TRUE(sequence->IsToBeDeleted()) << "still walking after " << tick << " ticks";
    EXPECT_EQ(move->meState, KRsequenceStateDone);
    EXPECT_EQ(sprite.mPositionMap, demo_level::kBeyondTheRock);
    engine.PerformHourglass();
    EXPECT_EQ(pellam->mpRunningElement, nullptr) << "idle at the goal";
    EXPECT_EQ(sprite.mulAnimation, 0u);
}

// The demo level loaded again, its path finder in lockstep: each route
// comes back at the tick after its request, however busy the machine.
class WalkStopViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        KRPathFinder::SetLockstep(true);
        mpLevel = new DemoLevel;
    }
    static void TearDownTestSuite() {
        delete mpLevel;
        mpLevel = nullptr;
        KRPathFinder::SetLockstep(false);
    }
    static DemoLevel* mpLevel;
};

DemoLevel* WalkStopViewTest::mpLevel = nullptr;

// Pellam sent beyond the rock to stop short of his goal, as the walk to
// something he uses stops: the straight way crosses the rock, so he asks
// the path finder for a route, giving it his distance, and the route's
// last leg brings him to within that distance of the goal, not onto it.
TEST_F(WalkStopViewTest, PellamSentRoundTheRockStopsHisDistanceShortOfTheGoal) {
    ASSERT_TRUE(mpLevel->loaded) << testing::PrintToString(mpLevel->log.Lines());
    KREngine& engine = *mpLevel->engine;
    auto* pellam = dynamic_cast<KRPellam*>(engine.mpPellam);
    ASSERT_NE(pellam, nullptr);
    const KRSprite& sprite = *pellam->mpSprite;
    ASSERT_EQ(sprite.mPositionMap, demo_level::kPellam);
    constexpr float kDistance = 40.0f;
    ASSERT_TRUE(engine.TurnPathFinderOn());
    const auto [move, sequence] = SendWalking(engine, pellam, demo_level::kBeyondTheRock, kDistance);
    bool asked = false;
    // Where he stood at the start of each order: the last is his last leg's.
    QLGeoPoint2D legStart = sprite.mPositionMap;
    uint32_t order = 0;
    int tick = 0;
    for (; tick < 3000 && !sequence->IsToBeDeleted(); ++tick) {
        const QLGeoPoint2D before = sprite.mPositionMap;
        ASSERT_EQ(engine.PerformHourglass(), 0);
        const KROrder* now = pellam->mpCurrentOrder;
        if (now != nullptr && now->mulID != order) {
            legStart = before;
            order = now->mulID;
        }
        asked = asked || move->meCommand == KRcommandMoveAwaitPath;
    }
    engine.TurnPathFinderOff();
    ASSERT_TRUE(sequence->IsToBeDeleted()) << "still walking after " << tick << " ticks";
    EXPECT_TRUE(asked) << "the move went straight, without the path finder";
    EXPECT_EQ(move->meCommand, KRcommandMovePathIn) << "the route came back";
    EXPECT_EQ(move->meState, KRsequenceStateDone);
    const QLGeoVector2D left(demo_level::kBeyondTheRock - sprite.mPositionMap);
    const QLGeoVector2D leg(demo_level::kBeyondTheRock - legStart);
    EXPECT_GT(leg.Norm(), 2.0f * kDistance) << "a last leg longer than his distance";
    EXPECT_LE(left.Norm(), kDistance + 0.5f) << "within his distance of the goal";
    EXPECT_GT(left.Norm(), kDistance - 10.0f) << "stopped as he came within it";
}

// Level_01's objects as the player meets them, the level loaded once.
class ObjectsViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { mpLevel = new DemoLevel("Level_01", true); }
    static void TearDownTestSuite() {
        delete mpLevel;
        mpLevel = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(mpLevel->loaded) << testing::PrintToString(mpLevel->log.Lines());
        KREngine& engine = *mpLevel->engine;
        engine.mfZoom = 1.0f;
        engine.muwZoomIndex = 1;
        engine.mulTick = 2;
        engine.mulFlashTick1 = engine.mulFlashTick2 = 1000;
    }
    static KREngine& Engine() { return *mpLevel->engine; }
    // The loaded object of a kind and a profile name's start; null.
    static KRElementObject* Find(uint16_t kind, const std::string& file = "objects") {
        for (KRElement* element : Engine().marrayElements)
            if (auto* object = dynamic_cast<KRElementObject*>(element);
                object != nullptr && object->muwKind == kind && object->mpSprite->mstrFileName.find(file) == 0)
                return object;
        return nullptr;
    }
    static std::vector<uint16_t> Screen() {
        QLDrawViewport view;
        EXPECT_TRUE(mpLevel->manager.GetSurfaceViewport(1, view, QLDrawManager::kLockRead));
        std::vector<uint16_t> pixels;
        for (int y = 0; y < view.musHeight; ++y)
            pixels.insert(pixels.end(), view.mpPixels + y * (view.mulPitch / 2),
                          view.mpPixels + y * (view.mulPitch / 2) + view.musWidth);
        mpLevel->manager.ReleaseSurfaceViewport(view);
        return pixels;
    }
    // The screen drawn with the view's corner at the point.
    std::vector<uint16_t> Drawn(QLGeoPoint2D corner) {
        Engine().mpointView = corner;
        Engine().mbViewValid = 0;
        Engine().Draw(mInput);
        Engine().Draw(mInput);
        return Screen();
    }
    // Pixels that differ between two screens inside and outside a box.
    static std::pair<int, int> Changed(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b,
                                       const QLGeoBoundingBox2D& box) {
        int inside = 0, outside = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                if (a[y * kWidth + x] == b[y * kWidth + x]) continue;
                (box.IsInside_p(QLGeoPoint2D(static_cast<float>(x), static_cast<float>(y))) ? inside : outside) += 1;
            }
        return {inside, outside};
    }

    static DemoLevel* mpLevel;
    KRrawInput mInput;
};

DemoLevel* ObjectsViewTest::mpLevel = nullptr;

TEST_F(ObjectsViewTest, TheObjectsAreDrawnAndTheRoofedOneInShadow) {
    KREngine& engine = Engine();
    ASSERT_EQ(engine.mbNight, 1);
    // The hay bale under the lean-to (its foot at 150, 150) and, for a
    // plain one, the healing supply in the open (480, 330).
    const struct {
        const char* what;
        KRElementObject* object;
        QLGeoPoint2D corner;
        bool shaded;
    } cases[] = {{"the hay bale", nullptr, {40, 60}, true}, {"the healing supply", Find(0x1113), {380, 230}, false}};
    for (const auto& c : cases) {
        KRElementObject* object = c.object;
        if (object == nullptr)
            for (KRElement* element : engine.marrayElements)
                if (auto* o = dynamic_cast<KRElementObject*>(element); o != nullptr && o->muwKind == 0x0301 &&
                                                                       o->mpSprite->mPositionMap.x < 300)
                    object = o;
        ASSERT_NE(object, nullptr);
        const std::vector<uint16_t> with = Drawn(c.corner);
        const QLGeoBoundingBox2D box = object->mpSprite->mboxScreen - QLGeoVector2D(c.corner);
        object->mbInPlay = 0;
        const std::vector<uint16_t> without = Drawn(c.corner);
        object->mbInPlay = 1;
        const auto [inside, outside] = Changed(with, without, box);
        EXPECT_GT(inside, 60) << "the object is drawn";
        EXPECT_LT(outside, 10) << "and nothing else changed";
        // Drawn by day (no shadow zones) it looks otherwise only when roofed.
        EXPECT_EQ(object->GetShadowZone() != KRElement::kNoShadowZone, c.shaded);
        engine.mbNight = 0;
        const std::vector<uint16_t> day = Drawn(c.corner);
        engine.mbNight = 1;
        const auto shade = Changed(with, day, box);
        if (c.shaded) {
            EXPECT_GT(shade.first, 40) << "drawn in the shadow's colour at night";
        } else {
            EXPECT_EQ(shade.first, 0) << "the same by day and night";
        }
        Drawn(c.corner);
    }
}

TEST_F(ObjectsViewTest, ThePointerShowsWhatAnObjectIsFor) {
    KRElementObject* supply = Find(0x1113);
    KRElementObject* barrel = Find(0x1117);
    ASSERT_NE(supply, nullptr);
    ASSERT_NE(barrel, nullptr);
    KRElement* pellam = KRElementOf(Engine().mpPellam);
    Drawn(QLGeoPoint2D(380, 230));
    const QLGeoPoint2D over = supply->mpSprite->mboxScreen.GetCenter();
    EXPECT_TRUE(supply->IsFocusable(over, pellam, static_cast<KRfocus>(1))) << "Pellam may use it";
    EXPECT_FALSE(barrel->IsFocusable(over, pellam, static_cast<KRfocus>(1))) << "Lirae's, not his";
    EXPECT_EQ(supply->MouseFocus(pellam)->muwPointer, 116);
    EXPECT_EQ(barrel->MouseFocus(pellam)->muwPointer, 254);
}

// Pellam shoots the bottle on the fence post: the level script hides it,
// shows it shattered and lights the lantern on the barn's corner.
TEST_F(ObjectsViewTest, ShootingTheBottleShattersItAndLightsTheLantern) {
    KREngine& engine = Engine();
    auto* pellam = dynamic_cast<KRPellam*>(KRElementOf(engine.mpPellam));
    ASSERT_NE(pellam, nullptr);
    KRElementTarget* bottle = nullptr;
    KRElementFX *lantern = nullptr, *shattered = nullptr;
    for (KRElement* element : engine.marrayElements) {
        if (auto* target = dynamic_cast<KRElementTarget*>(element)) {
            bottle = target;
        } else if (auto* effect = dynamic_cast<KRElementFX*>(element)) {
            if (effect->mpSprite->mstrFileName.find("fx_lantern") == 0) lantern = effect;
            if (effect->mpSprite->mstrFileName.find("fx_bottle") == 0) shattered = effect;
        }
    }
    ASSERT_NE(bottle, nullptr);
    ASSERT_NE(lantern, nullptr);
    ASSERT_NE(shattered, nullptr);
    EXPECT_EQ(bottle->mulAnimation, 0u);
    EXPECT_EQ(lantern->mbInPlay, 0);
    EXPECT_EQ(shattered->mbInPlay, 0);
    ASSERT_NE(pellam->mpFirearm, nullptr);

    const QLGeoPoint2D corner = lantern->mpSprite->mPositionSprite - QLGeoVector2D(100.0f, 100.0f);
    const std::vector<uint16_t> unlit = Drawn(corner);
    // Close enough that the night leaves him a good chance.
    const QLGeoPoint2D saved = pellam->mpSprite->mPositionMap;
    pellam->mpSprite->SetPositionMap(QLGeoPoint2D(520.0f, 290.0f));
    pellam->mpSprite->ComputePositionAll();
    // The bottle's hint, as a click on it shows it, goes once it lies in shards.
    engine.SetHint(2);
    ASSERT_EQ(engine.mbHintShown, 1);
    std::srand(7);
    for (int pull = 0; pull < 20 && bottle->mbInPlay; ++pull) {
        EXPECT_TRUE(pellam->Shoot(bottle, pellam->mpFirearm, false)) << "a clear line of fire";
        for (int tick = 0; tick < 3; ++tick) ASSERT_EQ(engine.PerformHourglass(), 0);
    }
    pellam->mpSprite->SetPositionMap(saved);
    pellam->mpSprite->ComputePositionAll();
    EXPECT_EQ(bottle->mbInPlay, 0) << "hidden by its script";
    EXPECT_EQ(engine.mbHintShown, 0) << "its hint hidden by its script";
    EXPECT_EQ(shattered->mbInPlay, 1);
    EXPECT_EQ(lantern->mbInPlay, 1);
    const std::vector<uint16_t> lit = Drawn(corner);
    const QLGeoBoundingBox2D box = lantern->mpSprite->mboxScreen - QLGeoVector2D(corner);
    EXPECT_GT(Changed(unlit, lit, box).first, 60) << "the lantern is drawn lit";
}

// Pellam walks to the healing supply and takes it, then takes his
// scarecrow up. Kept last: it changes the level for good.
TEST_F(ObjectsViewTest, PellamPicksUpTheHealingSupplyAndHisScarecrow) {
    KREngine& engine = Engine();
    auto* pellam = dynamic_cast<KRPellam*>(KRElementOf(engine.mpPellam));
    ASSERT_NE(pellam, nullptr);
    KRElementObject* supply = Find(0x1113);
    ASSERT_NE(supply, nullptr);
    ASSERT_NE(pellam->mpScarecrow, nullptr);
    auto* scarecrow = dynamic_cast<KRElementObject*>(pellam->mpScarecrow);
    ASSERT_NE(scarecrow, nullptr);
    const int16_t heals = pellam->mswHealCharges;
    ASSERT_TRUE(engine.TurnPathFinderOn());
    for (KRElementObject* object : {supply, scarecrow}) {
        object->MouseClicked(mInput, object->mpSprite->mPositionMap, 0, pellam);
        int tick = 0;
        for (; tick < 2000 && object->mbInPlay; ++tick) {
            ASSERT_EQ(engine.PerformHourglass(), 0);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        EXPECT_EQ(object->mbInPlay, 0) << "still lying there after " << tick << " ticks";
    }
    engine.TurnPathFinderOff();
    EXPECT_EQ(pellam->mswHealCharges, heals + supply->muwCount) << "his heal stock rose by the supply";
    EXPECT_EQ(pellam->mbHasScarecrow, 1) << "carried again";
}


// --- the townsfolk in Level_01 -------------------------------------------------------------------

// Level_01's townsfolk, the level loaded once and the AI started as the
// game loop starts it: in the order of their records, the lane's patroller,
// the two neighbours, the wary townswoman by the barn and the sleeper.
class TownsfolkViewTest : public ObjectsViewTest {
protected:
    static void SetUpTestSuite() {
        mpLevel = new DemoLevel("Level_01", true);
        if (!mpLevel->loaded) return;
        mpLevel->engine->TurnPathFinderOn();
        KRArtificialIntelligence::InitAI();
        std::srand(11);
    }
    static void TearDownTestSuite() {
        if (mpLevel->loaded) mpLevel->engine->TurnPathFinderOff();
        ObjectsViewTest::TearDownTestSuite();
        KRElementFactory::Unregister(0x0102);
    }
    void SetUp() override {
        ObjectsViewTest::SetUp();
        // Told apart by what the level gave them.
        std::vector<KRElementActorNPCCivilian*> all;
        for (KRElement* element : Engine().marrayElements)
            if (auto* civilian = dynamic_cast<KRElementActorNPCCivilian*>(element)) all.push_back(civilian);
        ASSERT_EQ(all.size(), 5u);
        const auto take = [&](const std::function<bool(const KRElementActorNPCCivilian*)>& which) {
            for (KRElementActorNPCCivilian*& civilian : all)
                if (civilian != nullptr && which(civilian)) {
                    mFolk.push_back(civilian);
                    civilian = nullptr;
                    return;
                }
        };
        take([](const KRElementActorNPCCivilian* c) { return c->mbHasPatrolPath != 0; });
        take([](const KRElementActorNPCCivilian* c) { return c->mslInitialAction == 2; });
        take([](const KRElementActorNPCCivilian* c) { return c->mslInitialAction == 2; });
        take([](const KRElementActorNPCCivilian* c) { return c->mslReactionType == 4; });
        take([](const KRElementActorNPCCivilian* c) { return c->mslInitialAction == 84; });
        ASSERT_EQ(mFolk.size(), 5u);
    }
    static QLGeoPoint2D Feet(const KRElement* element) { return element->mpSprite->mPositionMap; }
    // Game ticks, the path finder's thread given a moment between them.
    static void Ticks(int count, const std::function<bool()>& done) {
        for (int tick = 0; tick < count && !done(); ++tick) {
            ASSERT_EQ(Engine().PerformHourglass(), 0);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    // The watch beacon on a ground point, as the view key and a click put
    // it; the frame drawn then picks the NPC that sees it.
    static void Beacon(QLGeoPoint2D map) {
        KREngine& engine = Engine();
        engine.mpWatchCandidate = nullptr;
        engine.mBeacon.Move(QLGeoVector3D(map.x, map.y, 0.0f), 0, nullptr);
        engine.mBeacon.SetActive(true);
    }

    // Her gaze turned due west at the barn, as the level faces her: her
    // glances, which the ticks before pick at random, leave it anywhere.
    static void FacesWest(KRElementActorNPCCivilian* civilian) {
        KRviewParameters& view = civilian->mView;
        view.mViewDirection = QLGeoVector2D(-1.0f, 0.0f);
        view.mFirstEdge = view.mViewDirection.GetRotated(-view.mfHalfAngle);
        view.mSecondEdge = view.mViewDirection.GetRotated(view.mfHalfAngle);
        view.mFirstEdge.y *= KRElementActorNPC::kFlatY;
        view.mSecondEdge.y *= KRElementActorNPC::kFlatY;
    }

    std::vector<KRElementActorNPCCivilian*> mFolk;
};


// They stand where the level puts them, drawn in their own colours; the
// patroller walks his path and runs his program at its middle waypoint,
// the neighbours chat, the sleeper sleeps and the wary townswoman, whom
// nothing disturbs, stays by the barn.
TEST_F(TownsfolkViewTest, TheTownsfolkStandAndGoAboutTheirDay) {
    const QLGeoPoint2D start = Feet(mFolk[0]);
    float walked = 0.0f;
    bool paused = false, chatted = false;
    Ticks(1500, [&] {
        const QLGeoPoint2D at = Feet(mFolk[0]);
        walked = std::fmax(walked, std::hypot(at.x - start.x, at.y - start.y));
        paused = paused || (mFolk[0]->mbMacroRunning != 0 && std::hypot(at.x - 1500.0f, at.y - 500.0f) < 30.0f);
        chatted = chatted || (mFolk[1]->mpChatPartner == mFolk[2] && mFolk[2]->mpChatPartner == mFolk[1]);
        return paused && chatted && walked > 150.0f;
    });
    EXPECT_GT(walked, 150.0f) << "the patroller walks his path";
    EXPECT_TRUE(paused) << "and runs his program at its middle";
    EXPECT_TRUE(chatted) << "the neighbours chat";
    EXPECT_EQ(mFolk[4]->mulAIState, 0u) << "the sleeper sleeps";
    EXPECT_LT(std::hypot(Feet(mFolk[3]).x - 1100.0f, Feet(mFolk[3]).y - 920.0f), 5.0f);
    // Each drawn where it stands: its figure goes with it.
    for (KRElementActorNPCCivilian* civilian : mFolk) {
        const QLGeoPoint2D feet = Feet(civilian);
        const QLGeoPoint2D corner = feet - QLGeoVector2D(160.0f, 160.0f);
        const std::vector<uint16_t> with = Drawn(corner);
        civilian->mpSprite->SetPositionMap(feet + QLGeoVector2D(0.0f, 400.0f));
        civilian->mpSprite->ComputePositionAll();
        const std::vector<uint16_t> without = Drawn(corner);
        civilian->mpSprite->SetPositionMap(feet);
        civilian->mpSprite->ComputePositionAll();
        EXPECT_GT(Changed(with, without, QLGeoBoundingBox2D(0, 0, kWidth, kHeight)).first, 150)
            << "civilian at " << feet.x << ", " << feet.y;
    }
}

// The wary townswoman watched through the beacon put on the ground she
// looks at: her cone shows in her alert colour on the ground before her,
// and nothing changes behind her back.
TEST_F(TownsfolkViewTest, TheWatchedTownswomansConeShowsBeforeHer) {
    KREngine& engine = Engine();
    const QLGeoPoint2D corner(820.0f, 800.0f);  // she stands at (280, 120) on the screen
    Ticks(10, [] { return false; });  // her gaze set by the game's ticks
    FacesWest(mFolk[3]);
    const std::vector<uint16_t> plain = Drawn(corner);
    Beacon(QLGeoPoint2D(1046.0f, 918.0f));
    const std::vector<uint16_t> watched = Drawn(corner);
    engine.mBeacon.SetActive(false);
    ASSERT_EQ(engine.mpWatchCandidate, mFolk[3]);
    EXPECT_GT(Changed(watched, plain, QLGeoBoundingBox2D(220, 100, 268, 130)).first, 300)
        << "her cone on the ground before her";
    EXPECT_EQ(Changed(watched, plain, QLGeoBoundingBox2D(296, 100, 319, 135)).first, 0) << "none behind her back";
    engine.mpWatchCandidate = nullptr;
    Drawn(corner);
}

// The barn cuts the watched townswoman's cone: her eye is lower than its
// walls, so the ground beyond its east wall is hidden from her (her cone
// reaches no further than the barn), while the ground before it is tinted.
TEST_F(TownsfolkViewTest, TheBarnCutsTheWatchedTownswomansCone) {
    KREngine& engine = Engine();
    const QLGeoPoint2D corner(820.0f, 800.0f);  // she stands at (280, 120), the barn's east wall at x 220
    Ticks(10, [] { return false; });
    FacesWest(mFolk[3]);
    const std::vector<uint16_t> plain = Drawn(corner);
    Beacon(QLGeoPoint2D(1046.0f, 918.0f));
    const std::vector<uint16_t> watched = Drawn(corner);
    engine.mBeacon.SetActive(false);
    ASSERT_EQ(engine.mpWatchCandidate, mFolk[3]);
    EXPECT_GT(Changed(watched, plain, QLGeoBoundingBox2D(224, 100, 268, 130)).first, 300) << "before the wall";
    EXPECT_EQ(Changed(watched, plain, QLGeoBoundingBox2D(120, 60, 216, 130)).first, 0) << "beyond the wall";
    engine.mpWatchCandidate = nullptr;
    Drawn(corner);
}

// The wary townswoman makes out Pellam come up to the barn's door before
// her: she identifies him, flees away from him and cowers, and comes back
// to her post 500 to 999 ticks after she began to cower. A save and a load
// of the level while she cowers (what the quick keys do) leave every
// townsperson's state and place as they were.
TEST_F(TownsfolkViewTest, TheWaryTownswomanFleesFromPellamAndComesBackToDuty) {
    KREngine& engine = Engine();
    KRElementActorNPCCivilian* wary = mFolk[3];
    KRElement* pellam = KRElementOf(engine.mpPellam);
    ASSERT_NE(pellam, nullptr);
    Ticks(10, [] { return false; });
    const QLGeoPoint2D post = Feet(wary);
    const QLGeoPoint2D pellamStart = Feet(pellam);
    // At the door, between her and the barn's wall she looks at.
    pellam->mpSprite->SetPositionMap(post + QLGeoVector2D(-35.0f, -10.0f));
    pellam->mpSprite->ComputePositionAll();
    Ticks(100, [&] { return wary->mulAIState == 8; });
    ASSERT_EQ(wary->mulAIState, 8u) << "she did not flee: " << wary->mulAIState << "," << wary->mulSubstate;
    EXPECT_NE(wary->DetectionOf(0), 0u) << "she made him out";
    // He goes back where he was; she runs on and then cowers.
    pellam->mpSprite->SetPositionMap(pellamStart);
    pellam->mpSprite->ComputePositionAll();
    Ticks(600, [&] { return wary->mulSubstate == 206; });
    ASSERT_EQ(wary->mulSubstate, 206u) << "she did not cower: " << wary->mulAIState << "," << wary->mulSubstate;
    const uint32_t cowered = engine.mulTick;
    const QLGeoPoint2D hidden = Feet(wary);
    EXPECT_GT(std::hypot(hidden.x - post.x, hidden.y - post.y), 60.0f) << "she ran away from him";
    Ticks(50, [] { return false; });
    const uint32_t savedTick = engine.mulTick;

    struct Kept {
        uint32_t state, substate;
        QLGeoPoint2D feet;
    };
    const auto keep = [this] {
        std::vector<Kept> kept;
        for (const KRElementActorNPCCivilian* civilian : mFolk)
            kept.push_back({civilian->mulAIState, civilian->mulSubstate, Feet(civilian)});
        return kept;
    };
    // Each townsperson's record of the saved game, written while she
    // cowers and read back a hundred ticks later. The records name elements
    // by their place in the level's list, which the whole load puts back.
    const std::vector<Kept> saved = keep();
    const std::vector<KRElement*> order(engine.marrayElements.begin(), engine.marrayElements.end());
    LogCapture log;
    const auto record = [](size_t i) { return KRGame::SaveFolder() + "townsperson-" + std::to_string(i); };
    for (size_t i = 0; i < mFolk.size(); ++i)
        ASSERT_TRUE(QLFile::WriteNamed(record(i), [&](QLFile& file) {
            file.mlVersion = engine.mlSaveVersion;
            return mFolk[i]->Serialize(file);
        })) << testing::PrintToString(log.Lines());
    Ticks(100, [] { return false; });
    ASSERT_EQ(static_cast<size_t>(engine.marrayElements.Count()), order.size());
    for (size_t i = 0; i < order.size(); ++i) engine.marrayElements[static_cast<int>(i)] = order[i];
    for (size_t i = 0; i < mFolk.size(); ++i) {
        QLFile file;
        ASSERT_EQ(file.Open(record(i), QLFile::kRead), QLFile::kNoError);
        file.mlVersion = engine.mlSaveVersion;
        EXPECT_TRUE(mFolk[i]->Serialize(file)) << testing::PrintToString(log.Lines());
        file.Close();
        std::filesystem::remove(record(i));
    }
    engine.mulTick = savedTick;  // the level's clock, which the whole load puts back too
    const std::vector<Kept> loaded = keep();
    for (size_t i = 0; i < saved.size(); ++i) {
        EXPECT_EQ(loaded[i].state, saved[i].state);
        EXPECT_EQ(loaded[i].substate, saved[i].substate);
        EXPECT_EQ(loaded[i].feet, saved[i].feet);
    }

    Ticks(1100, [&] { return wary->mulAIState != 8; });
    const uint32_t back = engine.mulTick - cowered;
    EXPECT_GE(back, 500u);
    EXPECT_LE(back, 999u);
    EXPECT_EQ(wary->mulAIState, 2u) << "back on duty";
    Ticks(600, [&] { return std::hypot(Feet(wary).x - post.x, Feet(wary).y - post.y) < 5.0f; });
    EXPECT_LT(std::hypot(Feet(wary).x - post.x, Feet(wary).y - post.y), 5.0f) << "at her post again";
}

// Pellam's flask thrown between the chatting neighbours bursts, and its
// cloud knocks both out a few ticks later, not at once; the patroller up
// the lane, beyond its reach, walks on. Kept last of its suite: they lie.
TEST_F(TownsfolkViewTest, TheFlasksCloudKnocksOutTheNeighboursAMomentLater) {
    KREngine& engine = Engine();
    auto* pellam = dynamic_cast<KRPellam*>(engine.mpPellam);
    ASSERT_NE(pellam, nullptr);
    ASSERT_NE(pellam->mpFlaskTemplate, nullptr) << "the level gives him his flasks";
    Ticks(10, [] { return false; });
    const std::vector<KRElementActorNPCCivilian*> neighbours = {mFolk[1], mFolk[2]};
    const QLGeoPoint2D between((Feet(mFolk[1]).x + Feet(mFolk[2]).x) / 2, (Feet(mFolk[1]).y + Feet(mFolk[2]).y) / 2);
    pellam->mpSprite->SetPositionMap(between + QLGeoVector2D(0.0f, 150.0f));
    pellam->mpSprite->ComputePositionAll();
    const int16_t flasks = pellam->mswFlasks;
    pellam->ThrowFlask(QLGeoPoint3D(between.x, between.y, 0.0f));
    EXPECT_EQ(pellam->mswFlasks, flasks - 1);
    // The burst: the cloud reaches them and their fall is delayed.
    Ticks(200, [&] { return neighbours[0]->muwAlertDelay != 0; });
    for (KRElementActorNPCCivilian* neighbour : neighbours) {
        EXPECT_NE(neighbour->muwAlertDelay, 0u) << "the cloud reached her";
        EXPECT_EQ(neighbour->mbUnconscious, 0) << "not at once";
    }
    Ticks(30, [&] { return neighbours[0]->mbUnconscious != 0 && neighbours[1]->mbUnconscious != 0; });
    for (KRElementActorNPCCivilian* neighbour : neighbours) {
        EXPECT_NE(neighbour->mbUnconscious, 0) << "knocked out";
        EXPECT_EQ(static_cast<uint32_t>(neighbour->GetCommand()), 60u) << "falling";
    }
    EXPECT_EQ(mFolk[0]->mbUnconscious, 0) << "the patroller, far up the lane";
    EXPECT_EQ(mFolk[0]->muwAlertDelay, 0u);
}

// --- the guards on duty in Level_02 --------------------------------------------------------------

// The intro skipped before its first tick: its dialogue ended, as the
// game's skip ends it, the recorded cut-scene (the sequence that opens
// with the briefing's start) stopped whole, so that none of its steps
// runs, and the lock its recording put on at once lifted, the selection
// given back: the level stays as it loaded, the camera on the squad.
void SkipIntroOf(KREngine& engine) {
    engine.mDialogue.SkipDialogue();
    for (KRSequence* sequence : engine.mpSequenceManager->mlstSequences) {
        if (sequence->mlstElements.IsEmpty() || sequence->mlstElements[0]->meCommand != KRcommandBriefingStart)
            continue;
        for (KRSequenceElement* element : sequence->mlstElements) element->SetState(KRsequenceStateStopped, 0);
    }
    engine.LockUser(false);
}

// Level_02's guards, the level loaded with its script and the AI started as
// the game loop starts it: in the order of their records, the patroller
// round the well, the gate guard, the drunk by the campfire and the mill
// patroller. Pellam stands at the lane's end, unseen.
class GuardsViewTest : public TownsfolkViewTest {
protected:
    static void SetUpTestSuite() { LoadTheMillYard(true); }
    // The level opens with a recorded intro that locks the player out while
    // the camera travels; the cases drive it from its first tick, so they
    // skip the intro first, as the player may.
    static void LoadTheMillYard(bool skipIntro) {
        mpLevel = new DemoLevel("Level_02", true);
        if (!mpLevel->loaded) return;
        if (skipIntro) SkipIntroOf(*mpLevel->engine);
        mpLevel->engine->TurnPathFinderOn();
        KRArtificialIntelligence::InitAI();
        std::srand(11);
    }
    static void TearDownTestSuite() {
        TownsfolkViewTest::TearDownTestSuite();
        KRElementFactory::Unregister(KRElementActorNPCVillain::kKind);
    }
    void SetUp() override {
        ObjectsViewTest::SetUp();
        // In the order of their records: a tick sorts the elements to draw.
        for (KRElement* element : Engine().marrayActors)
            if (auto* villain = dynamic_cast<KRElementActorNPCVillain*>(element)) mGuards.push_back(villain);
        ASSERT_EQ(mGuards.size(), 6u) << "the four on duty, the gunner and the lookout";
    }

    std::vector<KRElementActorNPCVillain*> mGuards;
};

// The gunner mans the Gatling gun on the loft from the first tick: it is
// his, he stands at its seat, and the frame shows him there behind it.
// Kept first: the other cases tick the level on.
TEST_F(GuardsViewTest, TheGunnerStandsAtHisGunFromTheFirstTick) {
    KRElementActorNPCVillain* gunner = mGuards[4];
    KRElementObject* gun = gunner->mpGattlingServed;
    ASSERT_NE(gun, nullptr);
    EXPECT_EQ(gun->mpHolder, gunner);
    auto atTheGun = [&] {
        const QLGeoVector2D d(Feet(gun), Feet(gunner));
        return gunner->mulAIState == 2 && gunner->mulSubstate == 139 && std::fabs(d.x) < 20.0f && std::fabs(d.y) < 20.0f;
    };
    EXPECT_TRUE(atTheGun()) << "state " << gunner->mulAIState << "," << gunner->mulSubstate;
    for (int tick = 0; tick < 25; ++tick) {
        Ticks(1, [] { return false; });
        ASSERT_TRUE(atTheGun()) << "tick " << tick;
        ASSERT_EQ(gunner->mpGattlingServed, gun) << "tick " << tick;
    }
    // The frame read back: the gunner drawn at the gun, and the gun on its
    // loft drawn too.
    const QLGeoPoint2D feet = Feet(gunner), corner = feet - QLGeoVector2D(160.0f, 140.0f);
    const std::vector<uint16_t> with = Drawn(corner);
    const QLGeoBoundingBox2D near(90.0f, 30.0f, 240.0f, 200.0f);
    gunner->mpSprite->SetPositionMap(feet + QLGeoVector2D(0.0f, 400.0f));
    gunner->mpSprite->ComputePositionAll();
    const std::vector<uint16_t> withoutHim = Drawn(corner);
    gunner->mpSprite->SetPositionMap(feet);
    gunner->mpSprite->ComputePositionAll();
    const QLGeoPoint2D at = Feet(gun);
    gun->mpSprite->SetPositionMap(at + QLGeoVector2D(0.0f, 400.0f));
    gun->mpSprite->ComputePositionAll();
    const std::vector<uint16_t> withoutGun = Drawn(corner);
    gun->mpSprite->SetPositionMap(at);
    gun->mpSprite->ComputePositionAll();
    const auto him = Changed(with, withoutHim, near);
    const auto it = Changed(with, withoutGun, near);
    EXPECT_GT(him.first, 300) << "the gunner drawn at the gun";
    EXPECT_EQ(him.second, 0);
    EXPECT_GT(it.first, 300) << "the gun on its loft drawn";
    EXPECT_EQ(it.second, 0);
}

// The patroller walks his round and reaches the gate waypoint, the gate
// guard keeps his post, nobody sees Pellam or calls an alarm, and each
// guard is drawn where he stands.
TEST_F(GuardsViewTest, TheGuardsKeepTheirDutyWhilePellamStandsUnseen) {
    KRElementActorNPCVillain* patroller = mGuards[0];
    KRElementActorNPCVillain* gate = mGuards[1];
    const QLGeoPoint2D start = Feet(patroller), post = Feet(gate);
    const QLGeoPoint2D gateWaypoint(1280.0f, 860.0f);
    float walked = 0.0f, nearest = 1e9f;
    bool alarmed = false;
    std::string why;
    Ticks(800, [&] {
        const QLGeoPoint2D at = Feet(patroller);
        walked = std::fmax(walked, std::hypot(at.x - start.x, at.y - start.y));
        nearest = std::fmin(nearest, std::hypot(at.x - gateWaypoint.x, at.y - gateWaypoint.y));
        for (size_t i = 0; i < mGuards.size(); ++i) {
            const KRElementActorNPCVillain* guard = mGuards[i];
            // Neither Pellam nor Brannock, on the lane, is made out.
            const bool seen = std::any_of(guard->mvectorDetection.begin(), guard->mvectorDetection.end(),
                                          [](auto level) { return level != 0; });
            if (!alarmed && (seen || guard->mbAlerted != 0 || guard->mulAlertStatus != 0 || guard->mulAIState == 3 ||
                             guard->mulAIState >= 5)) {
                alarmed = true;
                why = "guard " + std::to_string(i) + " state " + std::to_string(guard->mulAIState) + "," +
                      std::to_string(guard->mulSubstate) + " seen " + std::to_string(seen);
            }
        }
        return alarmed || (walked > 150.0f && nearest < 10.0f);
    });
    EXPECT_GT(walked, 150.0f) << "the patroller walks his path";
    EXPECT_LT(nearest, 10.0f) << "and reaches the gate waypoint";
    EXPECT_FALSE(alarmed) << why;
    EXPECT_LT(std::hypot(Feet(gate).x - post.x, Feet(gate).y - post.y), 5.0f) << "the gate guard keeps his post";
    for (KRElementActorNPCVillain* guard : mGuards) {
        const QLGeoPoint2D feet = Feet(guard);
        const QLGeoPoint2D corner = feet - QLGeoVector2D(160.0f, 160.0f);
        const std::vector<uint16_t> with = Drawn(corner);
        guard->mpSprite->SetPositionMap(feet + QLGeoVector2D(0.0f, 400.0f));
        guard->mpSprite->ComputePositionAll();
        const std::vector<uint16_t> without = Drawn(corner);
        guard->mpSprite->SetPositionMap(feet);
        guard->mpSprite->ComputePositionAll();
        // The mill patroller, inside the mill, is hidden by its walls.
        const int changed = Changed(with, without, QLGeoBoundingBox2D(0, 0, kWidth, kHeight)).first;
        if (guard->IsInBuildingInterior()) {
            EXPECT_EQ(changed, 0) << "guard inside at " << feet.x << ", " << feet.y;
        } else {
            EXPECT_GT(changed, 150) << "guard at " << feet.x << ", " << feet.y;
        }
    }
    EXPECT_TRUE(mGuards[3]->IsInBuildingInterior()) << "the mill patroller keeps to the mill";
}

// Which frame of a row an element's draw surface holds, as its last draw
// left it: the frame whose painted pixels it matches most, a mask over
// the figure clearing a few; -1 when none matches most of its own.
int DrawnFrameOfRow(const KRElement* element, const KRspriteScript& row) {
    QLDrawManager& manager = *QLDrawManager::mpDrawManager;
    KRSprite& sprite = *element->mpSprite;
    KRFrameHolder& holder = *sprite.mpFrameHolder;
    const uint16_t width = sprite.muwMaxWidth, height = sprite.muwMaxHeight;
    const auto pixels = [&](uint32_t surface) {
        std::vector<uint16_t> read;
        QLDrawViewport view;
        if (!manager.GetSurfaceViewport(surface, view, QLDrawManager::kLockRead)) return read;
        for (int y = 0; y < height && y < view.musHeight; ++y)
            read.insert(read.end(), view.mpPixels + y * (view.mulPitch / 2),
                        view.mpPixels + y * (view.mulPitch / 2) + std::min<int>(width, view.musWidth));
        manager.ReleaseSurfaceViewport(view);
        return read;
    };
    const std::vector<uint16_t> drawn = pixels(element->mulDrawSurface);
    int best = -1;
    double bestShare = 0.5;
    for (int f = 0; f < row.GetFrameCount(); ++f) {
        const uint32_t id = row.marrayFrameIDs[f];
        if (holder.GetSpriteWidth(id) != width || holder.GetSpriteHeight(id) != height) continue;
        const uint32_t scratch = manager.CreateSurface(width, height, 16);
        QLDrawViewport view;
        if (manager.GetSurfaceViewport(scratch, view, QLDrawManager::kLockWrite)) {
            holder.UnCompressFrame(view, id);
            manager.ReleaseSurfaceViewport(view);
        }
        const std::vector<uint16_t> frame = pixels(scratch);
        manager.DeleteSurface(scratch);
        int painted = 0, same = 0;
        for (size_t i = 0; i < frame.size() && i < drawn.size(); ++i) {
            if (frame[i] == KRFrameHolder::kTransparent || frame[i] == KRFrameHolder::kShadowKey) continue;
            ++painted;
            same += drawn[i] == frame[i] ? 1 : 0;
        }
        const double share = painted > 0 ? static_cast<double>(same) / painted : 0.0;
        if (share > bestShare) {
            bestShare = share;
            best = f;
        }
    }
    return best;
}

// The patroller walking his round is drawn a frame ahead, as every NPC
// is: over one cycle of his walk row every one of its 8 frames is drawn,
// the first among them, with no pose held in place of another.
TEST_F(GuardsViewTest, TheWalkingPatrollerIsDrawnFromEveryFrameOfHisWalk) {
    constexpr uint32_t kWalk = 3;
    KRElementActorNPCVillain* patroller = mGuards[0];
    const KRSprite& sprite = *patroller->mpSprite;
    // The frames drawn on the ticks he walked on one row, the latest last.
    uint16_t row = KRSprite::kNoRow;
    std::vector<int> drawn;
    int cycle = 0;
    std::set<int> lastCycle;
    std::string seen;
    Ticks(600, [&] {
        if (sprite.mulAnimation != kWalk || patroller->IsInBuildingInterior()) {
            drawn.clear();
            row = KRSprite::kNoRow;
            return false;
        }
        const KRspriteScript& walk = *sprite.GetRows()[sprite.muwRow];
        if (sprite.muwRow != row) {
            drawn.clear();
            row = sprite.muwRow;
            cycle = 0;
            for (int f = 0; f < walk.GetFrameCount(); ++f) cycle += walk.marrayDurations[f] + 1;
        }
        Drawn(Feet(patroller) - QLGeoVector2D(160.0f, 160.0f));
        drawn.push_back(DrawnFrameOfRow(patroller, walk));
        if (static_cast<int>(drawn.size()) < cycle) return false;
        lastCycle = std::set<int>(drawn.end() - cycle, drawn.end());
        seen.clear();
        for (auto it = drawn.end() - cycle; it != drawn.end(); ++it) seen += std::to_string(*it) + " ";
        return walk.GetFrameCount() == 8 && lastCycle.size() == 8 && lastCycle.count(-1) == 0;
    });
    ASSERT_NE(row, KRSprite::kNoRow) << "he walks his round";
    EXPECT_EQ(sprite.GetRows()[row]->GetFrameCount(), 8);
    EXPECT_EQ(lastCycle, std::set<int>({0, 1, 2, 3, 4, 5, 6, 7})) << "frames drawn over the last cycle: " << seen;
}

// The beacon planted with the view key and a click takes the depth of its
// spot: planted just behind the gate guard his figure covers it, planted
// just before him it is drawn over him; beside him it shows either way.
TEST_F(GuardsViewTest, TheBeaconIsDrawnAtTheDepthOfItsSpot) {
    KREngine& engine = Engine();
    engine.mBeacon.LoadFromResource(&*mpLevel->resources);
    Ticks(1, [] { return false; });  // the elements sorted to draw
    KRElementActorNPCVillain* gate = mGuards[1];
    const QLGeoPoint2D feet = Feet(gate);
    const QLGeoPoint2D corner = feet - QLGeoVector2D(160.0f, 160.0f);
    // One frame without view cones: the one the script shows, and the
    // watcher's that a frame after the beacon's would show.
    KRElement* const cone = engine.mpWatchCandidate;
    const auto frame = [&] {
        Engine().mpWatchCandidate = nullptr;
        Engine().mpointView = corner;
        Engine().mbViewValid = 0;
        Engine().Draw(mInput);
        return Screen();
    };
    const std::vector<uint16_t> plain = frame();
    gate->mbInPlay = 0;
    const std::vector<uint16_t> empty = frame();
    gate->mbInPlay = 1;
    const auto plant = [&](float dy) {
        KRrawInput input;
        input.mubViewMode = 1;
        input.muwClicks = KRrawInput::kClickLeft;
        // A little to his left: the beacon's flag flies over his figure.
        input.mCursor = QLGeoPoint2D(152.0f, 160.0f + dy);
        Engine().PerformEvaluateInput(input);
        EXPECT_TRUE(Engine().mBeacon.IsActive());
        return frame();
    };
    // The pixels of his figure, and of the beacon beside it, that differ
    // from the frame without the beacon.
    const auto changed = [&](const std::vector<uint16_t>& drawn) {
        std::pair<int, int> counts{0, 0};
        for (size_t i = 0; i < drawn.size(); ++i)
            if (drawn[i] != plain[i]) (plain[i] != empty[i] ? counts.first : counts.second) += 1;
        return counts;
    };
    const auto behind = changed(plant(-3.0f));
    const auto before = changed(plant(3.0f));
    engine.mBeacon.SetActive(false);
    engine.mpWatchCandidate = cone;
    Drawn(corner);
    EXPECT_GT(behind.second, 40) << "the beacon shows beside him";
    EXPECT_GT(before.second, 40);
    EXPECT_LT(behind.first, 5) << "behind him, his figure covers it";
    EXPECT_GT(before.first, 30) << "before him, it is drawn over him";
}

// Level_02's script zones as Pellam walks into them. The script showed the
// gate guard's cone from the start. Up the lane before the gate, the
// patroller's next battle decision becomes the rally, once; onto the mill
// porch, the mill patroller is set seeking and a noise is made at the
// well, and the gate guard turns to it.
TEST_F(GuardsViewTest, PellamStepsIntoTheScriptsZones) {
    KREngine& engine = Engine();
    KRElementActorNPCVillain* patroller = mGuards[0];
    KRElementActorNPCVillain* gate = mGuards[1];
    EXPECT_EQ(engine.mpWatchCandidate, gate);
    auto* pellam = dynamic_cast<KRPellam*>(engine.mpPellam);
    ASSERT_NE(pellam, nullptr);
    const auto walk = [&](QLGeoPoint2D to, const std::function<bool()>& done) {
        SendWalking(engine, pellam, to);
        Ticks(900, done);
    };
    // The lookout on the lane, who would fight him as he passes, is held
    // by a script lock meanwhile.
    KRElementActorNPCVillain* lookout = mGuards[5];
    lookout->ScriptLockAI(false);
    ASSERT_EQ(patroller->mulTactic, 0u);
    walk(QLGeoPoint2D(1612.0f, 1004.0f), [&] { return patroller->mulTactic != 0; });
    EXPECT_EQ(patroller->mulTactic, 9u) << "the rally";
    EXPECT_EQ(patroller->mbResetTactic, 1) << "once";

    // Set down before the porch, he steps onto it.
    const QLGeoPoint2D below(745.0f, 600.0f);
    pellam->mpSprite->SetPositionMap(below);
    uint16_t layer = 0;
    engine.mpFastFindGrid->GetSectorScreenAccessible(below, pellam->mpSprite->mpSector, layer);
    pellam->mpSprite->ComputePositionAll();
    engine.mbNoiseDisplay = 1;
    walk(QLGeoPoint2D(712.0f, 536.0f), [&] { return engine.mlistDisplayedNoises.Count() != 0; });
    engine.mbNoiseDisplay = 0;
    ASSERT_EQ(engine.mlistDisplayedNoises.Count(), 1) << "a noise at the well";
    const KRnoise& noise = *engine.mlistDisplayedNoises[0];
    EXPECT_EQ(noise.mposition.mfX, 1100.0f);
    EXPECT_EQ(noise.mposition.mfY, 790.0f);
    EXPECT_EQ(gate->mposInterest.mfX, 1100.0f) << "the gate guard turns to the well";
    EXPECT_EQ(gate->mposInterest.mfY, 790.0f);
    // The mill patroller set seeking: on his search round, or looking
    // round at its first point.
    KRElementActorNPCVillain* mill = mGuards[3];
    EXPECT_TRUE(mill->mulAIState == 3 || mill->mulAIState == 4) << mill->mulAIState << "," << mill->mulSubstate;
    engine.mlistDisplayedNoises.Destroy();
    engine.mlistNoiseRadii.Destroy();
    lookout->ScriptUnlockAI();
}

// The other side of "unseen": Pellam stepping into the yard before the gate
// guard, where he looks, is made out by him. Kept last: it moves Pellam for
// good.
TEST_F(GuardsViewTest, TheGateGuardMakesOutPellamBeforeHim) {
    KRElementActorNPCVillain* gate = mGuards[1];
    KRElement* pellam = KRElementOf(Engine().mpPellam);
    ASSERT_NE(pellam, nullptr);
    // The guards' detection levels run in the squad's list order.
    const size_t index = Engine().mpPellam->mubListIndex;
    ASSERT_GT(gate->mvectorDetection.size(), index);
    ASSERT_EQ(gate->mvectorDetection[index], 0u);
    pellam->mpSprite->SetPositionMap(Feet(gate) + gate->mView.mViewDirection * 100.0f);
    pellam->mpSprite->ComputePositionAll();
    Ticks(100, [&] { return gate->mvectorDetection[index] != 0; });
    EXPECT_NE(gate->mvectorDetection[index], 0u) << "state " << gate->mulAIState << "," << gate->mulSubstate;
}


// --- Level_02's guards in a fight -----------------------------------------------------------------

// The same level loaded afresh for the fights, so that what the duty cases
// left behind (the patroller's round, the gate guard's sight of Pellam)
// plays no part.
class GuardsFightViewTest : public GuardsViewTest {
protected:
    // An element set down at a point, in the sector the ground there
    // belongs to.
    static void SetDown(KRElement* element, QLGeoPoint2D at) {
        element->mpSprite->SetPositionMap(at);
        uint16_t layer = 0;
        Engine().mpFastFindGrid->GetSectorScreenAccessible(at, element->mpSprite->mpSector, layer);
        element->mpSprite->ComputePositionAll();
    }
    // Pellam set down at a point, standing.
    static void PlacePellam(QLGeoPoint2D at) { SetDown(KRElementOf(Engine().mpPellam), at); }
    // A guard set down at a point.
    static void PlaceGuard(KRElementActorNPCVillain* guard, QLGeoPoint2D at) { SetDown(guard, at); }
};

// A bullet from Pellam's revolver that hits the drunk guard from behind
// sends him to look where it came from (3, 19). Kept first: the fight
// below alarms the yard.
TEST_F(GuardsFightViewTest, AHitFromPellamsRevolverSendsTheGuardToInvestigate) {
    KREngine& engine = Engine();
    KRElementActorNPCVillain* drunk = mGuards[2];
    auto* pellam = dynamic_cast<KRPellam*>(engine.mpPellam);
    ASSERT_NE(pellam, nullptr);
    ASSERT_NE(pellam->mpFirearm, nullptr);
    Ticks(3, [] { return false; });
    PlacePellam(Feet(drunk) - drunk->mView.mViewDirection * 120.0f);
    const int16_t life = drunk->mswLifePoints;
    std::srand(5);
    for (int pull = 0; pull < 20 && drunk->mswLifePoints == life; ++pull) {
        ASSERT_TRUE(pellam->Shoot(drunk, pellam->mpFirearm, false));
        Ticks(3, [&] { return drunk->mswLifePoints != life; });
    }
    ASSERT_LT(drunk->mswLifePoints, life) << "a hit";
    ASSERT_GT(drunk->mswLifePoints, 0);
    bool investigates = false;
    Ticks(20, [&] { return investigates = drunk->mulAIState == 3 && drunk->mulSubstate == 19; });
    EXPECT_TRUE(investigates) << "state " << drunk->mulAIState << "," << drunk->mulSubstate;
}

// Pellam walking up to the gate guard is made out and shot at: the guard
// spends a cartridge, and the lookout a few steps behind him, sober and in
// the open, turns to his comrade in trouble (3, 13).
TEST_F(GuardsFightViewTest, TheGateGuardShootsAtPellamAndTheComradeBesideHimComes) {
    KREngine& engine = Engine();
    KRElementActorNPCVillain* gate = mGuards[1];
    KRElementActorNPCVillain* lookout = mGuards[5];
    auto* pellam = dynamic_cast<KRPellam*>(engine.mpPellam);
    ASSERT_NE(pellam, nullptr);
    const QLGeoPoint2D post = Feet(gate);
    PlaceGuard(lookout, post + QLGeoVector2D(60.0f, 40.0f));
    PlacePellam(post + gate->mView.mViewDirection * 170.0f);
    const int8_t cartridges = gate->mubCartridgesLeft;
    SendWalking(engine, pellam, post + gate->mView.mViewDirection * 40.0f);
    bool shot = false, comradeCame = false;
    Ticks(400, [&] {
        shot = shot || gate->mubCartridgesLeft < cartridges;
        comradeCame = comradeCame || (lookout->mulAIState == 3 && lookout->mulSubstate == 13);
        return shot && comradeCame;
    });
    EXPECT_TRUE(shot) << "state " << gate->mulAIState << "," << gate->mulSubstate;
    EXPECT_TRUE(comradeCame) << "lookout " << lookout->mulAIState << "," << lookout->mulSubstate;
}

// --- Level_02's gate guard holding Pellam at gunpoint ------------------------------------------------

// The level loaded afresh: Pellam standing still before the gate guard,
// with the patroller beside the guard and the gunner far off on his loft.
class GunpointViewTest : public GuardsFightViewTest {};

// Made out standing still 100 away, Pellam is held at gunpoint: the guards
// menace him (state 5) and he raises his hands (command 56).
TEST_F(GunpointViewTest, PellamStandingStillBeforeTheGateGuardIsHeldAtGunpoint) {
    KREngine& engine = Engine();
    KRElementActorNPCVillain* patroller = mGuards[0];
    KRElementActorNPCVillain* gate = mGuards[1];
    auto* pellam = dynamic_cast<KRPellam*>(engine.mpPellam);
    ASSERT_NE(pellam, nullptr);
    Ticks(3, [] { return false; });
    const QLGeoPoint2D post = Feet(gate);
    PlaceGuard(patroller, post + QLGeoVector2D(-50.0f, 30.0f));
    PlacePellam(post + QLGeoVector2D(-100.0f, -30.0f));
    bool menaced = false, handsUp = false;
    Ticks(300, [&] {
        menaced = menaced || pellam->mbMenaced != 0;
        handsUp = handsUp || pellam->GetCommand() == 56;
        return menaced && handsUp && gate->mulAIState == 5;
    });
    EXPECT_TRUE(menaced);
    EXPECT_TRUE(handsUp);
    EXPECT_EQ(gate->mulAIState, 5u) << "substate " << gate->mulSubstate;
    EXPECT_EQ(pellam->mswLifePoints, 100) << "nobody fired";
    // He stays held while he keeps still.
    Ticks(50, [] { return false; });
    EXPECT_EQ(gate->mulAIState, 5u);
    EXPECT_TRUE(pellam->mbMenaced != 0 || pellam->mbMenaceObeyed != 0);
}

// Walking off, he frees himself: the menace is dropped on his side and the
// guard, told he moved, gives up holding him.
TEST_F(GunpointViewTest, WalkingAwayFreesPellamAndTheGuardStopsHoldingHim) {
    KREngine& engine = Engine();
    KRElementActorNPCVillain* gate = mGuards[1];
    auto* pellam = dynamic_cast<KRPellam*>(engine.mpPellam);
    ASSERT_NE(pellam, nullptr);
    ASSERT_EQ(gate->mulAIState, 5u) << "held by the case before";
    SendWalking(engine, pellam, Feet(pellam) + QLGeoVector2D(-150.0f, -40.0f));
    bool freed = false;
    Ticks(100, [&] {
        freed = pellam->mbMenaced == 0 && pellam->mbMenaceObeyed == 0 && pellam->mpMenacer == nullptr;
        return freed && gate->mulAIState != 5;
    });
    EXPECT_TRUE(freed);
    EXPECT_NE(gate->mulAIState, 5u) << "substate " << gate->mulSubstate;
    EXPECT_EQ(gate->mbMenaceDisturbed, 1);
}

// --- Level_02: Pellam knocked out at the gate ------------------------------------------------------

// The level loaded afresh: Pellam knocked out inside the gate, behind the
// gate guard, where the patroller's round comes.
class KnockedOutAtTheGateViewTest : public GuardsFightViewTest {};

// Lying there, he is made out by the patroller on his round, who leaves his
// calm duty for him as for any of the squad he sees.
TEST_F(KnockedOutAtTheGateViewTest, ThePatrollerSeesPellamLyingAtTheGateAndReacts) {
    KREngine& engine = Engine();
    KRElementActorNPCVillain* patroller = mGuards[0];
    auto* pellam = dynamic_cast<KRPellam*>(engine.mpPellam);
    ASSERT_NE(pellam, nullptr);
    pellam->mbImmortal = 1;
    // The gate guard, whom Pellam lies behind, held by a script lock: the
    // patroller finds him on his own.
    mGuards[1]->ScriptLockAI(false);
    Ticks(3, [] { return false; });
    PlacePellam(QLGeoPoint2D(1400.0f, 870.0f));
    pellam->SetConcussionOfTheBrain(250, false);
    ASSERT_NE(pellam->mbUnconscious, 0);
    const size_t index = pellam->mubListIndex;
    ASSERT_GT(patroller->mvectorDetection.size(), index);
    bool seen = false, reacted = false;
    std::string states;
    Ticks(900, [&] {
        seen = seen || patroller->mvectorDetection[index] != 0;
        reacted = reacted || patroller->mulAlertStatus != 0 || patroller->mulAIState == 3 || patroller->mulAIState >= 5;
        const std::string state = " " + std::to_string(patroller->mulAIState) + "," + std::to_string(patroller->mulSubstate);
        if (states.size() < 400 && (states.size() < state.size() || states.compare(states.size() - state.size(), state.size(), state) != 0))
            states += state;
        return seen && reacted;
    });
    EXPECT_NE(pellam->mbUnconscious, 0) << "still lying";
    EXPECT_TRUE(seen) << states;
    EXPECT_TRUE(reacted) << states;
}

// --- Level_02: a blast on the lane ---------------------------------------------------------------

// The level loaded afresh: Tobin at the lane's end, the lookout on the
// lane held by a script lock.
class BlastOnTheLaneViewTest : public GuardsFightViewTest {};

// A stick Tobin throws down the lane bursts outside the gate: the guards
// inside the yard wall, calm until then, hear it and leave their duty.
TEST_F(BlastOnTheLaneViewTest, ABlastOnTheLaneIsHeardInTheYard) {
    KREngine& engine = Engine();
    auto* tobin = dynamic_cast<KRTobin*>(engine.mpTobin);
    ASSERT_NE(tobin, nullptr);
    tobin->mbImmortal = 1;
    mGuards[5]->ScriptLockAI(false);
    Ticks(3, [] { return false; });
    const auto calm = [](const KRElementActorNPCVillain* guard) {
        return guard->mulAlertStatus == 0 && guard->mulAIState != 3 && guard->mulAIState < 5;
    };
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(calm(mGuards[i])) << "guard " << i;
    const int16_t sticks = tobin->mswDynamiteCount;
    const QLGeoPoint2D aim(1800.0f, 1110.0f);
    auto* throwing = new KRSequenceElement;
    throwing->AsPhysicsOperation(1, static_cast<KRcommand>(99), tobin, aim, nullptr, 0, 0, 0, 0);
    throwing->mPoint3D = QLGeoVector3D(aim.x, aim.y, 0.0f);
    auto* sequence = new KRSequence;
    throwing->AppendToSequence(sequence);
    engine.mpSequenceManager->LaunchSequence(sequence);
    int heard = -1;
    Ticks(600, [&] {
        for (int i = 0; i < 3 && heard < 0; ++i)
            if (!calm(mGuards[i])) heard = i;
        return heard >= 0;
    });
    EXPECT_EQ(tobin->mswDynamiteCount, sticks - 1) << "a stick thrown";
    ASSERT_GE(heard, 0) << "nobody in the yard heard the blast";
    // He turns to the lane: what he looks into lies nearer the blast than
    // he does.
    const KRElementActorNPCVillain* guard = mGuards[heard];
    const QLGeoPoint2D interest(guard->mposInterest.mfX, guard->mposInterest.mfY);
    EXPECT_LT(std::hypot(interest.x - aim.x, interest.y - aim.y), std::hypot(Feet(guard).x - aim.x, Feet(guard).y - aim.y))
        << "guard " << heard << " state " << guard->mulAIState << "," << guard->mulSubstate;
}

// --- Level_02's firefights ---------------------------------------------------------------------------

// The level loaded afresh for a firefight: the squad immortal so that the
// guards' bullets leave the fight running, and the sound switched on and the
// level's sounds started (as the game starts them) so that the music
// follows the alert.
class FirefightViewTest : public GuardsFightViewTest {
protected:
    static void SetUpTestSuite() {
        // The sound on before the level loads, as the game has it: the
        // level's samples and the guards' voices are read with it.
        msbSoundOption = gGlobalOptions.mbSoundOption;
        mstrSoundsFolder = gGlobalOptions.mstrSoundsFolder;
        gGlobalOptions.mbSoundOption = 1;
        gGlobalOptions.mstrSoundsFolder = "Data\\Sounds";
        RMIX_init(nullptr, nullptr, nullptr);
        GuardsFightViewTest::SetUpTestSuite();
        if (!mpLevel->loaded) return;
        std::string error;
        mpLevel->sound->Initialize(error);
        mpLevel->sound->Activate();
    }
    void SetUp() override {
        GuardsFightViewTest::SetUp();
        for (KRElementActorPC* character : Engine().mlistPC) character->mbImmortal = 1;
    }
    static void TearDownTestSuite() {
        GuardsFightViewTest::TearDownTestSuite();
        RMIX_exit();
        gGlobalOptions.mbSoundOption = msbSoundOption;
        gGlobalOptions.mstrSoundsFolder = mstrSoundsFolder;
    }
    static KRSound& Sound() { return *mpLevel->sound; }
    static inline uint8_t msbSoundOption = 0;
    static inline std::string mstrSoundsFolder;
    // Game ticks with the sound's frame after each, as the game loop runs
    // them.
    static void SoundTicks(int count, const std::function<bool()>& done) {
        Ticks(count, [&] {
            Sound().Hourglass();
            return done();
        });
    }
    // Pellam pulls the trigger on a guard until a bullet hits him; false
    // when none did.
    bool ShootUntilHit(KRElementActorNPCVillain* guard) {
        auto* pellam = dynamic_cast<KRPellam*>(Engine().mpPellam);
        if (pellam == nullptr || pellam->mpFirearm == nullptr) return false;
        const int16_t life = guard->mswLifePoints;
        for (int pull = 0; pull < 20 && guard->mswLifePoints == life; ++pull) {
            if (!pellam->Shoot(guard, pellam->mpFirearm, false)) return false;
            SoundTicks(3, [&] { return guard->mswLifePoints != life; });
        }
        return guard->mswLifePoints < life;
    }
    // A guard turned toward a point, his gaze too.
    static void GuardFaces(KRElementActorNPCVillain* guard, QLGeoPoint2D at) {
        QLGeoVector2D toward = at - Feet(guard);
        guard->mpSprite->muwDirection = static_cast<uint16_t>(toward.GetSector0to15(0.57357645f));
        toward.Normalize();
        KRviewParameters& view = guard->mView;
        view.mViewDirection = toward;
        view.mFirstEdge = toward.GetRotated(-view.mfHalfAngle);
        view.mSecondEdge = toward.GetRotated(view.mfHalfAngle);
        view.mFirstEdge.y *= KRElementActorNPC::kFlatY;
        view.mSecondEdge.y *= KRElementActorNPC::kFlatY;
    }
    // Pellam turned toward a point, as he stands facing it.
    static void PellamFaces(QLGeoPoint2D at) {
        KRElement* pellam = KRElementOf(Engine().mpPellam);
        const QLGeoVector2D toward = at - Feet(pellam);
        pellam->mpSprite->muwDirection = static_cast<uint16_t>(toward.GetSector0to15(0.57357645f));
    }
};

// Pellam, in the yard before the gate guard, fires on him: the guard, hit
// and standing, cries out and fights back: he fires, takes a good position
// or cover, and the fight music rises.
TEST_F(FirefightViewTest, PellamFiringOnTheGateGuardStartsAFight) {
    KRElementActorNPCVillain* gate = mGuards[1];
    Ticks(3, [] { return false; });
    ASSERT_NE(Sound().mMusicMode, KRmusicModeFight) << "calm before the shot";
    const QLGeoPoint2D post = Feet(gate);
    SetDown(KRElementOf(Engine().mpPellam), post + gate->mView.mViewDirection * 90.0f);
    PellamFaces(post);
    const int8_t cartridges = gate->mubCartridgesLeft;
    // The view over him, as the player watches: he is within earshot.
    Drawn(post - QLGeoVector2D(160.0f, 120.0f));
    std::srand(3);
    ASSERT_TRUE(ShootUntilHit(gate)) << "a hit";
    ASSERT_GT(gate->mswLifePoints, 0);
    // Hit, he cries out: his voice plays the first cry.
    const bool speaking = std::any_of(Sound().mvectorChannels.begin(), Sound().mvectorChannels.end(), [&](const auto& c) {
        return c.mType == KRSSTypeSpeech && c.mpSpeaker == static_cast<KRElementActorInterface*>(gate);
    });
    EXPECT_TRUE(speaking) << "a cry";
    EXPECT_EQ(gate->mulCurrentRemark, 0u);
    // Then he runs across the guard's view, toward the well.
    auto* pellam = dynamic_cast<KRPellam*>(Engine().mpPellam);
    SendWalking(Engine(), pellam, QLGeoPoint2D(1180.0f, 780.0f));
    bool fought = false, fired = false, placed = false, music = false;
    SoundTicks(600, [&] {
        fought = fought || gate->mulAIState == 10;
        fired = fired || gate->mubCartridgesLeft < cartridges;
        placed = placed || gate->mbAtGoodPosition != 0 || gate->IsInCover() || gate->mulSubstate == 159 ||
                 gate->mulSubstate == 161;
        music = music || Sound().mMusicMode == KRmusicModeFight;
        return fought && fired && placed && music;
    });
    EXPECT_TRUE(fought) << "state " << gate->mulAIState << "," << gate->mulSubstate;
    EXPECT_TRUE(fired) << "cartridges " << int(gate->mubCartridgesLeft);
    EXPECT_TRUE(placed) << "state " << gate->mulAIState << "," << gate->mulSubstate;
    EXPECT_TRUE(music) << "music mode " << Sound().mMusicMode;
}

// The level loaded afresh: the gate guard set down west of the well and
// hurt by Pellam's shot from below it takes the hot corner on the well's
// far side, and the frame shows him there.
class FirefightCoverViewTest : public FirefightViewTest {};

TEST_F(FirefightCoverViewTest, AHurtGuardTakesCoverBehindTheWellAndIsDrawnThere) {
    KRElementActorNPCVillain* gate = mGuards[1];
    Ticks(3, [] { return false; });
    SetDown(gate, QLGeoPoint2D(1010.0f, 760.0f));
    SetDown(KRElementOf(Engine().mpPellam), QLGeoPoint2D(1050.0f, 850.0f));
    GuardFaces(gate, Feet(KRElementOf(Engine().mpPellam)));
    PellamFaces(Feet(gate));
    std::srand(3);
    ASSERT_TRUE(ShootUntilHit(gate)) << "a hit";
    ASSERT_GT(gate->mswLifePoints, 0);
    // Then he dodges to and fro on his side of the well, never still long
    // enough to be held at gunpoint.
    auto* pellam = dynamic_cast<KRPellam*>(Engine().mpPellam);
    const QLGeoPoint2D ends[] = {{1075.0f, 855.0f}, {1050.0f, 850.0f}};
    int leg = 0;
    const auto dodge = [&] {
        if (pellam->mpRunningElement != nullptr) return;
        SendWalking(Engine(), pellam, ends[leg++ % 2]);
    };
    bool covered = false;
    SoundTicks(600, [&] {
        dodge();
        return covered = gate->IsInCover() && gate->mpCoverPoint != nullptr;
    });
    ASSERT_TRUE(covered) << "state " << gate->mulAIState << "," << gate->mulSubstate;
    const KRposition point = gate->mpCoverPoint->GetPosition();
    const QLGeoPoint2D feet = Feet(gate);
    EXPECT_LT(std::hypot(feet.x - point.mfX, feet.y - point.mfY), 20.0f) << "at the point";
    // The frame read back, with and without him: his figure is drawn over
    // the point, by the well (the cone he turns on the yard goes with him).
    const QLGeoPoint2D corner = feet - QLGeoVector2D(160.0f, 140.0f);
    const std::vector<uint16_t> with = Drawn(corner);
    const QLGeoBoundingBox2D box = gate->mpSprite->mboxScreen - QLGeoVector2D(corner);
    gate->mpSprite->SetPositionMap(feet + QLGeoVector2D(0.0f, 400.0f));
    gate->mpSprite->ComputePositionAll();
    const std::vector<uint16_t> without = Drawn(corner);
    gate->mpSprite->SetPositionMap(feet);
    gate->mpSprite->ComputePositionAll();
    EXPECT_TRUE(box.IsInside_p(QLGeoPoint2D(160.0f, 140.0f))) << "his figure stands on the point";
    EXPECT_GT(Changed(with, without, box).first, 150) << "the guard drawn at his cover";
}

// The level loaded afresh: the lookout alone on the lane, a man of little
// courage, and Pellam stepping up to him.
class SurrenderViewTest : public FirefightViewTest {};

// Pellam standing over him, facing him, the lookout raises his hands: he
// says "don't shoot" (remark 45) and surrenders (state 9).
TEST_F(SurrenderViewTest, TheLoneLookoutSurrendersWhenPellamStandsOverHim) {
    KRElementActorNPCVillain* lookout = mGuards[5];
    // The yard's guards held: through the open gate they would come out to
    // him, and he would no longer stand alone.
    for (KRElementActorNPCVillain* guard : mGuards)
        if (guard != lookout) guard->ScriptLockAI(false);
    Ticks(3, [] { return false; });
    const QLGeoPoint2D feet = Feet(lookout);
    SetDown(KRElementOf(Engine().mpPellam), feet + lookout->mView.mViewDirection * 60.0f);
    PellamFaces(feet);
    bool pleaded = false;
    SoundTicks(400, [&] {
        pleaded = pleaded || lookout->IsRemarkForbidden(KRremarkDontShoot);
        return pleaded && lookout->mulAIState == 9;
    });
    EXPECT_TRUE(pleaded) << "remark " << lookout->mulCurrentRemark;
    EXPECT_EQ(lookout->mulAIState, 9u) << "substate " << lookout->mulSubstate;
    // He keeps his hands up while Pellam stands there.
    SoundTicks(100, [] { return false; });
    EXPECT_EQ(lookout->mulAIState, 9u) << "substate " << lookout->mulSubstate;
}

// The level loaded afresh: Pellam steps onto the cellar's hatch, which
// sends the drunk guard by the campfire berserk.
class BerserkViewTest : public FirefightViewTest {};

// The drunk raves (runs, shouts, shoots) and, when his countdown of
// fifteen passes of sixteen ticks runs out, collapses concussed.
TEST_F(BerserkViewTest, TheDrunkSentBerserkByTheCellarRavesAndCollapses) {
    KREngine& engine = Engine();
    KRElementActorNPCVillain* drunk = mGuards[2];
    auto* pellam = dynamic_cast<KRPellam*>(engine.mpPellam);
    ASSERT_NE(pellam, nullptr);
    Ticks(3, [] { return false; });
    SetDown(KRElementOf(Engine().mpPellam), QLGeoPoint2D(880.0f, 500.0f));
    SendWalking(engine, pellam, QLGeoPoint2D(960.0f, 455.0f));
    int tick = 0, berserk = -1, collapse = -1;
    bool raved = false;
    SoundTicks(1000, [&] {
        if (berserk < 0 && drunk->mulAIState == 11) berserk = tick;
        raved = raved || (drunk->mulAIState == 11 && drunk->mulSubstate >= 219 && drunk->mulSubstate <= 222);
        if (collapse < 0 && drunk->mulAIState == 11 && drunk->mulSubstate == 224) collapse = tick;
        ++tick;
        return collapse >= 0 && drunk->IsConcussed();
    });
    ASSERT_GE(berserk, 0) << "never berserk: state " << drunk->mulAIState << "," << drunk->mulSubstate;
    EXPECT_TRUE(raved);
    ASSERT_GE(collapse, 0) << "never collapsed: state " << drunk->mulAIState << "," << drunk->mulSubstate;
    // Fifteen passes, the first at most sixteen ticks after he went berserk.
    EXPECT_GE(collapse - berserk, 14 * 16);
    EXPECT_LE(collapse - berserk, 16 * 16);
    EXPECT_TRUE(drunk->IsConcussed()) << "concussion " << drunk->muwConcussion;
    EXPECT_GE(drunk->muwConcussion, 60);
    EXPECT_EQ(drunk->mubBerserkCounter, 0);
}

// --- Brannock in Level_02 ----------------------------------------------------------------------------

// Brannock driven as the player drives him: the character selected, the
// skill armed and a click on the figure, fed to the engine's input as the
// game loop feeds it.
class BrannockViewTest : public GuardsFightViewTest {
protected:
    static KRElementActorPC* Brannock() { return Engine().mpBrannock; }
    static KRElementActorPC* Pellam() { return Engine().mpPellam; }
    // The walkable sector under a ground point, or none.
    static KRSector* Ground(QLGeoPoint2D at) {
        KRSector* sector = nullptr;
        uint16_t layer = 0;
        const int16_t number = Engine().mpFastFindGrid->GetSector(at, sector, layer);
        return number >= 0 && sector != nullptr &&
                       (sector->mulType & KRsectorTypeMotionArea) == KRsectorTypeMotionArea
                   ? sector
                   : nullptr;
    }
    // Every guard but the one named keeps still and unalarmed.
    void HoldTheGuards(const KRElementActorNPCVillain* except = nullptr) {
        for (KRElementActorNPCVillain* guard : mGuards)
            if (guard != except) guard->ScriptLockAI(false);
    }
    // A map point on the element's drawn figure that takes the click of the
    // focus mode for the actor; the view is put over it.
    std::optional<QLGeoPoint2D> PointOn(KRElement* element, KRElement* actor, KRfocus mode) {
        const QLGeoPoint2D feet = Feet(element);
        Drawn(feet - QLGeoVector2D(160.0f, 150.0f));
        const QLGeoBoundingBox2D& box = element->mpSprite->mboxScreen;
        const QLGeoPoint2D centre = box.GetCenter();
        for (float dy = 0.0f; dy < 40.0f; dy += 2.0f)
            for (float sign : {1.0f, -1.0f})
                for (float dx = 0.0f; dx < 16.0f; dx += 2.0f)
                    for (float side : {1.0f, -1.0f}) {
                        const QLGeoPoint2D at(centre.x + side * dx, centre.y + sign * dy);
                        if (element->IsFocusable(at, actor, mode)) return at;
                    }
        return std::nullopt;
    }
    // The characters of the selection bits selected, the action armed and
    // a left click at the map point, in one pass of the engine's input.
    void Click(uint16_t selection, uint16_t action, QLGeoPoint2D at) {
        KREngine& engine = Engine();
        engine.StateSelectActor(selection);
        KRrawInput input;
        input.muwAction = action;
        input.mCursor = QLGeoPoint2D((at.x - engine.mpointView.x) * engine.mfZoom,
                                     (at.y - engine.mpointView.y) * engine.mfZoom);
        input.muwClicks = KRrawInput::kClickLeft;
        engine.PerformEvaluateInput(input);
        // The next pass without a click, as the next frame gives it.
        input.muwClicks = 0;
        input.muwAction = KRactionNone;
        engine.PerformEvaluateInput(input);
    }
};

// The mill guard, hidden inside the mill while he keeps to it, set
// seeking as the porch's script sets him, comes out through its door; there
// Brannock, with the Knife armed, clicks him, walks up behind him and stabs
// him dead.
class BrannockKnifeViewTest : public BrannockViewTest {};

TEST_F(BrannockKnifeViewTest, BrannockWalksUpToTheMillGuardAndStabsHim) {
    KRElementActorNPCVillain* mill = mGuards[3];
    KRElementActorPC* brannock = Brannock();
    ASSERT_NE(brannock, nullptr);
    Ticks(3, [] { return false; });
    ASSERT_TRUE(mill->IsInBuildingInterior());
    EXPECT_FALSE(PointOn(mill, brannock, KRfocusKnifeStab).has_value()) << "hidden inside, he takes no click";
    HoldTheGuards(mill);
    mill->KRArtificialIntelligence::SetAIState(static_cast<KRaIState>(3), false);
    Ticks(600, [&] { return !mill->IsInBuildingInterior() && mill->mbShown != 0 && Feet(mill).y > 560.0f; });
    ASSERT_FALSE(mill->IsInBuildingInterior()) << "state " << mill->mulAIState << "," << mill->mulSubstate;
    mill->ScriptLockAI(false);
    // Brannock set down on open ground behind him, out of his sight.
    QLGeoVector2D facing;
    facing.SetSector0to15(static_cast<uint8_t>(mill->mpSprite->muwDirection & 15), 1.0f);
    std::optional<QLGeoPoint2D> behind;
    for (int sector = 0; sector < 16 && !behind; ++sector) {
        QLGeoVector2D away;
        away.SetSector0to15(static_cast<uint8_t>(sector), 1.0f);
        const QLGeoPoint2D at = Feet(mill) + away * 90.0f;
        if (away * facing < 0.0f && Ground(at) == mill->mpSprite->mpSector) behind = at;
    }
    ASSERT_TRUE(behind.has_value());
    brannock->mpSprite->SetPositionMap(*behind);
    brannock->mpSprite->mpSector = Ground(*behind);
    brannock->mpSprite->ComputePositionAll();
    const std::optional<QLGeoPoint2D> on = PointOn(mill, brannock, KRfocusKnifeStab);
    ASSERT_TRUE(on.has_value()) << "out of the mill he takes the knife's click";
    Click(1, KRactionKnife, *on);
    float walked = 0.0f;
    Ticks(600, [&] {
        walked = std::fmax(walked, std::hypot(Feet(brannock).x - behind->x, Feet(brannock).y - behind->y));
        return mill->GetPosture() == KRpostureDead;
    });
    EXPECT_GT(walked, 30.0f) << "he walked up to him";
    EXPECT_EQ(mill->GetPosture(), static_cast<uint32_t>(KRpostureDead));
    EXPECT_LE(mill->mswLifePoints, 0);
}

// The lookout on the lane, Brannock a step behind him: the Hit skill
// knocks him out, a click picks him up, and Brannock carries him in at the
// mill's door.
class BrannockCarryViewTest : public BrannockViewTest {};

TEST_F(BrannockCarryViewTest, TheHitKnocksTheLookoutOutAndAClickPicksHimUp) {
    KRElementActorNPCVillain* lookout = mGuards[5];
    KRElementActorPC* brannock = Brannock();
    ASSERT_NE(brannock, nullptr);
    Ticks(3, [] { return false; });
    // His hearing of steps on the cobbles is not this case's matter: he too
    // is held while Brannock comes up behind him.
    HoldTheGuards();
    std::optional<QLGeoPoint2D> on = PointOn(lookout, brannock, KRfocusGeneral);
    ASSERT_TRUE(on.has_value());
    Click(1, KRactionHit, *on);
    Ticks(400, [&] { return lookout->mbUnconscious != 0; });
    ASSERT_NE(lookout->mbUnconscious, 0) << "state " << lookout->mulAIState << "," << lookout->mulSubstate
                                         << " life " << lookout->mswLifePoints;
    Ticks(200, [&] { return brannock->mpRunningElement == nullptr && lookout->LiesAsABody(); });
    ASSERT_TRUE(lookout->LiesAsABody()) << "command " << lookout->GetCommand();
    on = PointOn(lookout, brannock, static_cast<KRfocus>(1));
    ASSERT_TRUE(on.has_value()) << "his body takes the click";
    Click(1, KRactionNone, *on);
    Ticks(300, [&] { return brannock->GetPosture() == KRpostureCarrying && brannock->mpRunningElement == nullptr; });
    EXPECT_EQ(brannock->GetPosture(), static_cast<uint32_t>(KRpostureCarrying));
    EXPECT_EQ(lookout->GetPosture(), static_cast<uint32_t>(KRpostureCarried));
}

// Relies on the case before: the frame read back shows Brannock with the
// lookout on his shoulder, drawn otherwise than him standing alone.
TEST_F(BrannockCarryViewTest, AFrameShowsBrannockCarrying) {
    KRElementActorNPCVillain* lookout = mGuards[5];
    KRElementActorPC* brannock = Brannock();
    ASSERT_EQ(brannock->GetPosture(), static_cast<uint32_t>(KRpostureCarrying)) << "carrying since the case before";
    const QLGeoPoint2D feet = Feet(brannock), corner = feet - QLGeoVector2D(160.0f, 150.0f);
    const std::vector<uint16_t> carrying = Drawn(corner);
    const uint32_t animation = brannock->mpSprite->mulAnimation;
    // The pick-up's last frame, or a step of the carrying walk.
    EXPECT_TRUE(animation == 41u || animation == 42u || animation == 230u) << animation;
    // Both set far off: the ground alone.
    const QLGeoPoint2D body = Feet(lookout);
    for (KRElement* element : {static_cast<KRElement*>(brannock), static_cast<KRElement*>(lookout)}) {
        element->mpSprite->SetPositionMap(Feet(element) + QLGeoVector2D(0.0f, 400.0f));
        element->mpSprite->ComputePositionAll();
    }
    const std::vector<uint16_t> ground = Drawn(corner);
    brannock->mpSprite->SetPositionMap(feet);
    brannock->mpSprite->ComputePositionAll();
    lookout->mpSprite->SetPositionMap(body);
    lookout->mpSprite->ComputePositionAll();
    const QLGeoBoundingBox2D near(110.0f, 40.0f, 210.0f, 170.0f);
    const auto drawn = Changed(carrying, ground, near);
    EXPECT_GT(drawn.first, 400) << "Brannock and the man on his shoulder";
    EXPECT_LT(drawn.second, 20);
    Drawn(corner);
}

// Relies on the cases before: carrying the lookout, Brannock is sent into
// the mill; at its door he lets the body down inside (order 269), where it
// lies out of play, and inside the mill he is drawn as a silhouette.
TEST_F(BrannockCarryViewTest, BrannockCarriesTheLookoutIntoTheMill) {
    KREngine& engine = Engine();
    KRElementActorNPCVillain* lookout = mGuards[5];
    KRElementActorPC* brannock = Brannock();
    ASSERT_EQ(brannock->GetPosture(), static_cast<uint32_t>(KRpostureCarrying)) << "carrying since the cases before";
    KRDoor* door = nullptr;
    for (KRDoor* d : engine.mpFastFindGrid->mArrayDoors)
        if (d != nullptr && d->mpSecondSector != nullptr && (d->mpSecondSector->mulType & KRsectorTypeBuilding) != 0)
            door = d;
    ASSERT_NE(door, nullptr);
    // Set down with him on the mill's porch, the guards held since the
    // first case...
    const QLGeoPoint2D porch = door->mFirstPoint + QLGeoVector2D(20.0f, 20.0f);
    for (KRElement* element : {static_cast<KRElement*>(brannock), static_cast<KRElement*>(lookout)}) {
        element->mpSprite->SetPositionMap(porch);
        element->mpSprite->mpSector = door->mpFirstSector;
        element->mpSprite->ComputePositionAll();
    }
    Ticks(3, [] { return false; });
    ASSERT_EQ(brannock->GetPosture(), static_cast<uint32_t>(KRpostureCarrying));
    // ... he is sent in at its door.
    KRSequence* sequence =
        LaunchWalk(engine, brannock, door->mSecondPoint, door->mpSecondSector, door->muwSecondLayer);
    ASSERT_NE(sequence, nullptr);
    bool dropping = false;
    Ticks(3000, [&] {
        dropping = dropping || brannock->GetCurrentAction() == 269;
        return sequence->IsToBeDeleted();
    });
    const KRSector* sector = lookout->mpSprite->mpSector;
    EXPECT_EQ(lookout->mbInPlay, 0) << "the body is out of play";
    ASSERT_NE(sector, nullptr);
    EXPECT_NE(sector->mulType & KRsectorTypeBuilding, 0u) << "inside the mill";
    EXPECT_NE(brannock->GetPosture(), static_cast<uint32_t>(KRpostureCarrying));
    ASSERT_NE(brannock->mpSprite->mpSector, nullptr);
    EXPECT_NE(brannock->mpSprite->mpSector->mulType & KRsectorTypeBuilding, 0u) << "Brannock went in";
    EXPECT_TRUE(dropping) << "the body let down into the building";
    // His silhouette drawn inside, where the mill's walls hide the guard.
    const QLGeoPoint2D feet = Feet(brannock), corner = feet - QLGeoVector2D(160.0f, 150.0f);
    const std::vector<uint16_t> with = Drawn(corner);
    brannock->mpSprite->SetPositionMap(feet + QLGeoVector2D(0.0f, 400.0f));
    brannock->mpSprite->ComputePositionAll();
    const std::vector<uint16_t> without = Drawn(corner);
    brannock->mpSprite->SetPositionMap(feet);
    brannock->mpSprite->ComputePositionAll();
    EXPECT_GT(Changed(with, without, QLGeoBoundingBox2D(0, 0, kWidth, kHeight)).first, 60) << "his silhouette";
}

// Brannock shot by the lookout beside him, Pellam, ordered onto him with
// his healing, walks up and heals him.
class BrannockHealViewTest : public BrannockViewTest {};

TEST_F(BrannockHealViewTest, PellamOrderedOntoBrannockWoundedByAGuardHealsHim) {
    KRElementActorNPCVillain* lookout = mGuards[5];
    KRElementActorPC* brannock = Brannock();
    KRElementActorPC* pellam = Pellam();
    ASSERT_NE(brannock, nullptr);
    ASSERT_NE(pellam, nullptr);
    Ticks(3, [] { return false; });
    HoldTheGuards();
    pellam->mbImmortal = 1;
    ASSERT_NE(lookout->mpFirearm, nullptr);
    std::srand(3);
    for (int pull = 0; pull < 30 && brannock->mswLifePoints == 100; ++pull) {
        lookout->Shoot(brannock, lookout->mpFirearm, false);
        Ticks(3, [&] { return brannock->mswLifePoints != 100; });
    }
    const int16_t wounded = brannock->mswLifePoints;
    ASSERT_LT(wounded, 100) << "a hit";
    ASSERT_GT(wounded, 0);
    Ticks(30, [&] { return brannock->mpRunningElement == nullptr; });
    const std::optional<QLGeoPoint2D> on = PointOn(brannock, pellam, static_cast<KRfocus>(10));
    ASSERT_TRUE(on.has_value());
    Click(2, KRactionHeal, *on);
    Ticks(600, [&] { return brannock->mswLifePoints > wounded; });
    EXPECT_GT(brannock->mswLifePoints, wounded) << "healed";
}

// --- Tobin and the wall patch in Level_02 ------------------------------------------------------------

// The level loaded afresh: Tobin set down in the yard below the walled-up
// passage, the guards held by a script lock so that nobody disturbs the
// blast, and Tobin made immortal (he stands beside his own keg).
class TobinWallViewTest : public GuardsFightViewTest {
protected:
    static inline const QLGeoPoint2D kKegSpot{1345.0f, 595.0f};
    // Behind the back wall, in the old passage.
    static inline const QLGeoPoint2D kInPassage{1370.0f, 480.0f};
    // In the yard straight below it.
    static inline const QLGeoPoint2D kBelowPassage{1365.0f, 580.0f};
    // The frame's corner over the passage and the yard below it.
    static inline const QLGeoPoint2D kPassageView{1240.0f, 360.0f};

    void SetUp() override {
        GuardsFightViewTest::SetUp();
        mpTobin = dynamic_cast<KRTobin*>(Engine().mpTobin);
        ASSERT_NE(mpTobin, nullptr);
        // The back wall's patch is the first; the lever's wall the second.
        ASSERT_EQ(Engine().mpFastFindGrid->mArrayPatches.Count(), 2);
        mpPatch = Engine().mpFastFindGrid->mArrayPatches[0];
        mpTrail = KRPowderMark::mpPowderMark;
        ASSERT_NE(mpTrail, nullptr);
    }
    // North of the back wall's line, which the passage opens.
    static bool BehindTheWall(QLGeoPoint2D at) { return at.y < 500.0f + 0.5f * (at.x - 1300.0f) - 4.0f; }
    // A character set down standing at a ground point, in the motion
    // sector under it.
    static void PlaceOnGround(KRElement* element, QLGeoPoint2D at) {
        KRSector* sector = nullptr;
        Engine().mpFastFindGrid->GetSector(at, 0, sector);
        ASSERT_NE(sector, nullptr) << at.x << ", " << at.y;
        element->mpSprite->SetPositionMap(at);
        element->mpSprite->mpSector = sector;
        element->mpSprite->muwLevel = 0;
        element->mpSprite->ComputePositionAll();
    }
    void PlaceTobin(QLGeoPoint2D at) { PlaceOnGround(mpTobin, at); }
    // A character's walk to a point, ticked until he stops or the ticks
    // run out.
    void WalkTo(KRElementActorPC* character, QLGeoPoint2D to, int ticks) {
        SendWalking(Engine(), character, to);
        QLGeoPoint2D last = Feet(character);
        int still = 0;
        Ticks(ticks, [&] {
            // The path finder's thread given its time to answer.
            for (int wait = 0; wait < 20 && character->GetCommand() == KRcommandMoveAwaitPath; ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const QLGeoPoint2D at = Feet(character);
            // Standing while the path is awaited (or refused, a while
            // later) is no stop.
            const bool waiting = character->GetCommand() == KRcommandMoveAwaitPath ||
                                 character->GetCommand() == KRcommandMovePathIn;
            still = at == last && !waiting ? still + 1 : 0;
            last = at;
            return still > 40;
        });
    }
    // The character alone selected and the action armed as the display
    // arms it, the pointer moved over the map point, then one frame of the
    // mouse with the click bits and one without, through the engine's
    // input.
    void ClickAt(KRElementActorPC* character, uint16_t action, QLGeoPoint2D at,
                 uint16_t clicks = KRrawInput::kClickLeft) {
        ClickOnMap(Engine(), mInput, character, action, at, clicks);
    }
    int BurningMarks() const {
        int burning = 0;
        for (const KRPowderMark::Mark* mark : mpTrail->mlistMarks)
            if (mark->muwState >= 1 && mark->muwState <= 3) ++burning;
        return burning;
    }

    KRTobin* mpTobin = nullptr;
    KRPatch* mpPatch = nullptr;
    KRPowderMark* mpTrail = nullptr;
    static std::vector<uint16_t> mWalledFrame;
};

std::vector<uint16_t> TobinWallViewTest::mWalledFrame;

// The passage is walled up: a walk into it ends before the wall. Tobin
// sets his keg down at the spot before the wall, walks off along the wall
// laying powder, and a click on the trail's last mark sends him to light
// it. Kept first: the cases after it play on from the burning trail.
TEST_F(TobinWallViewTest, TobinSetsTheKegByTheWallLaysATrailAndAClickLightsIt) {
    KREngine& engine = Engine();
    for (KRElementActorNPCVillain* guard : mGuards) guard->ScriptLockAI(false);
    mpTobin->mbImmortal = 1;
    ASSERT_EQ(mpTobin->mubHasTNT, 1);
    ASSERT_NE(mpTobin->mpTNT, nullptr);
    ASSERT_EQ(mpPatch->mbApplied, 0);
    mWalledFrame = Drawn(kPassageView);

    PlaceTobin(QLGeoPoint2D(1400.0f, 680.0f));
    WalkTo(mpTobin, kBelowPassage, 400);
    ASSERT_LT(std::hypot(Feet(mpTobin).x - kBelowPassage.x, Feet(mpTobin).y - kBelowPassage.y), 10.0f);
    WalkTo(mpTobin, kInPassage, 400);
    EXPECT_NE(mpTobin->GetCommand(), KRcommandMoveAwaitPath) << "the path finder answered";
    EXPECT_FALSE(BehindTheWall(Feet(mpTobin))) << "walled up: he stops at " << Feet(mpTobin).x << ", "
                                               << Feet(mpTobin).y;

    ClickAt(mpTobin, KRactionTNT, kKegSpot);
    EXPECT_EQ(mpTrail->GetSourceObject(), mpTobin->mpTNT) << "his keg leads the trail";
    Ticks(600, [&] { return mpTobin->mubLayingPowder != 0; });
    ASSERT_EQ(mpTobin->mubLayingPowder, 1) << "the keg set down";
    EXPECT_EQ(mpTobin->mubHasTNT, 0);
    EXPECT_EQ(mpTobin->mpTNT->mbInPlay, 1);
    const QLGeoPoint2D keg = Feet(mpTobin->mpTNT);
    EXPECT_LT(std::hypot(keg.x - kKegSpot.x, keg.y - kKegSpot.y), 30.0f) << keg.x << ", " << keg.y;

    // Selected alone, he is clicked away along the wall: he walks laying
    // powder, a mark under him at each step.
    const QLGeoPoint2D away(1560.0f, 700.0f);
    ClickAt(mpTobin, KRactionNone, away);
    ASSERT_EQ(engine.TobinAlone(), mpTobin);
    QLGeoPoint2D last = Feet(mpTobin);
    int still = 0;
    Ticks(800, [&] {
        still = Feet(mpTobin) == last ? still + 1 : 0;
        last = Feet(mpTobin);
        return still > 40;
    });
    const int marks = mpTrail->mlistMarks.Count();
    EXPECT_GT(marks, 60) << "a mark under him at each step";
    EXPECT_LT(mpTobin->mswPowderLeft, KRTobin::kPowderMarks);
    EXPECT_GT(std::hypot(Feet(mpTobin).x - keg.x, Feet(mpTobin).y - keg.y), 150.0f) << "walked off";
    EXPECT_EQ(BurningMarks(), 0);

    // A right click ends the laying; then a click on the last mark laid
    // sends him to light it.
    if (mpTobin->mubLayingPowder != 0) {
        ClickAt(mpTobin, KRactionNone, Feet(mpTobin), KRrawInput::kClickRight);
        EXPECT_EQ(mpTobin->mubLayingPowder, 0);
    }
    const KRPowderMark::Mark& end = *mpTrail->mlistMarks[marks - 1];
    const QLGeoPoint2D click = end.mPoint + mpTrail->HalfMarkSize();
    uint16_t focused = 0;
    ASSERT_TRUE(mpTrail->IsFocused(click, focused));
    ClickAt(mpTobin, KRactionNone, click);
    Ticks(400, [&] { return mpTrail->mbBurning != 0; });
    EXPECT_EQ(mpTrail->mbBurning, 1) << "lit";
    EXPECT_GT(BurningMarks(), 0);
}

// Relies on the case before: the flame runs along the trail toward the
// keg, and the frame read back shows its burning marks, drawn unlike live
// ones and unlike none.
TEST_F(TobinWallViewTest, TheFlameRunsAndTheFrameShowsTheBurningMarks) {
    ASSERT_EQ(mpTrail->mbBurning, 1) << "lit by the case before";
    Ticks(12, [] { return false; });
    ASSERT_GT(BurningMarks(), 0);
    int burnt = 0;
    for (const KRPowderMark::Mark* mark : mpTrail->mlistMarks) burnt += mark->muwState == KRPowderMark::kStateBurnt;
    EXPECT_GT(burnt, 0) << "the flame moved on";

    const QLGeoPoint2D corner(1280.0f, 480.0f);
    const std::vector<uint16_t> burning = Drawn(corner);
    std::vector<uint16_t> states;
    for (const KRPowderMark::Mark* mark : mpTrail->mlistMarks) states.push_back(mark->muwState);
    const auto redraw = [&](uint16_t as) {
        for (KRPowderMark::Mark* mark : mpTrail->mlistMarks)
            if (mark->muwState >= 1 && mark->muwState <= 3) mark->muwState = as;
        const std::vector<uint16_t> frame = Drawn(corner);
        for (int i = 0; i < mpTrail->mlistMarks.Count(); ++i) mpTrail->mlistMarks[i]->muwState = states[i];
        return frame;
    };
    const std::vector<uint16_t> gone = redraw(KRPowderMark::kStateBurnt);
    const std::vector<uint16_t> live = redraw(0);
    // The burning marks' box on the screen.
    float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
    for (const KRPowderMark::Mark* mark : mpTrail->mlistMarks)
        if (mark->muwState >= 1 && mark->muwState <= 3) {
            left = std::fmin(left, mark->mPoint.x - corner.x - 48.0f);
            top = std::fmin(top, mark->mPoint.y - corner.y - 48.0f);
            right = std::fmax(right, mark->mPoint.x - corner.x + 48.0f);
            bottom = std::fmax(bottom, mark->mPoint.y - corner.y + 48.0f);
        }
    const QLGeoBoundingBox2D box(left, top, right, bottom);
    const auto fromNone = Changed(burning, gone, box);
    const auto fromLive = Changed(burning, live, box);
    EXPECT_GT(fromNone.first, 10) << "the burning marks drawn";
    EXPECT_EQ(fromNone.second, 0);
    EXPECT_GT(fromLive.first, 10) << "burning unlike live";
    EXPECT_EQ(fromLive.second, 0);
}

// Relies on the cases before: the flame reaches the keg, which explodes;
// the wall patch's collapsing wall plays, then the patch is applied.
TEST_F(TobinWallViewTest, TheKegExplodesAndTheWallCollapses) {
    ASSERT_NE(mpTobin->mpTNT, nullptr);
    ASSERT_EQ(mpTrail->GetSourceObject(), mpTobin->mpTNT) << "the keg still waits";
    auto* wall = dynamic_cast<KRElementFX*>(mpPatch->mpElement);
    ASSERT_NE(wall, nullptr);
    EXPECT_FALSE(wall->IsToBeDisplayed());
    bool played = false;
    Ticks(800, [&] {
        played = played || wall->IsToBeDisplayed();
        return mpPatch->mbApplied != 0;
    });
    EXPECT_EQ(mpTrail->GetSourceObject(), nullptr) << "set off";
    EXPECT_TRUE(played) << "the collapsing wall shown";
    ASSERT_EQ(mpPatch->mbApplied, 1);
    EXPECT_FALSE(wall->IsToBeDisplayed()) << "and hidden once down";
    ASSERT_EQ(mpPatch->mlistObstaclesUnapplied.Count(), 1);
    EXPECT_EQ(mpPatch->mlistObstaclesUnapplied[0]->mbActive, 0) << "the passage can be seen into";
}

// Relies on the cases before: the frame shows the blown wall where the
// wall stood, and a walk into the passage now gets there.
TEST_F(TobinWallViewTest, ThePassageIsOpenAndTheFrameShowsTheBlownWall) {
    ASSERT_EQ(mpPatch->mbApplied, 1) << "blown by the case before";
    ASSERT_FALSE(mWalledFrame.empty());
    const std::vector<uint16_t> blown = Drawn(kPassageView);
    // The wall's picture swapped back in for a frame: only the patch's
    // rectangle differs.
    mpPatch->SwapBackground();
    const std::vector<uint16_t> walled = Drawn(kPassageView);
    mpPatch->SwapBackground();
    const QLGeoBoundingBox2D rectangle(mpPatch->mPosition.x - kPassageView.x, mpPatch->mPosition.y - kPassageView.y,
                                       mpPatch->mPosition.x - kPassageView.x + mpPatch->muwWidth,
                                       mpPatch->mPosition.y - kPassageView.y + mpPatch->muwHeight);
    const auto swapped = Changed(blown, walled, rectangle);
    EXPECT_GT(swapped.first, 500) << "the blown wall drawn";
    EXPECT_EQ(swapped.second, 0);
    // Above the keg's blast the frame before the blast showed the wall.
    const QLGeoBoundingBox2D above(mpPatch->mPosition.x - kPassageView.x, mpPatch->mPosition.y - kPassageView.y,
                                   mpPatch->mPosition.x - kPassageView.x + mpPatch->muwWidth, 130.0f);
    EXPECT_GT(Changed(mWalledFrame, blown, above).first, 300) << "the wall is down";
    EXPECT_EQ(Changed(mWalledFrame, walled, above).first, 0) << "as it stood";

    WalkTo(mpTobin, kBelowPassage, 800);
    WalkTo(mpTobin, kInPassage, 800);
    EXPECT_TRUE(BehindTheWall(Feet(mpTobin))) << "he stops at " << Feet(mpTobin).x << ", " << Feet(mpTobin).y;
    EXPECT_LT(std::hypot(Feet(mpTobin).x - kInPassage.x, Feet(mpTobin).y - kInPassage.y), 20.0f);
}

// Relies on the cases before: a quick save and load keeps the wall open,
// although the patch was reset between them.
TEST_F(TobinWallViewTest, AQuickSaveAndLoadKeepsTheWallOpen) {
    KREngine& engine = Engine();
    ASSERT_EQ(mpPatch->mbApplied, 1) << "blown by the cases before";
    WalkTo(mpTobin, kBelowPassage, 800);
    ASSERT_FALSE(BehindTheWall(Feet(mpTobin)));
    const std::vector<uint16_t> blown = Drawn(kPassageView);
    const std::string name = "TobinWallQuickSave";
    // The game's minimap and the game's own state (panels, selection),
    // which the saved game keeps with the level's.
    KRMinimap minimap;
    KRGame game;
    game.mpEngine = &engine;
    // The engine stays the level's: the game lets go of it first.
    struct Borrowed {
        KRGame& game;
        ~Borrowed() { game.mpEngine = nullptr; }
    } borrowed{game};
    mpLevel->log.Clear();
    ASSERT_TRUE(engine.WriteSavedGame(name, nullptr)) << testing::PrintToString(mpLevel->log.Lines());
    mpPatch->ForceReset();
    ASSERT_EQ(mpPatch->mbApplied, 0);
    ASSERT_TRUE(engine.ReadSavedGame(name, nullptr, KRReadReason::kInGameList)) << testing::PrintToString(mpLevel->log.Lines());
    // Written in the save folder, none in the demo folder.
    EXPECT_TRUE(QLFile::Delete(KRGame::SaveFolder() + name));
    EXPECT_FALSE(QLFile::Exists(name)) << "a save in the demo folder";
    ASSERT_EQ(engine.mpFastFindGrid->mArrayPatches.Count(), 2);
    mpPatch = engine.mpFastFindGrid->mArrayPatches[0];
    mpTobin = dynamic_cast<KRTobin*>(engine.mpTobin);
    ASSERT_NE(mpTobin, nullptr);
    EXPECT_EQ(mpPatch->mbApplied, 1);
    EXPECT_EQ(mpPatch->mbUsable, 0) << "it cannot be undone";
    EXPECT_EQ(mpPatch->mlistObstaclesUnapplied[0]->mbActive, 0);
    // Over the passage the frame still shows the blown wall, not the wall.
    const QLGeoBoundingBox2D above(mpPatch->mPosition.x - kPassageView.x, mpPatch->mPosition.y - kPassageView.y,
                                   mpPatch->mPosition.x - kPassageView.x + mpPatch->muwWidth, 130.0f);
    ASSERT_FALSE(mWalledFrame.empty());
    const std::vector<uint16_t> loaded = Drawn(kPassageView);
    EXPECT_LT(Changed(blown, loaded, above).first, 20) << "the same blown wall";
    EXPECT_GT(Changed(mWalledFrame, loaded, above).first, 300) << "not the wall";
    WalkTo(mpTobin, kInPassage, 800);
    EXPECT_TRUE(BehindTheWall(Feet(mpTobin))) << "he stops at " << Feet(mpTobin).x << ", " << Feet(mpTobin).y;
}

// --- Tobin's and Pellam's other kit in Level_02 ---------------------------------------------------------

// The level loaded afresh, the guards held by a script lock.
class TobinKitViewTest : public TobinWallViewTest {};

// Tobin throws a stick of dynamite into the yard's empty stretch, sets his
// snake down, and Pellam sets his scarecrow down, each through the skill's
// click.
TEST_F(TobinKitViewTest, TobinThrowsAStickAndSetsHisSnakeDownAndPellamHisScarecrow) {
    KREngine& engine = Engine();
    for (KRElementActorNPCVillain* guard : mGuards) guard->ScriptLockAI(false);
    auto* pellam = dynamic_cast<KRPellam*>(engine.mpPellam);
    ASSERT_NE(pellam, nullptr);
    mpTobin->mbImmortal = pellam->mbImmortal = 1;
    PlaceTobin(QLGeoPoint2D(1500.0f, 700.0f));
    PlaceOnGround(pellam, QLGeoPoint2D(1540.0f, 720.0f));

    // The stick, thrown at the ground a hundred away.
    const int16_t sticks = mpTobin->mswDynamiteCount;
    const int elements = engine.marrayElements.Count();
    auto* throwing = new KRSequenceElement;
    const QLGeoPoint2D aim(1420.0f, 760.0f);
    throwing->AsPhysicsOperation(1, static_cast<KRcommand>(99), mpTobin, aim, nullptr, 0, 0, 0, 0);
    throwing->mPoint3D = QLGeoVector3D(aim.x, aim.y, 0.0f);
    auto* sequence = new KRSequence;
    throwing->AppendToSequence(sequence);
    engine.mpSequenceManager->LaunchSequence(sequence);
    Ticks(300, [&] { return mpTobin->mswDynamiteCount != sticks; });
    EXPECT_EQ(mpTobin->mswDynamiteCount, sticks - 1) << "a stick thrown";
    EXPECT_GT(engine.marrayElements.Count(), elements) << "flying";

    // The snake, set down beside him.
    ASSERT_EQ(mpTobin->mubHasSnake, 1);
    ASSERT_NE(mpTobin->mpSnake, nullptr);
    const QLGeoPoint2D snakeSpot(1470.0f, 680.0f);
    ClickAt(mpTobin, KRactionSnake, snakeSpot);
    Ticks(600, [&] { return mpTobin->mubHasSnake == 0; });
    EXPECT_EQ(mpTobin->mubHasSnake, 0) << "set down";
    EXPECT_EQ(mpTobin->mpSnake->mbInPlay, 1);
    EXPECT_LT(std::hypot(Feet(mpTobin->mpSnake).x - snakeSpot.x, Feet(mpTobin->mpSnake).y - snakeSpot.y), 60.0f);

    // Pellam's scarecrow.
    ASSERT_EQ(pellam->mbHasScarecrow, 1);
    ASSERT_NE(pellam->mpScarecrow, nullptr);
    const QLGeoPoint2D crowSpot(1580.0f, 700.0f);
    ClickAt(pellam, KRactionScareCrow, crowSpot);
    Ticks(600, [&] { return pellam->mbHasScarecrow == 0; });
    EXPECT_EQ(pellam->mbHasScarecrow, 0) << "set down";
    EXPECT_EQ(pellam->mpScarecrow->mbInPlay, 1);
    EXPECT_LT(std::hypot(Feet(pellam->mpScarecrow).x - crowSpot.x, Feet(pellam->mpScarecrow).y - crowSpot.y), 60.0f);
}

// --- Level_02's alarm: the lookout's rally run ------------------------------------------------------

// The level loaded afresh: the lookout on the lane, a man of little
// courage with no comrade near, makes Pellam out.
class RallyRunViewTest : public GuardsFightViewTest {
protected:
    // A remark said by a guard leaves its record among the forbidden ones
    // (out of the listener's hearing nothing plays, so this is the trace).
    static bool Said(const KRElementActorNPCVillain* guard, uint32_t remark) {
        const auto& records = KRArtificialIntelligence::mlistForbiddenRemarks;
        return std::any_of(records.begin(), records.end(), [&](const KRforbiddenRemark* record) {
            return record->mulRemark == remark && record->muwListIndex == (guard->GetListIndex() & 0xFF);
        });
    }
    // Set down on the ground with the sector under him, as a walk leaves
    // him: the guards walk to where they saw him.
    static void SetDown(KRElement* element, QLGeoPoint2D at, KRSector* sector = nullptr) {
        if (sector == nullptr) Engine().mpFastFindGrid->GetSector(at, 0, sector);
        ASSERT_NE(sector, nullptr) << at.x << ", " << at.y;
        element->mpSprite->SetPositionMap(at);
        element->mpSprite->mpSector = sector;
        element->mpSprite->ComputePositionAll();
    }
    // A guard's state and substate appended to a trace when they change.
    static void Trace(std::string& trace, const KRElementActorNPCVillain* guard) {
        const std::string state = " " + std::to_string(guard->mulAIState) + "," + std::to_string(guard->mulSubstate);
        if (trace.size() < 600 &&
            (trace.size() < state.size() || trace.compare(trace.size() - state.size(), state.size(), state) != 0))
            trace += state;
    }
};

// Made out standing still beyond 100 (a walk toward him would stress him
// into shooting at once), Pellam is not fought: the lookout runs to the
// rally point by the well (6, 208), calls his comrades there (remark 28),
// and a comrade within the call's reach sets out (3, 35).
TEST_F(RallyRunViewTest, TheLookoutAloneRunsToTheRallyPointAndCalls) {
    KREngine& engine = Engine();
    KRElementActorNPCVillain* lookout = mGuards[5];
    auto* pellam = dynamic_cast<KRPellam*>(engine.mpPellam);
    ASSERT_NE(pellam, nullptr);
    pellam->mbImmortal = 1;
    Ticks(3, [] { return false; });
    const int8_t cartridges = lookout->mubCartridgesLeft;
    // A duty priority, as the level script's AI property 4 gives it: any
    // find would otherwise take a running villain over. The bottle on the
    // well's rim is none: it lay there from the start, unknown to the guards.
    lookout->muwDutyTaskPriority = lookout->muwTaskPriority = 5;
    // Up the lane toward the gate, where the lookout faces.
    SetDown(pellam, Feet(lookout) + QLGeoVector2D(-2.0f, -1.0f) * (150.0f / std::sqrt(5.0f)));
    bool ran = false, called = false;
    KRElementActorNPCVillain* comrade = nullptr;
    std::string states;
    Ticks(900, [&] {
        Trace(states, lookout);
        ran = ran || (lookout->mulAIState == 6 && lookout->mulSubstate == 208);
        called = called || Said(lookout, 28);
        for (KRElementActorNPCVillain* guard : mGuards)
            if (guard != lookout && guard->mulAIState == 3 && guard->mulSubstate == 35 && comrade == nullptr)
                comrade = guard;
        return ran && called && comrade != nullptr;
    });
    EXPECT_TRUE(ran) << "states" << states;
    EXPECT_TRUE(called) << "states" << states;
    ASSERT_NE(comrade, nullptr) << "states" << states;
    EXPECT_EQ(lookout->mubCartridgesLeft, cartridges) << "no shot";
    const QLGeoVector2D d = Feet(comrade) - Feet(lookout);
    EXPECT_LT(std::hypot(d.x, d.y), 550.0f) << "called from within the reach";
}

// Relies on the case before: the patroller, called, has come to the
// rally point, and so has the mill guard, who keeps in the mill from the
// start and hears the call. The cleverest of them leads (the mill guard:
// the squad forms under him, 3, 40, and he gives the first orders, 3, 42),
// the patroller and the lookout follow his trail (3, 48); they go to where
// Pellam was seen (3, 49) and, finding nobody there, search the seek
// points about it (4, 78 and 3, 70) before going back to duty.
TEST_F(RallyRunViewTest, TheSquadFormsFollowsTheTrailAndSearches) {
    KREngine& engine = Engine();
    KRElementActorNPCVillain* patroller = mGuards[0];
    KRElementActorNPCVillain* mill = mGuards[3];
    KRElementActorNPCVillain* lookout = mGuards[5];
    ASSERT_EQ(patroller->mulAIState, 3u);
    ASSERT_EQ(patroller->mulSubstate, 35u) << "called by the case before";
    // Meanwhile Pellam and his companions have slipped into the mill, out
    // of every guard's sight.
    KRSector* millFloor = mill->mpPostSector;
    ASSERT_NE(millFloor, nullptr);
    ASSERT_NE(millFloor->mulType & KRsectorTypeBuilding, 0u) << "his post is in the mill";
    for (KRElementActorPC* character : engine.mlistPC)
        SetDown(KRElementOf(character), mill->mPostPosition, millFloor);
    const KRposition seen = lookout->mposInterest;
    const QLGeoPoint2D place(seen.mfX, seen.mfY);
    std::string leaderTrace, memberTrace, otherTrace;
    float leaderNearest = 1e9f, memberNearest = 1e9f;
    const auto passed = [](const std::string& trace, const char* state) {
        return (trace + " ").find(std::string(" ") + state + " ") != std::string::npos;
    };
    const auto searched = [&](const std::string& trace) {
        return passed(trace, "3,49") && passed(trace, "4,78") && passed(trace, "3,70");
    };
    Ticks(4000, [&] {
        Trace(leaderTrace, mill);
        Trace(memberTrace, lookout);
        Trace(otherTrace, patroller);
        leaderNearest = std::fmin(leaderNearest, std::hypot(Feet(mill).x - place.x, Feet(mill).y - place.y));
        memberNearest = std::fmin(memberNearest, std::hypot(Feet(lookout).x - place.x, Feet(lookout).y - place.y));
        return searched(leaderTrace) && searched(memberTrace) && mill->mulAIState == 2 && lookout->mulAIState == 2;
    });
    EXPECT_TRUE(passed(leaderTrace, "3,40") && passed(leaderTrace, "3,42")) << "the leader:" << leaderTrace;
    EXPECT_TRUE(passed(memberTrace, "3,48")) << "the member:" << memberTrace;
    EXPECT_TRUE(passed(otherTrace, "3,48")) << "the other member:" << otherTrace;
    EXPECT_TRUE(searched(leaderTrace)) << leaderTrace;
    EXPECT_TRUE(searched(memberTrace)) << memberTrace;
    EXPECT_LT(leaderNearest, 150.0f) << "the leader went to the place";
    EXPECT_LT(memberNearest, 150.0f) << "and the member too";
    EXPECT_EQ(mill->mulAIState, 2u) << "back to duty:" << leaderTrace;
    EXPECT_EQ(lookout->mulAIState, 2u) << "back to duty:" << memberTrace;
    dynamic_cast<KRPellam*>(engine.mpPellam)->mbImmortal = 0;
}

// --- Level_02's search: the patroller seeks a man glimpsed and lost ------------------------------------

// The level loaded afresh, the other guards held by script locks (the
// mill's own patroller would find Pellam inside).
class SearchViewTest : public RallyRunViewTest {};

// Glimpsed from the patroller's round, Pellam slips into the mill. The
// patroller walks to where he lost him (3, 14), looks round there (state
// 4), goes over the seek points about it (3, 70) and, finding nobody,
// goes back to duty grumbling (remark 38). The demo's guards all know
// intruders are about (no awareness in their records: 4), so a man in
// sight is made out at once and fought; this patroller is given the
// level data's awareness 2 and is on the alert, so that a man in sight
// is only glimpsed and looked into.
TEST_F(SearchViewTest, ThePatrollerSeeksPellamLostInTheMillAndGivesUp) {
    KREngine& engine = Engine();
    KRElementActorNPCVillain* patroller = mGuards[0];
    KRElementActorNPCVillain* mill = mGuards[3];
    auto* pellam = dynamic_cast<KRPellam*>(engine.mpPellam);
    ASSERT_NE(pellam, nullptr);
    ASSERT_TRUE(mill->IsInBuildingInterior());
    for (size_t i = 1; i < mGuards.size(); ++i) mGuards[i]->ScriptLockAI(false);
    // Back along the round's lower side toward the mill.
    float lastX = Feet(patroller).x;
    Ticks(4000, [&] {
        const float x = Feet(patroller).x;
        const bool back = x < lastX && x < 1010.0f;
        lastX = x;
        return back;
    });
    ASSERT_LT(Feet(patroller).x, 1010.0f) << "on his round";
    patroller->SetAlertStatus(1, false);
    patroller->mulAwareness = 2;
    SetDown(pellam, Feet(patroller) + QLGeoVector2D(-250.0f, -30.0f));
    std::string trace;
    Ticks(300, [&] {
        Trace(trace, patroller);
        return patroller->mulAIState == 3 && patroller->mulSubstate == 15;
    });
    ASSERT_EQ(patroller->mulSubstate, 15u) << "he goes to see what he glimpsed:" << trace;
    // Into the mill, where its patroller keeps, out of sight.
    SetDown(pellam, Feet(mill), mill->mpSprite->mpSector);
    bool toLost = false, looked = false, sought = false, gaveUp = false;
    Ticks(4000, [&] {
        Trace(trace, patroller);
        const uint32_t state = patroller->mulAIState, substate = patroller->mulSubstate;
        toLost = toLost || (state == 3 && substate == 14);
        looked = looked || (toLost && state == 4);
        sought = sought || (looked && state == 3 && substate == 70);
        gaveUp = gaveUp || (sought && Said(patroller, 38));
        return gaveUp && state == 2;
    });
    EXPECT_TRUE(toLost) << trace;
    EXPECT_TRUE(looked) << trace;
    EXPECT_TRUE(sought) << trace;
    EXPECT_TRUE(gaveUp) << trace;
    EXPECT_EQ(patroller->mulAIState, 2u) << "back to duty:" << trace;
    for (size_t i = 1; i < mGuards.size(); ++i) mGuards[i]->ScriptUnlockAI();
}

// --- Level_02 walked from the lane into the yard ---------------------------------------------------

// Pellam sent from the lane's end through the gate into the yard, as a
// click sends him, and clicked onto the mill's door; the guards held, so
// only the ground decides.
class YardWalkViewTest : public GuardsFightViewTest {
protected:
    void SetUp() override {
        GuardsFightViewTest::SetUp();
        for (KRElementActorNPCVillain* guard : mGuards) guard->ScriptLockAI(false);
        // The gate's bar lifted, as Pellam reaching the lane before it lifts
        // it: these walks pass the gate rather than stop to pick its lock.
        for (KRDoor* door : Engine().mpFastFindGrid->mArrayDoors)
            if (door != nullptr && door->mMiddlePoint == QLGeoPoint2D(1560.0f, 970.0f)) door->mbLockedForSquad = 0;
    }
    static KRElementActorPC* Pellam() { return Engine().mpPellam; }
    // The walk a click builds, from where Pellam stands to a ground point:
    // false when no route through the level's doors reaches the point.
    static bool WalkTo(QLGeoPoint2D to, int ticks, const std::function<void()>& each) {
        KRSequence* sequence = LaunchWalk(Engine(), Pellam(), to);
        if (sequence == nullptr) return false;
        Ticks(ticks, [&] {
            each();
            return sequence->IsToBeDeleted();
        });
        return true;
    }
    static float Apart(QLGeoPoint2D a, QLGeoPoint2D b) { return std::hypot(a.x - b.x, a.y - b.y); }
};

// From the lane's end through the gate to the well's front, on to the
// campfire and before the mill's front onto its porch, and back out to the
// lane's end: he arrives at each, passing between the gateposts.
TEST_F(YardWalkViewTest, PellamWalksFromTheLaneIntoTheYardAndBack) {
    KRElementActorPC* pellam = Pellam();
    ASSERT_LT(Apart(Feet(pellam), QLGeoPoint2D(2010.0f, 1195.0f)), 2.0f) << "at the lane's end";
    const QLGeoPoint2D gate(1560.0f, 970.0f);
    const struct {
        const char* place;
        QLGeoPoint2D at;
        int16_t sector;  // 0 the yard, 1 the lane
        bool throughTheGate;
    } legs[] = {
        {"the well's front", {1100.0f, 800.0f}, 0, true},
        {"the campfire", {1150.0f, 540.0f}, 0, false},
        {"the mill's porch", {690.0f, 540.0f}, 0, false},
        {"the lane's end", {2010.0f, 1195.0f}, 1, true},
    };
    for (const auto& leg : legs) {
        float nearestToTheGate = Apart(Feet(pellam), gate);
        const auto watch = [&] { nearestToTheGate = std::fmin(nearestToTheGate, Apart(Feet(pellam), gate)); };
        ASSERT_TRUE(WalkTo(leg.at, 1500, watch)) << "a route to " << leg.place;
        EXPECT_LT(Apart(Feet(pellam), leg.at), 12.0f)
            << leg.place << ": at " << Feet(pellam).x << "," << Feet(pellam).y;
        const KRSector* ground = pellam->mpSprite->mpSector;
        ASSERT_NE(ground, nullptr);
        EXPECT_EQ(ground->mswNumber, leg.sector) << leg.place;
        if (leg.throughTheGate) { EXPECT_LT(nearestToTheGate, 30.0f) << "between the gateposts to " << leg.place; }
    }
}

// A left click on the mill's door with Pellam selected at the lane's end,
// as the level starts: the cursor takes the door and he walks up the lane,
// through the gate and across the yard into the mill.
TEST_F(YardWalkViewTest, PellamClickedOntoTheMillDoorWalksIn) {
    KREngine& engine = Engine();
    KRElementActorPC* pellam = Pellam();
    KRDoor* door = nullptr;
    for (KRDoor* d : engine.mpFastFindGrid->mArrayDoors)
        if (d != nullptr && d->mpSecondSector != nullptr && (d->mpSecondSector->mulType & KRsectorTypeBuilding) != 0)
            door = d;
    ASSERT_NE(door, nullptr);
    pellam->Teleport(QLGeoPoint2D(2010.0f, 1195.0f));
    Ticks(3, [] { return false; });
    // Up the door's leaf from its middle point at the threshold.
    const QLGeoPoint2D on = door->mMiddlePoint + QLGeoVector2D(0.0f, -30.0f);
    Drawn(on - QLGeoVector2D(160.0f, 150.0f));
    engine.StateSelectActor(0);
    engine.StateSelectActor(2);
    ASSERT_EQ(engine.mlistSelection.Count(), 1);
    ASSERT_EQ(engine.mlistSelection[0], pellam);
    KRrawInput input;
    input.mCursor =
        QLGeoPoint2D((on.x - engine.mpointView.x) * engine.mfZoom, (on.y - engine.mpointView.y) * engine.mfZoom);
    engine.PerformEvaluateInput(input);
    ASSERT_GE(engine.mwFocusedSector, 0);
    const KRSector* focused = engine.mpFastFindGrid->GetSector(static_cast<uint16_t>(engine.mwFocusedSector));
    ASSERT_NE(focused, nullptr);
    EXPECT_NE(focused->mulType & KRsectorTypeDoor, 0u) << "the door under the cursor";
    input.muwClicks = KRrawInput::kClickLeft;
    engine.PerformEvaluateInput(input);
    input.muwClicks = 0;
    engine.PerformEvaluateInput(input);
    Ticks(3000, [&] {
        const KRSector* sector = pellam->mpSprite->mpSector;
        return sector != nullptr && (sector->mulType & KRsectorTypeBuilding) != 0;
    });
    const KRSector* sector = pellam->mpSprite->mpSector;
    ASSERT_NE(sector, nullptr);
    EXPECT_NE(sector->mulType & KRsectorTypeBuilding, 0u)
        << "in the mill; at " << Feet(pellam).x << "," << Feet(pellam).y;
}

// Level_03, the railway yard at dusk, loaded afresh with its script and
// the path finder running.
class RailwayYardViewTest : public ObjectsViewTest {
protected:
    static void SetUpTestSuite() {
        mpLevel = new DemoLevel("Level_03", true);
        if (mpLevel->loaded) mpLevel->engine->TurnPathFinderOn();
    }
    static void TearDownTestSuite() {
        if (mpLevel->loaded) mpLevel->engine->TurnPathFinderOff();
        ObjectsViewTest::TearDownTestSuite();
    }
    static QLGeoPoint2D YardFeet(const KRElement* element) { return element->mpSprite->mPositionMap; }
    // The intro's dialogue and recorded scene stopped, as the briefing
    // menu's skip stops them, and the player given the squad.
    static void SkipTheIntro() { SkipIntroOf(*mpLevel->engine); }
    // Pellam's walk to a ground point, ticked until it ends or the ticks
    // run out, the path finder's thread given its time; the ticks it took,
    // or -1 when it had not ended.
    static int YardWalk(QLGeoPoint2D to, int ticks) {
        KREngine& engine = Engine();
        const auto [move, sequence] = SendWalking(engine, engine.mpPellam, to);
        int tick = 0;
        for (; tick < ticks && !sequence->IsToBeDeleted(); ++tick) {
            if (engine.PerformHourglass() != 0) return -1;
            if (move->meCommand == KRcommandMoveAwaitPath) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return sequence->IsToBeDeleted() ? tick : -1;
    }
};

// The yard is drawn in the evening's colours, not black: the station and
// its platform, and Pellam at the west end, whose figure is all that
// changes when he leaves the frame. It runs first, before the cases that
// follow move him.
TEST_F(RailwayYardViewTest, TheYardIsDrawnWithPellamAtTheWestEnd) {
    KREngine& engine = Engine();
    EXPECT_EQ(engine.mbNight, 0) << "dusk, not night";
    ASSERT_NE(engine.mpPellam, nullptr);
    // The level's part of the frame: the panel's strip below it stays
    // black.
    constexpr int kLevelRows = 200;
    for (const QLGeoPoint2D& corner : {QLGeoPoint2D{1140, 760}, QLGeoPoint2D{90, 830}}) {
        const std::vector<uint16_t> screen = Drawn(corner);
        const std::vector<uint16_t> level(screen.begin(), screen.begin() + kLevelRows * kWidth);
        const std::set<uint16_t> colours(level.begin(), level.end());
        const auto dark = std::count_if(level.begin(), level.end(), [](uint16_t c) {
            return (c >> 11) < 3 && ((c >> 5) & 63) < 6 && (c & 31) < 3;
        });
        EXPECT_GT(colours.size(), 60u) << corner.x << "," << corner.y;
        EXPECT_LT(dark, static_cast<long>(level.size() / 50)) << corner.x << "," << corner.y;
    }
    const QLGeoPoint2D corner{90, 830};
    const std::vector<uint16_t> with = Drawn(corner);
    engine.mpPellam->mbInPlay = 0;
    const std::vector<uint16_t> without = Drawn(corner);
    engine.mpPellam->mbInPlay = 1;
    const QLGeoPoint2D feet = YardFeet(engine.mpPellam);
    const QLGeoBoundingBox2D his(feet.x - 32 - corner.x, feet.y - 70 - corner.y, feet.x + 32 - corner.x,
                                 feet.y + 18 - corner.y);
    const auto [inside, outside] = Changed(with, without, his);
    EXPECT_GT(inside, 300) << "his figure";
    EXPECT_LT(outside, 40) << "nothing else";
}

// He walks a short way east along the main line's north side, then down
// onto the track.
TEST_F(RailwayYardViewTest, PellamWalksAlongTheLineAndOntoTheTrack) {
    KREngine& engine = Engine();
    ASSERT_NE(engine.mpPellam, nullptr);
    const QLGeoPoint2D start = YardFeet(engine.mpPellam);
    const QLGeoPoint2D along{start.x + 200, start.y};
    const int east = YardWalk(along, 1500);
    ASSERT_GE(east, 0) << "still walking";
    EXPECT_GT(east, 20) << "a walk, not a jump";
    EXPECT_LT(std::hypot(YardFeet(engine.mpPellam).x - along.x, YardFeet(engine.mpPellam).y - along.y), 2.0f);
    const QLGeoPoint2D track{along.x, 1100};
    const int down = YardWalk(track, 1500);
    ASSERT_GE(down, 0) << "still walking";
    EXPECT_GT(down, 10) << "a walk, not a jump";
    EXPECT_LT(std::hypot(YardFeet(engine.mpPellam).x - track.x, YardFeet(engine.mpPellam).y - track.y), 2.0f);
    EXPECT_NE(engine.mpPellam->mpSprite->mpSector, nullptr);
    EXPECT_EQ(engine.mpPellam->mpSprite->muwLevel, 0);
}

// From the ground he climbs the platform's west steps onto its boards (the
// raised layer) and walks along it before the station's doors.
TEST_F(RailwayYardViewTest, PellamClimbsOntoThePlatform) {
    KREngine& engine = Engine();
    KRElementActorPC* pellam = engine.mpPellam;
    ASSERT_NE(pellam, nullptr);
    const QLGeoPoint2D to{1300, 1000};
    KRSequence* sequence = LaunchWalk(engine, pellam, to);
    ASSERT_NE(sequence, nullptr) << "a route to " << to.x << "," << to.y;
    for (int tick = 0; tick < 3000 && !sequence->IsToBeDeleted(); ++tick) {
        ASSERT_EQ(engine.PerformHourglass(), 0);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_TRUE(sequence->IsToBeDeleted()) << "still walking at " << YardFeet(pellam).x << "," << YardFeet(pellam).y;
    EXPECT_LT(std::hypot(YardFeet(pellam).x - to.x, YardFeet(pellam).y - to.y), 2.0f)
        << YardFeet(pellam).x << "," << YardFeet(pellam).y;
    EXPECT_EQ(pellam->mpSprite->muwLevel, 1) << "on the boards";
}

// Behind the station his figure is hidden by its walls and roof, drawn
// again over him (but for the outline the game draws round a hidden
// character); north of its roof, in the open, he shows.
TEST_F(RailwayYardViewTest, TheStationHidesPellamBehindIt) {
    KREngine& engine = Engine();
    KRElementActorPC* pellam = engine.mpPellam;
    ASSERT_NE(pellam, nullptr);
    const QLGeoPoint2D corner{1140, 560};
    const auto shown = [&](QLGeoPoint2D at) {
        KRSector* sector = nullptr;
        engine.mpFastFindGrid->GetSector(at, 0, sector);
        EXPECT_NE(sector, nullptr) << at.x << "," << at.y;
        pellam->mpSprite->SetPositionMap(at);
        pellam->mpSprite->mpSector = sector;
        pellam->mpSprite->muwLevel = 0;
        pellam->mpSprite->ComputePositionAll();
        const std::vector<uint16_t> with = Drawn(corner);
        pellam->mbInPlay = 0;
        const std::vector<uint16_t> without = Drawn(corner);
        pellam->mbInPlay = 1;
        const QLGeoBoundingBox2D his(at.x - 32 - corner.x, at.y - 70 - corner.y, at.x + 32 - corner.x,
                                     at.y + 18 - corner.y);
        return Changed(with, without, his).first;
    };
    const int open = shown(QLGeoPoint2D{1300, 640}), behind = shown(QLGeoPoint2D{1300, 790});
    EXPECT_GT(open, 400) << "in the open";
    EXPECT_LT(behind * 3, open) << "behind the station";
}

// --- Quintaro in Level_02 ---------------------------------------------------------------------------

// Quintaro at the lane's end with two guards knocked out at his feet: he
// lifts one, then the other onto his shoulders, a quick save and load keeps
// both there, and he puts them down.
class QuintaroViewTest : public GuardsFightViewTest {
protected:
    static KRElementActorPC* Quintaro() { return Engine().mpQuintaro; }
    // One command of his launched as the player's click launches it.
    static KRSequence* Command(uint32_t command, KRElement* target) {
        auto* element = new KRSequenceElement;
        element->AsInteraction(1, static_cast<KRcommand>(command), KRElementOf(Quintaro()), target, 0, 0, 0);
        auto* sequence = new KRSequence;
        element->AppendToSequence(sequence);
        Engine().mpSequenceManager->LaunchSequence(sequence);
        return sequence;
    }
    // The lookout and the patroller knocked out on either side of him,
    // lying as bodies; the guards' brains woken for it.
    std::pair<KRElementActorNPCVillain*, KRElementActorNPCVillain*> TwoGuardsKnockedOutBeside(
        KRElementActorPC* quintaro) {
        Ticks(3, [] { return false; });
        for (KRElementActorNPCVillain* guard : mGuards) guard->ScriptLockAI(false);
        const QLGeoPoint2D feet = Feet(quintaro);
        KRElementActorNPCVillain* first = mGuards[5];
        KRElementActorNPCVillain* second = mGuards[1];
        PlaceGuard(first, feet + QLGeoVector2D(14.0f, 6.0f));
        PlaceGuard(second, feet + QLGeoVector2D(-12.0f, 8.0f));
        for (KRElementActorNPCVillain* guard : {first, second}) guard->SetConcussionOfTheBrain(200, true);
        Ticks(200, [&] { return first->LiesAsABody() && second->LiesAsABody(); });
        return {first, second};
    }
};

TEST_F(QuintaroViewTest, HeLiftsTwoKnockedOutGuardsOntoHisShoulders) {
    KRElementActorPC* quintaro = Quintaro();
    ASSERT_NE(quintaro, nullptr);
    const auto guards = TwoGuardsKnockedOutBeside(quintaro);
    KRElementActorNPCVillain* const first = guards.first;
    KRElementActorNPCVillain* const second = guards.second;
    ASSERT_TRUE(first->LiesAsABody());
    ASSERT_TRUE(second->LiesAsABody());
    KRSequence* lift = Command(79, first);
    Ticks(300, [&] { return lift->IsToBeDeleted(); });
    ASSERT_EQ(quintaro->GetPosture(), static_cast<uint32_t>(KRpostureCarrying));
    ASSERT_EQ(quintaro->GetCarriedBody(), first);
    EXPECT_FALSE(quintaro->IsDoubleTransporting());
    KRSequence* more = Command(79, second);
    Ticks(300, [&] { return more->IsToBeDeleted(); });
    EXPECT_EQ(quintaro->GetPosture(), static_cast<uint32_t>(KRpostureCarrying));
    EXPECT_EQ(quintaro->GetCarriedBody(), first);
    EXPECT_TRUE(quintaro->IsDoubleTransporting());
    for (KRElementActorNPCVillain* guard : {first, second}) {
        EXPECT_EQ(guard->GetPosture(), static_cast<uint32_t>(KRpostureCarried)) << guard->mulCharacterID;
        EXPECT_EQ(guard->mpCarrier, quintaro) << guard->mulCharacterID;
    }
    EXPECT_EQ(first->meIdleAnimation, 109u);
    EXPECT_EQ(second->meIdleAnimation, 110u);
}

// Relies on the case before: a quick save and load keeps both bodies on
// his shoulders.
TEST_F(QuintaroViewTest, AQuickSaveAndLoadKeepsBothBodies) {
    KREngine& engine = Engine();
    KRElementActorPC* quintaro = Quintaro();
    ASSERT_TRUE(quintaro->IsDoubleTransporting()) << "carrying since the case before";
    KRElementActorHuman* first = quintaro->GetCarriedBody();
    const std::string name = "QuintaroQuickSave";
    KRMinimap minimap;
    KRGame game;
    game.mpEngine = &engine;
    struct Borrowed {
        KRGame& game;
        ~Borrowed() { game.mpEngine = nullptr; }
    } borrowed{game};
    mpLevel->log.Clear();
    ASSERT_TRUE(engine.WriteSavedGame(name, nullptr)) << testing::PrintToString(mpLevel->log.Lines());
    ASSERT_TRUE(engine.ReadSavedGame(name, nullptr, KRReadReason::kInGameList)) << testing::PrintToString(mpLevel->log.Lines());
    // Written in the save folder, none in the demo folder.
    EXPECT_TRUE(QLFile::Delete(KRGame::SaveFolder() + name));
    EXPECT_FALSE(QLFile::Exists(name)) << "a save in the demo folder";
    quintaro = Quintaro();
    ASSERT_NE(quintaro, nullptr);
    EXPECT_EQ(quintaro->GetPosture(), static_cast<uint32_t>(KRpostureCarrying));
    EXPECT_EQ(quintaro->GetCarriedBody(), first);
    EXPECT_TRUE(quintaro->IsDoubleTransporting());
    Ticks(5, [] { return false; });
    EXPECT_TRUE(quintaro->IsDoubleTransporting());
}

// Relies on the cases before: he puts both down, and they lie before him.
TEST_F(QuintaroViewTest, HePutsBothDown) {
    KRElementActorPC* quintaro = Quintaro();
    ASSERT_TRUE(quintaro->IsDoubleTransporting()) << "carrying since the cases before";
    KRElementActorHuman* first = quintaro->GetCarriedBody();
    KRSequence* drop = Command(80, nullptr);
    Ticks(300, [&] { return drop->IsToBeDeleted(); });
    EXPECT_EQ(quintaro->GetPosture(), static_cast<uint32_t>(KRpostureStanding));
    EXPECT_EQ(quintaro->GetCarriedBody(), nullptr);
    EXPECT_FALSE(quintaro->IsDoubleTransporting());
    for (KRElementActorNPCVillain* guard : {mGuards[5], mGuards[1]}) {
        EXPECT_EQ(guard->mpCarrier, nullptr) << guard->mulCharacterID;
        EXPECT_TRUE(guard->LiesAsABody()) << guard->mulCharacterID;
    }
    EXPECT_EQ(first, mGuards[5]);
}

// Relies on the cases before: standing again, he sets a bottle of tequila
// down before him, a new object in play, and throws a stone at the
// lookout lying there, a new stone in flight; each from his bag.
TEST_F(QuintaroViewTest, HeSetsABottleDownAndThrowsAStone) {
    KREngine& engine = Engine();
    KRElementActorPC* quintaro = Quintaro();
    ASSERT_EQ(quintaro->GetPosture(), static_cast<uint32_t>(KRpostureStanding)) << "standing since the cases before";
    auto inPlay = [&engine](uint16_t type) {
        int count = 0;
        for (KRElement* element : engine.marrayElements)
            if (auto* object = dynamic_cast<KRElementObject*>(element);
                object != nullptr && object->mbInPlay != 0 && object->GetObjectType() == type)
                ++count;
        return count;
    };
    const int bottles = inPlay(KRElementObject::kTypeBottle), stones = inPlay(15);
    const uint16_t tequila = quintaro->GetStock(KRpropertyTequila), stock = quintaro->GetStock(KRpropertyStone);
    ASSERT_GT(tequila, 0);
    ASSERT_GT(stock, 0);
    auto* element = new KRSequenceElement;
    element->AsInteraction(1, static_cast<KRcommand>(127), KRElementOf(quintaro), nullptr, 0, 0, 0);
    element->mPoint = Feet(quintaro) + QLGeoVector2D(-20.0f, 10.0f);
    auto* sequence = new KRSequence;
    element->AppendToSequence(sequence);
    engine.mpSequenceManager->LaunchSequence(sequence);
    Ticks(300, [&] { return sequence->IsToBeDeleted(); });
    EXPECT_EQ(quintaro->GetStock(KRpropertyTequila), tequila - 1);
    EXPECT_EQ(inPlay(KRElementObject::kTypeBottle), bottles + 1) << "the bottle set down";

    KRSequence* throwing = Command(131, mGuards[5]);
    bool flying = false;
    Ticks(300, [&] {
        flying = flying || inPlay(15) > stones;
        return throwing->IsToBeDeleted();
    });
    EXPECT_EQ(quintaro->GetStock(KRpropertyStone), stock - 1);
    EXPECT_TRUE(flying) << "a stone in flight";
}

// --- Level_02: Ysolde -------------------------------------------------------------------------

// The level loaded afresh, the guards held still but the drunk by the
// campfire; Ysolde and Pellam set down on the lane apart from the others.
class YsoldeViewTest : public BrannockViewTest {
protected:
    static KRYsolde* Ysolde() { return dynamic_cast<KRYsolde*>(KRElementOf(Engine().mpYsolde)); }
    // One pass of the engine's input with the cursor over a map point, the
    // click bits and the action armed.
    static void Pass(QLGeoPoint2D at, uint16_t clicks, uint16_t action = KRactionNone, uint16_t* pointer = nullptr) {
        KREngine& engine = Engine();
        KRrawInput input;
        input.muwAction = action;
        input.mCursor = QLGeoPoint2D((at.x - engine.mpointView.x) * engine.mfZoom,
                                     (at.y - engine.mpointView.y) * engine.mfZoom);
        input.muwClicks = clicks;
        engine.PerformEvaluateInput(input);
        if (pointer != nullptr) *pointer = static_cast<uint16_t>(input.mwPointer);
    }
    static bool Selected(KRElementActorPC* character) { return Engine().mlistSelection.Find(character) >= 0; }
    // A sequence of one element of the command for the character, aimed at
    // a ground point or an element.
    static void Order(KRElementActorPC* character, uint32_t command, QLGeoPoint2D at, KRElement* target = nullptr) {
        auto* element = new KRSequenceElement;
        element->AsPhysicsOperation(1, static_cast<KRcommand>(command), KRElementOf(character), at, target, 0, 0, 0,
                                    0);
        element->mPoint3D = QLGeoVector3D(at.x, at.y, 0.0f);
        auto* sequence = new KRSequence;
        element->AppendToSequence(sequence);
        Engine().mpSequenceManager->LaunchSequence(sequence);
    }
};

// A right-button box over Ysolde and Pellam takes them out of the whole
// squad's selection; a left-button box then selects the two of them alone,
// its rubber band drawn in the frame while the button is held.
class YsoldeBoxViewTest : public YsoldeViewTest {};

TEST_F(YsoldeBoxViewTest, ARightBoxDeselectsAndALeftBoxSelectsYsoldeAndPellam) {
    KREngine& engine = Engine();
    HoldTheGuards();
    KRYsolde* ysolde = Ysolde();
    ASSERT_NE(ysolde, nullptr);
    KRElementActorPC* pellam = engine.mpPellam;
    SetDown(ysolde, QLGeoPoint2D(1760.0f, 1060.0f));
    SetDown(pellam, QLGeoPoint2D(1790.0f, 1085.0f));
    Ticks(3, [] { return false; });
    const QLGeoPoint2D corner(1600.0f, 900.0f);
    const std::vector<uint16_t> plain = Drawn(corner);
    engine.mbMultiSelectAllowed = 1;
    engine.StateSelectActor(1 | 2 | 4 | 8 | 64);
    ASSERT_TRUE(Selected(ysolde));
    ASSERT_TRUE(Selected(pellam));
    ASSERT_TRUE(Selected(engine.mpBrannock));

    const QLGeoPoint2D from(1735.0f, 1035.0f), to(1815.0f, 1100.0f);
    Pass(from, KRrawInput::kClickRightHeld);
    Pass(to, KRrawInput::kClickRightHeld);
    EXPECT_EQ(engine.mbMultiSelectShown, 1) << "the right box shows";
    Pass(to, 0);
    EXPECT_FALSE(Selected(ysolde));
    EXPECT_FALSE(Selected(pellam));
    EXPECT_TRUE(Selected(engine.mpBrannock)) << "outside the box";

    Pass(from, KRrawInput::kClickLeftHeld);
    Pass(to, KRrawInput::kClickLeftHeld);
    ASSERT_EQ(engine.mbMultiSelectShown, 1);
    EXPECT_TRUE(engine.mlistSelection.IsEmpty()) << "a box past 40 without the modifier starts afresh";
    // The rubber band in the frame, between the two corners on the screen.
    engine.Draw(mInput);
    const std::vector<uint16_t> band = Screen();
    const QLGeoBoundingBox2D screenBox(from.x - corner.x - 2.0f, from.y - corner.y - 2.0f, to.x - corner.x + 2.0f,
                                       to.y - corner.y + 2.0f);
    const auto [inside, outside] = Changed(plain, band, screenBox);
    EXPECT_GT(inside, 100) << "the band's edges";
    Pass(to, 0);
    EXPECT_TRUE(Selected(ysolde));
    EXPECT_TRUE(Selected(pellam));
    EXPECT_EQ(engine.mlistSelection.Count(), 2);
    EXPECT_EQ(engine.mbMultiSelection, 1);
    engine.mbMultiSelectShown = 0;
}

// Ysolde walks the gravel path past the drunk, dozed off by the campfire: she
// creeps (animation 79) where he would hear her step, and he sleeps on.
// At the path's end the script gives her mirror back and two more cards.
class YsoldeCreepViewTest : public YsoldeViewTest {};

TEST_F(YsoldeCreepViewTest, YsoldeCreepsAlongTheGravelPastTheDozingGuard) {
    KREngine& engine = Engine();
    KRElementActorNPCVillain* drunk = mGuards[2];
    HoldTheGuards(drunk);
    KRYsolde* ysolde = Ysolde();
    ASSERT_NE(ysolde, nullptr);
    ysolde->mbImmortal = 1;
    ASSERT_EQ(ysolde->mbCreepMode, 1) << "switched on by the level";
    // Just off the path's near end, to step onto it.
    SetDown(ysolde, QLGeoPoint2D(1036.0f, 514.0f));
    Ticks(3, [] { return false; });
    // He has dozed off by the fire.
    drunk->mslInitialAction = 84;
    drunk->InitState();
    const uint32_t state = drunk->mulAIState;
    const int16_t cards = ysolde->mswCardCount;
    engine.StateSelectActor(0);
    engine.StateSelectActor(8);
    ASSERT_TRUE(Selected(ysolde));
    const QLGeoPoint2D end(882.0f, 561.0f);
    Drawn(end - QLGeoVector2D(160.0f, 150.0f));
    Pass(end, KRrawInput::kClickLeft);
    Pass(end, 0);
    int creeping = 0;
    std::string states;
    Ticks(3000, [&] {
        if (states.empty() || states.back() != static_cast<char>('0' + drunk->mulAIState))
            states += static_cast<char>('0' + drunk->mulAIState);
        if (ysolde->IsReallyCreeping() && ysolde->mpSprite->mulAnimation == 79) ++creeping;
        return std::hypot(Feet(ysolde).x - end.x, Feet(ysolde).y - end.y) < 6.0f && !ysolde->IsInMotion();
    });
    EXPECT_LT(std::hypot(Feet(ysolde).x - end.x, Feet(ysolde).y - end.y), 12.0f)
        << "at " << Feet(ysolde).x << "," << Feet(ysolde).y;
    EXPECT_GT(creeping, 10) << "crept past him";
    EXPECT_EQ(drunk->mulAIState, state) << "he dozes on: " << states << " substate " << drunk->mulSubstate;
    EXPECT_EQ(ysolde->mswCardCount, cards + 2) << "the path's end gives two cards";
    EXPECT_TRUE(ysolde->GetActionFlag(4)) << "and the mirror back";
}

// With the mirror armed and the cursor on the gate guard, the pointer is
// the reflecting one (165) and the guard is dazzled; the frame shows the
// light's blur weights handed to the pointer's drawing.
class YsoldeMirrorViewTest : public YsoldeViewTest {};

TEST_F(YsoldeMirrorViewTest, HerMirrorDazzlesTheGateGuard) {
    KREngine& engine = Engine();
    KRElementActorNPCVillain* gate = mGuards[1];
    HoldTheGuards(gate);
    KRYsolde* ysolde = Ysolde();
    ASSERT_NE(ysolde, nullptr);
    ysolde->mbImmortal = 1;
    ysolde->marrayActionAvailable[4] = 1;
    // Before him, where he looks.
    const QLGeoPoint2D guard = Feet(gate);
    QLGeoVector2D ahead = gate->mView.mViewDirection;
    ahead.Normalize();
    SetDown(ysolde, guard + QLGeoVector2D(ahead.x * 140.0f, ahead.y * 80.0f));
    engine.StateSelectActor(0);
    engine.StateSelectActor(8);
    ASSERT_TRUE(Selected(ysolde));
    Drawn(guard - QLGeoVector2D(160.0f, 150.0f));
    // Armed: she raises the mirror.
    uint16_t pointer = 0;
    Pass(guard, 0, KRactionMirror, &pointer);
    Ticks(60, [&] { return ysolde->GetActionState() == 8; });
    EXPECT_EQ(ysolde->GetActionState(), 8u) << "the mirror raised";
    // The light on his eyes.
    const QLGeoPoint3D eye = gate->ViewEyePoint();
    const QLGeoPoint2D eyes(eye.x, eye.y - eye.z);
    bool dazzled = false;
    for (int frame = 0; frame < 5 && !dazzled; ++frame) {
        Pass(eyes, 0, KRactionMirror, &pointer);
        dazzled = gate->mubMirrorDazzleRequest != 0;
        Ticks(1, [] { return false; });
    }
    EXPECT_EQ(pointer, 165) << "the light falls on him";
    EXPECT_EQ(engine.muwMousePointer, 165);
    EXPECT_TRUE(dazzled);
}

// Ysolde throws a card onto the lane, which lands where she aimed, and a
// click on it sends her to pick it up again.
class YsoldeCardViewTest : public YsoldeViewTest {};

TEST_F(YsoldeCardViewTest, YsoldeThrowsACardAndPicksItUp) {
    KREngine& engine = Engine();
    HoldTheGuards();
    KRYsolde* ysolde = Ysolde();
    ASSERT_NE(ysolde, nullptr);
    ysolde->mbImmortal = 1;
    SetDown(ysolde, QLGeoPoint2D(1760.0f, 1060.0f));
    Ticks(3, [] { return false; });
    const int16_t cards = ysolde->mswCardCount;
    ASSERT_GT(cards, 0);
    const QLGeoPoint2D aim(1805.0f, 1075.0f);
    Order(ysolde, 108, aim);
    Ticks(300, [&] { return ysolde->mswCardCount != cards; });
    ASSERT_EQ(ysolde->mswCardCount, cards - 1) << "thrown";
    KRElementProjectile* card = nullptr;
    for (KRElement* element : engine.marrayElements)
        if (auto* projectile = dynamic_cast<KRElementProjectile*>(element);
            projectile != nullptr && projectile->muwObjectType == KRElementObject::kTypeCard && projectile->mbInPlay)
            card = projectile;
    ASSERT_NE(card, nullptr);
    Ticks(300, [&] { return card->muwFlightCounter == 0; });
    ASSERT_EQ(card->muwFlightCounter, 0) << "landed";
    EXPECT_LT(std::hypot(Feet(card).x - aim.x, Feet(card).y - aim.y), 4.0f)
        << "where she aimed: " << Feet(card).x << "," << Feet(card).y;

    card->MouseClicked(mInput, card->mpSprite->mPositionMap, 0, ysolde);
    Ticks(1500, [&] { return ysolde->mswCardCount == cards; });
    EXPECT_EQ(ysolde->mswCardCount, cards) << "picked up again";
}

// --- Level_01's meadow: the wild animals ---------------------------------------------------------

// Level_01 loaded afresh and started as the game loop starts it: the AI,
// then every animal's home and boxes.
class AnimalsViewTest : public TownsfolkViewTest {
protected:
    static void SetUpTestSuite() {
        TownsfolkViewTest::SetUpTestSuite();
        if (!mpLevel->loaded) return;
        for (KRElementActor* actor : mpLevel->engine->marrayActors)
            if (auto* animal = dynamic_cast<KRElementActorAnimal*>(actor)) animal->InitAnimal();
    }
    static std::vector<KRElementActorAnimal*> Animals(uint32_t species) {
        std::vector<KRElementActorAnimal*> found;
        for (KRElementActor* actor : Engine().marrayActors)
            if (auto* animal = dynamic_cast<KRElementActorAnimal*>(actor);
                animal != nullptr && animal->mulSpecies == species)
                found.push_back(animal);
        return found;
    }
    static QLGeoPoint2D Centre(const std::vector<KRElementActorAnimal*>& animals) {
        QLGeoPoint2D sum(0.0f, 0.0f);
        for (const KRElementActorAnimal* animal : animals) sum = sum + QLGeoVector2D(Feet(animal));
        const auto n = static_cast<float>(animals.empty() ? 1 : animals.size());
        return QLGeoPoint2D(sum.x / n, sum.y / n);
    }
    static float Distance(QLGeoPoint2D a, QLGeoPoint2D b) { return std::hypot(a.x - b.x, a.y - b.y); }
    // An element set down at a point, on the walkable ground there.
    static void SetDown(KRElement* element, QLGeoPoint2D at) {
        element->mpSprite->SetPositionMap(at);
        uint16_t layer = 0;
        Engine().mpFastFindGrid->GetSectorScreenAccessible(at, element->mpSprite->mpSector, layer);
        element->mpSprite->ComputePositionAll();
    }
};

// Pellam walks into the flock of birds: they take fright and run off,
// crying as they bolt, and a frame read back shows them gone from where
// they stood.
class AnimalsFlockViewTest : public AnimalsViewTest {};

// The animals a script registered alert their NPC when a disturbance
// comes near them: Pellam's flask bursts by the flock, and the tick sends
// the townswoman the alert of the bird within its reach, not that of an
// animal far off. She has no script of her own to take the event, which
// is reported. Kept first of its suite: the birds run off.
TEST_F(AnimalsFlockViewTest, AnAnimalNearADisturbanceAlertsItsNPC) {
    KREngine& engine = Engine();
    auto* pellam = dynamic_cast<KRPellam*>(engine.mpPellam);
    ASSERT_NE(pellam, nullptr);
    const std::vector<KRElementActorAnimal*> birds = Animals(1);
    ASSERT_FALSE(birds.empty());
    // The animal farthest from the bird, and a spot by the bird away from it.
    const QLGeoPoint2D bird = Feet(birds[0]);
    KRElementActorAnimal* far = nullptr;
    for (KRElementActor* actor : engine.marrayActors)
        if (auto* animal = dynamic_cast<KRElementActorAnimal*>(actor);
            animal != nullptr && (far == nullptr || Distance(Feet(animal), bird) > Distance(Feet(far), bird)))
            far = animal;
    ASSERT_NE(far, nullptr);
    const float apart = Distance(Feet(far), bird);
    const QLGeoPoint2D spot(bird.x + 30.0f * (bird.x - Feet(far).x) / apart, bird.y + 30.0f * (bird.y - Feet(far).y) / apart);
    ASSERT_GT(Distance(Feet(far), spot), 150.0f) << "beyond the burst's reach";
    engine.AddAnimalAlertInfo(birds[0], mFolk[3], 1000);
    engine.AddAnimalAlertInfo(far, mFolk[3], 1001);
    pellam->mpSprite->SetPositionMap(spot + QLGeoVector2D(0.0f, 150.0f));
    pellam->mpSprite->ComputePositionAll();
    mpLevel->log.Clear();
    pellam->ThrowFlask(QLGeoPoint3D(spot.x, spot.y, 0.0f));
    Ticks(200, [] { return mpLevel->log.Count("custom event") != 0; });
    Ticks(5, [] { return false; });
    EXPECT_EQ(mpLevel->log.Count("Sending an custom event to a non scripted NPC"), 1u)
        << testing::PrintToString(mpLevel->log.Lines());
    engine.mlstAnimalAlerts.Destroy();
}

TEST_F(AnimalsFlockViewTest, PellamWalksIntoTheFlockWhichCriesAndRunsOff) {
    KREngine& engine = Engine();
    const std::vector<KRElementActorAnimal*> birds = Animals(1);
    ASSERT_EQ(birds.size(), 3u);
    const QLGeoPoint2D flock = Centre(birds);
    KRElement* pellam = KRElementOf(engine.mpPellam);
    SetDown(pellam, flock + QLGeoVector2D(-170.0f, 0.0f));
    Ticks(3, [] { return false; });
    std::vector<QLGeoPoint2D> before;
    for (const KRElementActorAnimal* bird : birds) before.push_back(Feet(bird));
    const QLGeoPoint2D corner = flock - QLGeoVector2D(160.0f, 150.0f);
    const std::vector<uint16_t> standing = Drawn(corner);

    KRSector* meadow = nullptr;
    uint16_t layer = 0;
    engine.mpFastFindGrid->GetSectorScreenAccessible(flock, meadow, layer);
    ASSERT_NE(meadow, nullptr);
    KRSequence* walk = LaunchWalk(engine, pellam->AsActor(), flock, meadow, 0);
    ASSERT_NE(walk, nullptr);
    bool frightened = false, cried = false;
    Ticks(400, [&] {
        for (const KRElementActorAnimal* bird : birds) {
            frightened = frightened || bird->mulMood == KRElementActorAnimal::kStartled ||
                         bird->mulMood == KRElementActorAnimal::kRestless;
            const KRSprite& sprite = *bird->mpSprite;
            // A row whose first frame carries the bird's cry.
            if (sprite.mulAnimation == 5 && sprite.muwRow < sprite.GetRows().Count() &&
                sprite.GetRows()[sprite.muwRow]->marraySoundIDs[0] != 0)
                cried = true;
        }
        return Distance(Feet(pellam), flock) < 20.0f;
    });
    Ticks(120, [] { return false; });
    EXPECT_TRUE(frightened);
    EXPECT_TRUE(cried) << "they bolt crying";
    int gone = 0;
    for (size_t i = 0; i < birds.size(); ++i) gone += Distance(Feet(birds[i]), before[i]) > 30.0f ? 1 : 0;
    EXPECT_GE(gone, 2) << "ran off";
    engine.StateSelectActor(0);
    const std::vector<uint16_t> after = Drawn(corner);
    const QLGeoBoundingBox2D stood(60.0f, 60.0f, 260.0f, 240.0f);
    EXPECT_GT(Changed(standing, after, stood).first, 100) << "the meadow where they stood";
}

// The lit fuse of the keg by the meadow warns the flock, which flees
// before the blast; a quick save and load in mid-flight keeps every
// animal's mood and place.
class AnimalsKegViewTest : public AnimalsViewTest {};

TEST_F(AnimalsKegViewTest, TheKegsFuseSendsTheFlockFleeingAndASaveMidFlightKeepsIt) {
    KREngine& engine = Engine();
    KRElementObject* keg = Find(0x1108);
    ASSERT_NE(keg, nullptr);
    const std::vector<KRElementActorAnimal*> birds = Animals(1);
    ASSERT_EQ(birds.size(), 3u);
    const QLGeoPoint2D blast = keg->mpSprite->mPositionMap;
    std::vector<float> away;
    for (const KRElementActorAnimal* bird : birds) away.push_back(Distance(Feet(bird), blast));
    // The burning trail reaching the keg warns the animals around.
    keg->YouWillNotKillAnyAnimalsWillYou();
    for (const KRElementActorAnimal* bird : birds) EXPECT_EQ(bird->mulMood, KRElementActorAnimal::kAlarmed);
    Ticks(80, [&] {
        for (KRElementActorAnimal* bird : birds)
            if (bird->mulMood != KRElementActorAnimal::kFleeing || !bird->IsInMotion()) return false;
        return true;
    });
    int fleeing = 0;
    for (const KRElementActorAnimal* bird : birds) fleeing += bird->mulMood == KRElementActorAnimal::kFleeing ? 1 : 0;
    EXPECT_EQ(fleeing, 3);

    // Mid-flight: saved and loaded, every animal as it was.
    struct Kept {
        uint32_t species, mood;
        QLGeoPoint2D feet;
        uint16_t radius, alarms;
    };
    const auto keep = [] {
        std::vector<Kept> kept;
        for (KRElementActor* actor : Engine().marrayActors)
            if (auto* animal = dynamic_cast<KRElementActorAnimal*>(actor))
                kept.push_back({animal->mulSpecies, animal->mulMood, Feet(animal), animal->muwDangerRadius,
                                animal->muwAlarmCount});
        return kept;
    };
    const std::vector<Kept> saved = keep();
    const std::string name = "AnimalsQuickSave";
    KRMinimap minimap;
    KRGame game;
    game.mpEngine = &engine;
    struct Borrowed {
        KRGame& game;
        ~Borrowed() { game.mpEngine = nullptr; }
    } borrowed{game};
    mpLevel->log.Clear();
    ASSERT_TRUE(engine.WriteSavedGame(name, nullptr)) << testing::PrintToString(mpLevel->log.Lines());
    ASSERT_TRUE(engine.ReadSavedGame(name, nullptr, KRReadReason::kInGameList)) << testing::PrintToString(mpLevel->log.Lines());
    QLFile::Delete(KRGame::SaveFolder() + name);
    const std::vector<Kept> loaded = keep();
    ASSERT_EQ(loaded.size(), saved.size());
    for (size_t i = 0; i < saved.size(); ++i) {
        EXPECT_EQ(loaded[i].species, saved[i].species) << i;
        EXPECT_EQ(loaded[i].mood, saved[i].mood) << i;
        EXPECT_EQ(loaded[i].feet, saved[i].feet) << i;
        EXPECT_EQ(loaded[i].radius, saved[i].radius) << i;
        EXPECT_EQ(loaded[i].alarms, saved[i].alarms) << i;
    }

    // They run on, away from the keg, which blows.
    const std::vector<KRElementActorAnimal*> again = Animals(1);
    ASSERT_EQ(again.size(), 3u);
    Ticks(150, [] { return false; });
    keg = Find(0x1108);
    ASSERT_NE(keg, nullptr);
    keg->Explode();
    Ticks(10, [] { return false; });
    for (size_t i = 0; i < again.size(); ++i)
        EXPECT_GT(Distance(Feet(again[i]), blast), away[i] + 40.0f) << "bird " << i << " fled from the keg";
}

// --- Level_02: Lirae and her animal ----------------------------------------------------------------

// The level loaded afresh; every guard but the lookout on the lane held
// still. Lirae, made immortal, stands on the lane.
class LiraeViewTest : public BrannockViewTest {
protected:
    void SetUp() override {
        BrannockViewTest::SetUp();
        mpLirae = dynamic_cast<KRLirae*>(KRElementOf(Engine().mpLirae));
        ASSERT_NE(mpLirae, nullptr);
        mpAnimal = dynamic_cast<KRElementActorAnimal*>(mpLirae->mpAnimal);
        ASSERT_NE(mpAnimal, nullptr);
        mpLookout = mGuards[5];
        HoldTheGuards(mpLookout);
        mpLirae->mbImmortal = 1;
    }
    // Lirae, armed with her animal's skill, clicks the lookout: the pointer
    // says it may go, and it sets off.
    void SendTheAnimal() {
        KREngine& engine = Engine();
        const std::optional<QLGeoPoint2D> on = PointOn(mpLookout, mpLirae, KRfocusMonkey);
        ASSERT_TRUE(on.has_value());
        engine.StateSelectActor(0);
        engine.StateSelectActor(64);
        KRrawInput input;
        input.muwAction = KRactionSorrel;
        input.mCursor = QLGeoPoint2D((on->x - engine.mpointView.x) * engine.mfZoom,
                                     (on->y - engine.mpointView.y) * engine.mfZoom);
        engine.PerformEvaluateInput(input);
        EXPECT_EQ(engine.muwMousePointer, 168) << "it may go for him";
        ASSERT_NE(KRMinimap::mpMinimap, nullptr);
        EXPECT_EQ(KRMinimap::mpMinimap->mbTargetMark, 1) << "the minimap marks him";
        input.muwClicks = KRrawInput::kClickLeft;
        engine.PerformEvaluateInput(input);
        input.muwClicks = 0;
        input.muwAction = KRactionNone;
        engine.PerformEvaluateInput(input);
        Ticks(200, [&] { return mpLirae->mbHasAnimal == 0; });
        ASSERT_EQ(mpLirae->mbHasAnimal, 0) << "sent";
        EXPECT_EQ(mpAnimal->mbInPlay, 1);
    }

    KRLirae* mpLirae = nullptr;
    KRElementActorAnimal* mpAnimal = nullptr;
    KRElementActorNPCVillain* mpLookout = nullptr;
};

// Sent at the lookout, her animal runs up and plays before him: he is
// taken by it; then it comes back to her by itself. While it is out the
// minimap shows its dot.
class LiraeSendViewTest : public LiraeViewTest {};

TEST_F(LiraeSendViewTest, LiraeSendsHerAnimalAtTheLookoutWhoIsDistractedAndItComesBack) {
    KRMinimap minimap;
    const uint32_t state = mpLookout->mulAIState, substate = mpLookout->mulSubstate;
    ASSERT_NO_FATAL_FAILURE(SendTheAnimal());
    QLGeoPoint2D offset;
    EXPECT_NE(KRMinimap::ChooseDot(*mpAnimal, offset), KRMinimap::kNoDot) << "its dot on the minimap";
    Ticks(1500, [&] { return mpLookout->mulAIState != state || mpLookout->mulSubstate != substate; });
    EXPECT_TRUE(mpLookout->mulAIState != state || mpLookout->mulSubstate != substate) << "distracted";
    Ticks(3000, [&] { return mpLirae->mbHasAnimal != 0; });
    EXPECT_EQ(mpLirae->mbHasAnimal, 1) << "back with her";
    EXPECT_EQ(mpAnimal->mbInPlay, 0);
}

// A peanut thrown before the lookout waits for her animal, and her lumina
// flashes beside him; sent at him, the animal eats the peanut after its
// play; and a right click on her alone calls the animal home.
class LiraePeanutViewTest : public LiraeViewTest {};

TEST_F(LiraePeanutViewTest, HerAnimalEatsAThrownPeanutALuminaFlashesAndARightClickCallsItHome) {
    KREngine& engine = Engine();
    KRMinimap minimap;
    const QLGeoPoint2D there = Feet(mpLookout) + QLGeoVector2D(60.0f, 40.0f);
    const uint16_t peanuts = mpLirae->muwPeanuts;
    const auto order = [&](uint32_t command, QLGeoPoint2D at) {
        auto* element = new KRSequenceElement;
        element->AsPhysicsOperation(1, static_cast<KRcommand>(command), mpLirae, at, nullptr, 0, 0, 0, 0);
        element->mPoint3D = QLGeoVector3D(at.x, at.y, 0.0f);
        auto* sequence = new KRSequence;
        element->AppendToSequence(sequence);
        engine.mpSequenceManager->LaunchSequence(sequence);
    };
    order(137, there);
    Ticks(300, [&] { return mpLirae->muwPeanuts != peanuts; });
    ASSERT_EQ(mpLirae->muwPeanuts, peanuts - 1) << "thrown";
    ASSERT_EQ(mpAnimal->mlistPeanuts.Count(), 1);
    KRElement* peanut = mpAnimal->mlistPeanuts[0];
    // Her lumina, while her animal is still with her.
    const uint16_t doses = mpLirae->muwLuminaDoses;
    order(136, there);
    Ticks(300, [&] { return mpLirae->muwLuminaDoses != doses; });
    EXPECT_EQ(mpLirae->muwLuminaDoses, doses - 1) << "a lumina flash";
    Ticks(100, [] { return false; });

    ASSERT_NO_FATAL_FAILURE(SendTheAnimal());
    Ticks(3000, [&] { return mpAnimal->mlistPeanuts.Count() == 0; });
    EXPECT_EQ(mpAnimal->mlistPeanuts.Count(), 0) << "eaten";
    EXPECT_EQ(peanut->mbInPlay, 0) << "gone from the level";

    // Lirae alone, waiting, right-clicked: the animal comes home.
    ASSERT_EQ(mpLirae->mbHasAnimal, 0);
    engine.StateSelectActor(0);
    engine.StateSelectActor(64);
    KRrawInput input;
    input.mCursor = QLGeoPoint2D(10.0f, 10.0f);
    input.muwClicks = KRrawInput::kClickRight;
    engine.PerformEvaluateInput(input);
    input.muwClicks = 0;
    engine.PerformEvaluateInput(input);
    EXPECT_EQ(engine.mlistSelection.Count(), 1) << "she stays selected";
    Ticks(3000, [&] { return mpLirae->mbHasAnimal != 0; });
    EXPECT_EQ(mpLirae->mbHasAnimal, 1) << "back with her";
}

// --- Level_02: what the guards notice ---------------------------------------------------------------

// The level loaded afresh and started as the game loop starts it: the AI,
// then the animals (the horses take their parking). Each case frees one
// guard to watch, every other held still.
class GuardsNoticeViewTest : public LiraeViewTest {
protected:
    static void SetUpTestSuite() {
        LiraeViewTest::SetUpTestSuite();
        if (!mpLevel->loaded) return;
        for (KRElementActor* actor : mpLevel->engine->marrayActors)
            if (auto* animal = dynamic_cast<KRElementActorAnimal*>(actor)) animal->InitAnimal();
    }
    // Every guard held but this one, which is set free again.
    void OnlyWatches(KRElementActorNPCVillain* watcher) {
        HoldTheGuards(watcher);
        if (watcher->mbScriptLocked != 0) watcher->ScriptUnlockAI();
    }
    // What the guard has thought about lately has that kind.
    static bool Thought(const KRElementActorNPCVillain* guard, uint32_t kind) {
        return std::find(std::begin(guard->mslHistoryKinds), std::end(guard->mslHistoryKinds),
                         static_cast<int32_t>(kind)) != std::end(guard->mslHistoryKinds);
    }
};

// Sent at the lookout from far up the lane before him, Lirae's animal runs
// into his sight: he notices it (13) before it reaches him. The rest of
// the squad keeps in the mill, out of sight.
TEST_F(GuardsNoticeViewTest, TheLookoutNoticesLiraesAnimalComingAtHim) {
    OnlyWatches(mpLookout);
    KRElementActorNPCVillain* mill = mGuards[3];
    for (KRElementActorPC* character : Engine().mlistPC)
        if (character != mpLirae) SetDown(KRElementOf(character), mill->mPostPosition);
    QLGeoVector2D ahead;
    ahead.SetSector0to15(static_cast<uint8_t>(mpLookout->mpSprite->muwDirection & 15), 1.0f);
    ahead.y *= KRElementActorNPC::kFlatY;
    SetDown(mpLirae, Feet(mpLookout) + ahead * 250.0f);
    Ticks(2, [] { return false; });
    KRMinimap minimap;
    ASSERT_NO_FATAL_FAILURE(SendTheAnimal());
    // A frame drawn, as the game draws every one.
    Drawn(Feet(mpLookout) - QLGeoVector2D(160.0f, 150.0f));
    bool noticed = false;
    std::string states;
    Ticks(600, [&] {
        noticed = noticed || Thought(mpLookout, 13);
        states += " " + std::to_string(mpLookout->mulAIState) + "," + std::to_string(mpLookout->mulSubstate);
        return noticed;
    });
    EXPECT_TRUE(noticed) << states.substr(0, 400);
    Ticks(5, [] { return false; });
    const uint32_t state = mpLookout->mulAIState, substate = mpLookout->mulSubstate;
    EXPECT_TRUE(state == 3 || state == 4) << "he goes after it or watches it: " << state << "," << substate;
}

// A powder trail lit before the drunk guard at the campfire, its flame
// running toward him: he makes it out (31) and goes to cut it (3, 73) or
// runs from it (8). A level of its own: held mid-turn by another case, he
// may stand at his post facing away.
class GuardsNoticeTrailViewTest : public GuardsNoticeViewTest {};

TEST_F(GuardsNoticeTrailViewTest, TheDrunkGuardMakesOutALitPowderTrail) {
    KRElementActorNPCVillain* drunk = mGuards[2];
    OnlyWatches(drunk);
    // Back at his post, standing turned as his post faces.
    int still = 0;
    Ticks(400, [&] {
        const KRSprite& body = *drunk->mpSprite;
        const bool standing = drunk->mulSubstate == 128 && drunk->mpRunningElement == nullptr &&
                              body.muwDirection == body.muwDesiredDirection;
        still = standing ? still + 1 : 0;
        return still > 20;
    });
    ASSERT_GT(still, 20) << drunk->mulAIState << "," << drunk->mulSubstate;
    KRPowderMark* trail = KRPowderMark::mpPowderMark;
    ASSERT_NE(trail, nullptr);
    QLGeoVector2D ahead;
    ahead.SetSector0to15(static_cast<uint8_t>(drunk->mpSprite->muwDirection & 15), 1.0f);
    ahead.y *= KRElementActorNPC::kFlatY;
    // Laid along his gaze from 60 away out to 200, as Tobin lays it
    // walking away from a keg; lit at its far end, the flame runs back.
    for (float d = 60.0f; d <= 200.0f; d += 3.0f) {
        const QLGeoPoint2D at = Feet(drunk) + ahead * d;
        KRSector* sector = nullptr;
        uint16_t layer = 0;
        ASSERT_GE(Engine().mpFastFindGrid->GetSectorScreenAccessible(at, sector, layer), 0);
        const QLGeoPoint3D point = KRArtificialIntelligence::PositionToPoint3D(KRposition{at.x, at.y, sector, layer});
        trail->AddPowderMark(point, sector, layer, true);
    }
    trail->Start(static_cast<uint16_t>(trail->mlistMarks.Count() - 1));
    bool madeOut = false;
    std::string states;
    Ticks(200, [&] {
        madeOut = madeOut || Thought(drunk, 31);
        states += " " + std::to_string(drunk->mulAIState) + "," + std::to_string(drunk->mulSubstate);
        return madeOut && (drunk->mulAIState == 8 || (drunk->mulAIState == 3 && drunk->mulSubstate == 73));
    });
    EXPECT_TRUE(madeOut) << states.substr(0, 400);
    EXPECT_TRUE(drunk->mulAIState == 8 || (drunk->mulAIState == 3 && drunk->mulSubstate == 73))
        << drunk->mulAIState << "," << drunk->mulSubstate;
}

// Ysolde takes her seduction stance before the drunk guard while the
// level's script holds him; let go, he can fall in love on duty: his
// suspicion turns to love as he watches her (35), and he stands gazing
// at her.
TEST_F(GuardsNoticeViewTest, TheGateGuardWatchingYsoldeSeduceFallsForHer) {
    KRElementActorNPCVillain* gate = mGuards[1];
    HoldTheGuards();
    auto* ysolde = dynamic_cast<KRYsolde*>(KRElementOf(Engine().mpYsolde));
    ASSERT_NE(ysolde, nullptr);
    ysolde->mbImmortal = 1;
    QLGeoVector2D ahead;
    ahead.SetSector0to15(static_cast<uint8_t>(gate->mpSprite->muwDirection & 15), 1.0f);
    ahead.y *= KRElementActorNPC::kFlatY;
    SetDown(ysolde, Feet(gate) + ahead * 100.0f);
    Engine().ManageInputActionSeducing(mInput, Feet(ysolde));
    Ticks(100, [&] { return ysolde->mpRunningElement == nullptr && ysolde->meIdleAnimation == 74; });
    ASSERT_EQ(ysolde->meActionState, 7u) << "in her stance";
    gate->ScriptUnlockAI();
    bool inLove = false;
    std::string states;
    Ticks(400, [&] {
        inLove = inLove || Thought(gate, 35);
        states += " " + std::to_string(gate->mulAIState) + "," + std::to_string(gate->mulSubstate);
        return inLove;
    });
    EXPECT_TRUE(inLove) << states.substr(0, 400);
    EXPECT_EQ(gate->mulAlertStatus, 5u);
    EXPECT_EQ(gate->mulAIState, 4u);
    EXPECT_EQ(gate->mulSubstate, 97u);
}

// The level loaded afresh for a loose horse.
class GuardsNoticeHorseViewTest : public GuardsNoticeViewTest {};

// Tobin's snake set down before the horses in their parking: the first
// shies away, no longer tied up, and strolls loose past the gate; the gate
// guard notices it (29) and goes to catch it (2, 148) or glances at it.
TEST_F(GuardsNoticeHorseViewTest, TheGateGuardNoticesAHorseShyingFromTheSnake) {
    KRElementActorNPCVillain* gate = mGuards[1];
    OnlyWatches(gate);
    KRElementActorHorse* horse = Engine().marrayHorses[0];
    ASSERT_EQ(horse->mbHasParking, 1) << "in the parking from the start";
    ASSERT_EQ(horse->mbStrolling, 0);
    auto* tobin = dynamic_cast<KRTobin*>(KRElementOf(Engine().mpTobin));
    ASSERT_NE(tobin, nullptr);
    KRElement* snake = tobin->mpSnake;
    ASSERT_NE(snake, nullptr);
    snake->mbInPlay = 1;
    SetDown(snake, Feet(horse) + QLGeoVector2D(-30.0f, 20.0f));
    bool strolled = false, noticed = false;
    std::string states;
    Ticks(300, [&] {
        strolled = strolled || horse->mbStrolling != 0;
        noticed = noticed || Thought(gate, 29);
        states += " " + std::to_string(gate->mulAIState) + "," + std::to_string(gate->mulSubstate);
        return noticed;
    });
    EXPECT_TRUE(strolled) << "the horse at " << Feet(horse).x << "," << Feet(horse).y;
    EXPECT_TRUE(noticed) << states.substr(0, 400);
    EXPECT_TRUE((gate->mulAIState == 2 && gate->mulSubstate == 148) || gate->mView.mubViewStatus == 9)
        << "he goes to catch it or glances at it: " << gate->mulAIState << "," << gate->mulSubstate;
    snake->mbInPlay = 0;
}

// --- Level_02's Gatling gun on the mill's loft, manned by Tobin ------------------------------------

class TobinGatlingViewTest : public TobinWallViewTest {
protected:
    static KRElementObject* LoftGun() {
        for (KRElement* element : Engine().marrayElements) {
            auto* object = dynamic_cast<KRElementObject*>(element);
            if (object != nullptr && object->GetObjectType() == KRElementObject::kTypeGatling) return object;
        }
        return nullptr;
    }
    void Launch(KRSequenceElement* element) {
        auto* sequence = new KRSequence;
        element->AppendToSequence(sequence);
        Engine().mpSequenceManager->LaunchSequence(sequence);
    }
};

// The gunner is sent off the loft; Tobin walks to the gun's seat, takes
// the gun, fires a burst at the yard below (five firing ticks of the
// catalogue gun's burst each) and steps off it again. A frame read back
// while he fires shows the firing row, unlike the one of him manning it.
TEST_F(TobinGatlingViewTest, TobinWalksToTheGunTakesItFiresABurstAtTheYardAndLeavesIt) {
    KREngine& engine = Engine();
    for (KRElementActorNPCVillain* guard : mGuards) guard->ScriptLockAI(true);
    mpTobin->mbImmortal = 1;
    KRElementObject* gun = LoftGun();
    ASSERT_NE(gun, nullptr);
    KRElementActorNPCVillain* gunner = mGuards[4];
    const QLGeoPoint2D seat = Feet(gunner);
    gunner->LoseGattling(false);
    PlaceGuard(gunner, QLGeoPoint2D(1418.0f, 980.0f));

    PlaceTobin(seat + QLGeoVector2D(40.0f, 70.0f));
    WalkTo(mpTobin, seat, 400);
    ASSERT_LT(std::hypot(Feet(mpTobin).x - seat.x, Feet(mpTobin).y - seat.y), 12.0f)
        << Feet(mpTobin).x << ", " << Feet(mpTobin).y;
    auto* take = new KRSequenceElement;
    take->AsInteraction(1, static_cast<KRcommand>(61), mpTobin, gun, 0, 0, 0);
    Launch(take);
    Ticks(100, [&] { return mpTobin->GetPosture() == KRpostureAtGatling && mpTobin->mpRunningElement == nullptr; });
    ASSERT_EQ(mpTobin->GetPosture(), static_cast<uint32_t>(KRpostureAtGatling));
    EXPECT_EQ(mpTobin->mpGattling, gun);
    EXPECT_EQ(gun->mbInPlay, 0) << "he mans it: the gun is drawn with him";
    EXPECT_EQ(mpTobin->mulWeaponStance, KRElementActorPC::kStanceGattling);
    EXPECT_TRUE(engine.StateHasGattling(4));
    const QLGeoPoint2D corner = Feet(mpTobin) - QLGeoVector2D(kWidth / 2.0f, kHeight / 2.0f);
    const std::vector<uint16_t> manning = Drawn(corner);
    Shot(manning, "tobin_at_the_loft_gun");

    const KRFirearm* firearm = KRWeaponCatalogInterface::mpWeaponCatalog->QuickGetSpecialFirearm(-3);
    ASSERT_NE(firearm, nullptr);
    const uint16_t burst = firearm->GetBulletsPerShot();
    const uint16_t ammunition = gun->GetQuantity();
    ASSERT_GE(ammunition, 5 * burst);
    const QLGeoPoint2D yard = seat + QLGeoVector2D(150.0f, 110.0f);
    ClickAt(mpTobin, KRactionGattling, yard, KRrawInput::kClickLeftHeld);
    Ticks(20, [&] { return mpTobin->GetCurrentKind() == 69; });
    ASSERT_EQ(mpTobin->GetCurrentKind(), 69u) << "firing";
    const std::vector<uint16_t> firing = Drawn(corner);
    Shot(firing, "tobin_firing_the_loft_gun");
    const QLGeoBoundingBox2D around(kWidth / 2.0f - 40.0f, kHeight / 2.0f - 80.0f, kWidth / 2.0f + 40.0f,
                                    kHeight / 2.0f + 30.0f);
    EXPECT_GT(Changed(manning, firing, around).first, 20) << "the firing row, not the manning one";
    Ticks(60, [&] { return mpTobin->GetCurrentKind() != 69; });
    EXPECT_EQ(gun->GetQuantity(), ammunition - 5 * burst) << "five firing ticks";
    EXPECT_EQ(mpTobin->GetPosture(), static_cast<uint32_t>(KRpostureAtGatling));

    auto* off = new KRSequenceElement;
    off->AsQuickSequence(1, static_cast<KRcommand>(62), mpTobin, 0, false, KRSequenceElement::kNoAnimation, false);
    Launch(off);
    Ticks(40, [&] { return mpTobin->mpGattling == nullptr; });
    EXPECT_EQ(mpTobin->mpGattling, nullptr);
    EXPECT_EQ(gun->mbInPlay, 1) << "the gun stands on its loft again";
    EXPECT_EQ(mpTobin->GetPosture(), static_cast<uint32_t>(KRpostureStanding));
    EXPECT_FALSE(engine.StateHasGattling(4));
}

// --- horses in Level_02 -------------------------------------------------------------------------

// The saddled horses stand tied in the parking below the gate tower's
// balcony, drawn with their saddlebags; over one, Pellam's pointer is the
// horseshoe, and a click sends him to it to mount.
class HorsesViewTest : public BrannockViewTest {};

TEST_F(HorsesViewTest, PellamClicksASaddledHorseAndIsSentToMountIt) {
    KREngine& engine = Engine();
    ASSERT_EQ(engine.marrayHorses.Count(), 3);
    KRElementActorHorse* horse = engine.marrayHorses[0];
    KRElementActorPC* pellam = Pellam();
    ASSERT_NE(pellam, nullptr);
    HoldTheGuards();
    Ticks(2, [] { return false; });
    EXPECT_EQ(horse->mbTiedUp, 1);
    ASSERT_NE(horse->mpAttachedObject, nullptr);
    const std::optional<QLGeoPoint2D> on = PointOn(horse, pellam, static_cast<KRfocus>(1));
    ASSERT_TRUE(on.has_value()) << "the horse is drawn and takes the click";
    const KRChange* change = horse->MouseFocus(pellam);
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->muwPointer, 256);
    Click(2, KRactionNone, *on);
    EXPECT_EQ(horse->mpAwaitedRider, pellam);
    ASSERT_NE(pellam->mpPostSeekSequence, nullptr);
    EXPECT_EQ(pellam->mpPostSeekSequence->mlstElements[0]->meCommand, 51u);
}

// Level_02's gate, barred to the squad by the level's script until Pellam
// (who can pick its lock) reaches the lane's zone before it, and the lever
// by the rotten wall left of the mill, whose click brings the wall down and
// opens the door through it into the old orchard.
class WorldGateViewTest : public BrannockViewTest {
protected:
    void SetUp() override {
        BrannockViewTest::SetUp();
        for (KRElementActorNPCVillain* guard : mGuards) guard->ScriptLockAI(false);
        // The input's clock runs with the game's ticks, so that clicks many
        // ticks apart are no double click, as a player's are not.
        Engine().mpfnNow = [] { return static_cast<int64_t>(Engine().mulTick) * 40; };
    }
    void TearDown() override {
        Engine().mpfnNow = nullptr;
        for (KRElementActorNPCVillain* guard : mGuards) guard->ScriptUnlockAI();
    }
    static KRDoor* Gate() {
        for (KRDoor* door : Engine().mpFastFindGrid->mArrayDoors)
            if (door != nullptr && door->mMiddlePoint == QLGeoPoint2D(1560.0f, 970.0f)) return door;
        return nullptr;
    }
    static KRElementTarget* Lever() {
        for (KRElement* element : Engine().marrayElements)
            if (auto* target = dynamic_cast<KRElementTarget*>(element);
                target != nullptr && target->mpSprite->mstrFileName.find("fx_lever") == 0)
                return target;
        return nullptr;
    }
};

// Kept first: with the gate open too, the level is won.
TEST_F(WorldGateViewTest, TheLeverBringsTheRottenWallDownAndTheFrameShowsIt) {
    KREngine& engine = Engine();
    KRElementTarget* lever = Lever();
    ASSERT_NE(lever, nullptr);
    ASSERT_EQ(engine.mpFastFindGrid->mArrayPatches.Count(), 2);
    KRPatch* wall = engine.mpFastFindGrid->mArrayPatches[1];
    ASSERT_EQ(wall->mbApplied, 0);
    KRSightObstacle* stretch = wall->mlistObstaclesUnapplied[0];
    EXPECT_EQ(stretch->mbActive, 1);
    const QLGeoPoint2D corner(250.0f, 470.0f);
    const std::vector<uint16_t> before = Drawn(corner);
    // Pellam beside the lever. The orchard behind the wall is no walk for
    // him while the wall stands: its door is barred.
    KRElementActorPC* pellam = engine.mpPellam;
    const QLGeoPoint2D besideTheLever = Feet(lever) + QLGeoVector2D(40.0f, 20.0f);
    PlacePellam(besideTheLever);
    const QLGeoPoint2D inTheOrchard(330.0f, 610.0f);
    KRSector* orchard = Ground(inTheOrchard);
    ASSERT_NE(orchard, nullptr);
    ASSERT_NE(orchard, Ground(besideTheLever));
    KRDoor* gap = nullptr;
    for (KRDoor* door : engine.mpFastFindGrid->mArrayDoors)
        if (door != nullptr && door->mpSecondSector == orchard) gap = door;
    ASSERT_NE(gap, nullptr);
    EXPECT_EQ(wall->mpSwitchedDoor, gap);
    EXPECT_FALSE(gap->IsActorAutorized(true, pellam));
    const auto walkIntoTheOrchard = [&] {
        Drawn(corner);
        Click(2, KRactionNone, inTheOrchard);
        Ticks(400, [&] {
            return KRElementOf(pellam)->mpSprite->mpSector == orchard && pellam->GetCommand() == KRcommandIdle;
        });
    };
    walkIntoTheOrchard();
    EXPECT_NE(KRElementOf(pellam)->mpSprite->mpSector, orchard) << "Pellam at " << Feet(pellam).x << ","
                                                                << Feet(pellam).y;
    // Sent to the lever by a click on it.
    PlacePellam(besideTheLever);
    KRrawInput input;
    lever->MouseClicked(input, Feet(lever), KRrawInput::kClickLeft, KRElementOf(pellam));
    Ticks(600, [&] { return wall->mbApplied != 0; });
    EXPECT_EQ(wall->mbApplied, 1) << "Pellam at " << Feet(pellam).x << "," << Feet(pellam).y;
    EXPECT_EQ(stretch->mbActive, 0) << "the yard can be seen into past it";
    const std::vector<uint16_t> after = Drawn(corner);
    // The wall's stretch (300,700 to 530,585, 70 high) on the screen.
    const QLGeoBoundingBox2D stretchOnScreen(300.0f - corner.x, 515.0f - corner.y, 530.0f - corner.x,
                                             710.0f - corner.y);
    const auto [inside, outside] = Changed(before, after, stretchOnScreen);
    EXPECT_GT(inside, 500) << "the wall lies in rubble";

    // Through the gap, the same click walks him into the orchard.
    EXPECT_TRUE(gap->IsActorAutorized(true, pellam));
    // Done with the lever, he takes the click.
    Ticks(200, [&] { return pellam->GetCommand() == KRcommandIdle; });
    walkIntoTheOrchard();
    EXPECT_EQ(KRElementOf(pellam)->mpSprite->mpSector, orchard) << "Pellam at " << Feet(pellam).x << ","
                                                                << Feet(pellam).y;
}

TEST_F(WorldGateViewTest, TheGateOpensToTheSquadWhenPellamReachesTheLaneBeforeIt) {
    KREngine& engine = Engine();
    KRDoor* gate = Gate();
    ASSERT_NE(gate, nullptr);
    KRElementActorPC* pellam = engine.mpPellam;
    KRElementActorPC* brannock = engine.mpBrannock;
    ASSERT_TRUE(pellam != nullptr && brannock != nullptr);
    EXPECT_EQ(gate->mbLockedForSquad, 1) << "barred from the start";
    EXPECT_FALSE(gate->IsActorAutorized(true, brannock));
    EXPECT_TRUE(gate->IsActorAutorized(true, pellam)) << "Pellam picks its lock";
    // Up the lane from its end to the zone before the gate.
    pellam->Teleport(QLGeoPoint2D(2010.0f, 1195.0f));
    SendWalking(engine, pellam, QLGeoPoint2D(1612.0f, 1004.0f));
    Ticks(900, [&] { return gate->mbLockedForSquad == 0; });
    EXPECT_EQ(gate->mbLockedForSquad, 0) << "Pellam at " << Feet(pellam).x << "," << Feet(pellam).y;
    EXPECT_TRUE(gate->IsActorAutorized(true, brannock));
    EXPECT_TRUE(gate->IsActorAutorized(false, brannock));
}

// Level_02 played by the input simulator for 2,000 frames, with the squad
// made immortal so that the level runs on: Brannock walks and shoots,
// the guards answer, and nothing faults.
class WorldSimulateViewTest : public GuardsFightViewTest {
protected:
    void TearDown() override {
        gGlobalOptions.mbSimulate = 0;
        delete KRSimulator::mpInstance;
        KRSimulator::mpInstance = nullptr;
    }
};

TEST_F(WorldSimulateViewTest, TwoThousandSimulatedFramesRunWithoutAFault) {
    KREngine& engine = Engine();
    for (KRElementActorPC* character : {engine.mpBrannock, engine.mpPellam, engine.mpTobin, engine.mpYsolde,
                                        engine.mpLirae, engine.mpQuintaro})
        if (character != nullptr) character->mbImmortal = 1;
    // The gate's bar lifted, so that his walks reach the guards in the yard.
    for (KRDoor* door : engine.mpFastFindGrid->mArrayDoors)
        if (door != nullptr && door->mMiddlePoint == QLGeoPoint2D(1560.0f, 970.0f)) door->mbLockedForSquad = 0;
    gGlobalOptions.mbSimulate = 1;
    std::srand(23);
    const QLGeoPoint2D start = Feet(KRElementOf(engine.mpBrannock));
    float farthest = 0.0f;
    int frames = 0;
    for (; frames < 2000; ++frames) {
        KRrawInput input;
        engine.PerformManageKeyScrolling(input);
        engine.PerformEvaluateInput(input);
        if (engine.PerformHourglass() != 0) break;
        const QLGeoPoint2D at = Feet(KRElementOf(engine.mpBrannock));
        farthest = std::fmax(farthest, std::hypot(at.x - start.x, at.y - start.y));
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    EXPECT_EQ(frames, 2000);
    EXPECT_GT(farthest, 20.0f) << "Brannock sets off towards a guard";
    ASSERT_NE(KRSimulator::mpInstance, nullptr) << "made on the first simulated frame";
    EXPECT_EQ(KRSimulator::mpInstance->mpEngine, &engine);
}

// Quintaro in the railway yard, loaded afresh: the hand cart he pushes
// along the cart path, the Gatling gun on the platform and the section
// boss's house with its two outlaws.
class QuintaroYardViewTest : public RailwayYardViewTest {
protected:
    static KRElementActorPC* Quintaro() { return Engine().mpQuintaro; }
    // Game ticks, the path finder's thread given a moment between them.
    static void YardTicks(int count, const std::function<bool()>& done) {
        for (int tick = 0; tick < count && !done(); ++tick) {
            ASSERT_EQ(Engine().PerformHourglass(), 0);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    static void YardSetDown(KRElement* element, QLGeoPoint2D at) {
        element->mpSprite->SetPositionMap(at);
        uint16_t layer = 0;
        Engine().mpFastFindGrid->GetSectorScreenAccessible(at, element->mpSprite->mpSector, layer);
        element->mpSprite->muwLevel = layer;
        element->mpSprite->ComputePositionAll();
    }
    static KRSequence* YardLaunch(KRSequenceElement* element) {
        auto* sequence = new KRSequence;
        element->AppendToSequence(sequence);
        Engine().mpSequenceManager->LaunchSequence(sequence);
        return sequence;
    }
    static KRSequence* QuintaroDoes(uint32_t command, KRElement* target) {
        auto* element = new KRSequenceElement;
        element->AsInteraction(1, static_cast<KRcommand>(command), KRElementOf(Quintaro()), target, 0, 0, 0);
        return YardLaunch(element);
    }
    static KRElementMobile* HandCart() {
        for (KRElement* element : Engine().marrayElements) {
            auto* mobile = dynamic_cast<KRElementMobile*>(element);
            if (mobile != nullptr && mobile->mbInteractive != 0) return mobile;
        }
        return nullptr;
    }
    static KRElementObject* PlatformGun() {
        for (KRElement* element : Engine().marrayElements) {
            auto* object = dynamic_cast<KRElementObject*>(element);
            if (object != nullptr && object->GetObjectType() == KRElementObject::kTypeGatling) return object;
        }
        return nullptr;
    }
};

// Set at the cart's handle, he hooks on and pushes: the cart rolls along
// the cart path and takes him along; a stop ends the push, and the cart,
// halted, rolls no further.
TEST_F(QuintaroYardViewTest, QuintaroPushesTheHandCartAlongItsPathAndItStopsWhenReleased) {
    KRElementActorPC* quintaro = Quintaro();
    ASSERT_NE(quintaro, nullptr);
    KRElementMobile* cart = HandCart();
    ASSERT_NE(cart, nullptr);
    EXPECT_EQ(cart->mbHalted, 1) << "a cart stands until pushed";
    YardSetDown(quintaro, cart->mInteractionPoint);
    const QLGeoPoint2D start = YardFeet(cart);
    QuintaroDoes(133, cart);
    YardTicks(400, [&] { return std::fabs(YardFeet(cart).x - start.x) > 40.0f; });
    EXPECT_EQ(cart->mpHookedActor, quintaro);
    EXPECT_EQ(cart->mbHalted, 0);
    const QLGeoPoint2D rolled = YardFeet(cart);
    EXPECT_GT(std::fabs(rolled.x - start.x), 40.0f) << "along the cart path";
    EXPECT_LT(std::fabs(rolled.y - start.y), 4.0f);
    EXPECT_LT(std::hypot(YardFeet(quintaro).x - cart->mInteractionPoint.x,
                         YardFeet(quintaro).y - cart->mInteractionPoint.y),
              40.0f)
        << "he goes with it, at its handle";
    quintaro->Stop(5, false);
    YardTicks(5, [] { return false; });
    EXPECT_EQ(cart->mbHalted, 1);
    EXPECT_EQ(cart->mpHookedActor, nullptr);
    const QLGeoPoint2D released = YardFeet(cart);
    YardTicks(40, [] { return false; });
    EXPECT_EQ(YardFeet(cart), released) << "halted once he lets go";
}

// Set beside the gun on the platform, he takes it up; a burst at the track
// below shows the firing rows in a frame read back, unlike the one of him
// standing at it, and he stays in the gun's posture.
TEST_F(QuintaroYardViewTest, QuintaroTakesTheGunAndAFrameShowsHimFiringIt) {
    KREngine& engine = Engine();
    KRElementActorPC* quintaro = Quintaro();
    quintaro->mbImmortal = 1;
    KRElementObject* gun = PlatformGun();
    ASSERT_NE(gun, nullptr);
    ASSERT_EQ(gun->mpSprite->muwLevel, 1) << "on the platform";
    Shot(Drawn(gun->GetMapPoint() - QLGeoVector2D(kWidth / 2.0f, kHeight / 2.0f)), "the_gun_on_the_platform");
    YardSetDown(quintaro, gun->GetMapPoint() + QLGeoVector2D(0.0f, 14.0f));
    ASSERT_EQ(quintaro->mpSprite->muwLevel, 1);
    KRSequence* take = QuintaroDoes(129, gun);
    YardTicks(200, [&] { return take->IsToBeDeleted(); });
    ASSERT_EQ(quintaro->GetPosture(), static_cast<uint32_t>(KRpostureAtGatling));
    EXPECT_EQ(quintaro->mpGattling, gun);
    EXPECT_EQ(gun->mbInPlay, 0) << "he carries it";
    EXPECT_EQ(quintaro->mulWeaponStance, KRElementActorPC::kStanceGattling);
    YardTicks(5, [] { return false; });
    const QLGeoPoint2D corner = YardFeet(quintaro) - QLGeoVector2D(kWidth / 2.0f, kHeight / 2.0f);
    const std::vector<uint16_t> manning = Drawn(corner);
    Shot(manning, "quintaro_carrying_the_gun");

    const uint16_t ammunition = gun->GetQuantity();
    // A burst at the track below, his own command as a click gives it.
    const QLGeoPoint2D track = YardFeet(quintaro) + QLGeoVector2D(60.0f, 110.0f);
    QLGeoPoint3D ground(track.x, track.y, 0.0f);
    engine.mpFastFindGrid->Convert2DTo3D(ground, track, 8);
    auto* burst = new KRSequenceElement;
    burst->AsPhysicsOperation(1, static_cast<KRcommand>(50), KRElementOf(quintaro), track, nullptr, 4, 0, 0, 0);
    burst->mPoint3D = QLGeoVector3D(ground.x, ground.y, ground.z);
    YardLaunch(burst);
    YardTicks(100, [&] { return quintaro->GetCurrentKind() == 69; });
    ASSERT_EQ(quintaro->GetCurrentKind(), 69u) << "firing";
    YardTicks(1, [] { return false; });
    const std::vector<uint16_t> firing = Drawn(corner);
    Shot(firing, "quintaro_firing_the_gun");
    const QLGeoBoundingBox2D around(kWidth / 2.0f - 40.0f, kHeight / 2.0f - 80.0f, kWidth / 2.0f + 40.0f,
                                    kHeight / 2.0f + 30.0f);
    EXPECT_GT(Changed(manning, firing, around).first, 20) << "the firing rows, not the standing one";
    YardTicks(60, [&] { return quintaro->GetCurrentKind() != 69; });
    EXPECT_LT(gun->GetQuantity(), ammunition);
    EXPECT_EQ(quintaro->GetPosture(), static_cast<uint32_t>(KRpostureAtGatling));
    Shot(Drawn(corner), "quintaro_at_the_gun_after_the_burst");
}

// Sent through the house's door, he finds its two outlaws inside: the
// staged fight has him throw one out by that door.
TEST_F(QuintaroYardViewTest, QuintaroEntersTheHouseAndThrowsAnOutlawOut) {
    KREngine& engine = Engine();
    KRElementActorPC* quintaro = Quintaro();
    quintaro->mbImmortal = 1;
    ASSERT_EQ(engine.mpFastFindGrid->mArrayBuildings.Count(), 2);
    KRSectorBuilding* house = engine.mpFastFindGrid->mArrayBuildings[1];
    ASSERT_EQ(house->mlistDoors.Count(), 1);
    KRDoor* door = *house->mlistDoors.begin();
    std::vector<KRElementActorHuman*> outlaws;
    for (KRElementActor* occupant : house->mlistOccupants) outlaws.push_back(KRElementActorHuman::AsHuman(occupant));
    ASSERT_EQ(outlaws.size(), 2u);
    YardSetDown(quintaro, door->mFirstPoint + QLGeoVector2D(0.0f, 20.0f));
    KRSequence* sequence = LaunchWalk(engine, quintaro, door->mSecondPoint, house, 0);
    ASSERT_NE(sequence, nullptr);
    const auto out = [&](const KRElementActorHuman* outlaw) {
        const KRSector* sector = outlaw->mpSprite->mpSector;
        return outlaw->IsInPlay() && sector != nullptr && (sector->mulType & KRsectorTypeBuilding) == 0;
    };
    YardTicks(400, [&] { return quintaro->mpSprite->mpSector == house; });
    ASSERT_EQ(quintaro->mpSprite->mpSector, house) << "in the house; at " << YardFeet(quintaro).x << ","
                                                   << YardFeet(quintaro).y;
    YardTicks(1500, [&] { return out(outlaws[0]) || out(outlaws[1]); });
    EXPECT_TRUE(out(outlaws[0]) || out(outlaws[1])) << "one thrown out by the door";
}

// The railway yard loaded afresh, its intro skipped and the AI started as
// the game loop starts it: the section boss's two outlaws wait in his house
// until one of the squad crosses the yard's "Lookout" stretch, then come out
// and take up their posts before the platform's west and east steps, facing
// west down the line; in the daylight the west one makes out Pellam coming
// along the line, so that the squad must deal with him first.
class OutlawsYardViewTest : public QuintaroYardViewTest {
protected:
    static void SetUpTestSuite() {
        QuintaroYardViewTest::SetUpTestSuite();
        if (!mpLevel->loaded) return;
        SkipTheIntro();
        KRArtificialIntelligence::InitAI();
    }
    // The two outlaws, in the order of their records.
    static std::vector<KRElementActorNPCVillain*> Outlaws() {
        std::vector<KRElementActorNPCVillain*> outlaws;
        for (KRElement* element : Engine().marrayActors)
            if (auto* villain = dynamic_cast<KRElementActorNPCVillain*>(element)) outlaws.push_back(villain);
        return outlaws;
    }
};

// The outlaw the script put in the house stands out of play at its door's
// inside point, undrawn, though entering left his shown flag set. With
// Pellam selected, the pointer's focus search round his feet finds no one
// there: the ground under the cursor answers. It runs before the outlaws
// come out.
TEST_F(OutlawsYardViewTest, TheOutlawPutInTheHouseTakesNoFocus) {
    KREngine& engine = Engine();
    ASSERT_EQ(engine.mpFastFindGrid->mArrayBuildings.Count(), 2);
    const KRSectorBuilding* house = engine.mpFastFindGrid->mArrayBuildings[1];
    const std::vector<KRElementActorNPCVillain*> outlaws = Outlaws();
    ASSERT_EQ(outlaws.size(), 2u);
    KRElementActorNPCVillain* putIn = outlaws[1];
    ASSERT_GE(house->mlistOccupants.Find(putIn), 0) << "the script put him in";
    ASSERT_EQ(putIn->mbInPlay, 0);
    ASSERT_EQ(putIn->mbShown, 1);
    engine.StateSelectActor(0);
    engine.StateSelectActor(2);
    ASSERT_EQ(engine.mlistSelection.Count(), 1);
    ASSERT_EQ(engine.mlistSelection[0], engine.mpPellam);
    const QLGeoPoint2D feet = YardFeet(putIn);
    int points = 0, found = 0;
    std::string first;
    for (float y = feet.y - 80.0f; y <= feet.y + 20.0f; y += 2.0f) {
        for (float x = feet.x - 30.0f; x <= feet.x + 30.0f; x += 2.0f) {
            ++points;
            KRElement* focused = nullptr;
            if (!engine.StateIsElementFocusable(QLGeoPoint2D(x, y), &focused)) continue;
            if (found++ == 0)
                first = std::to_string(x) + "," + std::to_string(y) +
                        (focused == putIn ? ": the outlaw put in" : ": type " + std::to_string(focused->mulType));
        }
    }
    EXPECT_EQ(found, 0) << "of " << points << " points; the first at " << first;
    engine.StateSelectActor(0);
}

TEST_F(OutlawsYardViewTest, TheOutlawsComeOutToGuardThePlatformsSteps) {
    KREngine& engine = Engine();
    EXPECT_EQ(engine.mbNight, 0) << "daylight, for Ysolde's mirror";
    const std::vector<KRElementActorNPCVillain*> outlaws = Outlaws();
    ASSERT_EQ(outlaws.size(), 2u);
    const auto inside = [](const KRElementActorNPCVillain* outlaw) {
        const KRSector* sector = outlaw->mpSprite->mpSector;
        return sector != nullptr && (sector->mulType & KRsectorTypeBuilding) != 0;
    };
    const QLGeoPoint2D posts[2] = {{935.0f, 1000.0f}, {1660.0f, 1035.0f}};
    const auto atPost = [&](int i) {
        return !inside(outlaws[i]) &&
               std::hypot(YardFeet(outlaws[i]).x - posts[i].x, YardFeet(outlaws[i]).y - posts[i].y) < 4.0f;
    };
    // A while in the yard's west end: they stay in.
    YardTicks(300, [] { return false; });
    EXPECT_TRUE(inside(outlaws[0]) && inside(outlaws[1])) << "in the house until the squad comes";
    // Pellam across the lookout stretch and back out of their way.
    const QLGeoPoint2D across{700.0f, 1000.0f}, back{300.0f, 1000.0f};
    ASSERT_GE(YardWalk(across, 1500), 0) << "still walking";
    ASSERT_GE(YardWalk(back, 1500), 0) << "still walking";
    YardTicks(2500, [&] { return atPost(0) && atPost(1); });
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(atPost(i)) << "at " << YardFeet(outlaws[i]).x << "," << YardFeet(outlaws[i]).y;
    }
    // On along the line towards the west steps: the west outlaw makes him
    // out before he gets there.
    KRSequence* walk = LaunchWalk(engine, engine.mpPellam, QLGeoPoint2D(880.0f, 1000.0f));
    ASSERT_NE(walk, nullptr);
    const auto made = [&] {
        return std::any_of(outlaws[0]->mvectorDetection.begin(), outlaws[0]->mvectorDetection.end(),
                           [](auto level) { return level != 0; });
    };
    YardTicks(800, made);
    EXPECT_TRUE(made()) << "Pellam made out on his way to the steps";
}

// The sound on for a suite, as the game starts it before a level loads:
// the option and the sounds folder set, and the mixer started (without it
// no sample loads and no source gets a channel). Off puts back what was.
struct SuiteSound {
    uint8_t option = 0;
    std::string folder;
    void On() {
        option = gGlobalOptions.mbSoundOption;
        folder = gGlobalOptions.mstrSoundsFolder;
        gGlobalOptions.mbSoundOption = 1;
        gGlobalOptions.mstrSoundsFolder = "Data\\Sounds";
        RMIX_init(nullptr, nullptr, nullptr);
    }
    void Off() {
        RMIX_exit();
        gGlobalOptions.mbSoundOption = option;
        gGlobalOptions.mstrSoundsFolder = folder;
    }
};

// --- Level_03: the train -----------------------------------------------------------------------------

// The yard loaded afresh with its sound on: the train (locomotive, tender,
// waggon) sets out from the main line's west end, stops at the platform,
// waits and runs on to the east end.
class RailwayTrainViewTest : public RailwayYardViewTest {
protected:
    static void SetUpTestSuite() {
        // The sound on before the level loads, so that it reads the
        // level's sound list.
        mSound.On();
        RailwayYardViewTest::SetUpTestSuite();
        if (!mpLevel->loaded) return;
        // As the game starts a level: the markers' art, the sound on, then
        // the vehicles' sound sources.
        mpLevel->engine->LoadStaticElementFromResource(&*mpLevel->resources);
        mpLevel->sound->Activate();
        mpLevel->engine->InitializeElementSoundSources();
    }
    static void TearDownTestSuite() {
        RailwayYardViewTest::TearDownTestSuite();
        mSound.Off();
    }
    static inline SuiteSound mSound;
    static KRElementMobile* Train() {
        for (KRElementMobile* mobile : Engine().marrayMobiles)
            if (mobile->mbLocomotive) return mobile;
        return nullptr;
    }
    static QLGeoPoint2D TrainAt() { return Train()->mpSprite->mPositionMap; }
    // Every part plays its animation's row for the heading east (4): seen
    // from the side, along the track.
    static void FacingEast(const char* when) {
        for (int i = 0; i < Train()->marrayParts.Count(); ++i) {
            const KRSprite& part = *Train()->marrayParts[i]->mpSprite;
            EXPECT_EQ(part.muwDirection, 4) << when << ", part " << i;
            EXPECT_EQ(part.muwRow, part.marrayRowOfAnimation[part.mulAnimation] + 4) << when << ", part " << i;
        }
    }
    // Game ticks with the sound's frame after each, the path finder's
    // thread given a moment; the ticks run.
    static int TrainTicks(int count, const std::function<bool()>& done) {
        int tick = 0;
        for (; tick < count && !done(); ++tick) {
            // The view, and so the listener, over the locomotive.
            Engine().mpointView = TrainAt() - QLGeoVector2D(kWidth / 2.0f, kHeight / 2.0f);
            if (Engine().PerformHourglass() != 0) return -1;
            mpLevel->sound->Hourglass();
            RMIX_update();
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        return tick;
    }
    static int Puffs(const KRElement* train) {
        int puffs = 0;
        if (KRTitbits* titbits = KRTitbits::mpTitbitsManager)
            for (const KRtitbitInfo& titbit : titbits->mlistTitbits)
                if (titbit.mulKind == KRtitbitMobilePuff && titbit.mpElement == train) ++puffs;
        return puffs;
    }
    // The pixels a part changes in a frame centred on it, between the
    // train drawn and hidden.
    int TrainShows(int part) {
        KRElementMobile* train = Train();
        const QLGeoPoint2D at = train->marrayParts[part]->mpSprite->mPositionMap;
        const QLGeoPoint2D corner{at.x - kWidth / 2.0f, at.y - 120.0f};
        const std::vector<uint16_t> shown = Drawn(corner);
        for (KRElementFXMasked* p : train->marrayParts) p->mbInPlay = 0;
        const std::vector<uint16_t> hidden = Drawn(corner);
        for (KRElementFXMasked* p : train->marrayParts) p->mbInPlay = 1;
        const QLGeoBoundingBox2D box = train->marrayParts[part]->mpSprite->mboxScreen - QLGeoVector2D(corner);
        return Changed(shown, hidden, box).first;
    }
    // Pellam set down on the ground at a point, standing.
    static void SetPellamDown(QLGeoPoint2D at) {
        KRElementActorPC* pellam = Engine().mpPellam;
        pellam->Teleport(at);
        pellam->mpSprite->ComputePositionAll();
    }
};

// Coupled in line on the main track, all facing east: the locomotive
// ahead, the tender and the waggon behind it.
TEST_F(RailwayTrainViewTest, TheTrainStandsCoupledOnTheTrack) {
    KRElementMobile* train = Train();
    ASSERT_NE(train, nullptr);
    ASSERT_EQ(train->marrayParts.Count(), 3);
    ASSERT_NE(train->mpRailroadSector, nullptr);
    const QLGeoPoint2D at = TrainAt();
    EXPECT_NEAR(at.x, 100.0f, 1.0f);
    EXPECT_NEAR(at.y, 1100.0f, 1.0f);
    const float offsets[] = {0.0f, -95.0f, -215.0f};
    for (int i = 0; i < 3; ++i) {
        const KRSprite& part = *train->marrayParts[i]->mpSprite;
        EXPECT_NEAR(part.mPositionMap.x, at.x + offsets[i], 1.0f) << i;
        EXPECT_NEAR(part.mPositionMap.y, at.y, 1.0f) << i;
        EXPECT_GT(TrainShows(i), 400) << i << ": drawn";
    }
    FacingEast("at the start");
}

// It sets out, puffing smoke and starting its running sound (117), brakes
// with its brake sound (116) on and halts with its front at the platform;
// a frame read back shows it there, its smoke rising from the chimney.
TEST_F(RailwayTrainViewTest, TheTrainLeavesAndStopsAtThePlatformWithSmokeAndSound) {
    KRElementMobile* train = Train();
    ASSERT_NE(train, nullptr);
    ASSERT_NE(train->mpRunningSoundA, nullptr);
    ASSERT_NE(train->mpBrakeSound, nullptr);
    EXPECT_EQ(train->mpRunningSoundA->mulSampleID, KRElementMobile::kRunningSample);
    EXPECT_EQ(train->mpBrakeSound->mulSampleID, KRElementMobile::kBrakeSample);
    const QLGeoPoint2D start = TrainAt();
    ASSERT_GE(TrainTicks(300, [&] { return TrainAt().x > start.x + 60.0f; }), 0);
    ASSERT_GT(TrainAt().x, start.x + 60.0f) << "still at the start";
    EXPECT_GT(train->mfSpeed, 0.0f);
    EXPECT_NEAR(TrainAt().y, start.y, 1.0f) << "along its track";
    int puffs = 0;
    bool running = false, braking = false;
    TrainTicks(3000, [&] {
        puffs = std::max(puffs, Puffs(train));
        running = running || train->mpRunningSoundA->mbActive || train->mpRunningSoundB->mbActive;
        braking = braking || (train->mbBrakeSoundPlaying && train->mpBrakeSound->mbActive);
        return train->mulWaitTicks > 0;
    });
    ASSERT_GT(train->mulWaitTicks, 0u) << "never stopped, at " << TrainAt().x;
    EXPECT_GT(puffs, 3) << "smoke while it ran";
    EXPECT_TRUE(running) << "the running sound started";
    EXPECT_TRUE(braking) << "the brake sound started";
    EXPECT_NEAR(TrainAt().x, 1300.0f, 8.0f) << "at the platform";
    EXPECT_NEAR(train->mfSpeed, 0.0f, 0.2f);
    EXPECT_GT(TrainShows(0), 400) << "drawn at the platform";
    FacingEast("at the platform");
    // Its smoke, standing: puffs from the chimney over the locomotive,
    // rising.
    TrainTicks(40, [&] { return Puffs(train) > 0; });
    ASSERT_GT(Puffs(train), 0);
    for (const KRtitbitInfo& puff : KRTitbits::mpTitbitsManager->mlistTitbits) {
        if (puff.mulKind != KRtitbitMobilePuff || puff.mpElement != train) continue;
        EXPECT_NEAR(puff.mPoint3D.x, TrainAt().x + 40.0f, 4.0f) << "over the chimney";
        EXPECT_GE(puff.mPoint3D.z, 58.0f) << "from its top";
    }
}

// Relies on the case before (the train waiting at the platform): Pellam
// standing on the track ahead of it holds it there past its wait; once he
// steps off it sets out again.
TEST_F(RailwayTrainViewTest, PellamOnTheTrackHoldsTheTrainUntilHeStepsOff) {
    KRElementMobile* train = Train();
    ASSERT_GT(train->mulWaitTicks, 0u) << "waiting since the case before";
    KRElementActorPC* pellam = Engine().mpPellam;
    SetPellamDown({1460, 1180});
    ASSERT_GE(YardWalk({1460, 1100}, 200), 0) << "still walking";
    EXPECT_NE(train->mpRailroadSector->mlistOccupants.Find(KRElementOf(pellam)), -1) << "on the track";
    const QLGeoPoint2D stop = TrainAt();
    TrainTicks(400, [] { return false; });
    EXPECT_EQ(TrainAt(), stop) << "held";
    EXPECT_GT(train->mulWaitTicks, 0u);
    ASSERT_GE(YardWalk({1460, 1200}, 200), 0) << "still walking";
    const int ticks = TrainTicks(300, [&] { return TrainAt().x > stop.x + 5.0f; });
    EXPECT_GT(TrainAt().x, stop.x + 5.0f) << "still held";
    EXPECT_LT(ticks, 100);
    FacingEast("leaving the platform");
}

// Relies on the case before (the train running east from the platform):
// Pellam setting out across the track before it steps aside and keeps
// clear of it while it passes.
TEST_F(RailwayTrainViewTest, OneCrossingItsPathStepsAside) {
    KRElementMobile* train = Train();
    ASSERT_GT(train->mfSpeed, 0.0f) << "running since the case before";
    KRElementActorPC* pellam = Engine().mpPellam;
    SetPellamDown({2050, 1200});
    // He sets out as its rear comes up to him.
    TrainTicks(1500, [&] { return train->mRearPoint.x > 1760.0f; });
    ASSERT_GT(train->mRearPoint.x, 1760.0f);
    KRSequence* const sequence = SendWalking(Engine(), pellam, {2050, 1000}).sequence;
    bool aside = false, struck = false;
    float rearWhenCrossed = -1.0f;
    TrainTicks(1500, [&] {
        aside = aside || pellam->GetCurrentKind() == KRElementActor::kCrossRailroadOrder;
        struck = struck || train->mSectorMoving.IsInside_p(YardFeet(pellam));
        if (rearWhenCrossed < 0.0f && YardFeet(pellam).y < 1100.0f) rearWhenCrossed = train->mRearPoint.x;
        return sequence->IsToBeDeleted();
    });
    EXPECT_TRUE(aside) << "stepped aside";
    EXPECT_FALSE(struck) << "never inside the train's body";
    ASSERT_TRUE(sequence->IsToBeDeleted()) << "still walking at " << YardFeet(pellam).x << "," << YardFeet(pellam).y;
    EXPECT_GT(rearWhenCrossed, YardFeet(pellam).x) << "crossed behind its rear";
    EXPECT_LT(std::hypot(YardFeet(pellam).x - 2050.0f, YardFeet(pellam).y - 1000.0f), 3.0f) << "across";
}

// A quick save while the train runs and a load put it back at the same
// place, its parts too, with the same speed.
TEST_F(RailwayTrainViewTest, AQuickSaveAndLoadKeepsTheRunningTrain) {
    KREngine& engine = Engine();
    TrainTicks(3000, [] { return Train()->mfSpeed > 0.3f && Train()->mulWaitTicks == 0; });
    KRElementMobile* train = Train();
    ASSERT_GT(train->mfSpeed, 0.3f) << "running";
    const QLGeoPoint2D at = TrainAt();
    const float speed = train->mfSpeed, target = train->mfTargetSpeed, acceleration = train->mfAcceleration;
    std::vector<QLGeoPoint2D> parts;
    for (KRElementFXMasked* part : train->marrayParts) parts.push_back(part->mpSprite->mPositionMap);
    const std::string name = "TrainQuickSave";
    KRMinimap minimap;
    KRGame game;
    game.mpEngine = &engine;
    struct Borrowed {
        KRGame& game;
        ~Borrowed() { game.mpEngine = nullptr; }
    } borrowed{game};
    mpLevel->log.Clear();
    ASSERT_TRUE(engine.WriteSavedGame(name, nullptr)) << testing::PrintToString(mpLevel->log.Lines());
    TrainTicks(50, [] { return false; });
    ASSERT_NE(TrainAt(), at) << "moved on before the load";
    ASSERT_TRUE(engine.ReadSavedGame(name, nullptr, KRReadReason::kInGameList)) << testing::PrintToString(mpLevel->log.Lines());
    QLFile::Delete(KRGame::SaveFolder() + name);
    train = Train();
    ASSERT_NE(train, nullptr);
    EXPECT_EQ(TrainAt(), at);
    EXPECT_EQ(train->mfSpeed, speed);
    EXPECT_EQ(train->mfTargetSpeed, target);
    EXPECT_EQ(train->mfAcceleration, acceleration);
    ASSERT_EQ(train->marrayParts.Count(), static_cast<int>(parts.size()));
    for (int i = 0; i < train->marrayParts.Count(); ++i)
        EXPECT_EQ(train->marrayParts[i]->mpSprite->mPositionMap, parts[static_cast<size_t>(i)]) << i;
    TrainTicks(5, [] { return false; });
    EXPECT_GT(TrainAt().x, at.x) << "runs on";
}

// --- Level_03's station bound to the train ---------------------------------------------------

// Level_03 loaded afresh with its script, which binds the station's two
// doors to the train (the first vehicle) as the level starts; Pellam on
// the platform walks in by one of them and out by the other.
class StationWaggonViewTest : public RailwayYardViewTest {
protected:
    static KRSectorBuilding* Station() {
        const KRFastFindGrid* grid = Engine().mpFastFindGrid;
        return grid != nullptr && grid->mArrayBuildings.Count() > 0 ? grid->mArrayBuildings[0] : nullptr;
    }
    static KRElementMobile* Train() {
        const KREngine& engine = Engine();
        return engine.marrayMobiles.Count() > 0 ? engine.marrayMobiles[0] : nullptr;
    }
    // Pellam's walk through a door as a click on it sends him, ticked
    // until it ends: the ticks it took, or -1 when no route was found or
    // he still walks.
    static int ThroughDoor(const KRDoor* door, int ticks) {
        KREngine& engine = Engine();
        KRSequence* sequence =
            LaunchWalk(engine, engine.mpPellam, door->mMiddlePoint, door->mpSectorDoor, door->muwFirstLayer);
        if (sequence == nullptr) return -1;
        int tick = 0;
        for (; tick < ticks && !sequence->IsToBeDeleted(); ++tick) {
            if (engine.PerformHourglass() != 0) return -1;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return sequence->IsToBeDeleted() ? tick : -1;
    }
};

// The vehicle whose part is the platform's big Gatling gun is the level's
// big Gatling vehicle; the train is not.
TEST_F(RailwayYardViewTest, ThePlatformsGatlingPartMakesItsVehicleTheBigGatling) {
    const KREngine& engine = Engine();
    ASSERT_NE(engine.mpBigGattling, nullptr);
    const KRElementMobile* found = nullptr;
    for (KRElementMobile* mobile : engine.marrayMobiles)
        for (const KRElementFXMasked* part : mobile->marrayParts)
            if (part->mpSprite->mstrFileName == "Level10_Big Gattling") found = mobile;
    EXPECT_EQ(engine.mpBigGattling, found);
    EXPECT_NE(engine.mpBigGattling, engine.marrayMobiles[0]) << "the train";
}

// Bound before the second tick: the train holds the station's doors, each
// marked a train door; the steps' free doors and the other vehicles are
// left alone.
TEST_F(StationWaggonViewTest, TheScriptBindsTheStationsDoorsToTheTrain) {
    KREngine& engine = Engine();
    KRSectorBuilding* station = Station();
    KRElementMobile* train = Train();
    ASSERT_TRUE(station != nullptr && train != nullptr);
    ASSERT_EQ(station->mlistDoors.Count(), 2);
    ASSERT_EQ(train->mlistTrainDoors.Count(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(train->mlistTrainDoors[i], station->mlistDoors[i]);
        EXPECT_EQ(station->mlistDoors[i]->mbTrainDoor, 1);
    }
    for (int i = 1; i < engine.marrayMobiles.Count(); ++i) EXPECT_EQ(engine.marrayMobiles[i]->mlistTrainDoors.Count(), 0);
    int free = 0;
    for (const KRDoor* door : engine.mpFastFindGrid->mArrayDoors)
        if (door != nullptr && door->mulKind == KRDoor::kDefault) {
            ++free;
            EXPECT_EQ(door->mbTrainDoor, 0);
        }
    EXPECT_EQ(free, 2) << "the platform's steps";
    EXPECT_EQ(mpLevel->log.Count("SetBuildingAsTrainWaggon"), 0u);
    EXPECT_EQ(mpLevel->log.Count("invalid actor"), 0u) << "the vehicle found among the elements";
}

// The key that shows every door: the station's doors, train doors now,
// are filled by the train over the elements drawn, so Pellam standing in
// the west doorway is tinted too; his figure elsewhere is not.
TEST_F(StationWaggonViewTest, ShowingAllDoorsHasTheTrainFillItsDoorsOverTheElements) {
    KREngine& engine = Engine();
    KRSectorBuilding* station = Station();
    KRElementActorPC* pellam = engine.mpPellam;
    ASSERT_TRUE(station != nullptr && pellam != nullptr);
    const KRDoor* door = station->mlistDoors[0];
    ASSERT_TRUE(door->mbTrainDoor);
    KRSprite& sprite = *KRElementOf(pellam)->mpSprite;
    const QLGeoPoint2D was = sprite.mPositionMap;
    sprite.SetPositionMap(door->mMiddlePoint + QLGeoVector2D(0.0f, 4.0f));
    sprite.ComputePositionAll();
    KRDrawManager gameLayer(&mpLevel->manager);
    const QLGeoPoint2D corner{1150, 800};
    const std::vector<uint16_t> plain = Drawn(corner);
    KRElementOf(pellam)->mbInPlay = 0;
    const std::vector<uint16_t> empty = Drawn(corner);
    KRElementOf(pellam)->mbInPlay = 1;
    mInput.mubShowAllDoors = 1;
    const std::vector<uint16_t> doors = Drawn(corner);
    mInput.mubShowAllDoors = 0;
    const float x = door->mMiddlePoint.x - corner.x;
    const QLGeoBoundingBox2D leaf(x - 22.0f, 872.0f - corner.y, x + 22.0f, 950.0f - corner.y);
    int figure = 0, tinted = 0;
    for (int py = 0; py < kHeight; ++py)
        for (int px = 0; px < kWidth; ++px) {
            const size_t at = static_cast<size_t>(py) * kWidth + static_cast<size_t>(px);
            if (plain[at] == empty[at] || !leaf.IsInside_p(QLGeoPoint2D(px, py))) continue;
            ++figure;
            tinted += doors[at] != plain[at] ? 1 : 0;
        }
    sprite.SetPositionMap(was);
    sprite.ComputePositionAll();
    Drawn(corner);
    ASSERT_GT(figure, 150) << "Pellam in the doorway";
    EXPECT_GT(tinted, figure * 9 / 10) << "the door filled over him";
    EXPECT_EQ(door->mbDisplayRequested, 0) << "drawn once";
}

// From the platform before the west door he walks into the station by it
// (a train door now) and leaves by the east one onto the platform.
TEST_F(StationWaggonViewTest, PellamWalksInByTheWaggonsDoorAndOutByTheStations) {
    KREngine& engine = Engine();
    KRElementActorPC* pellam = engine.mpPellam;
    KRSectorBuilding* station = Station();
    ASSERT_TRUE(pellam != nullptr && station != nullptr);
    const KRDoor* in = station->mlistDoors[0];
    const KRDoor* out = station->mlistDoors[1];
    ASSERT_TRUE(in->mbTrainDoor && out->mbTrainDoor);
    ASSERT_NE(in->mpSectorDoor, nullptr);
    ASSERT_NE(out->mpSectorDoor, nullptr);
    // Set down on the boards before the west door.
    const QLGeoPoint2D before = in->mFirstPoint + QLGeoVector2D(0.0f, 15.0f);
    KRSector* boards = nullptr;
    uint16_t layer = 0;
    ASSERT_GE(engine.mpFastFindGrid->GetSectorScreenAccessible(before, boards, layer), 0);
    pellam->mpSprite->SetPositionMap(before);
    pellam->mpSprite->mpSector = boards;
    pellam->mpSprite->muwLevel = layer;
    pellam->mpSprite->ComputePositionAll();
    ASSERT_EQ(layer, 1) << "on the boards";
    const int walkIn = ThroughDoor(in, 1500);
    ASSERT_GE(walkIn, 0) << "at " << YardFeet(pellam).x << "," << YardFeet(pellam).y;
    EXPECT_GT(walkIn, 5) << "a walk, not a jump";
    EXPECT_EQ(pellam->mpSprite->mpSector, station) << "inside, at " << YardFeet(pellam).x << "," << YardFeet(pellam).y;
    // Selected inside, he has his building's doors highlighted: as train
    // doors they are flagged and drawn by the train over everything, which
    // clears the flags. The game's layer over the draw manager fills them.
    KRDrawManager gameLayer(&mpLevel->manager);
    const QLGeoPoint2D corner{1150, 800};
    engine.StateSelectActor(0);
    const std::vector<uint16_t> plain = Drawn(corner);
    engine.StateSelectActor(2);
    ASSERT_EQ(engine.mlistSelection.Count(), 1);
    ASSERT_EQ(engine.mlistSelection[0], pellam);
    const std::vector<uint16_t> highlighted = Drawn(corner);
    engine.StateSelectActor(0);
    for (const KRDoor* door : {in, out}) {
        const float x = door->mMiddlePoint.x - corner.x;
        const QLGeoBoundingBox2D leaf(x - 22.0f, 872.0f - corner.y, x + 22.0f, 950.0f - corner.y);
        EXPECT_GT(Changed(plain, highlighted, leaf).first, 1500) << "the door at " << door->mMiddlePoint.x;
        EXPECT_EQ(door->mbDisplayRequested, 0);
    }
    const int walkOut = ThroughDoor(out, 1500);
    ASSERT_GE(walkOut, 0) << "at " << YardFeet(pellam).x << "," << YardFeet(pellam).y;
    EXPECT_GT(walkOut, 5) << "a walk, not a jump";
    ASSERT_NE(pellam->mpSprite->mpSector, nullptr);
    EXPECT_NE(pellam->mpSprite->mpSector, station) << "out again";
    EXPECT_EQ(pellam->mpSprite->mpSector, out->mpFirstSector) << "on the boards";
    EXPECT_LT(std::hypot(YardFeet(pellam).x - out->mFirstPoint.x, YardFeet(pellam).y - out->mFirstPoint.y), 40.0f)
        << "before the east door, at " << YardFeet(pellam).x << "," << YardFeet(pellam).y;
}

// Riding in Level_02: Pellam mounts the first saddled horse of the parking
// below the gate tower's balcony, rides it out and back into the parking,
// where it ends tied up with him in the saddle; riding, he makes the second
// horse follow his own and a right click lets it go; a quick save and load
// while he rides keeps rider and horse together. Every case keeps the
// horse's walk and the rider's in step (no synchronisation report).
class HorsesRideViewTest : public BrannockViewTest {
protected:
    void SetUp() override {
        BrannockViewTest::SetUp();
        HoldTheGuards();
        Pellam()->mbImmortal = 1;
        mpLevel->log.Clear();
    }
    void TearDown() override {
        EXPECT_EQ(mpLevel->log.Count("Synchronisation of horse"), 0u)
            << testing::PrintToString(mpLevel->log.Lines());
    }
    static KRElementActorHorse* Horse(int index) { return Engine().marrayHorses[index]; }
    static bool InTheSaddle(KRElementActorPC* rider, KRElementActorHorse* horse) {
        return rider->mpHorse == horse && horse->mpRider == rider && rider->GetPosture() == KRpostureRiding;
    }
    static float Apart(const KRElement* a, const KRElement* b) {
        const QLGeoVector2D d = Feet(a) - Feet(b);
        return std::hypot(d.x, d.y);
    }
    // The rider sent to a ground point at a walk, as a click on the ground
    // sends him; the ticks run until his horse stands there.
    static void RideTo(KRElementActorPC* rider, QLGeoPoint2D to, int ticks) {
        SendWalking(Engine(), rider, to);
        KRElementActorHorse* horse = rider->mpHorse;
        Ticks(ticks, [&] {
            return horse != nullptr && horse->mpRunningElement == nullptr && rider->mpRunningElement == nullptr &&
                   std::hypot(Feet(horse).x - to.x, Feet(horse).y - to.y) < 12.0f;
        });
    }
    // Pellam set down beside the first horse, clicks it and mounts.
    void Mount() {
        KRElementActorHorse* horse = Horse(0);
        KRElementActorPC* pellam = Pellam();
        PlacePellam(Feet(horse) + QLGeoVector2D(-70.0f, 20.0f));
        Ticks(2, [] { return false; });
        const std::optional<QLGeoPoint2D> on = PointOn(horse, pellam, static_cast<KRfocus>(1));
        ASSERT_TRUE(on.has_value());
        Click(2, KRactionNone, *on);
        Ticks(600, [&] { return InTheSaddle(pellam, horse) && pellam->mpRunningElement == nullptr; });
        ASSERT_TRUE(InTheSaddle(pellam, horse))
            << "Pellam at " << Feet(pellam).x << "," << Feet(pellam).y << " posture " << pellam->GetPosture();
    }
};

TEST_F(HorsesRideViewTest, PellamMountsRidesOutAndBackIntoTheParkingAndEndsTiedUp) {
    KRElementActorHorse* horse = Horse(0);
    KRElementActorPC* pellam = Pellam();
    ASSERT_EQ(Engine().marrayHorses.Count(), 3);
    Mount();
    if (HasFatalFailure()) return;
    // Out of the parking toward the well, the rider on the horse all along.
    const QLGeoPoint2D out(1560.0f, 740.0f);
    ASSERT_NE(Ground(out), nullptr);
    RideTo(pellam, out, 600);
    EXPECT_LT(std::hypot(Feet(horse).x - out.x, Feet(horse).y - out.y), 12.0f)
        << "the horse at " << Feet(horse).x << "," << Feet(horse).y;
    EXPECT_TRUE(InTheSaddle(pellam, horse));
    EXPECT_LT(Apart(pellam, horse), 2.0f) << "rider and horse stay together";
    EXPECT_EQ(horse->mbTiedUp, 0) << "out of the parking";
    // Back into the parking's strip, to the spot it stood on, where it is
    // tied up.
    const QLGeoPoint2D parking(1708.0f, 812.0f);
    RideTo(pellam, parking, 600);
    EXPECT_TRUE(InTheSaddle(pellam, horse));
    EXPECT_LT(Apart(pellam, horse), 2.0f);
    EXPECT_EQ(horse->mbTiedUp, 1) << "the horse at " << Feet(horse).x << "," << Feet(horse).y;
    // The frame read back: Pellam drawn in the saddle, above the horse's
    // feet.
    const QLGeoPoint2D feet = Feet(horse), corner = feet - QLGeoVector2D(160.0f, 150.0f);
    const std::vector<uint16_t> with = Drawn(corner);
    const QLGeoPoint2D riderFeet = Feet(pellam);
    pellam->mpSprite->SetPositionMap(riderFeet + QLGeoVector2D(0.0f, 400.0f));
    pellam->mpSprite->ComputePositionAll();
    const std::vector<uint16_t> without = Drawn(corner);
    pellam->mpSprite->SetPositionMap(riderFeet);
    pellam->mpSprite->ComputePositionAll();
    const auto [saddle, elsewhere] = Changed(with, without, QLGeoBoundingBox2D(120.0f, 60.0f, 200.0f, 150.0f));
    EXPECT_GT(saddle, 150) << "Pellam drawn on the horse";
    EXPECT_LT(elsewhere, 40);
}

// Relies on the case before: Pellam rides the first horse.
TEST_F(HorsesRideViewTest, AClickOnTheSecondHorseMakesItFollowAndARightClickLetsItGo) {
    KRElementActorHorse* ridden = Horse(0);
    KRElementActorHorse* second = Horse(1);
    KRElementActorPC* pellam = Pellam();
    if (!InTheSaddle(pellam, ridden)) Mount();
    if (HasFatalFailure()) return;
    const std::optional<QLGeoPoint2D> on = PointOn(second, pellam, static_cast<KRfocus>(1));
    ASSERT_TRUE(on.has_value()) << "another horse takes a rider's click";
    EXPECT_EQ(second->MouseFocus(pellam)->muwPointer, 187);
    Click(2, KRactionNone, *on);
    Ticks(400, [&] { return ridden->mpFollower == second; });
    ASSERT_EQ(ridden->mpFollower, second);
    EXPECT_EQ(second->GetLeader(), ridden);
    // Riding off, the follower comes along behind.
    const QLGeoPoint2D out(1560.0f, 740.0f);
    RideTo(pellam, out, 600);
    Ticks(300, [&] { return Apart(second, ridden) < 60.0f; });
    EXPECT_LT(Apart(second, ridden), 90.0f) << "the follower at " << Feet(second).x << "," << Feet(second).y;
    EXPECT_TRUE(InTheSaddle(pellam, ridden));
    // A right click with Pellam standing on his horse lets the follower go.
    KREngine& engine = Engine();
    engine.StateSelectActor(2);
    KRrawInput input;
    input.mCursor = QLGeoPoint2D((out.x + 40.0f - engine.mpointView.x) * engine.mfZoom,
                                 (out.y - engine.mpointView.y) * engine.mfZoom);
    input.muwClicks = KRrawInput::kClickRight;
    engine.PerformEvaluateInput(input);
    EXPECT_EQ(ridden->mpFollower, nullptr);
    EXPECT_EQ(second->mbTiedUp, 0) << "untied";
    EXPECT_TRUE(InTheSaddle(pellam, ridden));
}

// Relies on Pellam riding (mounted again when run alone).
TEST_F(HorsesRideViewTest, AQuickSaveAndLoadWhileRidingKeepsRiderAndHorseTogether) {
    KREngine& engine = Engine();
    if (!InTheSaddle(Pellam(), Horse(0))) Mount();
    if (HasFatalFailure()) return;
    const QLGeoPoint2D feet = Feet(Pellam());
    const std::string name = "HorsesRideQuickSave";
    KRMinimap minimap;
    KRGame game;
    game.mpEngine = &engine;
    struct Borrowed {
        KRGame& game;
        ~Borrowed() { game.mpEngine = nullptr; }
    } borrowed{game};
    ASSERT_TRUE(engine.WriteSavedGame(name, nullptr)) << testing::PrintToString(mpLevel->log.Lines());
    ASSERT_TRUE(engine.ReadSavedGame(name, nullptr, KRReadReason::kInGameList)) << testing::PrintToString(mpLevel->log.Lines());
    QLFile::Delete(KRGame::SaveFolder() + name);
    // The loaded elements are new: the guards are found again.
    mGuards.clear();
    for (KRElement* element : engine.marrayActors)
        if (auto* villain = dynamic_cast<KRElementActorNPCVillain*>(element)) mGuards.push_back(villain);
    HoldTheGuards();
    KRElementActorPC* pellam = Pellam();
    ASSERT_NE(pellam, nullptr);
    ASSERT_EQ(engine.marrayHorses.Count(), 3);
    KRElementActorHorse* horse = pellam->mpHorse;
    ASSERT_NE(horse, nullptr) << "he still rides";
    EXPECT_EQ(horse->mpRider, pellam);
    EXPECT_EQ(pellam->GetPosture(), KRpostureRiding);
    EXPECT_LT(std::hypot(Feet(pellam).x - feet.x, Feet(pellam).y - feet.y), 1.0f);
    EXPECT_LT(Apart(pellam, horse), 2.0f);
    // And rides on, the two together.
    const QLGeoPoint2D to = feet + QLGeoVector2D(-80.0f, 0.0f);
    RideTo(pellam, to, 600);
    EXPECT_LT(std::hypot(Feet(horse).x - to.x, Feet(horse).y - to.y), 12.0f);
    EXPECT_TRUE(InTheSaddle(pellam, horse));
    EXPECT_LT(Apart(pellam, horse), 2.0f);
}

// The villains' spare horse, free toward the mill: the level's script keeps
// it from them until the alarm; then the well's patroller, made a mounted
// patroller, fetches it on his way back to his round, mounts and rides on.
class HorsesVillainViewTest : public BrannockViewTest {};

TEST_F(HorsesVillainViewTest, TheSpareHorseFreedByTheAlarmIsTakenByThePatrollerWhoRidesOnHisRound) {
    KREngine& engine = Engine();
    ASSERT_EQ(engine.marrayHorses.Count(), 3);
    KRElementActorHorse* spare = engine.marrayHorses[2];
    KRElementActorNPCVillain* patroller = mGuards[0];
    HoldTheGuards();
    Ticks(30, [] { return false; });
    EXPECT_EQ(spare->mwScriptIndex, 35) << "the script's actor";
    EXPECT_EQ(spare->mbForbiddenForAI, 1) << "kept from the villains";
    EXPECT_EQ(engine.marrayHorses[0]->mbForbiddenForAI, 0);
    // Where it grazes, a search that would take any horse he sees leaves it.
    patroller->mView.muwMaxRadius = std::max<uint16_t>(patroller->mView.muwMaxRadius, 500);
    const KRposition far{Feet(patroller).x + 400.0f, Feet(patroller).y, patroller->mpSprite->mpSector, 0};
    patroller->LookForFreeHorses(far, 0x1200);
    EXPECT_LT(patroller->mlistFreeHorses.Find(spare), 0);
    EXPECT_EQ(spare->mbTiedUp, 1);
    // The lookout raises the alarm: the script's next period frees it.
    mGuards[5]->mulAlertStatus = 2;
    Ticks(60, [&] { return spare->mbForbiddenForAI == 0; });
    EXPECT_EQ(spare->mbForbiddenForAI, 0) << "freed by the alarm";
    mGuards[5]->mulAlertStatus = 0;
    // The patroller, mounted from now on, goes back to his round.
    patroller->ScriptUnlockAI();
    patroller->mbMountedPatroller = 1;
    patroller->ReturnToDutyStandardProcedure();
    Ticks(1500, [&] { return patroller->IsRiding() && patroller->GetPosture() == KRpostureRiding; });
    ASSERT_EQ(patroller->mpHorse, spare) << "state " << patroller->mulAIState << "," << patroller->mulSubstate
                                         << " at " << Feet(patroller).x << "," << Feet(patroller).y;
    EXPECT_EQ(spare->mpRider, patroller);
    // And rides on along his round, the two together.
    const QLGeoPoint2D mounted = Feet(spare);
    Ticks(800, [&] { return std::hypot(Feet(spare).x - mounted.x, Feet(spare).y - mounted.y) > 150.0f; });
    EXPECT_GT(std::hypot(Feet(spare).x - mounted.x, Feet(spare).y - mounted.y), 150.0f)
        << "state " << patroller->mulAIState << "," << patroller->mulSubstate;
    EXPECT_EQ(patroller->mpHorse, spare);
    EXPECT_LT(std::hypot(Feet(patroller).x - Feet(spare).x, Feet(patroller).y - Feet(spare).y), 2.0f);
}

// --- Level_02's guards and what they take for a foe or a find ---------------------------------------

// The level loaded afresh and started as the game loop starts it: the AI,
// then every animal (the horses take their parking). The squad cannot be
// killed; each case holds every guard but its own.
class GuardsBrainViewTest : public BrannockViewTest {
protected:
    static void SetUpTestSuite() {
        BrannockViewTest::SetUpTestSuite();
        if (!mpLevel->loaded) return;
        for (KRElementActor* actor : Engine().marrayActors)
            if (auto* animal = dynamic_cast<KRElementActorAnimal*>(actor)) animal->InitAnimal();
    }
    void SetUp() override {
        BrannockViewTest::SetUp();
        for (KRElementActorPC* character : Engine().mlistPC) character->mbImmortal = 1;
    }
    // The guard let go of the script's hold, knowing that intruders are
    // about (as a noise he could not place leaves him).
    static void Free(KRElementActorNPCVillain* guard) {
        guard->ScriptUnlockAI();
        guard->mulAwareness = 4;
    }
    // A guard's state and substate appended to a trace when they change.
    static void Trace(std::string& trace, const KRElementActorNPCVillain* guard) {
        const std::string state = " " + std::to_string(guard->mulAIState) + "," + std::to_string(guard->mulSubstate);
        if (trace.size() < 600 &&
            (trace.size() < state.size() || trace.compare(trace.size() - state.size(), state.size(), state) != 0))
            trace += state;
    }
};

// The second horse, let go in the parking, strolls. The gate guard sees it,
// catches it, walks up and mounts, rides it back to his post and gets down
// there; let go, it is nobody's and strolls again.
TEST_F(GuardsBrainViewTest, AHorseAGuardCaughtAndRodeBackStrollsAgain) {
    KRElementActorHorse* horse = Engine().marrayHorses[1];
    KRElementActorNPCVillain* gate = mGuards[1];
    HoldTheGuards(gate);
    ASSERT_EQ(horse->mbHasParking, 1);
    ASSERT_EQ(horse->mbTiedUp, 1);
    // A rider's right click lets his follower go: it stands untied.
    horse->mbTiedUp = 0;
    Ticks(2, [] { return false; });
    ASSERT_EQ(horse->mbStrolling, 1);
    Free(gate);
    gate->mubHobby = 20;  // one who keeps to his place
    const QLGeoPoint2D post = Feet(gate);
    ASSERT_GT(std::hypot(Feet(horse).x - post.x, Feet(horse).y - post.y), 200.0f);
    // His sight reports the loose horse.
    KRStimulus sees(KRArtificialMalignity::kStrollingHorse, KRStimulus::kElement);
    sees.mpElement = horse;
    gate->Think(sees);
    ASSERT_EQ(gate->mulSubstate, 148u);
    EXPECT_EQ(horse->mpClaimedBy, gate);
    Ticks(1, [] { return false; });
    EXPECT_EQ(horse->mbStrolling, 0) << "caught";
    std::string trace;
    bool rode = false;
    Ticks(3000, [&] {
        Trace(trace, gate);
        rode = rode || gate->mpHorse == horse;
        return rode && gate->mpHorse == nullptr && gate->mulSubstate != 143;
    });
    ASSERT_TRUE(rode) << trace;
    EXPECT_EQ(trace, " 2,148 2,147 2,143 2,128");
    EXPECT_LT(std::hypot(Feet(horse).x - post.x, Feet(horse).y - post.y), 20.0f) << "at his post";
    EXPECT_EQ(horse->mpClaimedBy, nullptr);
    EXPECT_EQ(horse->mpRider, nullptr);
    Ticks(2, [] { return false; });
    EXPECT_EQ(horse->mbStrolling, 1) << "strolling again";
}

// Pellam sets his scarecrow down before the drunk by the campfire, who
// knows that intruders are about: the guard makes it out for a man and
// fires at it until he sees through it; then he fires no more and goes
// back to his post.
TEST_F(GuardsBrainViewTest, AGuardFiresAtPellamsScarecrowUntilHeSeesThroughIt) {
    KREngine& engine = Engine();
    KRElementActorNPCVillain* guard = mGuards[2];
    HoldTheGuards();
    auto* pellam = dynamic_cast<KRPellam*>(engine.mpPellam);
    ASSERT_NE(pellam, nullptr);
    ASSERT_EQ(pellam->mbHasScarecrow, 1);
    // Some 150 from his post by the campfire, across the yard.
    const QLGeoPoint2D spot = guard->mPostPosition + QLGeoVector2D(130.0f, 70.0f);
    PlacePellam(spot + QLGeoVector2D(30.0f, 20.0f));
    // The skill armed and a click on the ground before him.
    Click(2, KRactionScareCrow, spot);
    Ticks(600, [&] { return pellam->mbHasScarecrow == 0; });
    ASSERT_EQ(pellam->mbHasScarecrow, 0) << "set down";
    KRElement* scarecrow = pellam->mpScarecrow;
    ASSERT_LT(std::hypot(Feet(scarecrow).x - spot.x, Feet(scarecrow).y - spot.y), 20.0f);
    ASSERT_EQ(KRArtificialIntelligence::mpTheScareCrow, scarecrow);
    // Pellam goes off out of his sight.
    PlacePellam(QLGeoPoint2D(2010.0f, 1195.0f));
    Free(guard);
    int8_t cartridges = guard->mubCartridgesLeft;
    int shots = 0, shotsAfter = 0, tick = 0, madeOut = -1;
    std::string trace;
    Ticks(2000, [&] {
        ++tick;
        Trace(trace, guard);
        if (guard->mubCartridgesLeft < cartridges) {
            if (madeOut < 0) {
                ++shots;
                EXPECT_EQ(guard->GetAITarget(), scarecrow);
            } else {
                ++shotsAfter;
            }
        }
        cartridges = guard->mubCartridgesLeft;
        if (madeOut < 0 && guard->muwSuspectLevels[2] >= 8192) madeOut = tick;
        return madeOut >= 0 && tick > madeOut + 600;
    });
    EXPECT_GE(shots, 1) << trace;
    ASSERT_GE(madeOut, 0) << "never saw through it: " << trace;
    EXPECT_EQ(shotsAfter, 0) << trace;
    EXPECT_EQ(guard->mulAIState, 2u) << trace;
}

// The patroller round the well makes Pellam out walking past him 110 away
// in the open, a free line of fire between them: he opens fire and keeps
// firing from where he stands, the clear-shot flag his shot sets weighing
// for it.
TEST_F(GuardsBrainViewTest, AGuardWithAFreeLineOfFireShootsFromWhereHeStands) {
    KRElementActorNPCVillain* guard = mGuards[0];
    HoldTheGuards();
    // On his round by the well, looking east along the yard.
    const QLGeoPoint2D at(1280.0f, 860.0f);
    PlaceGuard(guard, at);
    const QLGeoVector2D ahead(1.0f, 0.0f), side(0.0f, 1.0f);
    guard->mpSprite->muwDirection = static_cast<uint16_t>(ahead.GetSector0to15(0.57357645f));
    guard->mView.mViewDirection = ahead;
    PlacePellam(at + ahead * 150.0f - side * 100.0f);
    Free(guard);
    SendWalking(Engine(), Pellam(), at + ahead * 150.0f + side * 100.0f);
    // A shot fired from where he stands: in 152 right after a shot of his
    // in 152, with nothing between and his feet where they were.
    int8_t cartridges = guard->mubCartridgesLeft;
    std::vector<KRsubstate> since;
    KRsubstate previous = 0;
    QLGeoPoint2D lastShot = at;
    int shots = 0, fromStand = 0;
    std::string trace;
    Ticks(1500, [&] {
        Trace(trace, guard);
        since.push_back(guard->mulSubstate);
        if (guard->mubCartridgesLeft < cartridges) {
            ++shots;
            if (previous == 152 && std::all_of(since.begin(), since.end(), [](KRsubstate s) { return s == 152; }) &&
                std::hypot(Feet(guard).x - lastShot.x, Feet(guard).y - lastShot.y) < 1.0f)
                ++fromStand;
            previous = guard->mulSubstate;
            lastShot = Feet(guard);
            since.clear();
        }
        cartridges = guard->mubCartridgesLeft;
        return fromStand >= 2;
    });
    EXPECT_EQ(guard->mbBattleFlag, 1) << "the line of fire was free";
    EXPECT_GE(fromStand, 2) << shots << " shots:" << trace;
}

// Brannock on the gate tower's balcony above the parking: with the pointer
// resting on the second horse the preview's dots show the jump, and a click
// sends him running to the balcony's edge and jumping into its saddle
// along them.
class HorsesJumpViewTest : public BrannockViewTest {
protected:
    // Brannock set down on the balcony, the last layer's floor 40 up.
    static void OnTheBalcony(KRElementActorPC* brannock, QLGeoPoint2D at) {
        KRSprite& sprite = *KRElementOf(brannock)->mpSprite;
        KRSector* sector = nullptr;
        ASSERT_GE(Engine().mpFastFindGrid->GetSector(at, 1, sector), 0);
        ASSERT_NE(sector, nullptr);
        sprite.SetPositionMap(at);
        sprite.mpSector = sector;
        sprite.muwLevel = 1;
        // Its floor is the top of the balcony's sight obstacle.
        auto* planks = dynamic_cast<KRSectorMotionArea*>(sector);
        ASSERT_NE(planks, nullptr);
        sprite.SetObstacle(planks->GetProjectionArea(at));
        ASSERT_NE(sprite.mpPlane, nullptr);
        sprite.ComputePositionAll();
    }
    // The ground distance from a point to the polyline of the points.
    static float FromLine(const std::vector<QLGeoPoint3D>& line, QLGeoPoint3D p) {
        float best = 1e9f;
        for (size_t i = 0; i + 1 < line.size(); ++i) {
            const QLGeoPoint3D a = line[i], b = line[i + 1];
            const float dx = b.x - a.x, dy = b.y - a.y, length = dx * dx + dy * dy;
            const float t = length > 0.0f ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length, 0.0f, 1.0f) : 0.0f;
            best = std::min(best, std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy)));
        }
        return best;
    }
};

TEST_F(HorsesJumpViewTest, BrannockJumpsFromTheBalconyOntoTheSecondHorseAlongThePreviewDots) {
    KREngine& engine = Engine();
    ASSERT_EQ(engine.marrayHorses.Count(), 3);
    KRElementActorHorse* horse = engine.marrayHorses[1];
    KRElementActorPC* brannock = Brannock();
    ASSERT_NE(brannock, nullptr);
    HoldTheGuards();
    brannock->mbImmortal = 1;
    mpLevel->log.Clear();
    OnTheBalcony(brannock, QLGeoPoint2D(1770.0f, 812.0f));
    if (HasFatalFailure()) return;
    Ticks(2, [] { return false; });
    QLGeoPoint2D takeOff;
    QLGeoPoint3D landing;
    ASSERT_TRUE(horse->IsJumpable(brannock, takeOff, landing)) << "the jump is offered";
    // The pointer rests on the horse: the preview pair, then its dots.
    const std::optional<QLGeoPoint2D> on = PointOn(horse, brannock, static_cast<KRfocus>(1));
    ASSERT_TRUE(on.has_value());
    const QLGeoPoint2D corner = engine.mpointView;
    engine.StateSelectActor(1);
    KRrawInput input;
    input.mCursor = QLGeoPoint2D((on->x - corner.x) * engine.mfZoom, (on->y - corner.y) * engine.mfZoom);
    for (int frame = 0; frame < 2; ++frame) {
        engine.PerformEvaluateInput(input);
        EXPECT_EQ(engine.mbPreviewShown, 0) << "the pointer has not rested yet, frame " << frame;
    }
    engine.PerformEvaluateInput(input);
    EXPECT_EQ(engine.mpJumpPreviewCharacter, brannock);
    EXPECT_EQ(engine.mpJumpPreviewHorse, horse);
    ASSERT_EQ(engine.mbPreviewShown, 1);
    std::vector<QLGeoPoint3D> dots;
    for (const KRpointTrajectory* point : engine.mlistJumpTrajectory) dots.push_back(point->mPoint);
    ASSERT_GE(dots.size(), 3u);
    EXPECT_LE(dots.size(), 51u);
    // The dots drawn: the frame with them against the frame after the
    // pointer has left the horse.
    const std::vector<uint16_t> with = Drawn(corner);
    const QLGeoPoint2D onHorse = input.mCursor;
    input.mCursor = QLGeoPoint2D(4.0f, 4.0f);
    engine.PerformEvaluateInput(input);
    EXPECT_EQ(engine.mpJumpPreviewHorse, nullptr) << "off the horse the preview goes";
    const std::vector<uint16_t> without = Drawn(corner);
    input.mCursor = onHorse;
    EXPECT_GT(Changed(with, without, QLGeoBoundingBox2D(0.0f, 0.0f, kWidth, kHeight)).first, 10) << "the dots";
    // The click: he runs to the edge and jumps.
    Click(1, KRactionNone, *on);
    float farthest = 0.0f;
    bool flew = false;
    Ticks(600, [&] {
        if (brannock->mubJumpPhase != 0) {
            flew = true;
            const QLGeoVector3D& at = KRElementOf(brannock)->mpSprite->mPosition3D;
            farthest = std::max(farthest, FromLine(dots, QLGeoPoint3D(at.x, at.y, at.z)));
        }
        return brannock->mpHorse == horse && brannock->GetPosture() == KRpostureRiding &&
               brannock->mpRunningElement == nullptr;
    });
    EXPECT_TRUE(flew) << "he jumped";
    ASSERT_EQ(brannock->mpHorse, horse) << "Brannock at " << Feet(brannock).x << "," << Feet(brannock).y;
    EXPECT_EQ(horse->mpRider, brannock);
    EXPECT_EQ(brannock->GetPosture(), KRpostureRiding);
    EXPECT_LT(farthest, 20.0f) << "the flight keeps to the dots";
    EXPECT_LT(std::hypot(Feet(brannock).x - Feet(horse).x, Feet(brannock).y - Feet(horse).y), 2.0f);
    EXPECT_EQ(mpLevel->log.Count("Synchronisation of horse"), 0u);
}

// --- Level_03: the platform's footing, the train heard ----------------------------------------

// The yard loaded afresh: the platform's boards stand on a footing 16
// high, so whoever comes up its steps, the gun on it and its gunner stand
// that high, and fire from there over the yard.
class RailwayPlatformViewTest : public QuintaroYardViewTest {
protected:
    static void PlatformWalk(KRElementActor* actor, QLGeoPoint2D to) {
        KRSequence* sequence = LaunchWalk(Engine(), actor, to);
        ASSERT_NE(sequence, nullptr) << "a route to " << to.x << "," << to.y;
        YardTicks(3000, [&] { return sequence->IsToBeDeleted(); });
        ASSERT_LT(std::hypot(YardFeet(actor).x - to.x, YardFeet(actor).y - to.y), 2.0f)
            << "walking to " << to.x << "," << to.y << ", at " << YardFeet(actor).x << "," << YardFeet(actor).y;
    }
    // A point of the yard's ground south of the main track, and one further
    // along the boards.
    static QLGeoPoint3D Yard() { return QLGeoPoint3D(1300.0f, 1250.0f, 0.0f); }
    static QLGeoPoint3D AlongTheBoards() { return QLGeoPoint3D(1520.0f, 1016.0f, 16.0f); }
};

// Up the west steps he stands on the footing, 16 high, and can shoot the
// yard and along the boards; down again he stands on the ground.
TEST_F(RailwayPlatformViewTest, PellamUpTheStepsStandsOnTheFootingAndShootsTheYard) {
    KRElementActorPC* pellam = Engine().mpPellam;
    ASSERT_NE(pellam, nullptr);
    PlatformWalk(pellam, {1300.0f, 1000.0f});
    const KRSprite& sprite = *pellam->mpSprite;
    ASSERT_EQ(sprite.muwLevel, 1) << "on the boards";
    EXPECT_NE(sprite.mpSightObstacle, nullptr) << "on the footing";
    EXPECT_NEAR(sprite.mPosition3D.z, 16.0f, 0.5f);
    EXPECT_TRUE(pellam->CanShoot(Yard(), 1000.0f)) << "the yard";
    EXPECT_TRUE(pellam->CanShoot(AlongTheBoards(), 1000.0f)) << "along the boards";
    PlatformWalk(pellam, {900.0f, 1000.0f});
    EXPECT_EQ(sprite.muwLevel, 0) << "down the steps";
    EXPECT_EQ(sprite.mpSightObstacle, nullptr);
    EXPECT_NEAR(sprite.mPosition3D.z, 0.0f, 0.5f);
}

// The railway yard with its intro skipped, the player given the squad.
class GunPointerViewTest : public RailwayPlatformViewTest {
protected:
    static void SetUpTestSuite() {
        RailwayPlatformViewTest::SetUpTestSuite();
        if (mpLevel->loaded) SkipTheIntro();
    }
    void Click(KRElementActorPC* character, uint16_t action, QLGeoPoint2D at,
               uint16_t clicks = KRrawInput::kClickLeft) {
        ClickOnMap(Engine(), mInput, character, action, at, clicks);
    }
    // The screen drawn with the character no longer selected and its
    // selection's fade run out, so it is drawn as anyone is.
    std::vector<uint16_t> Unselected(KRElementActorPC* character, QLGeoPoint2D corner) {
        Engine().StateSelectActor(0);
        std::vector<uint16_t> screen = Drawn(corner);
        for (int draw = 0; draw < 100 && character->mslHulkTicksLeft > 0; ++draw) screen = Drawn(corner);
        return screen;
    }
};

// With Quintaro alone selected, the pointer resting on the gun on the
// platform is the one of a thing to take up and use, and its picture is a
// solid open hand: most of what it paints lies inside its shape, as in no
// figure of thin strokes such as a text cursor.
TEST_F(GunPointerViewTest, ThePointerOverTheGunIsTheHandThatTakesItUp) {
    KREngine& engine = Engine();
    KRElementActorPC* quintaro = Quintaro();
    KRElementObject* gun = PlatformGun();
    ASSERT_NE(quintaro, nullptr);
    ASSERT_NE(gun, nullptr);
    Drawn(YardFeet(gun) - QLGeoVector2D(kWidth / 2.0f, kHeight / 2.0f));
    std::optional<QLGeoPoint2D> on;
    const QLGeoBoundingBox2D& box = gun->mpSprite->mboxScreen;
    for (float y = box.GetMin().y; y <= box.GetMax().y && !on; y += 2.0f)
        for (float x = box.GetMin().x; x <= box.GetMax().x && !on; x += 2.0f)
            if (gun->IsFocusable(QLGeoPoint2D(x, y), KRElementOf(quintaro), KRfocusUse)) on = QLGeoPoint2D(x, y);
    ASSERT_TRUE(on.has_value()) << "a point of the gun that Quintaro may use";
    engine.StateSelectActor(0);
    engine.StateSelectActor(16);
    ASSERT_EQ(engine.mlistSelection.Count(), 1);
    KRrawInput input;
    input.mCursor = QLGeoPoint2D((on->x - engine.mpointView.x) * engine.mfZoom,
                                 (on->y - engine.mpointView.y) * engine.mfZoom);
    engine.PerformEvaluateInput(input);
    ASSERT_EQ(engine.muwMousePointer, KRpointerCarry);
    engine.StateSelectActor(0);

    uint32_t surface = 0;
    ASSERT_TRUE(mpLevel->resources->GetSurfaceForResource(KRpointerCarry, 0, surface));
    QLDrawViewport view;
    ASSERT_TRUE(mpLevel->manager.GetSurfaceViewport(surface, view, QLDrawManager::kLockRead));
    const int w = view.musWidth, h = view.musHeight;
    // The key is transparent and the shadow blended: neither is the shape.
    const auto painted = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= w || y >= h) return false;
        const uint16_t pixel = view.mpPixels[static_cast<size_t>(y) * (view.mulPitch / 2) + x];
        return pixel != 0x07C0 && pixel != 0x001F;
    };
    std::vector<uint16_t> picture;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) picture.push_back(painted(x, y) ? view.mpPixels[y * (view.mulPitch / 2) + x] : 0x8410);
    Shot(picture, "pointer_over_the_gun", w, 8);
    int shape = 0, inside = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!painted(x, y)) continue;
            ++shape;
            if (painted(x - 1, y) && painted(x + 1, y) && painted(x, y - 1) && painted(x, y + 1)) ++inside;
        }
    mpLevel->manager.ReleaseSurfaceViewport(view);
    EXPECT_GT(shape, 120) << "a hand, not a mark";
    EXPECT_GT(inside * 2, shape) << inside << " of " << shape << " painted pixels inside the shape";
}

// Tobin, brought up onto the boards beside the platform's gun, takes it
// with a click on it and fires a burst at the track below. Manning and
// firing it he is drawn with the gun on its carriage on the boards: below
// the gun's foot the platform shows as before, no loft hangs there.
TEST_F(GunPointerViewTest, TobinMansThePlatformsGunDrawnOnItsCarriageWithoutALoft) {
    KREngine& engine = Engine();
    KRElementActorPC* tobin = engine.mpTobin;
    KRElementObject* gun = PlatformGun();
    ASSERT_NE(tobin, nullptr);
    ASSERT_NE(gun, nullptr);
    tobin->mbImmortal = 1;
    const QLGeoPoint2D foot = YardFeet(gun);
    const QLGeoPoint2D corner = foot - QLGeoVector2D(kWidth / 2.0f, kHeight / 2.0f);
    const std::vector<uint16_t> standing = Drawn(corner);
    Shot(standing, "the_field_gun_before_tobin_takes_it");

    YardSetDown(tobin, foot + QLGeoVector2D(-30.0f, 10.0f));
    ASSERT_EQ(tobin->mpSprite->muwLevel, 1) << "on the boards";
    std::optional<QLGeoPoint2D> on;
    const QLGeoBoundingBox2D& box = gun->mpSprite->mboxScreen;
    for (float y = box.GetMin().y; y <= box.GetMax().y && !on; y += 2.0f)
        for (float x = box.GetMin().x; x <= box.GetMax().x && !on; x += 2.0f)
            if (gun->IsFocusable(QLGeoPoint2D(x, y), KRElementOf(tobin), KRfocusUse)) on = QLGeoPoint2D(x, y);
    ASSERT_TRUE(on.has_value()) << "a point of the gun that Tobin may use";
    Click(tobin, KRactionNone, *on);
    YardTicks(400, [&] { return tobin->GetPosture() == KRpostureAtGatling && tobin->mpRunningElement == nullptr; });
    ASSERT_EQ(tobin->GetPosture(), static_cast<uint32_t>(KRpostureAtGatling));
    ASSERT_EQ(tobin->mpGattling, gun);
    ASSERT_EQ(YardFeet(tobin), foot) << "he stands where the gun stood";
    YardTicks(5, [] { return false; });
    const std::vector<uint16_t> manning = Unselected(tobin, corner);
    Shot(manning, "tobin_at_the_field_gun");

    Click(tobin, KRactionGattling, foot + QLGeoVector2D(40.0f, 110.0f), KRrawInput::kClickLeftHeld);
    YardTicks(40, [&] { return tobin->GetCurrentKind() == 69; });
    ASSERT_EQ(tobin->GetCurrentKind(), 69u) << "firing";
    YardTicks(1, [] { return false; });
    const std::vector<uint16_t> firing = Unselected(tobin, corner);
    Shot(firing, "tobin_firing_the_field_gun");

    // The gun's foot lies at the frame's middle. However it is turned, the
    // gun reaches no more than 10 below its foot; a loft's face would hang
    // down to 24 below it.
    const float cx = kWidth / 2.0f, cy = kHeight / 2.0f;
    const QLGeoBoundingBox2D below(cx - 30.0f, cy + 12.0f, cx + 30.0f, cy + 26.0f);
    for (const auto& [what, frame] : {std::pair{"manning", &manning}, std::pair{"firing", &firing}}) {
        SCOPED_TRACE(what);
        EXPECT_LT(Changed(standing, *frame, below).first, 8) << "the boards below the gun as before";
    }
    EXPECT_GT(Changed(manning, firing, QLGeoBoundingBox2D(cx - 40.0f, cy - 80.0f, cx + 40.0f, cy + 30.0f)).first, 20)
        << "the firing rows, not the manning one";
}

// The gun stands on the footing; Quintaro set down by it and taking it up
// stands as high, and a burst can reach the yard.
TEST_F(RailwayPlatformViewTest, TheGunAndItsGunnerStandOnTheFooting) {
    KRElementActorPC* quintaro = Quintaro();
    ASSERT_NE(quintaro, nullptr);
    quintaro->mbImmortal = 1;
    KRElementObject* gun = PlatformGun();
    ASSERT_NE(gun, nullptr);
    EXPECT_NE(gun->mpSprite->mpSightObstacle, nullptr) << "the gun on the footing";
    EXPECT_NEAR(gun->mpSprite->mPosition3D.z, 16.0f, 0.5f);
    quintaro->Teleport(gun->GetMapPoint() + QLGeoVector2D(0.0f, 14.0f));
    ASSERT_EQ(quintaro->mpSprite->muwLevel, 1);
    KRSequence* take = QuintaroDoes(129, gun);
    YardTicks(200, [&] { return take->IsToBeDeleted(); });
    ASSERT_EQ(quintaro->GetPosture(), static_cast<uint32_t>(KRpostureAtGatling));
    EXPECT_NEAR(quintaro->mpSprite->mPosition3D.z, 16.0f, 0.5f) << "at the gun, on the footing";
    EXPECT_TRUE(quintaro->CanShoot(Yard(), 1000.0f)) << "the yard";
}

// The main line's rails run from the map's west edge: with the vehicles
// hidden, the band of the track at the edge, where the train's tender
// starts, looks as it does further east, not as the ground beside it.
TEST_F(RailwayPlatformViewTest, TheMainLineIsPaintedFromTheMapsWestEdge) {
    for (KRElementMobile* mobile : Engine().marrayMobiles)
        for (KRElementFXMasked* part : mobile->marrayParts) part->mbInPlay = 0;
    const QLGeoPoint2D corner{0.0f, 980.0f};
    const std::vector<uint16_t> frame = Drawn(corner);
    for (KRElementMobile* mobile : Engine().marrayMobiles)
        for (KRElementFXMasked* part : mobile->marrayParts) part->mbInPlay = 1;
    // The mean red, green and blue (0..31, 0..63, 0..31) of a box of the
    // frame, in map units.
    const auto mean = [&](float left, float top, float right, float bottom) {
        std::array<double, 3> sum{};
        int count = 0;
        for (int y = static_cast<int>(top - corner.y); y < static_cast<int>(bottom - corner.y); ++y)
            for (int x = static_cast<int>(left - corner.x); x < static_cast<int>(right - corner.x); ++x) {
                const uint16_t pixel = frame[y * kWidth + x];
                sum[0] += pixel >> 11;
                sum[1] += (pixel >> 5) & 63;
                sum[2] += pixel & 31;
                ++count;
            }
        for (double& channel : sum) channel /= count;
        return sum;
    };
    const auto apart = [](const std::array<double, 3>& a, const std::array<double, 3>& b) {
        return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) / 2.0 + std::abs(a[2] - b[2]);
    };
    const auto edge = mean(8.0f, 1088.0f, 88.0f, 1112.0f);
    const auto east = mean(220.0f, 1088.0f, 300.0f, 1112.0f);
    const auto ground = mean(8.0f, 1150.0f, 88.0f, 1174.0f);
    EXPECT_LT(apart(edge, east), apart(edge, ground) / 2.0) << "rails at the west edge";
}

// The train loaded afresh with the sound on: as it runs, its running sound
// plays on a mixer channel, its sample loaded from the effects' archive.
class RailwayTrainSoundViewTest : public RailwayTrainViewTest {};

TEST_F(RailwayTrainSoundViewTest, TheRunningTrainIsHeardOnAMixerChannel) {
    KRElementMobile* train = Train();
    ASSERT_NE(train, nullptr);
    ASSERT_NE(train->mpRunningSoundA, nullptr);
    ASSERT_NE(train->mpRunningSoundB, nullptr);
    const auto playing = [&] { return train->mpRunningSoundA->mlChannel >= 0 || train->mpRunningSoundB->mlChannel >= 0; };
    bool heard = false;
    TrainTicks(600, [&] {
        heard = heard || playing();
        return heard;
    });
    EXPECT_TRUE(heard) << "no channel for the running sound";
    const KRSoundCacheEntry* entry = mpLevel->sound->mCache.GetSourceCacheEntryForID(KRElementMobile::kRunningSample);
    ASSERT_NE(entry, nullptr) << "in the level's sound list";
    EXPECT_TRUE(entry->IsLoaded());
}

// The railway yard's winning route, on a level loaded afresh: Pellam walks
// from the west end up the platform's west steps and along its boards to
// their east end, whose script zone marks the objective done, and the
// script's victory check then wins the level.
class CampaignYardViewTest : public RailwayYardViewTest {};

TEST_F(CampaignYardViewTest, PellamReachingThePlatformWinsTheLevel) {
    KREngine& engine = Engine();
    KRElementActorPC* pellam = engine.mpPellam;
    ASSERT_NE(pellam, nullptr);
    const QLGeoPoint2D to{1520, 1000};
    KRSequence* sequence = LaunchWalk(engine, pellam, to);
    ASSERT_NE(sequence, nullptr) << "a route to " << to.x << "," << to.y;
    int verdict = 0;
    int tick = 0;
    for (; tick < 4000 && verdict == 0; ++tick) {
        verdict = engine.PerformHourglass();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_EQ(verdict, 2) << "won; Pellam at " << YardFeet(pellam).x << "," << YardFeet(pellam).y << " layer "
                          << pellam->mpSprite->muwLevel;
    EXPECT_EQ(pellam->mpSprite->muwLevel, 1) << "on the boards";
}

// The mill yard's winning route, on a level loaded afresh: Pellam walks up
// the lane into the zone before the gate ("Open the gate to the lane"),
// then pulls the lever by the rotten wall ("Bring down the rotten wall by
// the mill"); with both objectives done the script's victory check wins.
class CampaignMillViewTest : public WorldGateViewTest {};

TEST_F(CampaignMillViewTest, TheGateAndTheLeverWinTheLevel) {
    KREngine& engine = Engine();
    KRDoor* gate = Gate();
    KRElementTarget* lever = Lever();
    ASSERT_TRUE(gate != nullptr && lever != nullptr);
    KRElementActorPC* pellam = engine.mpPellam;
    ASSERT_NE(pellam, nullptr);
    pellam->mbImmortal = 1;
    const auto play = [&engine](int count, const std::function<bool()>& done) {
        int verdict = 0;
        for (int tick = 0; tick < count && verdict == 0 && !done(); ++tick) {
            verdict = engine.PerformHourglass();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return verdict;
    };
    SendWalking(engine, pellam, QLGeoPoint2D(1612.0f, 1004.0f));
    EXPECT_EQ(play(900, [&] { return gate->mbLockedForSquad == 0; }), 0) << "one objective is not a victory";
    ASSERT_EQ(gate->mbLockedForSquad, 0);
    KRPatch* wall = engine.mpFastFindGrid->mArrayPatches[1];
    PlacePellam(Feet(lever) + QLGeoVector2D(40.0f, 20.0f));
    KRrawInput input;
    lever->MouseClicked(input, Feet(lever), KRrawInput::kClickLeft, KRElementOf(pellam));
    EXPECT_EQ(play(1200, [] { return false; }), 2) << "won";
    EXPECT_EQ(wall->mbApplied, 1);
}


// --- the villain the pointer designates, outlined ----------------------------------------------------

// Level_02 loaded afresh, every guard held where he stands, Pellam in the
// open before the gate guard.
class ColtPointerViewTest : public BrannockViewTest {
protected:
    static int CountColour(const std::vector<uint16_t>& screen, uint16_t colour) {
        return static_cast<int>(std::count(screen.begin(), screen.end(), colour));
    }
};

// With Pellam's Colt armed, the pointer resting on the gate guard outlines
// him in his colour in the next frame read back, and only in that one.
TEST_F(ColtPointerViewTest, PointingPellamsColtAtTheGateGuardOutlinesHimInHisColour) {
    KREngine& engine = Engine();
    KRElementActorNPCVillain* gate = mGuards[1];
    KRElementActorPC* pellam = Pellam();
    ASSERT_NE(pellam, nullptr);
    HoldTheGuards();
    Ticks(3, [] { return false; });
    PlacePellam(Feet(gate) + gate->mView.mViewDirection * 100.0f);
    const std::optional<QLGeoPoint2D> on = PointOn(gate, KRElementOf(pellam), KRfocusGeneral);
    ASSERT_TRUE(on.has_value());
    const std::vector<uint16_t> plain = Drawn(engine.mpointView);
    engine.StateSelectActor(0);
    engine.StateSelectActor(2);
    ASSERT_EQ(engine.mlistSelection.Count(), 1);
    KRrawInput input;
    input.muwAction = KRactionColt;
    input.mCursor = QLGeoPoint2D((on->x - engine.mpointView.x) * engine.mfZoom,
                                 (on->y - engine.mpointView.y) * engine.mfZoom);
    engine.PerformEvaluateInput(input);
    EXPECT_EQ(engine.muwMousePointer, 113) << "Pellam can shoot him";
    EXPECT_EQ(gate->mbMarkedForDeath, 1);
    engine.Draw(mInput);
    const std::vector<uint16_t> marked = Screen();
    EXPECT_EQ(gate->mbMarkedForDeath, 0) << "drawn once";
    const uint16_t colour = gate->muwMinimapColour1;
    EXPECT_GT(CountColour(marked, colour), CountColour(plain, colour) + 20) << "his outline";
    engine.Draw(mInput);
    EXPECT_EQ(CountColour(Screen(), colour), CountColour(plain, colour)) << "not designated again";
}

// --- horses, the balcony's runs and the locomotive's smoke ------------------------------------

// Level_02's first saddled horse ridden by Pellam: galloping, its
// saddlebag shows the gallop's row at the horse's frame every tick; the
// second horse, made to follow, stands at its leader once it has reached
// it, its saddlebag standing with it.
class HorseBagViewTest : public HorsesRideViewTest {
protected:
    // The bag shows the horse's frame in its own row for the animation.
    static void InStep(const KRElementActorHorse* horse, uint32_t animation, const char* when, int tick) {
        const KRSprite& own = *horse->mpSprite;
        const KRSprite& bag = *KRElementOf(horse->mpAttachedObject)->mpSprite;
        EXPECT_EQ(bag.mulAnimation, animation) << when << ", tick " << tick;
        EXPECT_EQ(bag.muwRow, bag.marrayRowOfAnimation[animation] + bag.muwDirection) << when << ", tick " << tick;
        EXPECT_EQ(bag.muwFrame, own.muwFrame) << when << ", tick " << tick;
        EXPECT_EQ(bag.muwWait, own.muwWait) << when << ", tick " << tick;
    }
};

TEST_F(HorseBagViewTest, TheSaddlebagKeepsTheHorsesFrameThroughAGallop) {
    KRElementActorHorse* horse = Horse(0);
    KRElementActorPC* pellam = Pellam();
    Mount();
    if (HasFatalFailure()) return;
    ASSERT_NE(horse->mpAttachedObject, nullptr);
    auto* move = new KRSequenceElement;
    move->AsGenericMove(1, KRcommandMove, pellam, QLGeoPoint2D(1560.0f, 740.0f), 5, nullptr, 0.0f, false, false);
    auto* sequence = new KRSequence;
    move->AppendToSequence(sequence);
    Engine().mpSequenceManager->LaunchSequence(sequence);
    int galloped = 0;
    for (int tick = 0; tick < 40; ++tick) {
        Ticks(1, [] { return false; });
        if (horse->mpSprite->mulAnimation != 5) continue;
        ++galloped;
        InStep(horse, 19, "galloping", tick);
    }
    EXPECT_GT(galloped, 20) << "it galloped";
}

// Relies on Pellam riding the first horse (mounted again when run alone).
TEST_F(HorseBagViewTest, TheFollowerStandsAtItsLeaderWithItsSaddlebag) {
    KRElementActorHorse* ridden = Horse(0);
    KRElementActorHorse* second = Horse(1);
    KRElementActorPC* pellam = Pellam();
    if (!InTheSaddle(pellam, ridden)) Mount();
    if (HasFatalFailure()) return;
    const std::optional<QLGeoPoint2D> on = PointOn(second, pellam, static_cast<KRfocus>(1));
    ASSERT_TRUE(on.has_value());
    Click(2, KRactionNone, *on);
    Ticks(400, [&] { return ridden->mpFollower == second; });
    ASSERT_EQ(ridden->mpFollower, second);
    RideTo(pellam, Feet(ridden) + QLGeoVector2D(-120.0f, -40.0f), 600);
    Ticks(300, [&] { return Apart(second, ridden) < 50.0f && second->mpSprite->mulAnimation == 0; });
    ASSERT_LT(Apart(second, ridden), 50.0f) << "the follower at " << Feet(second).x << "," << Feet(second).y;
    // At its leader it waits: standing, in place, its bag standing too.
    const QLGeoPoint2D stands = Feet(second);
    for (int tick = 0; tick < 30; ++tick) {
        Ticks(1, [] { return false; });
        EXPECT_EQ(second->mpSprite->mulAnimation, 0u) << tick;
        InStep(second, 0, "waiting", tick);
    }
    EXPECT_EQ(Feet(second), stands) << "it keeps its place";
    EXPECT_EQ(ridden->mpFollower, second) << "and still follows";
}

// Brannock on the gate tower's balcony, the last layer's floor 40 up: a
// short run along the planks comes at once; a run the path finder must
// answer is answered, a route or a failure, even when it is ordered while
// a villain's withdrawn request still waits at the head of the queue.
class BalconyRunViewTest : public HorsesJumpViewTest {
protected:
    static void Run(KRElementActorPC* character, QLGeoPoint2D to) {
        auto* move = new KRSequenceElement;
        move->AsGenericMove(1, KRcommandMove, character, to, 5, nullptr, 0.0f, false, false);
        auto* sequence = new KRSequence;
        move->AppendToSequence(sequence);
        Engine().mpSequenceManager->LaunchSequence(sequence);
    }
    // Ticks until the character's run is over; how many it took. Each tick
    // lets the path finder's worker finish the search it holds first, so
    // the count is in the finder's turns, not in how a loaded machine
    // happens to schedule its thread.
    static int RunTicks(KRElementActorPC* character, int count) {
        int tick = 0;
        for (bool asked = false; tick < count; ++tick) {
            if (KRPathFinder* finder = Engine().mpPathFinder) {
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
                while ((finder->GetStatus() == KRPathFinder::kWorking || finder->GetStatus() == KRPathFinder::kPosted) &&
                       std::chrono::steady_clock::now() < until)
                    std::this_thread::yield();
            }
            Ticks(1, [] { return false; });
            asked = asked || character->mpRunningElement != nullptr;
            if (asked && character->mpRunningElement == nullptr) break;
        }
        return tick;
    }
};

TEST_F(BalconyRunViewTest, ARunOnTheBalconyIsAnsweredWhileAWithdrawnRequestWaitsAhead) {
    KREngine& engine = Engine();
    KRElementActorPC* brannock = Brannock();
    HoldTheGuards();
    brannock->mbImmortal = 1;
    OnTheBalcony(brannock, QLGeoPoint2D(1736.0f, 816.0f));
    if (HasFatalFailure()) return;
    Ticks(2, [] { return false; });
    // Fifteen along the planks: straight there.
    Run(brannock, QLGeoPoint2D(1751.0f, 816.0f));
    EXPECT_LT(RunTicks(brannock, 300), 10);
    EXPECT_LT(std::hypot(Feet(brannock).x - 1751.0f, Feet(brannock).y - 816.0f), 2.0f);

    // Fifteen toward the railing, which only the path finder can answer,
    // ordered while two villains' requests wait, the first withdrawn.
    OnTheBalcony(brannock, QLGeoPoint2D(1736.0f, 808.0f));
    if (HasFatalFailure()) return;
    Ticks(2, [] { return false; });
    KRPathFinder* finder = engine.mpPathFinder;
    ASSERT_NE(finder, nullptr);
    ASSERT_TRUE(finder->GetRequests().IsEmpty());
    ASSERT_EQ(finder->GetStatus(), KRPathFinder::kIdle);
    for (KRElementActorNPCVillain* guard : {mGuards[0], mGuards[1]}) {
        auto* request = new KRpathRequest;
        request->mpActor = guard;
        request->mStart = Feet(guard);
        request->mGoal = Feet(guard) + QLGeoVector2D(30.0f, 0.0f);
        request->muwSector = guard->GetSectorNumber();
        request->mubPriority = 1;
        ASSERT_TRUE(finder->AddPathRequest(request));
    }
    finder->CancelPathRequest(mGuards[0]);
    Run(brannock, QLGeoPoint2D(1721.0f, 808.0f));
    EXPECT_LT(RunTicks(brannock, 400), 150) << "still waiting for the path finder";
    EXPECT_EQ(brannock->mpRunningElement, nullptr);
}

// A level script records Brannock's jump from the balcony onto the first
// horse: his run to the edge, the check that the horse is still below and
// the leap into its saddle, which the launched recording plays out. From
// the yard, or with no recording open, nothing is recorded and nothing
// reported.
TEST_F(BalconyRunViewTest, AScriptedJumpRunsToTheEdgeAndLandsInTheSaddle) {
    KREngine& engine = Engine();
    KRElementActorPC* brannock = Brannock();
    KRElementActorHorse* horse = engine.marrayHorses[0];
    HoldTheGuards();
    brannock->mbImmortal = 1;
    const auto word = [](const KRElement* element) { return KRScript::ElementWord(element, "test"); };
    mpLevel->log.Clear();
    EXPECT_FALSE(KRScript::RecordJumpOnHorse(word(brannock), word(horse))) << "no recording";
    KRScript::StartSequenceRecording();
    brannock->Teleport(QLGeoPoint2D(1500.0f, 850.0f));
    EXPECT_FALSE(KRScript::RecordJumpOnHorse(word(brannock), word(horse))) << "from the yard";
    EXPECT_EQ(KRScript::mpSequence->mlstElements.Count(), 0);
    EXPECT_EQ(mpLevel->log.Lines().size(), 0u);

    OnTheBalcony(brannock, QLGeoPoint2D(1736.0f, 816.0f));
    if (HasFatalFailure()) return;
    QLGeoPoint2D takeOff;
    QLGeoPoint3D landing;
    ASSERT_TRUE(horse->IsJumpable(brannock, takeOff, landing));
    ASSERT_TRUE(KRScript::RecordJumpOnHorse(word(brannock), word(horse)));
    EXPECT_EQ(horse->mbRiderApproach, 1);
    const QLListAutoDelete<KRSequenceElement*>& recorded = KRScript::mpSequence->mlstElements;
    ASSERT_GE(recorded.Count(), 3);
    const KRSequenceElement& check = *recorded[recorded.Count() - 2];
    const KRSequenceElement& leap = *recorded[recorded.Count() - 1];
    const KRSequenceElement& run = *recorded[recorded.Count() - 3];
    EXPECT_EQ(run.meAnimation, 5u) << "a run";
    EXPECT_LT(std::hypot(run.mPoint.x - takeOff.x, run.mPoint.y - takeOff.y), 4.0f) << "to the edge";
    EXPECT_EQ(check.meCommand, 2u);
    EXPECT_EQ(check.mpTarget, horse);
    EXPECT_EQ(check.muwParameter1, 10);
    EXPECT_EQ(leap.meCommand, 84u);
    EXPECT_EQ(leap.mpTarget, horse);
    EXPECT_EQ(leap.mPoint3D.x, landing.x);
    EXPECT_EQ(leap.mPoint3D.y, landing.y);
    EXPECT_EQ(leap.mPoint3D.z, landing.z);
    EXPECT_EQ(leap.muwStep, check.muwStep + 1);
    EXPECT_EQ(KRScript::muwSequenceLevel, leap.muwStep);
    ASSERT_TRUE(KRScript::EndSequenceRecording());
    Ticks(600, [&] {
        return brannock->mpHorse == horse && brannock->GetPosture() == KRpostureRiding &&
               brannock->mpRunningElement == nullptr;
    });
    ASSERT_EQ(brannock->mpHorse, horse) << "Brannock at " << Feet(brannock).x << "," << Feet(brannock).y;
    EXPECT_EQ(horse->mpRider, brannock);
}

// Level_03's train setting out: the smoke rising from its stack is drawn,
// above the stack's mouth, in a frame read back.
class LocomotiveSmokeViewTest : public RailwayTrainViewTest {};

TEST_F(LocomotiveSmokeViewTest, TheSmokeRisingFromTheStackIsDrawnWhileTheTrainRuns) {
    KRElementMobile* train = Train();
    ASSERT_NE(train, nullptr);
    const QLGeoPoint2D start = TrainAt();
    ASSERT_GE(TrainTicks(300, [&] { return TrainAt().x > start.x + 120.0f && Puffs(train) > 2; }), 0);
    ASSERT_GT(Puffs(train), 2) << "puffing as it runs";
    const QLGeoPoint2D at = TrainAt();
    const QLGeoPoint2D corner{at.x - kWidth / 2.0f, at.y - 180.0f};
    const std::vector<uint16_t> with = Drawn(corner);
    KRTitbits& markers = *KRTitbits::mpTitbitsManager;
    const QLList<KRtitbitInfo> puffs = markers.mlistTitbits;
    markers.mlistTitbits.Destroy();
    const std::vector<uint16_t> without = Drawn(corner);
    markers.mlistTitbits = puffs;
    // Above the stack's mouth (40 ahead of the middle, 58 up), where the
    // puffs rise and drift back as the train runs on.
    const QLGeoPoint2D mouth = at + QLGeoVector2D(40.0f, -58.0f) - QLGeoVector2D(corner);
    const QLGeoBoundingBox2D above(mouth.x - 40.0f, mouth.y - 60.0f, mouth.x + 12.0f, mouth.y + 4.0f);
    const auto [smoke, elsewhere] = Changed(with, without, above);
    EXPECT_GT(smoke, 60) << "the puffs drawn";
    EXPECT_EQ(elsewhere, 0);
}

// Quintaro with a knocked-out guard over each shoulder: each body draws
// itself over its own shoulder, in front of him, the two apart.
class QuintaroTwoBodiesViewTest : public QuintaroViewTest {
protected:
    // Pixels that differ between two screens: how many, and their middle.
    static std::pair<int, QLGeoPoint2D> Difference(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b) {
        int count = 0;
        float x = 0.0f, y = 0.0f;
        for (int row = 0; row < kHeight; ++row)
            for (int column = 0; column < kWidth; ++column)
                if (a[row * kWidth + column] != b[row * kWidth + column]) {
                    ++count;
                    x += static_cast<float>(column);
                    y += static_cast<float>(row);
                }
        return {count, count > 0 ? QLGeoPoint2D(x / count, y / count) : QLGeoPoint2D()};
    }
    // The screen with one body set far off, then put back.
    std::vector<uint16_t> DrawnWithout(KRElement* body, QLGeoPoint2D corner) {
        const QLGeoPoint2D at = Feet(body);
        body->mpSprite->SetPositionMap(at + QLGeoVector2D(0.0f, 400.0f));
        body->mpSprite->ComputePositionAll();
        std::vector<uint16_t> screen = Drawn(corner);
        body->mpSprite->SetPositionMap(at);
        body->mpSprite->ComputePositionAll();
        return screen;
    }
};

TEST_F(QuintaroTwoBodiesViewTest, HeTakesUpTwoGuards) {
    KRElementActorPC* quintaro = Quintaro();
    ASSERT_NE(quintaro, nullptr);
    const auto guards = TwoGuardsKnockedOutBeside(quintaro);
    KRElementActorNPCVillain* const first = guards.first;
    KRElementActorNPCVillain* const second = guards.second;
    ASSERT_TRUE(first->LiesAsABody() && second->LiesAsABody());
    for (KRElementActorNPCVillain* guard : {first, second}) {
        KRSequence* lift = Command(79, guard);
        Ticks(300, [&] { return lift->IsToBeDeleted(); });
    }
    ASSERT_TRUE(quintaro->IsDoubleTransporting());
    EXPECT_EQ(first->meIdleAnimation, 109u);
    EXPECT_EQ(second->meIdleAnimation, 110u);
}

// Relies on the case before: each body adds its own pixels to the frame,
// up at his shoulders rather than down at his feet, and the two lie on
// either side of him.
TEST_F(QuintaroTwoBodiesViewTest, EachBodyShowsOverItsOwnShoulder) {
    KRElementActorPC* quintaro = Quintaro();
    ASSERT_TRUE(quintaro->IsDoubleTransporting()) << "carrying since the case before";
    KRElementActorNPCVillain* first = mGuards[5];
    KRElementActorNPCVillain* second = mGuards[1];
    // Facing the viewer: his right shoulder on the screen's left.
    for (KRElement* element : {static_cast<KRElement*>(quintaro), static_cast<KRElement*>(first),
                               static_cast<KRElement*>(second)})
        element->mpSprite->muwDirection = element->mpSprite->muwDesiredDirection = 8;
    Ticks(5, [] { return false; });
    ASSERT_EQ(quintaro->mpSprite->muwDirection, 8);
    ASSERT_EQ(first->mpSprite->muwDirection, 8);
    EXPECT_EQ(first->mpSprite->mulAnimation, 109u);
    EXPECT_EQ(second->mpSprite->mulAnimation, 110u);
    const QLGeoPoint2D feet = Feet(quintaro), corner = feet - QLGeoVector2D(160.0f, 150.0f);
    const std::vector<uint16_t> both = Drawn(corner);
    const auto [firstCount, firstMiddle] = Difference(both, DrawnWithout(first, corner));
    const auto [secondCount, secondMiddle] = Difference(both, DrawnWithout(second, corner));
    EXPECT_GT(firstCount, 100) << "the first body is drawn";
    EXPECT_GT(secondCount, 100) << "the second body is drawn";
    for (const QLGeoPoint2D& middle : {firstMiddle, secondMiddle}) {
        EXPECT_LT(middle.y, 150.0f - 20.0f) << "up at the shoulders";
        EXPECT_NEAR(middle.x, 160.0f, 20.0f) << "on him";
    }
    EXPECT_LT(firstMiddle.x + 6.0f, secondMiddle.x) << "the first over his right shoulder, the second over his left";
}

// --- Level_01: the farmyard won along its route -----------------------------------------------------

// Level_01 loaded afresh and started as the game loop starts it, with the
// menus' objectives list the script fills as it loads: Pellam walks and
// takes the flask supply and the box of cartridges by his orders, shoots
// the bottle with his Colt, and slips away to the lane's end by the shed.
class FarmyardRouteViewTest : public TownsfolkViewTest {
protected:
    static void SetUpTestSuite() {
        mpObjectives = new KRMenu(nullptr);
        TownsfolkViewTest::SetUpTestSuite();
    }
    static void TearDownTestSuite() {
        TownsfolkViewTest::TearDownTestSuite();
        delete mpObjectives;
        mpObjectives = nullptr;
    }
    static KRPellam* Pellam() { return dynamic_cast<KRPellam*>(KRElementOf(Engine().mpPellam)); }
    // Game ticks until done or the count runs out, the path finder's
    // thread given a moment; the first verdict other than play on, or 0.
    static int Play(int count, const std::function<bool()>& done) {
        int verdict = 0;
        for (int tick = 0; tick < count && verdict == 0 && !done(); ++tick) {
            verdict = Engine().PerformHourglass();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return verdict;
    }
    // Pellam sent to a point as a click there sends him, into whichever
    // area holds it; the verdict of the ticks he walks.
    static int WalkTo(QLGeoPoint2D to, int count) {
        KREngine& engine = Engine();
        KRElementActorPC* pellam = engine.mpPellam;
        KRSequence* sequence = LaunchWalk(engine, pellam, to);
        EXPECT_NE(sequence, nullptr) << "a route to " << to.x << "," << to.y;
        if (sequence == nullptr) return 0;
        const int verdict = Play(count, [&] { return sequence->IsToBeDeleted(); });
        // A level that ends stops him where he stands.
        if (verdict == 0) {
            EXPECT_LT(std::hypot(Feet(pellam).x - to.x, Feet(pellam).y - to.y), 3.0f)
                << "walking to " << to.x << "," << to.y << ", at " << Feet(pellam).x << "," << Feet(pellam).y;
        }
        return verdict;
    }
    // The objectives marked done, by sentence.
    static std::vector<uint32_t> Done() {
        std::vector<uint32_t> done;
        for (const KRMenuSentence* sentence : mpObjectives->mlistSentences) done.push_back(sentence->mulDone);
        return done;
    }

    static KRMenu* mpObjectives;
};

KRMenu* FarmyardRouteViewTest::mpObjectives = nullptr;

// He takes the flask supply and the cartridges (his stocks rise by them:
// the first objective), then shoots the bottle from the yard (the second),
// and plays on: both done, the level is not won until he reaches the shed.
TEST_F(FarmyardRouteViewTest, TheSuppliesAndTheBottleAloneDoNotWinTheLevel) {
    KREngine& engine = Engine();
    KRPellam* pellam = Pellam();
    ASSERT_NE(pellam, nullptr);
    ASSERT_EQ(Done(), (std::vector<uint32_t>{0, 0, 0})) << "three objectives, none done";
    const int16_t flasks = pellam->mswFlasks, cartridges = pellam->mswSniperCartridges;
    KRElementObject* flaskSupply = nullptr;
    KRElementObject* box = nullptr;
    KRElementTarget* bottle = nullptr;
    for (KRElement* element : engine.marrayElements) {
        auto* object = dynamic_cast<KRElementObject*>(element);
        if (object != nullptr && object->mbInPlay && object->muwKind == 0x1111) flaskSupply = object;
        if (object != nullptr && object->mbInPlay && object->muwKind == 0x1115) box = object;
        if (auto* target = dynamic_cast<KRElementTarget*>(element)) bottle = target;
    }
    ASSERT_TRUE(flaskSupply != nullptr && box != nullptr && bottle != nullptr);
    for (KRElementObject* object : {flaskSupply, box}) {
        object->MouseClicked(mInput, object->mpSprite->mPositionMap, 0, pellam);
        EXPECT_EQ(Play(2500, [&] { return object->mbInPlay == 0; }), 0);
        ASSERT_EQ(object->mbInPlay, 0) << "still lying there; Pellam at " << Feet(pellam).x << "," << Feet(pellam).y;
    }
    EXPECT_EQ(pellam->mswFlasks, flasks + flaskSupply->muwCount);
    EXPECT_EQ(pellam->mswSniperCartridges, cartridges + box->muwCount);
    EXPECT_EQ(Play(60, [] { return Done()[0] != 0; }), 0);
    EXPECT_EQ(Done(), (std::vector<uint32_t>{1, 0, 0})) << "the supplies gathered";

    // Close enough that the night leaves him a good chance.
    EXPECT_EQ(WalkTo(QLGeoPoint2D(520.0f, 290.0f), 2500), 0);
    ASSERT_NE(pellam->mpFirearm, nullptr);
    // The bottle's hint, as a click on it shows it, goes once it lies in shards.
    engine.SetHint(2);
    ASSERT_EQ(engine.mbHintShown, 1);
    std::srand(7);
    for (int pull = 0; pull < 20 && bottle->mbInPlay; ++pull) {
        EXPECT_TRUE(pellam->Shoot(bottle, pellam->mpFirearm, false)) << "a clear line of fire";
        EXPECT_EQ(Play(3, [] { return false; }), 0);
    }
    ASSERT_EQ(bottle->mbInPlay, 0) << "shattered";
    EXPECT_EQ(Done(), (std::vector<uint32_t>{1, 1, 0})) << "the bottle shot";
    // Several victory checks go by, and the level plays on.
    EXPECT_EQ(Play(400, [] { return false; }), 0) << "not won yet";
    EXPECT_EQ(Done(), (std::vector<uint32_t>{1, 1, 0}));
}

// Relies on the case before: with both done he walks across the yard and
// the lane to its end by the shed, whose zone wins the level with its
// victory text, the last objective done.
TEST_F(FarmyardRouteViewTest, PellamSlippingAwayToTheShedThenWinsTheLevel) {
    KREngine& engine = Engine();
    KRPellam* pellam = Pellam();
    ASSERT_NE(pellam, nullptr);
    ASSERT_EQ(Done(), (std::vector<uint32_t>{1, 1, 0})) << "the case before ran";
    const QLGeoPoint2D shed(1760.0f, 390.0f);
    int verdict = WalkTo(shed, 4000);
    if (verdict == 0) verdict = Play(100, [] { return false; });
    EXPECT_EQ(verdict, 2) << "won; Pellam at " << Feet(pellam).x << "," << Feet(pellam).y;
    EXPECT_EQ(Done(), (std::vector<uint32_t>{1, 1, 1}));
    EXPECT_EQ(engine.mulVictoryDefeatText, 1u) << "the victory's text";
}


// Level_01 loaded afresh: the shed reached before anything else is done.
class FarmyardShedViewTest : public FarmyardRouteViewTest {};

// Straight across the yard and the lane to the shed, with neither
// objective done: the level plays on through several victory checks.
TEST_F(FarmyardShedViewTest, TheShedReachedFirstDoesNotWinTheLevel) {
    ASSERT_EQ(Done(), (std::vector<uint32_t>{0, 0, 0}));
    EXPECT_EQ(WalkTo(QLGeoPoint2D(1760.0f, 390.0f), 4000), 0);
    EXPECT_EQ(Play(400, [] { return false; }), 0) << "not won";
    EXPECT_EQ(Done(), (std::vector<uint32_t>{0, 0, 0}));
    EXPECT_EQ(Engine().mulVictoryDefeatText, 0u);
}

// Level_01 loaded afresh for the barn's loft, whose floor is the barn's top
// 120 up (layer 1, area 3), reached by the stairs behind the barn's west
// door.
class FarmyardLoftViewTest : public FarmyardRouteViewTest {};

// The barn's top answers for the loft, not for the yard behind the barn;
// Pellam up the stairs stands on it, 120 high, and back down on the ground.
TEST_F(FarmyardLoftViewTest, PellamUpTheStairsStandsOnTheLoftAndBackOnTheGround) {
    KREngine& engine = Engine();
    KRFastFindGrid& grid = *engine.mpFastFindGrid;
    ASSERT_GT(grid.mArraySectors.Count(), 3);
    auto* yard = dynamic_cast<KRSectorMotionArea*>(grid.mArraySectors[0]);
    auto* loft = dynamic_cast<KRSectorMotionArea*>(grid.mArraySectors[3]);
    ASSERT_TRUE(yard != nullptr && loft != nullptr);
    const QLGeoPoint2D up(920.0f, 800.0f), behind(920.0f, 700.0f), down(700.0f, 860.0f);
    EXPECT_EQ(yard->GetProjectionArea(behind), nullptr) << "the yard behind the barn is open ground";
    const KRSightObstacle* floor = loft->GetProjectionArea(up);
    ASSERT_NE(floor, nullptr) << "the loft stands on the barn's top";
    EXPECT_EQ(floor->muwProjectionLayer, 1);
    EXPECT_NEAR(grid.PositionToPoint3D({up.x, up.y, loft, 1}).z, 120.0f, 0.5f);

    KRPellam* pellam = Pellam();
    ASSERT_NE(pellam, nullptr);
    const KRSprite& sprite = *pellam->mpSprite;
    EXPECT_EQ(WalkTo(up, 3000), 0);
    EXPECT_EQ(sprite.muwLevel, 1) << "on the loft";
    EXPECT_EQ(sprite.mpSightObstacle, floor);
    EXPECT_NEAR(sprite.mPosition3D.z, 120.0f, 0.5f);
    EXPECT_EQ(WalkTo(down, 3000), 0);
    EXPECT_EQ(sprite.muwLevel, 0) << "down the stairs";
    EXPECT_EQ(sprite.mpSightObstacle, nullptr);
    EXPECT_NEAR(sprite.mPosition3D.z, 0.0f, 0.5f);
}

// --- Level_02's intro --------------------------------------------------------------------------------

// The mill yard loaded afresh with its intro, played as the game loop plays
// it: the level ticks but while the dialogue plays or is about to start,
// when the dialogue's window is refreshed instead.
class MillYardIntroViewTest : public GuardsFightViewTest {
protected:
    static void SetUpTestSuite() { LoadTheMillYard(false); }
    // The map point at the view's centre.
    static QLGeoPoint2D ViewCentre() {
        const KREngine& engine = Engine();
        return engine.mpointView + engine.mvViewSize * (0.5f / engine.mfZoom);
    }
    static bool InView(QLGeoPoint2D point) {
        const KREngine& engine = Engine();
        const QLGeoPoint2D far = engine.mpointView + engine.mvViewSize * (1.0f / engine.mfZoom);
        return point.x > engine.mpointView.x && point.y > engine.mpointView.y && point.x < far.x && point.y < far.y;
    }
    // One frame of the loop: the scrolling decided (the camera's travel),
    // the tick or the dialogue, the frame drawn; false on a tick that ends
    // the level.
    bool Frame() {
        KREngine& engine = Engine();
        KRDialogue& dialogue = engine.mDialogue;
        bool on = true;
        if (dialogue.mbPlaying || dialogue.muwStartCountdown != 0) {
            on = dialogue.Refresh();
        } else {
            on = engine.PerformHourglass() == 0;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        engine.PerformManageKeyScrolling(mInput);
        engine.Draw(mInput);
        return on;
    }
};

// The player is locked out from the first tick; the camera travels to the
// barred gate, where its guard stands in view; Brannock, then Pellam, say
// their lines over the gate and the rotten wall; after a pause the camera
// is back where the level opened, on Brannock, and the player takes over.
TEST_F(MillYardIntroViewTest, TheIntroShowsTheGateAndGivesThePlayerBackTheSquad) {
    KREngine& engine = Engine();
    KRElementActorNPCVillain* gateGuard = mGuards[1];
    KRElementActorPC* brannock = engine.mpBrannock;
    ASSERT_NE(brannock, nullptr);
    const QLGeoPoint2D opening = engine.mpointView;
    EXPECT_TRUE(InView(Feet(brannock))) << "the level opens on Brannock";
    EXPECT_FALSE(InView(Feet(gateGuard)));
    const QLGeoPoint2D gatePlace(1560.0f, 970.0f);
    bool atTheGate = false, guardSeen = false, lockedAtTheGate = false;
    int lockedAfterFirstTick = -1, framesAtTheGate = 0;
    std::vector<std::pair<uint16_t, uint16_t>> spoken;  // speaker, text, in order
    // Until the player is let in again.
    int frames = 0;
    for (; frames < 4000 && (frames == 0 || engine.mbUserLocked != 0); ++frames) {
        ASSERT_TRUE(Frame()) << "frame " << frames;
        if (lockedAfterFirstTick < 0) lockedAfterFirstTick = engine.mbUserLocked;
        const KRDialogue& dialogue = engine.mDialogue;
        const KRDialogueEntry& entry = dialogue.marrayDialogues[dialogue.muwDialogue];
        if (dialogue.mbPlaying && dialogue.muwLine < entry.GetNumberOfLines()) {
            const std::pair<uint16_t, uint16_t> line{entry.marraySpeakers[dialogue.muwLine],
                                                     static_cast<uint16_t>(entry.marrayTexts[dialogue.muwLine])};
            if (spoken.empty() || spoken.back() != line) spoken.push_back(line);
        }
        const QLGeoPoint2D centre = ViewCentre();
        if (std::hypot(centre.x - gatePlace.x, centre.y - gatePlace.y) < 4.0f) {
            atTheGate = true;
            guardSeen = guardSeen || InView(Feet(gateGuard));
            lockedAtTheGate = engine.mbUserLocked != 0;
            ++framesAtTheGate;
        }
        EXPECT_EQ(engine.mbCutSceneEnded, 0) << "frame " << frames;
    }
    ASSERT_EQ(engine.mbUserLocked, 0) << "the player takes over";
    // The cut-scene's end follows on the next tick.
    for (int frame = 0; frame < 3 && !engine.mbCutSceneEnded; ++frame) ASSERT_TRUE(Frame());
    ASSERT_EQ(engine.mbCutSceneEnded, 1) << "the intro ends";
    EXPECT_EQ(lockedAfterFirstTick, 1) << "locked from the first tick";
    EXPECT_GT(frames, 100) << "locked through the camera's travel, the lines and the pause";
    EXPECT_TRUE(atTheGate) << "the camera travels to the gate";
    EXPECT_TRUE(guardSeen) << "its guard in view";
    EXPECT_TRUE(lockedAtTheGate);
    EXPECT_GT(framesAtTheGate, 30) << "it rests there through the lines and the pause";
    EXPECT_EQ(engine.mDialogue.mulTextTable, 302u);
    EXPECT_EQ(spoken, (std::vector<std::pair<uint16_t, uint16_t>>{{0, 0}, {1, 1}})) << "Brannock, then Pellam";
    EXPECT_EQ(engine.mbCutScene, 0);
    EXPECT_FALSE(engine.mDialogue.mbPlaying);
    EXPECT_LT(std::fabs(engine.mpointView.x - opening.x), 2.0f) << "the camera back on Brannock";
    EXPECT_LT(std::fabs(engine.mpointView.y - opening.y), 2.0f);
    EXPECT_TRUE(InView(Feet(brannock)));
    // The player's clicks count again: Brannock can be selected.
    engine.StateSelectActor(1);
    EXPECT_EQ(engine.mlistSelection.Count(), 1);
}

// The same intro skipped before its first tick: nothing locks the player,
// the camera stays on Brannock where the level opened, no dialogue starts,
// and the level runs as a fresh start runs it, the patroller off on his
// round and the gate guard at his post.
class MillYardIntroSkipViewTest : public MillYardIntroViewTest {};

TEST_F(MillYardIntroSkipViewTest, SkippingTheIntroLeavesTheLevelAsAFreshStart) {
    KREngine& engine = Engine();
    const QLGeoPoint2D opening = engine.mpointView;
    EXPECT_TRUE(InView(Feet(engine.mpBrannock)));
    SkipIntroOf(engine);
    KRElementActorNPCVillain* patroller = mGuards[0];
    const QLGeoPoint2D post = Feet(mGuards[1]), round = Feet(patroller);
    bool held = false;
    for (int frame = 0; frame < 200; ++frame) {
        ASSERT_TRUE(Frame());
        held = held || engine.mbUserLocked != 0 || engine.mbCutScene != 0 || engine.mDialogue.mbPlaying ||
               engine.mDialogue.muwStartCountdown != 0;
    }
    EXPECT_FALSE(held) << "no lock, cut-scene or dialogue";
    EXPECT_EQ(engine.mbCutSceneEnded, 0);
    EXPECT_EQ(engine.mpointView.x, opening.x) << "the camera stays on the squad";
    EXPECT_EQ(engine.mpointView.y, opening.y);
    EXPECT_GT(std::hypot(Feet(patroller).x - round.x, Feet(patroller).y - round.y), 20.0f) << "the round goes on";
    EXPECT_LT(std::hypot(Feet(mGuards[1]).x - post.x, Feet(mGuards[1]).y - post.y), 5.0f);
    engine.StateSelectActor(1);
    EXPECT_EQ(engine.mlistSelection.Count(), 1);
}

// The gate tower's balcony, a floor 40 up on the last layer: no door of
// the level leads onto it (the gate joins the lane to the yard, the mill's
// door the yard to the mill's inside), so no walk crosses up to it and it
// needs no elevation line; whoever is put on it stands on its floor from
// its own projection area, and back in the yard at the ground's height.
class MillYardBalconyViewTest : public GuardsFightViewTest {};

TEST_F(MillYardBalconyViewTest, TheBalconyFloorStandsFortyUpAndNoDoorLeadsOntoIt) {
    KREngine& engine = Engine();
    const QLGeoPoint2D onTheBalcony(1736.0f, 816.0f);
    KRSector* balcony = nullptr;
    ASSERT_GE(engine.mpFastFindGrid->GetSector(onTheBalcony, 1, balcony), 0);
    ASSERT_NE(balcony, nullptr);
    for (const KRDoor* door : engine.mpFastFindGrid->mArrayDoors)
        EXPECT_TRUE(door->mpFirstSector != balcony && door->mpSecondSector != balcony)
            << "door at " << door->mFirstPoint.x << "," << door->mFirstPoint.y;
    KRElementActorPC* brannock = engine.mpBrannock;
    ASSERT_NE(brannock, nullptr);
    const KRSprite& sprite = *brannock->mpSprite;
    brannock->Teleport(onTheBalcony);
    EXPECT_EQ(sprite.muwLevel, 1) << "on the balcony";
    EXPECT_EQ(sprite.mpSector, balcony);
    ASSERT_NE(sprite.mpSightObstacle, nullptr) << "on its floor";
    EXPECT_EQ(sprite.mpSightObstacle, engine.mpFastFindGrid->marrayLoadedSightObstacles[25]);
    EXPECT_NEAR(sprite.mPosition3D.z, 40.0f, 0.5f);
    Ticks(5, [] { return false; });
    EXPECT_NEAR(sprite.mPosition3D.z, 40.0f, 0.5f) << "and stays there";
    brannock->Teleport(QLGeoPoint2D(1500.0f, 850.0f));
    EXPECT_EQ(sprite.muwLevel, 0) << "down in the yard";
    EXPECT_EQ(sprite.mpSightObstacle, nullptr);
    EXPECT_NEAR(sprite.mPosition3D.z, 0.0f, 0.5f);
}

// --- one click of the Colt, one shot ------------------------------------------------------------

// Level_01 loaded afresh: Pellam, his Colt armed through the engine's
// input, clicks the bottle on the fence post the way the game's mouse
// gives a quick click: a pass with the button down, then one with it
// released.
class ColtClickViewTest : public ObjectsViewTest {
protected:
    static KRPellam* Pellam() { return dynamic_cast<KRPellam*>(KRElementOf(Engine().mpPellam)); }
    static uint16_t PellamBit() {
        for (uint16_t bit : {1, 2, 4, 8, 16, 64})
            if (Engine().GetCharacter(bit) == Engine().mpPellam) return bit;
        return 0;
    }
    static void Pass(KRrawInput& input, uint16_t clicks) {
        input.muwClicks = clicks;
        Engine().PerformEvaluateInput(input);
    }
    static void Ticks(int count) {
        for (int tick = 0; tick < count; ++tick) ASSERT_EQ(Engine().PerformHourglass(), 0);
    }
    // A map point on the element's drawn figure that takes the firearm's
    // click; the view is put over it.
    std::optional<QLGeoPoint2D> PointOn(KRElement* element) {
        Drawn(element->mpSprite->mPositionMap - QLGeoVector2D(160.0f, 150.0f));
        const QLGeoBoundingBox2D& box = element->mpSprite->mboxScreen;
        KRElement* pellam = KRElementOf(Engine().mpPellam);
        for (float y = box.GetMin().y; y <= box.GetMax().y; y += 1.0f)
            for (float x = box.GetMin().x; x <= box.GetMax().x; x += 1.0f)
                if (element->IsFocusable(QLGeoPoint2D(x, y), pellam, KRfocusGeneral)) return QLGeoPoint2D(x, y);
        return std::nullopt;
    }
};

TEST_F(ColtClickViewTest, EachClickOnTheBottleSpendsOneBullet) {
    KREngine& engine = Engine();
    KRPellam* pellam = Pellam();
    ASSERT_NE(pellam, nullptr);
    KRElementTarget* bottle = nullptr;
    KRElementFX* shattered = nullptr;
    for (KRElement* element : engine.marrayElements) {
        if (auto* target = dynamic_cast<KRElementTarget*>(element)) bottle = target;
        if (auto* effect = dynamic_cast<KRElementFX*>(element);
            effect != nullptr && effect->mpSprite->mstrFileName.find("fx_bottle") == 0)
            shattered = effect;
    }
    ASSERT_NE(bottle, nullptr);
    ASSERT_NE(shattered, nullptr);
    // The level's script starts its opening camera scroll on the first
    // tick, the squad out of the player's hands; it is not played out
    // here: the player takes over at once.
    Ticks(2);
    engine.mbUserLocked = 0;
    pellam->Teleport(QLGeoPoint2D(520.0f, 290.0f));
    const uint16_t bit = PellamBit();
    ASSERT_NE(bit, 0);
    engine.StateSelectActor(0);
    engine.StateSelectActor(bit);
    ASSERT_EQ(engine.mlistSelection.Count(), 1);

    const std::optional<QLGeoPoint2D> on = PointOn(bottle);
    ASSERT_TRUE(on.has_value());
    KRrawInput input;
    input.mCursor = QLGeoPoint2D((on->x - engine.mpointView.x) * engine.mfZoom,
                                 (on->y - engine.mpointView.y) * engine.mfZoom);
    // Armed: he draws and stands aiming.
    input.muwAction = KRactionColt;
    Pass(input, 0);
    for (int tick = 0; tick < 60 && (tick < 2 || pellam->mpRunningElement != nullptr); ++tick) Ticks(1);
    ASSERT_EQ(engine.muwCurrentAction, KRactionColt);
    ASSERT_EQ(pellam->meActionState, KRactionStateAiming);

    // Click after click until the bottle shatters, each a quick click: one
    // pass with the button down, the next with it released.
    std::srand(7);
    int clicks = 0;
    for (; clicks < 5 && bottle->mbInPlay != 0 && pellam->GetLoadedBullets() > 0; ++clicks) {
        const uint16_t loaded = pellam->GetLoadedBullets();
        Pass(input, KRrawInput::kClickLeftHeld);
        Pass(input, KRrawInput::kClickLeft);
        for (int tick = 0; tick < 40; ++tick) {
            Pass(input, 0);
            Ticks(1);
        }
        EXPECT_EQ(pellam->GetLoadedBullets(), loaded - 1) << "click " << clicks << ": one click, one shot";
        EXPECT_EQ(pellam->mpRunningElement, nullptr) << "the shot is over";
        EXPECT_EQ(engine.muwCurrentAction, KRactionColt) << "still armed";
    }
    EXPECT_EQ(bottle->mbInPlay, 0) << "shot within " << clicks << " clicks";
    EXPECT_EQ(shattered->mbInPlay, 1);
}

// Relies on the case before: Pellam stands with his Colt armed. A quick
// click with the recording flag on the ground records one shot as his
// quick action and fires nothing; the Colt is disarmed.
TEST_F(ColtClickViewTest, ARecordingClickStoresOneShotAndFiresNone) {
    KREngine& engine = Engine();
    KRPellam* pellam = Pellam();
    ASSERT_NE(pellam, nullptr);
    ASSERT_EQ(engine.muwCurrentAction, KRactionColt);
    const uint16_t loaded = pellam->GetLoadedBullets();
    KRrawInput input;
    input.muwAction = KRactionColt;
    const QLGeoPoint2D ground = pellam->mpSprite->mPositionMap + QLGeoVector2D(40.0f, 20.0f);
    input.mCursor = QLGeoPoint2D((ground.x - engine.mpointView.x) * engine.mfZoom,
                                 (ground.y - engine.mpointView.y) * engine.mfZoom);
    input.mubRecording = 1;
    Pass(input, KRrawInput::kClickLeftHeld);
    Pass(input, KRrawInput::kClickLeft);
    input.mubRecording = 0;
    for (int tick = 0; tick < 40; ++tick) {
        Pass(input, 0);
        Ticks(1);
    }
    ASSERT_NE(pellam->mpQuickActionSequence, nullptr) << "recorded";
    EXPECT_EQ(pellam->mpQuickActionSequence->mlstElements.Count(), 1) << "one shot";
    EXPECT_EQ(pellam->GetLoadedBullets(), loaded) << "none fired";
    EXPECT_EQ(engine.muwCurrentAction, KRactionNone) << "disarmed";
}

// Level_02 loaded afresh: the gate guard, his comrades held still, fires
// at Pellam (kept alive) on one fire command after another, as his AI
// gives them: each spends one bullet.
class VillainShotViewTest : public GuardsFightViewTest {};

TEST_F(VillainShotViewTest, EachFireCommandOfTheGateGuardFiresOneShot) {
    KREngine& engine = Engine();
    KRElementActorNPCVillain* gate = mGuards[1];
    auto* pellam = dynamic_cast<KRPellam*>(engine.mpPellam);
    ASSERT_NE(pellam, nullptr);
    ASSERT_NE(gate->mpFirearm, nullptr);
    for (KRElementActorNPCVillain* guard : mGuards) guard->ScriptLockAI(false);
    pellam->mbImmortal = 1;
    Ticks(3, [] { return false; });
    PlacePellam(Feet(gate) + gate->mView.mViewDirection * 100.0f);
    gate->muwNumberOfBullets = 20;
    std::srand(3);
    for (int command = 0; command < 3; ++command) {
        const uint16_t before = gate->muwNumberOfBullets;
        auto* fire = new KRSequenceElement;
        fire->AsInteraction(1, static_cast<KRcommand>(50), gate, KRElementOf(pellam), 0, 0, 0);
        auto* sequence = new KRSequence;
        fire->AppendToSequence(sequence);
        engine.mpSequenceManager->LaunchSequence(sequence);
        bool began = false;
        Ticks(60, [&] {
            began = began || gate->mpRunningElement != nullptr;
            return began && gate->mpRunningElement == nullptr;
        });
        EXPECT_TRUE(began) << "command " << command;
        EXPECT_EQ(gate->mpRunningElement, nullptr) << "the shot is over";
        EXPECT_EQ(gate->muwNumberOfBullets, before - 1) << "command " << command << ": one shot";
        Ticks(10, [] { return false; });
    }
    EXPECT_GT(pellam->mswLifePoints, 0);
}

// --- Level_02's speakers: every remark they say resolves in the wave table ----------------------

// The level loaded afresh as the game loads it: the mixer started, the
// sound on with its folder, the game's three resource files attached
// (DemoLevel), so that the speakers' exclamation lists load and their
// remarks play.
class RemarksViewTest : public GuardsFightViewTest {
protected:
    static void SetUpTestSuite() {
        mSound.On();
        GuardsFightViewTest::SetUpTestSuite();
        if (!mpLevel->loaded) return;
        mpLevel->sound->Activate();
    }
    static void TearDownTestSuite() {
        GuardsFightViewTest::TearDownTestSuite();
        mSound.Off();
    }
    static inline SuiteSound mSound;
};

// The lists load without a report. Then the squad, selected with a word
// from each, walks toward the yard; Pellam shoots the drunk guard and walks
// up to the gate guard, who makes him out: for some hundred ticks the squad
// and the guards speak, every remark from its speaker's list.
TEST_F(RemarksViewTest, TheSquadAndTheGuardsSpeakEveryRemarkFromTheirLists) {
    KREngine& engine = Engine();
    EXPECT_EQ(mpLevel->log.Count("exclamation"), 0u) << testing::PrintToString(mpLevel->log.Lines());
    mpLevel->log.Clear();
    for (KRElementActorPC* character : engine.mlistPC) character->mbImmortal = 1;
    auto* pellam = dynamic_cast<KRPellam*>(engine.mpPellam);
    ASSERT_NE(pellam, nullptr);
    ASSERT_NE(pellam->mpFirearm, nullptr);
    std::set<int> guardsSaid, squadSaid;
    // Heard where Pellam stands, as the game hears at its view.
    const auto listen = [&] {
        mpLevel->sound->SetListenPoint(Feet(pellam), 1.0f);
        for (KRElementActorNPCVillain* guard : mGuards)
            if (guard->mulCurrentRemark != KRremarkNone)
                guardsSaid.insert(static_cast<int>(guard->mulCurrentRemark));
        for (KRElementActorPC* character : engine.mlistPC)
            if (character->mswCurrentSpeech >= 0) squadSaid.insert(character->mswCurrentSpeech);
        mpLevel->sound->Hourglass();
        RMIX_update();
        return false;
    };
    Ticks(3, listen);
    engine.StateSelectActor(0);
    engine.mbMultiSelectAllowed = 1;
    listen();
    engine.StateSelectActor(1 | 2 | 4 | 8 | 64 | KREngine::kSpeakOnSelect);
    listen();
    KRrawInput order;
    engine.PerformGroupMove(order, QLGeoPoint2D(1800.0f, 1060.0f), 3);
    Ticks(100, listen);

    KRElementActorNPCVillain* drunk = mGuards[2];
    PlacePellam(Feet(drunk) - drunk->mView.mViewDirection * 120.0f);
    const int16_t life = drunk->mswLifePoints;
    std::srand(5);
    for (int pull = 0; pull < 20 && drunk->mswLifePoints == life; ++pull) {
        ASSERT_TRUE(pellam->Shoot(drunk, pellam->mpFirearm, false));
        Ticks(3, [&] { return listen() || drunk->mswLifePoints != life; });
    }
    EXPECT_LT(drunk->mswLifePoints, life) << "a hit";
    Ticks(100, listen);

    KRElementActorNPCVillain* gate = mGuards[1];
    const QLGeoPoint2D post = Feet(gate);
    PlacePellam(post + gate->mView.mViewDirection * 170.0f);
    SendWalking(engine, pellam, post + gate->mView.mViewDirection * 40.0f);
    Ticks(200, listen);

    EXPECT_FALSE(guardsSaid.empty()) << "the guards spoke";
    EXPECT_FALSE(squadSaid.empty()) << "the squad spoke";
    EXPECT_EQ(mpLevel->log.Count("exclamation"), 0u) << testing::PrintToString(mpLevel->log.Lines());
    EXPECT_EQ(mpLevel->log.Count("not found for speech"), 0u) << testing::PrintToString(mpLevel->log.Lines());
}

// --- the Gatling guns as their levels load ------------------------------------------------------

// Each level loaded as the game loads it, with its script: before the first
// tick (the game does not tick while an opening dialogue plays) its gun is
// drawn on the row of its resting animation that faces the level's
// direction, not the one pointing up the screen.
class GunAtLoadViewTest : public ObjectsViewTest {
protected:
    static void SetUpTestSuite() {}
    static void TearDownTestSuite() {
        ObjectsViewTest::TearDownTestSuite();
        KRElementFactory::Unregister(KRElementActorNPCVillain::kKind);
    }
    void SetUp() override {}
};

TEST_F(GunAtLoadViewTest, EachGunIsDrawnFacingItsLevelsDirectionBeforeTheFirstTick) {
    struct Case {
        const char* level;
        uint16_t direction;
        const char* shot;
    };
    const Case cases[] = {{"Level_02", 6, "the_loft_gun_as_level_02_loads"},
                          {"Level_03", 8, "the_field_gun_as_level_03_loads"}};
    for (const Case& c : cases) {
        delete mpLevel;
        mpLevel = new DemoLevel(c.level, true);
        ASSERT_TRUE(mpLevel->loaded) << c.level << testing::PrintToString(mpLevel->log.Lines());
        ObjectsViewTest::SetUp();
        KRElementObject* gun = Find(0x110C);
        ASSERT_NE(gun, nullptr) << c.level;
        const KRSprite& sprite = *gun->mpSprite;
        EXPECT_EQ(sprite.muwDirection, c.direction) << c.level;
        EXPECT_EQ(gun->muwRestDirection, c.direction) << c.level;
        EXPECT_EQ(sprite.mulAnimation, 0u) << c.level;
        EXPECT_EQ(sprite.muwRow, sprite.marrayRowOfAnimation[0] + c.direction) << c.level;
        EXPECT_EQ(sprite.muwFrame, 0) << c.level;
        Shot(Drawn(gun->GetMapPoint() - QLGeoVector2D(kWidth / 2.0f, kHeight / 2.0f)), c.shot);
    }
}

}  // namespace
