// The demo folder's interface files, read as the game reads them: the three
// resource files attach cleanly, every picture the menus fetch is there in
// the size and order its renderer needs, the string table holds every label,
// and each episode's campaign map loads.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "DemoLevelPlaces.h"
#include "DemoSpriteFile.h"
#include "DrawTestSupport.h"
#include "FileBytes.h"
#include "game/actors/KRSequenceElement.h"
#include "game/session/KRCampaign.h"
#include "game/session/KRGame.h"
#include "game/session/KRPlayerProfile.h"
#include "game/session/KRSaveGame.h"
#include "game/Toolbox.h"
#include "game/level/KRMinimap.h"
#include "LevelWriter.h"
#include "SpriteWriter.h"
#include "SoundTestSupport.h"
#include "LogCapture.h"
#include "engine/QLFile.h"
#include "engine/QLPictureSixteen.h"
#include "engine/QLRecordReader.h"
#include "engine/QLResourceManager.h"
#include "game/KRglobalOptions.h"
#include "script/QLSimpleVirtualMachine.h"
#include "script/VMQuad.h"
#include "game/VardelloWinMain.h"
#include "game/characters/KRCharacterProfile.h"
#include "game/characters/KRPsychoanalyst.h"
#include "game/characters/KRBrannock.h"
#include "game/characters/KRPellam.h"
#include "game/characters/KRTobin.h"
#include "game/characters/KRYsolde.h"
#include "game/characters/KRLirae.h"
#include "game/characters/KRQuintaro.h"
#include "game/actors/KRElementActorAnimal.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/level/KRElementObjectInterface.h"
#include "geometry/QLGeoPoint3D.h"
#include "game/level/KRElementFactory.h"
#include "game/level/QLFramePannelFX.h"
#include "game/level/KRElementObjectInterface.h"
#include "game/level/KRManagerFactory.h"
#include "game/level/KREngine.h"
#include "game/level/KRLoadingScreen.h"
#include "game/menus/KRMenu.h"
#include "game/npc/KRArtificialIntelligence.h"
#include "game/objects/KRArmsTrader.h"
#include "game/objects/KRElementFX.h"
#include "game/objects/KRElementMobile.h"
#include "game/objects/KRElementObject.h"
#include "game/objects/KRElementProjectile.h"
#include "game/objects/KRFirearm.h"
#include "game/objects/KRPowderMark.h"
#include "game/scripting/KRScript.h"
#include "game/sound/KRSound.h"
#include "game/sound/KRSoundCacheEntry.h"
#include "game/sound/KRSoundSource.h"
#include "game/sound/KRSoundSourceManager.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRSector.h"
#include "game/spatial/KRSectorMotionArea.h"
#include "game/spatial/KRPatch.h"
#include "game/spatial/KRPath.h"
#include "game/spatial/KRPathFinder.h"
#include "game/spatial/KRSectorBuilding.h"
#include "game/spatial/KRSectorJump.h"
#include "game/spatial/KRSectorPatch.h"
#include "game/spatial/KRSectorScript.h"
#include "game/spatial/KRSectorSurround.h"
#include "game/spatial/KRSeekPoint.h"
#include "game/spatial/KRSightObstacle.h"
#include "game/spatial/KRCombatPoint.h"
#include "game/spatial/KRCoverLine.h"
#include "game/spatial/KRRallyPoint.h"
#include "game/spatial/KRWaypoint.h"
#include "game/sprite/KRSprite.h"
#include "game/sprite/KRspriteScript.h"
#include "game/villain/KRArtificialMalignity.h"
#include "game/villain/KRElementActorNPCVillain.h"
#include "game/level/KRpointer.h"
#include "platform/RMIX.h"
#include "platform/oggdecoder.h"
#include "game/commands/KRKeyConfig.h"
#include "ui/fonts/QLFont.h"
#include "ui/input/QLKeyCodes.h"

namespace {

constexpr uint16_t kColorKey = 0x07C0;

// A demo level's options, element creators and compiled script, set as the
// game sets them before it loads the level, and put back after.
class ScriptedLevel {
public:
    explicit ScriptedLevel(const std::string& name) : mSaved(gGlobalOptions) {
        gGlobalOptions.mstrAnimationsFolder = "Data\\Animations";
        gGlobalOptions.mstrCharactersFolder = "Data\\Characters";
        gGlobalOptions.mstrLevelsFolder = "Data\\Levels";
        gGlobalOptions.mstrLevelName = name;
        gGlobalOptions.mstrConfigurationFolder = "Data\\Configuration";
        gGlobalOptions.mbScriptOption = 1;
        VardelloRegisterEngineCreators();
        mbScriptLoaded = QLSimpleVirtualMachine::Initialize("Data\\Levels\\" + name);
    }
    ~ScriptedLevel() {
        QLSimpleVirtualMachine::Destroy();
        KRManagerFactory::UnregisterAll();
        for (uint16_t kind : {0x1001, 0x0001, 0x0002, 0x0301, 0x0800, 0x0101, 0x0102}) KRElementFactory::Unregister(kind);
        for (uint16_t kind = 0x1101; kind <= 0x1117; ++kind) KRElementFactory::Unregister(kind);
        gGlobalOptions = mSaved;
        QLFile::CloseAllArchives();
    }
    ScriptedLevel(const ScriptedLevel&) = delete;
    ScriptedLevel& operator=(const ScriptedLevel&) = delete;

    bool mbScriptLoaded = false;

private:
    KRglobalOptions mSaved;
};

class DemoDataTest : public DrawTest {
protected:
    // The shell runs in the demo folder; data names resolve from there.
    void SetUp() override {
        DrawTest::SetUp();
        QLFile::AddAlternatePath("");
        mLog.Clear();
        mResources = std::make_unique<QLResourceManager>();
        for (const char* name :
             {"Data\\Interface\\default.res", "Data\\Interface\\Texts.res", "Data\\Sounds\\Expressions\\Expressions.res"})
            EXPECT_TRUE(mResources->AttachResourceFile(name)) << name;
    }
    void TearDown() override {
        mResources.reset();
        QLFile::CloseAllArchives();
        QLFile::mvectorAlternatePath.clear();
        DrawTest::TearDown();
    }

    uint32_t Surface(uint32_t id, uint32_t index) {
        uint32_t surface = 0;
        EXPECT_TRUE(mResources->GetSurfaceForResource(id, index, surface)) << id << "/" << index;
        EXPECT_NE(surface, 0u) << "resource " << id << " has no picture " << index;
        return surface;
    }
    std::pair<int, int> Size(uint32_t id, uint32_t index) {
        const uint32_t surface = Surface(id, index);
        if (surface == 0) return {0, 0};
        return {static_cast<int>(mManager.GetWidth(surface)), static_cast<int>(mManager.GetHeight(surface))};
    }

    // A demo character's animation file read through a sprite part naming
    // it and its two profiles, in the engine's sprite bank.
    void LoadCharacter(KREngine& engine, KRSprite& sprite, const std::string& file, const std::string& profile,
                       const std::string& other) {
        std::string level = "demo";
        QLFile none;
        engine.mFrameHolder.InitializeSpriteBank(level, none);
        gGlobalOptions.mstrCharactersFolder = "Data\\Characters";
        mLog.Clear();  // the engine's own start-up lines
        const Bytes part = SpriteWriter::FilePart(file, profile, false, file, other);
        QLRecordReader reader(part.data(), part.size(), file, "sprite part");
        ASSERT_EQ(sprite.LoadFrameInfoFromFile(reader, KRframeKindActor), static_cast<int>(part.size()));
    }
    // Standing, walking and running painted for each direction (a picture
    // of its own each), the gaits moving their legs, running the faster.
    // Every animation of `played` with a row a direction that reaches its
    // action frame and ends, besides the painted gaits.
    static void ExpectRowsForEveryOrder(KRSprite& sprite, const std::vector<uint16_t>& played);
    static void ExpectPaintedGaits(const KRSprite& sprite) {
        const QLArray<KRspriteScript*>& rows = sprite.GetRows();
        auto first = [&](uint16_t animation) { return sprite.marrayRowOfAnimation[animation]; };
        for (uint16_t painted : {0, 3, 5}) {
            ASSERT_NE(first(painted), KRSprite::kNoRow) << painted;
            std::set<uint32_t> pictures;
            for (int d = 0; d < 16; ++d) pictures.insert(rows[first(painted) + d]->marrayFrameIDs[0]);
            EXPECT_EQ(pictures.size(), 16u) << "animation " << painted << " is painted for each direction";
        }
        for (uint16_t gait : {3, 5}) {
            const KRspriteScript& row = *rows[first(gait)];
            const std::set<uint32_t> pictures(row.marrayFrameIDs.begin(), row.marrayFrameIDs.end());
            EXPECT_GE(pictures.size(), 4u) << "animation " << gait << " moves its legs";
        }
        EXPECT_EQ(rows[first(0)]->mfAverageSpeed, 0.0f);
        EXPECT_GT(rows[first(3)]->mfAverageSpeed, 0.0f);
        EXPECT_GT(rows[first(5)]->mfAverageSpeed, rows[first(3)]->mfAverageSpeed);
    }

    // Each demo level loaded as the game loads it, with its sound, its map
    // and the game, handed to `look` (its engine lent to the game).
    void ForEachDemoLevel(const std::function<void(const std::string& name, KREngine& engine)>& look) {
        for (const char* name : {"Level_00", "Level_01", "Level_02", "Level_03"}) {
            SCOPED_TRACE(name);
            WithDemoLevel(name, [&](KREngine& engine) { look(name, engine); });
            if (HasFatalFailure()) return;
        }
    }

    // One demo level loaded so.
    void WithDemoLevel(const std::string& name, const std::function<void(KREngine& engine)>& look) {
        ScriptedLevel level(name);
        ASSERT_TRUE(level.mbScriptLoaded);
        soundtest::Mixer mixer;
        KRSound sound(0);
        std::string error;
        sound.Initialize(error);
        KRMinimap minimap;
        KRGame game;
        KREngine engine(&mManager, &sound);
        ASSERT_TRUE(engine.LoadStateFromFile(name)) << testing::PrintToString(mLog.Lines());
        game.mpEngine = &engine;
        look(engine);
        game.mpEngine = nullptr;
    }

    LogCapture mLog;
    std::unique_ptr<QLResourceManager> mResources;
};

TEST_F(DemoDataTest, FilesAttachWithoutComplaint) { EXPECT_EQ(mLog.Size(), 0u) << mLog.Lines().front(); }

// True when the 24 x 25 pixels at the picture's left edge, mid-height, are
// all one colour: the test block the art once carried there.
bool HasLeftEdgeBlock(const std::function<uint16_t(int, int)>& pixel, int height) {
    const uint16_t first = pixel(0, height / 2);
    for (int y = height / 2 - 12; y <= height / 2 + 12; ++y)
        for (int x = 0; x < 24; ++x)
            if (pixel(x, y) != first) return false;
    return true;
}

// The backgrounds are drawn whole, and carry nothing but the art.
TEST_F(DemoDataTest, BackgroundsAreWholeArt) {
    for (const uint32_t id : {240u, 203u, 243u}) {
        SCOPED_TRACE(id);
        ASSERT_EQ(Size(id, 0), std::make_pair(1024, 640));
        const uint32_t surface = Surface(id, 0);
        EXPECT_FALSE(HasLeftEdgeBlock([&](int x, int y) { return Pixel(surface, x, y); }, 640));
        // Drawn whole: a colour-keyed pixel would show what lay there before.
        for (const uint16_t pixel : Read(surface)) ASSERT_NE(pixel, kColorKey);
    }
}

TEST_F(DemoDataTest, ScreenPicturesFitTheirLayouts) {
    // The confirmation box holds its text box (131, 15)-(379, 96) and two
    // 87 x 28 buttons at (127, 121) and (293, 121).
    // The message box holds the same text box and one button at (211, 121).
    for (const uint32_t id : {259u, 262u}) {
        const auto [boxW, boxH] = Size(id, 0);
        EXPECT_GE(boxW, 380) << id;
        EXPECT_GE(boxH, 149) << id;
    }
    // The episode marker.
    EXPECT_EQ(Size(213, 0), std::make_pair(24, 24));
    // The menu panel: behind the in-game menu's six buttons from (463, 265),
    // whose captions (written from the buttons' tops, 35k rows down, up to
    // 20 tall) cross no brass,
    // and, its top 161 x 98, behind the defeat's three buttons, a part its
    // brass closes at the right and at the bottom.
    {
        ASSERT_EQ(Size(241, 0).first, 161);
        EXPECT_GE(Size(241, 0).second, 201);
        const uint32_t panel = Surface(241, 0);
        const auto brass = [&](int x, int y) {
            const uint16_t pixel = Pixel(panel, x, y);
            return pixel != kColorKey && pixel != 31;
        };
        for (int k = 0; k < 6; ++k)
            for (int y = 35 * k; y < 20 + 35 * k; ++y)
                for (int x = 20; x < 141; ++x) ASSERT_FALSE(brass(x, y)) << "caption " << k << " at " << x << ", " << y;
        int right = 0, bottom = 0;
        for (int y = 6; y < 92; ++y) right += brass(159, y) || brass(160, y);
        for (int x = 6; x < 155; ++x) bottom += brass(x, 96) || brass(x, 97);
        EXPECT_EQ(right, 86) << "the right side of the defeat's part";
        EXPECT_EQ(bottom, 149) << "the bottom of the defeat's part";
    }

    // The objective frame: seven pieces. Edges are drawn once per pixel
    // row (left 0, right 1) or column (2), so they are one pixel long. The
    // left edge stops where the bottom-right corner (4) begins and the top
    // edge where it begins across: the bottom-left (5) and top-right (6)
    // corners must reach that far, or the frame has a gap.
    ASSERT_EQ(mResources->GetNumberOfPictureOfCollection(251), 7u);
    EXPECT_EQ(Size(251, 0).second, 1);
    EXPECT_EQ(Size(251, 1).second, 1);
    EXPECT_EQ(Size(251, 2).first, 1);
    EXPECT_GE(Size(251, 5).second, Size(251, 4).second);
    EXPECT_GE(Size(251, 6).first, Size(251, 4).first);
    // The top-left ornament reaches past the frame's lines at (16, 9).
    EXPECT_GT(Size(251, 3).first, 16);
    EXPECT_GT(Size(251, 3).second, 9);
}

// Input field pictures by state (disabled, idle, under the pointer,
// selected, pressed) share the field's size; picture 5 is the caret.
TEST_F(DemoDataTest, InputFieldLookHasItsStatesAndCaret) {
    ASSERT_EQ(mResources->GetNumberOfPictureOfCollection(201), 6u);
    for (uint32_t state = 0; state < 5; ++state) EXPECT_EQ(Size(201, state), std::make_pair(422, 27)) << state;
    const auto [caretW, caretH] = Size(201, 5);
    EXPECT_GT(caretW, 0);
    // The menus draw the caret at (0, -3) from the text box, whose top is
    // the field's: what shows of it stands inside the field's frame.
    const uint32_t caret = Surface(201, 5);
    int shown = 0;
    for (int y = 0; y < caretH; ++y)
        for (int x = 0; x < caretW; ++x) {
            if (Pixel(caret, x, y) == kColorKey) continue;
            ++shown;
            EXPECT_GE(y - 3, 2) << "row " << y << " above the frame";
            EXPECT_LE(y - 3, 24) << "row " << y << " below the frame";
        }
    EXPECT_GT(shown, 0);
}

// List box: 0-2 the scroll bar, 3-5 the knob; the knob sits one pixel in
// from the bar's right edge, so it must be narrower than the bar.
TEST_F(DemoDataTest, ListBoxLookHasBarAndKnob) {
    ASSERT_EQ(mResources->GetNumberOfPictureOfCollection(247), 6u);
    const int bar = Size(247, 0).first, knob = Size(247, 3).first;
    for (uint32_t i = 1; i < 3; ++i) EXPECT_EQ(Size(247, i).first, bar) << i;
    for (uint32_t i = 4; i < 6; ++i) EXPECT_EQ(Size(247, i).first, knob) << i;
    EXPECT_LE(knob + 1, bar);
}

// The pointer: drawn with the shadow effect, every frame inside the 50 x 50
// work surfaces and the hot spot on the picture.
TEST_F(DemoDataTest, CursorFitsTheWorkSurfaces) {
    EXPECT_EQ(mResources->GetFlagsForMouse(110) & 0xF, 2);
    const uint32_t frames = mResources->GetNumberOfPictureOfCollection(110);
    ASSERT_GE(frames, 1u);
    if (frames > 1) {
        EXPECT_GT(mResources->GetFrameLengthForMouse(110), 0);
    }
    const QLResourceHotSpot& hot = mResources->GetHotSpotForMouse(110);
    for (uint32_t frame = 0; frame < frames; ++frame) {
        const auto [w, h] = Size(110, frame);
        EXPECT_LE(w, 50);
        EXPECT_LE(h, 50);
        EXPECT_LT(hot.x, w);
        EXPECT_LT(hot.y, h);
    }
}

// The pointers over a character (a squad member, a body to carry, a body
// to heal): one picture each, drawn with the shadow effect, within the
// work surfaces, the hot spot on the picture.
TEST_F(DemoDataTest, TheCharacterCursorsAreThere) {
    for (const uint32_t id : {111u, 116u, 252u}) {
        EXPECT_EQ(mResources->GetFlagsForMouse(id) & 0xF, 2) << id;
        ASSERT_EQ(mResources->GetNumberOfPictureOfCollection(id), 1u) << id;
        const auto [w, h] = Size(id, 0);
        EXPECT_LE(w, 50) << id;
        EXPECT_LE(h, 50) << id;
        const QLResourceHotSpot& hot = mResources->GetHotSpotForMouse(id);
        EXPECT_LT(hot.x, w) << id;
        EXPECT_LT(hot.y, h) << id;
    }
}

// Every pointer number the game can ask for: the list of game/level/
// KRpointer.h, whose every enumerator it must hold, and no pointer number
// written anywhere else in src/ (a pointer, cursor or mouse-change
// constant, a call that sets one, a comparison with the pointer shown).
std::set<uint32_t> PointersOfTheSources(std::vector<std::string>& strays) {
    namespace fs = std::filesystem;
    const fs::path source = fs::path(VARDELLO_SOURCE_DIR) / "src";
    const fs::path list = source / "game/level/KRpointer.h";
    std::set<uint32_t> named;
    {
        std::ifstream in(list);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::regex enumerator(R"((KRpointer\w+) = (\d+),)");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), enumerator); it != std::sregex_iterator(); ++it)
            named.insert(static_cast<uint32_t>(std::stoul((*it)[2])));
    }
    // The watch's steps run from its first to its last named step.
    for (uint32_t step = KRpointerWatchStep0; step <= KRpointerWatchStep6; ++step) named.insert(step);
    const std::regex stray(
        R"(((Pointer|Cursor)\w*(\[\d*\])?\s*=\s*\{?\s*\d{3})|(SetCursor\(\s*\d{3})|(SetAsMouseChange\(\s*\d{3})|)"
        R"((\b(muwMousePointer|mwPointer|muwPointer)\s*(=|==|!=|<=|>=|<|>)\s*\d{3}))");
    for (const auto& entry : fs::recursive_directory_iterator(source)) {
        if (!entry.is_regular_file() || entry.path() == list) continue;
        const std::string extension = entry.path().extension().string();
        if (extension != ".cpp" && extension != ".h") continue;
        std::ifstream in(entry.path());
        std::string line;
        for (int number = 1; std::getline(in, line); ++number)
            if ((line.find("ointer") != std::string::npos || line.find("ursor") != std::string::npos ||
                 line.find("MouseChange") != std::string::npos) &&
                std::regex_search(line, stray))
                strays.push_back(fs::relative(entry.path(), source).string() + ":" + std::to_string(number) + ": " + line);
    }
    return named;
}

// Each pointer the game asks for has its picture, drawn with the shadow
// effect within the work surfaces, the hot spot on the picture, painted (no
// blank or near-blank picture), and an aiming pointer's in-reach and
// out-of-reach looks differ.
TEST_F(DemoDataTest, EveryPointerOfTheGameIsPainted) {
    std::vector<std::string> strays;
    const std::set<uint32_t> named = PointersOfTheSources(strays);
    EXPECT_TRUE(strays.empty()) << "pointer numbers outside game/level/KRpointer.h:\n" << [&] {
        std::string all;
        for (const std::string& line : strays) all += line + "\n";
        return all;
    }();
    const std::set<uint32_t> listed(std::begin(kEveryPointer), std::end(kEveryPointer));
    EXPECT_EQ(listed, named) << "kEveryPointer holds every pointer KRpointer.h names";
    EXPECT_GE(named.size(), 70u);

    const auto painted = [&](uint32_t id) {
        const uint32_t surface = Surface(id, 0);
        int shown = 0;
        if (surface != 0)
            for (const uint16_t pixel : Read(surface)) shown += pixel != kColorKey;
        return shown;
    };
    for (const uint32_t id : named) {
        SCOPED_TRACE(id);
        ASSERT_GE(mResources->GetNumberOfPictureOfCollection(id), 1u) << "no picture";
        EXPECT_EQ(mResources->GetFlagsForMouse(id) & 0xF, 2);
        const auto [w, h] = Size(id, 0);
        EXPECT_LE(w, 50);
        EXPECT_LE(h, 50);
        const QLResourceHotSpot& hot = mResources->GetHotSpotForMouse(id);
        EXPECT_LT(hot.x, w);
        EXPECT_LT(hot.y, h);
        EXPECT_GT(painted(id), 60) << "a readable picture";
    }
    const std::pair<uint32_t, uint32_t> aims[] = {
        {KRpointerShoot, KRpointerShootNone},   {KRpointerRifle, KRpointerRifleNone},
        {KRpointerKeg, KRpointerKegNone},       {KRpointerCard, KRpointerCardNone},
        {KRpointerLumina, KRpointerLuminaNone}, {KRpointerPunch, KRpointerPunchNone},
        {KRpointerSnake, KRpointerSnakeNone},   {KRpointerPeanuts, KRpointerPeanutsNone},
        {KRpointerKnife, KRpointerKnifeNone},   {KRpointerDynamite, KRpointerDynamiteNone},
        {KRpointerScareCrow, KRpointerScareCrowNone}, {KRpointerWatch, KRpointerWatchNone},
        {KRpointerKick, KRpointerKickNone},     {KRpointerTequila, KRpointerTequilaNone},
        {KRpointerHeal, KRpointerHealNone},     {KRpointerFlask, KRpointerFlaskNone},
        {KRpointerStone, KRpointerStoneNone},   {KRpointerAnimal, KRpointerAnimalNone},
        {KRpointerThrowingKnife, KRpointerThrowingKnifeNone}, {KRpointerTie, KRpointerTieNone},
        {KRpointerMirror, KRpointerMirrorBlocked},
    };
    for (const auto& [in, out] : aims) EXPECT_NE(Read(Surface(in, 0)), Read(Surface(out, 0))) << in << " and " << out;
}

// The pointers of the ground, lifts and doors: one picture each, but the
// two door pointers whose eleven frames show the listening gauge; drawn
// with the shadow effect, within the work surfaces, the hot spot on the
// picture.
TEST_F(DemoDataTest, TheGroundAndDoorPointersAreThere) {
    struct Case {
        uint32_t id, frames;
    };
    for (const Case& c : {Case{112, 1}, Case{114, 1}, Case{140, 1}, Case{141, 1}, Case{154, 11}, Case{155, 1},
                          Case{156, 1}, Case{157, 1}, Case{171, 11}, Case{172, 1}, Case{173, 1}, Case{174, 1},
                          Case{181, 1}, Case{182, 1}, Case{205, 1}, Case{206, 1}}) {
        EXPECT_EQ(mResources->GetFlagsForMouse(c.id) & 0xF, 2) << c.id;
        ASSERT_EQ(mResources->GetNumberOfPictureOfCollection(c.id), c.frames) << c.id;
        if (c.frames > 1) { EXPECT_GT(mResources->GetFrameLengthForMouse(c.id), 0) << c.id; }
        const QLResourceHotSpot& hot = mResources->GetHotSpotForMouse(c.id);
        for (uint32_t frame = 0; frame < c.frames; ++frame) {
            const auto [w, h] = Size(c.id, frame);
            EXPECT_LE(w, 50) << c.id;
            EXPECT_LE(h, 50) << c.id;
            EXPECT_LT(hot.x, w) << c.id;
            EXPECT_LT(hot.y, h) << c.id;
        }
    }
}

// Every picture the heads-up display asks for is in the same file: the
// bar's portraits (living and dead), frames and buttons, the reload
// gauges, and those it takes at run time: the skills' action buttons, the
// quick-action buttons' two looks, the beacon buttons' counts and the
// locker's look with the selection marks and without them.
TEST_F(DemoDataTest, KeepsTheHeadsUpDisplayPictures) {
    std::vector<uint32_t> ids = {14, 17, 96, 99, 100, 101, 107, 108, 170, 221};
    for (uint32_t id = 2; id <= 13; ++id) ids.push_back(id);
    for (uint32_t id = 18; id <= 80; ++id) ids.push_back(id);
    for (const uint32_t id : ids) EXPECT_NE(Surface(id, 0), 0u) << id;
    EXPECT_EQ(mResources->GetNumberOfPictureOfCollection(221), 42u) << "the counts 0-20, then their half steps";
    // The locker's two looks take turns on one widget: the same states in
    // the same size.
    ASSERT_EQ(mResources->GetNumberOfPictureOfCollection(54), mResources->GetNumberOfPictureOfCollection(53));
    for (uint32_t state = 0; state < mResources->GetNumberOfPictureOfCollection(53); ++state)
        EXPECT_EQ(Size(54, state), Size(53, state)) << state;
}

TEST_F(DemoDataTest, ThePanelDialogueAndMarkPicturesAreThere) {
    struct Case {
        uint32_t id, count;
        int width, height;
    };
    for (const Case& c : {Case{1, 42, 180, 118}, Case{95, 1, 180, 118}, Case{249, 6, 180, 118},
                          Case{194, 5, 180, 118}, Case{190, 3, 90, 135}, Case{81, 2, 48, 24}, Case{82, 4, 16, 20},
                          Case{185, 3, 60, 24}, Case{186, 12, 5, 5}}) {
        EXPECT_EQ(mResources->GetNumberOfPictureOfCollection(c.id), c.count) << c.id;
        EXPECT_EQ(Size(c.id, 0), std::make_pair(c.width, c.height)) << c.id;
    }
    EXPECT_EQ(Size(190, 1).first, 1) << "the dialogue frame's middle column";
    EXPECT_EQ(Size(81, 1), Size(81, 0)) << "colour and opacity of one size";
    for (uint32_t id = 83; id <= 93; ++id) EXPECT_EQ(mResources->GetNumberOfPictureOfCollection(id), 3u) << id;
}

// Every speaker the dialogue panel can show has his portrait, five mouths
// of the panel's size, so no line of a level's dialogue asks for a
// missing picture.
TEST_F(DemoDataTest, EverySpeakerHasAPortrait) {
    for (uint32_t speaker = 0; speaker < 25; ++speaker) {
        const uint32_t id = QLFramePannelFX::GetID(speaker);
        EXPECT_EQ(mResources->GetNumberOfPictureOfCollection(id), 5u) << "speaker " << speaker;
        EXPECT_EQ(Size(id, 4), std::make_pair(180, 118)) << "speaker " << speaker;
    }
}

TEST_F(DemoDataTest, TheMarkerIconsAndTheGroundMarkAreThere) {
    struct Case {
        uint32_t id, count;
    };
    for (const Case& c : {Case{94, 1}, Case{97, 6}, Case{102, 4}, Case{103, 4}, Case{104, 4}, Case{105, 4},
                          Case{106, 4}, Case{109, 40}, Case{219, 5}, Case{220, 5}, Case{222, 5}, Case{260, 4}})
        EXPECT_EQ(mResources->GetNumberOfPictureOfCollection(c.id), c.count) << c.id;
}

// Every string of table 202 that a menu shows (the key names, the start
// entry's label of the load screen, the option rows...), in both languages
// the full game speaks.
TEST_F(DemoDataTest, StringTableHoldsEveryMenuLabel) {
    std::vector<uint32_t> used = {107, 108, 110, 111, 112, 145, 146, 147, 148, 150, 190, 191, 192, 193, 210};
    const std::pair<uint32_t, uint32_t> runs[] = {{0, 106}, {115, 133}, {138, 141}, {153, 160}, {165, 168}};
    for (const auto& [first, last] : runs)
        for (uint32_t id = first; id <= last; ++id) used.push_back(id);
    for (const int32_t language : {1, 2}) {
        SCOPED_TRACE(language);
        QLFile::mvectorAlternatePath.clear();
        VardelloAddLocalisationPaths(1, language);
        QLResourceManager resources;
        ASSERT_TRUE(resources.AttachResourceFile("Data\\Interface\\Texts.res"));
        for (const uint32_t id : used) {
            std::wstring text;
            EXPECT_TRUE(resources.GetStringForResource(202, id, text)) << id;
            EXPECT_FALSE(text.empty()) << id;
        }
    }
    QLFile::mvectorAlternatePath.clear();
    QLFile::AddAlternatePath("");
    const struct {
        uint32_t id;
        const wchar_t* text;
    } exact[] = {{124, L"Delete this profile?"}, {125, L"Yes"}, {126, L"No"}, {140, L"Really quit?"}, {166, L"min"}};
    for (const auto& entry : exact) {
        std::wstring text;
        mResources->GetStringForResource(202, entry.id, text);
        EXPECT_EQ(text, entry.text) << entry.id;
    }
}

// The keys screen names each key by what it does: the key set's Page Up
// stands the selection up and its Page Down gets it down on the belly, in
// both languages (the screen's names are strings 26 on, a key slot each).
TEST_F(DemoDataTest, TheKeysScreenNamesTheStandAndGetDownKeysByWhatTheyDo) {
    const KRKeyConfig keys(0);
    const uint16_t up = keys.GetKeyIndex(kKeyPageUp), down = keys.GetKeyIndex(kKeyPageDown);
    ASSERT_NE(up, KRKeyConfig::kNoSlot);
    ASSERT_NE(down, KRKeyConfig::kNoSlot);
    struct Case {
        int32_t language;
        const wchar_t* standUp;
        const wchar_t* getDown;
    };
    for (const Case& c : {Case{1, L"Stand up", L"Get down"}, Case{2, L"Se relever", L"Se coucher"}}) {
        SCOPED_TRACE(c.language);
        QLFile::mvectorAlternatePath.clear();
        VardelloAddLocalisationPaths(2, c.language);
        QLResourceManager resources;
        ASSERT_TRUE(resources.AttachResourceFile("Data\\Interface\\Texts.res"));
        std::wstring text;
        EXPECT_TRUE(resources.GetStringForResource(202, 26u + up, text));
        EXPECT_EQ(text, c.standUp);
        EXPECT_TRUE(resources.GetStringForResource(202, 26u + down, text));
        EXPECT_EQ(text, c.getDown);
    }
    QLFile::mvectorAlternatePath.clear();
    QLFile::AddAlternatePath("");
}

// The in-game menu draws an objective still open in list_0 and a done one
// in list_2: the done one reads green at a glance, plainly apart from the
// open one's pale ink.
TEST_F(DemoDataTest, ADoneObjectiveIsPlainlyGreenBesideAnOpenOne) {
    // The ink of a font: the commonest colour of its opaque glyph pixels
    // that is not the dark outline.
    const auto ink = [](const char* name) {
        QLFont font;
        std::array<int, 3> colour{0, 0, 0};
        EXPECT_TRUE(font.LoadFromFile(name)) << name;
        const QLPictureSixteen& glyphs = font.GetPicture(QLFont::GlyphPicture);
        const QLPictureSixteen& alpha = font.GetPicture(QLFont::AlphaPicture);
        std::map<uint16_t, int> counts;
        for (int y = 0; y < glyphs.GetHeight(); ++y)
            for (int x = 0; x < glyphs.GetWidth(); ++x) {
                const auto pixel = [y, x](const QLPictureSixteen& picture) {
                    const uint8_t* row = picture.GetDataPointer() + static_cast<size_t>(y) * picture.GetPitch();
                    return static_cast<uint16_t>(row[2 * x] | row[2 * x + 1] << 8);
                };
                const uint16_t value = pixel(glyphs);
                const int r = (value >> 11) * 255 / 31, g = ((value >> 5) & 63) * 255 / 63, b = (value & 31) * 255 / 31;
                if (pixel(alpha) != 0 && r + g + b > 240) ++counts[value];
            }
        if (counts.empty()) return colour;
        const uint16_t common =
            std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
        colour = {(common >> 11) * 255 / 31, ((common >> 5) & 63) * 255 / 63, (common & 31) * 255 / 31};
        return colour;
    };
    const std::array<int, 3> open = ink("Data\\interface\\Fonts\\list_0.fnt");
    const std::array<int, 3> done = ink("Data\\interface\\Fonts\\list_2.fnt");
    SCOPED_TRACE(testing::Message() << "open " << open[0] << "," << open[1] << "," << open[2] << " done " << done[0]
                                    << "," << done[1] << "," << done[2]);
    EXPECT_GE(done[1] - std::max(done[0], done[2]), 60) << "the done ink is green";
    const double apart = std::hypot(done[0] - open[0], done[1] - open[1], done[2] - open[2]);
    EXPECT_GE(apart, 120.0);
}

// The closing films last long enough to read, and the credits scroll to
// their end: in the credits' last picture the text ends above the lower
// quarter of the screen, no line waiting below it.
TEST_F(DemoDataTest, TheOutroAndTheCreditsLastLongEnoughToReadToTheirEnd) {
    struct Case {
        const char* film;
        int64_t atLeast;  // microseconds
    };
    for (const Case& c : {Case{"data/cinematics/outro.ogv", 6000000}, Case{"data/cinematics/credits.ogv", 8000000},
                          Case{"localisation/french/data/cinematics/outro.ogv", 6000000},
                          Case{"localisation/french/data/cinematics/credits.ogv", 8000000}}) {
        SCOPED_TRACE(c.film);
        Bytes bytes;
        std::string error;
        ASSERT_TRUE(ReadFileBytes(c.film, bytes, &error)) << error;
        size_t at = 0;
        oggdecoder decoder(
            [&](unsigned count) {
                const size_t n = std::min<size_t>(count, bytes.size() - at);
                std::vector<uint8_t> out(bytes.begin() + static_cast<ptrdiff_t>(at),
                                         bytes.begin() + static_cast<ptrdiff_t>(at + n));
                at += n;
                return out;
            },
            [&](oggdecoder::seekmode_t mode, int64_t offset) {
                if (mode == oggdecoder::seek_start) at = static_cast<size_t>(offset);
                return static_cast<int64_t>(at);
            });
        oggdecoder::frame_t frame, last;
        int guard = 0;
        while (decoder.readframe(frame) == oggdecoder::kFrameReady && ++guard < 100000)
            if (frame.type == oggdecoder::kPicture) last = frame;
        ASSERT_EQ(last.type, oggdecoder::kPicture);
        EXPECT_GE(last.time, c.atLeast);
        if (std::string(c.film).find("credits") == std::string::npos) continue;
        const int stride = last.properties.at("plane0stride"), width = last.properties.at("plane0width");
        const int rows = last.properties.at("plane1offset") / stride;
        int lowestText = -1;
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < width; ++x)
                if (last.data[static_cast<size_t>(y) * stride + x] > 120) lowestText = y;
        EXPECT_GT(lowestText, rows / 3) << "the last line stands in the middle";
        EXPECT_LT(lowestText, rows * 3 / 4) << "nothing waits below the last line";
    }
}

// The texts follow the language chosen at boot, through the localisation
// folders the game searches: the menus' labels and the dialogue, the
// campaign's titles, the slides' captions and the level's script strings.
TEST_F(DemoDataTest, TheDemosTextsComeInTheChosenLanguage) {
    const KRglobalOptions saved = gGlobalOptions;
    gGlobalOptions.mstrLevelsFolder = "Data\\Levels";
    gGlobalOptions.mstrLevelName = "Level_00";
    // The first slide's rows, above its caption and in it.
    const auto slide = [] {
        QLFile file;
        if (file.Open("Data\\Interface\\Slides\\Episode01.pak", QLFile::kRead) != QLFile::kNoError) return std::vector<uint16_t>{};
        QLPictureSixteen picture;
        if (!picture.LoadFromStream(file)) return std::vector<uint16_t>{};
        std::vector<uint16_t> pixels;
        for (int y : {100, picture.GetHeight() - 30}) {
            const uint8_t* row = picture.GetDataPointer() + static_cast<size_t>(y) * picture.GetPitch();
            for (int x = 0; x < picture.GetWidth(); ++x) pixels.push_back(static_cast<uint16_t>(row[2 * x] | row[2 * x + 1] << 8));
        }
        return pixels;
    };
    struct Case {
        int32_t language;
        const wchar_t* play;
        const wchar_t* dialogue;
        std::string title;
        std::string script;
    };
    std::vector<uint16_t> english;
    for (const Case& c : {Case{1, L"Play", L"Brannock: Storm's coming. Keep to the walls.", "The Pass at Dawn",
                               "The yard is quiet tonight."},
                          Case{2, L"Jouer", L"Brannock : L'orage arrive. Restez le long des murs.",
                               "Le Col \xE0 l'aube", "La cour est calme ce soir."}}) {
        SCOPED_TRACE(c.language);
        QLFile::mvectorAlternatePath.clear();
        VardelloAddLocalisationPaths(2, c.language);
        QLResourceManager resources;
        ASSERT_TRUE(resources.AttachResourceFile("Data\\Interface\\Texts.res"));
        std::wstring text;
        EXPECT_TRUE(resources.GetStringForResource(202, 0, text));
        EXPECT_EQ(text, c.play);
        EXPECT_TRUE(resources.GetStringForResource(300, 0, text));
        EXPECT_EQ(text, c.dialogue);
        KRCampaign campaign;
        ASSERT_TRUE(campaign.AttachCampaignFile("Data\\Configuration\\demo.cpg"));
        ASSERT_FALSE(campaign.mvectorEpisodes.empty());
        EXPECT_EQ(campaign.mvectorEpisodes[0].mstrTitle, c.title);
        KRScript::marrayString.Destroy();
        ASSERT_TRUE(KRScript::LoadStringForScript());
        ASSERT_GT(KRScript::marrayString.Count(), 0);
        EXPECT_EQ(KRScript::marrayString[0], c.script);
        KRScript::marrayString.Destroy();
        const std::vector<uint16_t> pixels = slide();
        ASSERT_FALSE(pixels.empty());
        if (english.empty()) {
            english = pixels;
            continue;
        }
        ASSERT_EQ(pixels.size(), english.size());
        const size_t half = pixels.size() / 2;
        EXPECT_TRUE(std::equal(pixels.begin(), pixels.begin() + static_cast<std::ptrdiff_t>(half), english.begin()))
            << "the same landscape";
        EXPECT_FALSE(std::equal(pixels.begin() + static_cast<std::ptrdiff_t>(half), pixels.end(),
                                english.begin() + static_cast<std::ptrdiff_t>(half)))
            << "a caption of its own";
    }
    gGlobalOptions = saved;
}

// Every picture and film with painted words has its French file, found
// through the French folders the game searches and painted anew: the heads-
// up display's pictures (the minimap's "MAP", the view button's "VIEW", the
// skills' and the squad's plaques) in the French copy of the interface
// resource file, which holds the menus' pictures as well; every debriefing
// banner, every captioned slide show, and every film but the logos, which
// show names only, as the demo folder holds them.
TEST_F(DemoDataTest, EveryPictureAndFilmWithWordsHasItsFrenchFile) {
    const auto found = [](int32_t language, std::string name) {
        QLFile::mvectorAlternatePath.clear();
        VardelloAddLocalisationPaths(2, language);
        return QLFile::GetValidPath(name) == QLFile::kNoError ? name : std::string();
    };
    // The file a data name found names on the disk: lower case, with slashes.
    const auto bytes = [](std::string path) {
        std::transform(path.begin(), path.end(), path.begin(), [](unsigned char c) {
            return c == '\\' ? '/' : static_cast<char>(std::tolower(c));
        });
        Bytes read;
        std::string error;
        EXPECT_TRUE(ReadFileBytes(path, read, &error)) << error;
        return read;
    };
    std::vector<std::string> worded = {"Data\\Interface\\default.res"};
    for (const char* folder : {"data/interface/debriefing", "data/interface/slides", "data/cinematics"}) {
        size_t files = 0;
        for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder)) {
            const std::string file = entry.path().filename().string();
            ++files;
            if (file.rfind("logo_", 0) == 0) continue;
            std::string name = std::string(folder) + "/" + file;
            std::replace(name.begin(), name.end(), '/', '\\');
            worded.push_back(name);
        }
        EXPECT_GT(files, 1u) << folder;
    }
    for (const std::string& name : worded) {
        SCOPED_TRACE(name);
        const std::string english = found(1, name), french = found(2, name);
        ASSERT_FALSE(english.empty());
        const bool own = french.rfind("localisation\\french\\", 0) == 0;
        EXPECT_TRUE(own) << "no French file: the game finds " << french;
        if (own) {
            EXPECT_TRUE(bytes(french) != bytes(english)) << "painted in French";
        }
    }

    QLFile::mvectorAlternatePath.clear();
    VardelloAddLocalisationPaths(2, 2);
    QLResourceManager french;
    ASSERT_TRUE(french.AttachResourceFile("Data\\Interface\\default.res"));
    const auto pixels = [this](QLResourceManager& resources, uint32_t id, uint32_t index) {
        uint32_t surface = 0;
        EXPECT_TRUE(resources.GetSurfaceForResource(id, index, surface)) << id << "/" << index;
        return surface == 0 ? std::vector<uint16_t>{} : Read(surface);
    };
    struct Worded {
        uint32_t id, index;
        const char* words;
    };
    // Panel n of collection 1 is picture n - 1.
    for (const Worded& w : {Worded{185, 0, "MAP"}, Worded{185, 2, "MAP"}, Worded{96, 1, "VIEW"},
                            Worded{1, 7, "FISTS"}, Worded{1, 16, "SCARECROW"}, Worded{1, 31, "TURN HIT"},
                            Worded{1, 36, "PEANUTS"}, Worded{1, 38, "SQUAD"}}) {
        SCOPED_TRACE(w.words);
        const std::vector<uint16_t> english = pixels(*mResources, w.id, w.index);
        ASSERT_FALSE(english.empty());
        EXPECT_EQ(Size(w.id, w.index).first * Size(w.id, w.index).second, static_cast<int>(english.size()));
        const std::vector<uint16_t> translated = pixels(french, w.id, w.index);
        ASSERT_EQ(translated.size(), english.size()) << "the same size";
        EXPECT_TRUE(translated != english) << "painted in French";
    }
    // The names stay as they are; the menus' pictures are there too.
    EXPECT_TRUE(pixels(french, 1, 0) == pixels(*mResources, 1, 0)) << "Brannock's panel";
    for (const uint32_t id : {240u, 241u, 259u, 213u, 251u})
        EXPECT_TRUE(pixels(french, id, 0) == pixels(*mResources, id, 0)) << id;
    QLFile::mvectorAlternatePath.clear();
    QLFile::AddAlternatePath("");
}

// The load list shows each episode's start by its campaign section's name,
// which is the episode's title in the chosen language.
TEST_F(DemoDataTest, TheLoadListNamesEachEpisodeByItsTitleInTheChosenLanguage) {
    KRCampaign* const saved = KRCampaign::mpCampaignManager;
    using Case = std::pair<int32_t, std::wstring>;  // the language, its first episode's title
    for (const auto& [language, first] : {Case{1, L"The Pass at Dawn"}, Case{2, L"Le Col \xE0 l'aube"}}) {
        SCOPED_TRACE(language);
        QLFile::mvectorAlternatePath.clear();
        VardelloAddLocalisationPaths(2, language);
        KRCampaign campaign;
        ASSERT_TRUE(campaign.AttachCampaignFile("Data\\Configuration\\demo.cpg"));
        KRCampaign::mpCampaignManager = &campaign;
        KRPlayerProfile profile(0, L"reader");
        profile.mulLevelReached = static_cast<uint32_t>(campaign.mvectorEpisodes.size());
        std::vector<std::wstring> rows, titles;
        for (const KRSaveGame* start : profile.GetDefaultSaveGames()) rows.push_back(start->mwstrTitle);
        for (const KRCampaignInfo& episode : campaign.mvectorEpisodes)
            titles.push_back(Toolbox::Convert(episode.mstrTitle));
        EXPECT_EQ(rows, titles);
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows[0], first);
    }
    KRCampaign::mpCampaignManager = saved;
    QLFile::mvectorAlternatePath.clear();
    QLFile::AddAlternatePath("");
}

// Level_03's name and its intro's skip data (its script strings) and
// objective (string 13 of table 310) in English and in French.
TEST_F(DemoDataTest, TheRailwayYardsNameAndObjectiveComeInTheChosenLanguage) {
    const KRglobalOptions saved = gGlobalOptions;
    gGlobalOptions.mstrLevelsFolder = "Data\\Levels";
    gGlobalOptions.mstrLevelName = "Level_03";
    struct Case {
        int32_t language;
        std::string name;
        const wchar_t* objective;
    };
    for (const Case& c : {Case{1, "The Railway Yard", L"Bring Pellam up to the east end of the platform"},
                          Case{2, "La gare de triage", L"Mener Pellam au bout est du quai"}}) {
        SCOPED_TRACE(c.language);
        QLFile::mvectorAlternatePath.clear();
        VardelloAddLocalisationPaths(2, c.language);
        QLResourceManager resources;
        ASSERT_TRUE(resources.AttachResourceFile("Data\\Interface\\Texts.res"));
        std::wstring text;
        EXPECT_TRUE(resources.GetStringForResource(310, 13, text));
        EXPECT_EQ(text, c.objective);
        KRScript::marrayString.Destroy();
        ASSERT_TRUE(KRScript::LoadStringForScript());
        ASSERT_GT(KRScript::marrayString.Count(), 1);
        EXPECT_EQ(KRScript::marrayString[0], c.name);
        EXPECT_EQ(KRScript::marrayString[1], "Level_03_Intro") << "the intro's skip data, in every language";
        KRScript::marrayString.Destroy();
    }
    gGlobalOptions = saved;
}

// The objectives and debriefings of the mill yard and the railway yard
// (strings 14-23 of table 310) and their intros' lines (tables 302 and
// 303) in English and in French.
TEST_F(DemoDataTest, TheLevelsObjectivesDebriefingsAndIntrosComeInBothLanguages) {
    struct Case {
        int32_t language;
        const wchar_t* gate;
        const wchar_t* leftBehind;
        std::wstring brannock, pellam;
    };
    for (const Case& c : {Case{1, L"Open the gate to the lane", L"Left behind", L"Brannock: ", L"Pellam: "},
                          Case{2, L"Ouvrir la porte sur la ruelle", L"Rest\u00e9 en arri\u00e8re", L"Brannock : ",
                               L"Pellam : "}}) {
        SCOPED_TRACE(c.language);
        QLFile::mvectorAlternatePath.clear();
        VardelloAddLocalisationPaths(2, c.language);
        QLResourceManager resources;
        ASSERT_TRUE(resources.AttachResourceFile("Data\\Interface\\Texts.res"));
        std::wstring text;
        EXPECT_TRUE(resources.GetStringForResource(310, 14, text));
        EXPECT_EQ(text, c.gate);
        EXPECT_TRUE(resources.GetStringForResource(310, 22, text));
        EXPECT_EQ(text, c.leftBehind);
        for (uint32_t id = 15; id <= 23; ++id) {
            EXPECT_TRUE(resources.GetStringForResource(310, id, text)) << id;
            EXPECT_FALSE(text.empty()) << id;
        }
        ASSERT_TRUE(resources.GetStringForResource(302, 0, text));
        EXPECT_EQ(text.rfind(c.brannock, 0), 0u) << "the mill yard's intro opens with Brannock";
        ASSERT_TRUE(resources.GetStringForResource(302, 1, text));
        EXPECT_EQ(text.rfind(c.pellam, 0), 0u);
        ASSERT_TRUE(resources.GetStringForResource(303, 0, text));
        EXPECT_EQ(text.rfind(c.pellam, 0), 0u) << "the railway yard's intro: Pellam";
    }
}

// Each string table of the interface: every string the English table has
// is written in French too, and with the English texts attached behind the
// French ones as the game attaches them, none comes out empty.
class DemoTextTableTest : public DemoDataTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(DemoTextTableTest, EveryEnglishStringHasItsFrenchOne) {
    const uint32_t table = GetParam();
    const auto load = [](int32_t language, bool behind) {
        QLFile::mvectorAlternatePath.clear();
        VardelloAddLocalisationPaths(2, language);
        auto resources = std::make_unique<QLResourceManager>();
        EXPECT_TRUE(resources->AttachResourceFile("Data\\Interface\\Texts.res"));
        if (behind) { EXPECT_TRUE(resources->AttachFallbackStrings("Data\\Interface\\Texts.res")); }
        return resources;
    };
    const auto english = load(1, false);
    const int count = english->GetNumberOfStringOfCollection(table);
    ASSERT_GT(count, 0);
    std::vector<std::wstring> englishTexts(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) EXPECT_TRUE(english->GetStringForResource(table, i, englishTexts[i]));
    for (const bool behind : {false, true}) {
        SCOPED_TRACE(behind ? "as the game attaches them" : "the French file alone");
        const auto french = load(2, behind);
        for (int i = 0; i < count; ++i) {
            if (englishTexts[i].empty()) continue;
            std::wstring text;
            EXPECT_TRUE(french->GetStringForResource(table, i, text)) << "string " << i;
            EXPECT_FALSE(text.empty()) << "string " << i << " of table " << table << " has no French text";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, DemoTextTableTest, ::testing::Values(202u, 300u, 301u, 302u, 303u, 310u));

// Each level's script strings: every English line has its French one.
class DemoScriptStringsTest : public DemoDataTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(DemoScriptStringsTest, EveryEnglishLineHasItsFrenchOne) {
    const KRglobalOptions saved = gGlobalOptions;
    gGlobalOptions.mstrLevelsFolder = "Data\\Levels";
    gGlobalOptions.mstrLevelName = GetParam();
    std::vector<std::string> lines[2];
    for (const int32_t language : {1, 2}) {
        QLFile::mvectorAlternatePath.clear();
        VardelloAddLocalisationPaths(2, language);
        KRScript::marrayString.Destroy();
        ASSERT_TRUE(KRScript::LoadStringForScript());
        for (int i = 0; i < KRScript::marrayString.Count(); ++i)
            lines[language - 1].push_back(KRScript::marrayString[i]);
        KRScript::marrayString.Destroy();
    }
    ASSERT_FALSE(lines[0].empty());
    ASSERT_EQ(lines[1].size(), lines[0].size());
    for (size_t i = 0; i < lines[0].size(); ++i) {
        if (lines[0][i].empty()) continue;
        EXPECT_FALSE(lines[1][i].empty()) << "line " << i;
        // The intros' skip data names a file, the same in every language.
        if (lines[0][i].find("_Intro") == std::string::npos) {
            EXPECT_NE(lines[1][i], lines[0][i]) << "line " << i << " is not translated";
        }
    }
    gGlobalOptions = saved;
}

INSTANTIATE_TEST_SUITE_P(Levels, DemoScriptStringsTest,
                         ::testing::Values("Level_00", "Level_01", "Level_02", "Level_03"));

// A translation that lacks a level's script line, or leaves it empty,
// shows the English one.
TEST_F(DemoDataTest, AScriptLineATranslationLacksIsTheEnglishOne) {
    const KRglobalOptions saved = gGlobalOptions;
    gGlobalOptions.mstrLevelsFolder = "Data\\Levels";
    gGlobalOptions.mstrLevelName = "Level_00";
    QLFile::mvectorAlternatePath.clear();
    VardelloAddLocalisationPaths(1, 3);  // German: the demo ships no German texts
    const std::filesystem::path folder = std::filesystem::path("localisation") / "german" / "data" / "levels";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(WriteFileBytes((folder / "level_00.stf").string(), Bytes{'D', 'e', 'r', ' ', 'H', 'o', 'f', '\n', '\n'}));
    KRScript::marrayString.Destroy();
    const bool loaded = KRScript::LoadStringForScript();
    std::filesystem::remove_all("localisation/german");
    ASSERT_TRUE(loaded);
    ASSERT_EQ(KRScript::marrayString.Count(), 3);
    EXPECT_EQ(KRScript::marrayString[0], "Der Hof");
    EXPECT_EQ(KRScript::marrayString[1], "Someone left the lift running.") << "an empty line";
    EXPECT_EQ(KRScript::marrayString[2], "The fire by the wall still burns.") << "a line it lacks";
    KRScript::marrayString.Destroy();
    gGlobalOptions = saved;
}

// Every episode of both campaigns names a map under "Data\Interface\Maps\"
// that loads, 1024 x 640 and nothing but the art, and the episode marker
// (24 x 24 at the campaign's point, in the 640 x 480 design space) stays
// clear of the button column at x 467.
TEST_F(DemoDataTest, EpisodesHaveLoadableMaps) {
    for (const char* file : {"Data\\Configuration\\demo.cpg", "Data\\Configuration\\Malvaro.cpg"}) {
        SCOPED_TRACE(file);
        KRCampaign campaign;
        ASSERT_TRUE(campaign.AttachCampaignFile(file));
        ASSERT_FALSE(campaign.mvectorEpisodes.empty());
        for (const KRCampaignInfo& episode : campaign.mvectorEpisodes) {
            SCOPED_TRACE(episode.mstrName);
            ASSERT_FALSE(episode.mstrMap.empty());
            QLPictureSixteen map;
            ASSERT_TRUE(map.LoadFromFile("Data\\Interface\\Maps\\" + episode.mstrMap));
            ASSERT_EQ(map.GetWidth(), 1024);
            ASSERT_EQ(map.GetHeight(), 640);
            EXPECT_FALSE(HasLeftEdgeBlock(
                [&](int x, int y) {
                    const uint8_t* row = map.GetDataPointer() + static_cast<size_t>(y) * map.GetPitch();
                    return static_cast<uint16_t>(row[2 * x] | row[2 * x + 1] << 8);
                },
                640));
            const QLGeoPoint2D marker = episode.mpointMapPosition;
            if (marker.x == -1.0f && marker.y == -1.0f) continue;
            EXPECT_GE(marker.x, 0.0f);
            EXPECT_GE(marker.y, 0.0f);
            EXPECT_LE(marker.x + 24.0f, 467.0f);
            EXPECT_LE(marker.y + 24.0f, 480.0f);
        }
    }
}

// The farmyard's painted ground: the pond the level's materials name shows
// as water, the yard round it as grass rather than boards, and the unlit
// lantern hangs on the barn's front where its lit effect will stand.
TEST_F(DemoDataTest, TheFarmyardIsPaintedByItsMaterials) {
    QLPictureSixteen picture;
    ASSERT_TRUE(picture.LoadFromFile("Data\\Levels\\Level_01.krm"));
    const auto rgb = [&](int x, int y) {
        const uint8_t* row = picture.GetDataPointer() + static_cast<size_t>(y) * picture.GetPitch();
        const uint16_t p = static_cast<uint16_t>(row[2 * x] | row[2 * x + 1] << 8);
        return std::array<int, 3>{(p >> 11) * 255 / 31, ((p >> 5) & 63) * 255 / 63, (p & 31) * 255 / 31};
    };
    // Mostly blue in the pond's middle; green over red in the yard.
    int water = 0, grass = 0, samples = 0;
    for (int y = 530; y < 590; y += 4)
        for (int x = 150; x < 240; x += 4) {
            const auto [r, g, b] = rgb(x, y);
            water += b > r + 10 && b > g;
        }
    for (int y = 900; y < 1150; y += 10)
        for (int x = 100; x < 700; x += 10, ++samples) {
            const auto [r, g, b] = rgb(x, y);
            grass += g >= r;
        }
    EXPECT_GT(water, 250) << "the pond";
    EXPECT_GT(grass * 10, samples * 6) << "the yard's grass";
    // The lantern's dark glass stands out of the barn's lit wall behind it.
    const auto [gr, gg, gb] = rgb(806 + 8, 948 + 12);
    const auto [wr, wg, wb] = rgb(806 + 30, 948 + 12);
    EXPECT_GT((wr + wg + wb) - (gr + gg + gb), 60) << "the lantern on the barn's front";
}

// The engine's sprite bank on the demo folder's animation files.
void OpenSpriteBank(KREngine& engine) {
    std::string level = "demo";
    QLFile none;
    engine.mFrameHolder.InitializeSpriteBank(level, none);
}

// The level's effects play their whole cycle; only the water's (a ground
// effect the view cones paint) passes through an empty frame to wipe
// itself out.
TEST_F(DemoDataTest, TheLevelsEffectsLoadAndPlay) {
    KREngine engine(&mManager);
    OpenSpriteBank(engine);
    gGlobalOptions.mstrAnimationsFolder = "Data\\Animations";
    for (auto [name, empty] : {std::pair{"fx_water", true}, std::pair{"fx_flag", false}, std::pair{"fx_fire", false},
                               std::pair{"fx_embers", false}}) {
        LevelWriter::Effect record;
        record.file = name;
        record.profile = "play";
        record.x = 100;
        record.y = 100;
        const Bytes bytes = LevelWriter::EffectRecord(record);
        QLRecordReader reader(bytes.data(), bytes.size(), name, "effect");
        KRElementFX effect;
        ASSERT_EQ(effect.LoadStateFromFile(reader), static_cast<int>(bytes.size())) << name;
        EXPECT_NE(effect.mulRestoreSurface, KRElementFX::kNoRestoreSurface) << name;
        bool sawEmpty = false;
        for (int tick = 0; tick < 40; ++tick) {
            effect.Hourglass();
            sawEmpty = sawEmpty || effect.mpSprite->IsEmptyFrame();
        }
        EXPECT_EQ(sawEmpty, empty) << name;
    }
}

// An animation file's rows as the game plays them: standing, walking and
// running painted for each direction, the gaits moving their legs and
// faster in turn; every animation of `played` with a row a direction that
// reaches its action frame and ends.
void DemoDataTest::ExpectRowsForEveryOrder(KRSprite& sprite, const std::vector<uint16_t>& played) {
    const QLArray<KRspriteScript*>& rows = sprite.GetRows();
    auto first = [&](uint16_t animation) { return sprite.marrayRowOfAnimation[animation]; };
    ExpectPaintedGaits(sprite);

    std::vector<uint16_t> starts;
    for (uint16_t a = 0; a < KRSprite::kNumberOfAnimations; ++a)
        if (first(a) != KRSprite::kNoRow) starts.push_back(first(a));
    starts.push_back(static_cast<uint16_t>(rows.Count()));
    std::sort(starts.begin(), starts.end());
    for (uint16_t animation : played) {
        ASSERT_NE(first(animation), KRSprite::kNoRow) << "animation " << animation;
        const uint16_t next = *std::upper_bound(starts.begin(), starts.end(), first(animation));
        EXPECT_EQ(next - first(animation), 16) << "animation " << animation << " has a row a direction";
        for (uint16_t d : {0, 7, 15}) {
            sprite.muwDirection = d;
            bool acted = false, ended = false;
            EXPECT_EQ(sprite.PerformAction(nullptr, animation, KRframeProgressionLoop, false), KRSprite::kStarted);
            for (int tick = 0; tick < 40 && !ended; ++tick) {
                const int result = sprite.PerformAction(nullptr, animation, KRframeProgressionLoop, false);
                acted = acted || result == KRSprite::kActionPoint;
                ended = result == KRSprite::kEnded;
            }
            EXPECT_TRUE(acted && ended) << "animation " << animation << ", direction " << d;
            sprite.mulAnimation = KRSprite::kNoAnimation;  // the next one starts anew
        }
    }
}

// Pellam's animation file: standing, walking and running painted in 16
// directions (a picture of its own each), walking slower than running, and
// a row a direction for every animation his orders play (his own, the
// playable character's, the human's and the actor's), each reaching its
// action frame and its end when played; the same rows with the scarecrow on
// his back in the profile his sprite switches to.
TEST_F(DemoDataTest, PellamsAnimationFileHasARowForEveryOrder) {
    KREngine engine(&mManager);
    KRSprite sprite;
    ASSERT_NO_FATAL_FAILURE(LoadCharacter(engine, sprite, "pellam", "pellam", "pellam_scarecrow"));
    const QLArray<KRspriteScript*>& rows = sprite.GetRows();
    // By order: actor 0, 1, 3, 5, 7, 9, 11, 184; human 4, 11, 12, 14 to 34,
    // 36, 67 to 69, 82 to 85, 108 to 110, 114, 139, 153; playable character
    // 1, 6, 8 to 10, 90, 101, 118, 136 to 138, 141 to 146; Pellam 41, 49 to
    // 57, 80, 111, 134, 183.
    const std::vector<uint16_t> played = {
        0,  1,  3,  4,  5,  6,  7,  8,   9,   10,  11,  12,  14,  15,  16,  17,  18,  19,  20,  21,  22,
        23, 24, 25, 26, 27, 28, 29, 30,  31,  32,  33,  34,  36,  41,  49,  50,  51,  52,  53,  54,  55,
        56, 57, 67, 68, 69, 80, 82, 83,  84,  85,  90,  101, 108, 109, 110, 111, 114, 118, 134, 136, 137,
        138, 139, 141, 142, 143, 144, 145, 146, 153, 183, 184};
    ExpectRowsForEveryOrder(sprite, played);
    auto first = [&](uint16_t animation) { return sprite.marrayRowOfAnimation[animation]; };
    for (uint16_t a = 0; a < KRSprite::kNumberOfAnimations; ++a)
        EXPECT_EQ(sprite.marrayRowOfAnimationOther[a], first(a)) << "animation " << a << " with the scarecrow";
    ASSERT_EQ(sprite.marrayAltRows.Count(), rows.Count());
    for (int i = 0; i < rows.Count(); ++i)
        EXPECT_NE(sprite.marrayAltRows[i]->marrayFrameIDs[0], rows[i]->marrayFrameIDs[0]) << "row " << i;
    EXPECT_EQ(mLog.Size(), 0u) << mLog.Lines().front();
}

// Tobin's animation file: the common rows, his own orders' (the snake, the
// throw, the keg, lighting, tying, the lying put-downs 183 and the tied
// 139), and his powder walk painted for each direction, moving like a walk;
// in both his profiles, at the loft's gun and at the field gun.
TEST_F(DemoDataTest, TobinsAnimationFileHasHisPowderWalkAndARowForEveryOrder) {
    for (const char* profile : {"tobin", "tobin_field"}) {
        SCOPED_TRACE(profile);
        KREngine engine(&mManager);
        KRSprite sprite;
        ASSERT_NO_FATAL_FAILURE(LoadCharacter(engine, sprite, "tobin", profile, profile));
        const std::vector<uint16_t> played = {
            0,  1,  3,  4,  5,  6,  7,  8,   9,   10,  11,  12,  14,  15,  16,  17,  18,  19,  20,  21,  22,
            23, 24, 25, 26, 27, 28, 29, 30,  31,  32,  33,  34,  36,  60,  61,  62,  63,  64,  65,  66,  67,
            68, 69, 82, 83, 84, 85, 90, 101, 108, 109, 110, 114, 118, 136, 137, 138, 139, 141, 142, 143, 144,
            145, 146, 153, 183, 184};
        ExpectRowsForEveryOrder(sprite, played);
        const QLArray<KRspriteScript*>& rows = sprite.GetRows();
        const uint16_t powder = sprite.marrayRowOfAnimation[64];
        ASSERT_NE(powder, KRSprite::kNoRow);
        std::set<uint32_t> pictures;
        for (int d = 0; d < 16; ++d) {
            pictures.insert(rows[powder + d]->marrayFrameIDs[0]);
            EXPECT_GT(rows[powder + d]->GetFrameCount(), 1) << "a cycle, direction " << d;
            EXPECT_GT(rows[powder + d]->mfAverageSpeed, 0.0f) << "he moves, direction " << d;
        }
        EXPECT_EQ(pictures.size(), 16u) << "painted for each direction";
        // He sets the keg down just before his feet: the first mark he lays
        // walking off lies within the fuse's reach of it.
        const uint16_t keg = sprite.marrayRowOfAnimation[63];
        ASSERT_NE(keg, KRSprite::kNoRow);
        for (int d = 0; d < 16; ++d) {
            const QLGeoPoint2D hands = rows[keg + d]->mpointSpecial;
            EXPECT_LT(std::hypot(hands.x - sprite.mHotSpot.x, hands.y - sprite.mHotSpot.y), 8.0f) << "direction " << d;
        }
        EXPECT_EQ(mLog.Size(), 0u) << mLog.Lines().front();
    }
}

// His two profiles differ only at the gun: the same rows, points and
// pictures elsewhere; at the gun the field gun's own pictures, in the same
// place as the loft's.
TEST_F(DemoDataTest, TobinsFieldProfileDiffersFromTheLoftsOnlyAtTheGun) {
    KREngine engine(&mManager);
    KRSprite sprite;
    ASSERT_NO_FATAL_FAILURE(LoadCharacter(engine, sprite, "tobin", "tobin", "tobin_field"));
    const QLArray<KRspriteScript*>& loft = sprite.marrayRows;
    const QLArray<KRspriteScript*>& field = sprite.marrayAltRows;
    ASSERT_EQ(field.Count(), loft.Count());
    for (uint16_t a = 0; a < KRSprite::kNumberOfAnimations; ++a)
        ASSERT_EQ(sprite.marrayRowOfAnimationOther[a], sprite.marrayRowOfAnimation[a]) << "animation " << a;
    std::set<int> gunRows;
    for (uint16_t a : {68, 69, 153, 154}) {
        const uint16_t first = sprite.marrayRowOfAnimation[a];
        ASSERT_NE(first, KRSprite::kNoRow) << a;
        for (int d = 0; d < 16; ++d) gunRows.insert(first + d);
    }
    for (int i = 0; i < loft.Count(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        ASSERT_EQ(field[i]->GetFrameCount(), loft[i]->GetFrameCount());
        EXPECT_EQ(field[i]->mpointSpecial, loft[i]->mpointSpecial);
        for (int f = 0; f < loft[i]->GetFrameCount(); ++f) {
            if (gunRows.count(i) != 0) {
                EXPECT_NE(field[i]->marrayFrameIDs[f], loft[i]->marrayFrameIDs[f]) << "the field gun's own picture";
                EXPECT_EQ(field[i]->marrayOffsets[f], loft[i]->marrayOffsets[f]) << "the gun's foot on his feet";
            } else {
                EXPECT_EQ(field[i]->marrayFrameIDs[f], loft[i]->marrayFrameIDs[f]);
            }
        }
    }
    EXPECT_EQ(mLog.Size(), 0u) << mLog.Lines().front();
}

// Brannock's animation file: the gaits and his carrying walk painted
// in 16 directions, and a row a direction for every animation his orders
// play (his own, the playable character's, the human's and the actor's).
TEST_F(DemoDataTest, BrannocksAnimationFileHasARowForEveryOrder) {
    KREngine engine(&mManager);
    KRSprite sprite;
    ASSERT_NO_FATAL_FAILURE(LoadCharacter(engine, sprite, "brannock", "brannock", "brannock"));
    // By order: actor 0, 1, 3, 5, 7, 9, 11, 184; human 4, 11, 12, 14 to 34,
    // 36, 67 to 69, 82 to 85, 108 to 110, 114, 139, 153; playable character
    // 1, 6, 8 to 10, 90, 101, 118, 136 to 138, 141 to 146; Brannock 35, 36,
    // 38, 39, 41 to 46, 48, 111, 112, 123, 147, 181 to 183.
    const std::vector<uint16_t> played = {
        0,   1,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  14,  15,  16,  17,  18,  19,  20,
        21,  22,  23,  24,  25,  26,  27,  28,  29,  30,  31,  32,  33,  34,  35,  36,  38,  39,  41,
        42,  43,  44,  45,  46,  48,  67,  68,  69,  82,  83,  84,  85,  90,  101, 108, 109, 110, 111,
        112, 114, 118, 123, 136, 137, 138, 139, 141, 142, 143, 144, 145, 146, 147, 153, 181, 182, 183,
        184};
    ExpectRowsForEveryOrder(sprite, played);
    const QLArray<KRspriteScript*>& rows = sprite.GetRows();
    const uint16_t carry = sprite.marrayRowOfAnimation[42];
    std::set<uint32_t> pictures;
    for (int d = 0; d < 16; ++d) pictures.insert(rows[carry + d]->marrayFrameIDs[0]);
    EXPECT_EQ(pictures.size(), 16u) << "carrying is painted for each direction";
    EXPECT_GT(rows[carry]->mfAverageSpeed, 0.0f) << "he walks with the body";
    EXPECT_EQ(mLog.Size(), 0u) << mLog.Lines().front();
}

// The squad's figures get down on the belly a few steps ahead (so the crawl
// switch's lying-down move has somewhere to go), crawl in a cycle painted
// for each direction that moves them on, and get up through the kneel; the
// villain gets down and crawls too.
TEST_F(DemoDataTest, EveryFigureGetsDownCrawlsAndGetsUp) {
    struct Figure {
        const char* file;
        bool paintedCrawl;
    };
    for (const Figure& figure : {Figure{"brannock", true}, Figure{"pellam", true}, Figure{"tobin", true},
                                 Figure{"ysolde", true}, Figure{"quintaro", true}, Figure{"lirae", true},
                                 Figure{"villain", false}}) {
        SCOPED_TRACE(figure.file);
        KREngine engine(&mManager);
        KRSprite sprite;
        ASSERT_NO_FATAL_FAILURE(LoadCharacter(engine, sprite, figure.file, figure.file, figure.file));
        const QLArray<KRspriteScript*>& rows = sprite.GetRows();
        EXPECT_GT(sprite.GetDistanceForAnimation(6), 0.0f) << "the dive goes ahead";
        const uint16_t crawl = sprite.marrayRowOfAnimation[9], up = sprite.marrayRowOfAnimation[10];
        ASSERT_NE(crawl, KRSprite::kNoRow);
        ASSERT_NE(up, KRSprite::kNoRow);
        std::set<uint32_t> pictures;
        for (int d = 0; d < 16; ++d) {
            EXPECT_GT(rows[crawl + d]->mfAverageSpeed, 0.0f) << "the crawl moves on, direction " << d;
            if (figure.paintedCrawl) { EXPECT_GT(rows[crawl + d]->GetFrameCount(), 1) << "a cycle, direction " << d; }
            pictures.insert(rows[crawl + d]->marrayFrameIDs[0]);
            EXPECT_GT(rows[up + d]->GetFrameCount(), 1) << "getting up through the kneel, direction " << d;
        }
        EXPECT_EQ(pictures.size(), 16u) << "the crawl is painted for each direction";
    }
    EXPECT_EQ(mLog.Size(), 0u) << mLog.Lines().front();
}

// The profile of a demo file whose rows a sprite's table of first rows
// describes (each animation's first row, `count` rows): each row's
// animation in order, or none.
const std::vector<uint16_t>* ProfileRows(const demoart::DemoSpriteFile& file, const QLArray<uint16_t>& firstRows,
                                         int count) {
    for (const auto& [name, profile] : file.profiles) {
        if (static_cast<int>(profile.rows.size()) != count) continue;
        bool same = true;
        for (int a = 0; a < firstRows.Count() && same; ++a) {
            const auto at = std::find(profile.rows.begin(), profile.rows.end(), a);
            same = firstRows[a] == (at == profile.rows.end() ? KRSprite::kNoRow : at - profile.rows.begin());
        }
        if (same) return &profile.rows;
    }
    return nullptr;
}

// The rows the code plays on an object besides the resting one and the one
// the level gives it, by its type: flights, bursts and splashes, the
// snake's strike and death, the knife stuck in a body (113), a gun manned
// (0) or left lying (7); a horse's bag keeps step with its horse (0, 18,
// 19, 130, 131) and falls (21); Brannock carries a tether off (108) and
// lays it down (7) or leaves it knotted (21).
std::set<uint32_t> RowsPlayedOn(const KRElementObject& object, bool onHorse, bool brannock) {
    using O = KRElementObject;
    using P = KRElementProjectile;
    std::set<uint32_t> played = {O::kRestingAnimation};
    // An object out of the level has no row yet.
    if (object.GetObjectAnimation() != KRSprite::kNoAnimation) played.insert(object.GetObjectAnimation());
    auto add = [&](std::initializer_list<uint32_t> more) { played.insert(more); };
    switch (object.GetObjectType()) {
        case O::kTypeCard: add({P::kFlightAnimation}); break;
        case O::kTypeKeg: add({O::kBlastAnimation}); break;
        case O::kTypeDynamite:
            add({P::kDynamiteRightAnimation, P::kDynamiteLeftAnimation, P::kBurstAnimation, P::kSplashAnimation});
            break;
        case O::kTypeSnake:
            add({O::kSnakeWaitingAnimation, O::kSnakeStrikingAnimation, O::kSnakeDyingAnimation});
            break;
        case O::kTypeKnife: add({P::kFlightAnimation, 113}); break;
        case O::kTypeFlask:
            add({P::kFlightAnimation, P::kBalloonAnimation, P::kFallingAnimation, P::kBurstAnimation,
                 P::kSplashAnimation});
            break;
        case O::kTypeTether:
            if (onHorse) add({0, 18, 19, 130, 131, 21});
            if (brannock) add({108, 7, 21});
            break;
        case O::kTypeGatling: add({0, 7}); break;
        case O::kTypePeanuts: add({P::kFlightAnimation, P::kPeanutsRestAnimation}); break;
        case O::kTypeLumina: add({P::kFlightAnimation, P::kBurstAnimation, P::kSplashAnimation}); break;
        case O::kTypeStone: add({P::kFlightAnimation, P::kSplashAnimation}); break;
        default: break;
    }
    return played;
}

// What a level's script asks its elements to play: each call of the three
// play-animation natives in the loaded classes' code, read the way the
// machine runs it, with the element as a script-table index (got through
// GetActor) and the animation as a constant. A call whose element or
// animation the code does not set so is listed with -1 there.
struct AskedAnimation {
    std::string where;
    int32_t actor = -1;
    int32_t animation = -1;
};
std::vector<AskedAnimation> ScriptPlayAnimations(size_t& quads) {
    constexpr int32_t kGetActor = 16;
    constexpr int32_t kPlayOnce = 95, kPlayLoop = 96, kPlayFreeze = 97;
    struct Value {
        enum { kUnknown, kConstant, kActor } kind = kUnknown;
        int32_t number = 0;
    };
    std::vector<AskedAnimation> asked;
    quads = 0;
    const auto& classes = QLSimpleVirtualMachine::mCodeManager.mSerialize.mlistClasses;
    for (int c = 0; c < classes.Count(); ++c) {
        const ClassInformations& information = *classes[c];
        const QLArray<VMQuad>& code = information.marrayQuads;
        quads += static_cast<size_t>(code.Count());
        // What a slot holds is known only along straight code: a jump's
        // target forgets it.
        std::set<int32_t> targets;
        for (int i = 0; i < code.Count(); ++i)
            switch (static_cast<VMoperation>(code[i].mubOperation)) {
                case VMoperation::Goto: targets.insert(code[i].Target()); break;
                case VMoperation::IfNotZeroGoto:
                case VMoperation::IfZeroGoto: targets.insert(code[i].Value()); break;
                default: break;
            }
        std::map<uint16_t, Value> slots;
        std::vector<Value> params;
        Value returned;
        for (int i = 0; i < code.Count(); ++i) {
            if (targets.count(i) != 0) slots.clear();
            const VMQuad& quad = code[i];
            const auto slot = [&](uint16_t at) { return slots.count(at) != 0 ? slots[at] : Value{}; };
            switch (static_cast<VMoperation>(quad.mubOperation)) {
                case VMoperation::Affect0ConstantInteger: slots[quad.A()] = {Value::kConstant, quad.Value()}; break;
                case VMoperation::Affect0Integer: slots[quad.A()] = slot(quad.B()); break;
                case VMoperation::NativeParam: params.push_back(slot(quad.A())); break;
                case VMoperation::NativeGetReturn: slots[quad.A()] = returned; break;
                case VMoperation::NativeCall: {
                    const int32_t native = quad.Target();
                    returned = {};
                    if (native == kGetActor && params.size() == 1 && params[0].kind == Value::kConstant)
                        returned = {Value::kActor, params[0].number};
                    if (native == kPlayOnce || native == kPlayLoop || native == kPlayFreeze) {
                        AskedAnimation call{information.mstrClassName + " quad " + std::to_string(i) + " native " +
                                            std::to_string(native)};
                        if (params.size() == 2 && params[0].kind == Value::kActor) call.actor = params[0].number;
                        if (params.size() == 2 && params[1].kind == Value::kConstant)
                            call.animation = params[1].number;
                        asked.push_back(call);
                    }
                    params.clear();
                    break;
                }
                case VMoperation::Empty:
                case VMoperation::Nop:
                case VMoperation::Goto:
                case VMoperation::IfNotZeroGoto:
                case VMoperation::IfZeroGoto:
                case VMoperation::Param:
                case VMoperation::BeginFunction:
                case VMoperation::EndFunction:
                case VMoperation::Call:
                case VMoperation::Return:
                case VMoperation::ReturnVal: break;
                default: slots.erase(quad.A()); break;  // anything else computes its first operand
            }
        }
    }
    return asked;
}

// Each demo level loaded as the game loads it: every animation of a
// figure's or an object's sprite, in each of its profiles, has a row for
// each of the 16 directions (the sprite plays the animation's first row
// plus its direction, and an object set down faces the way of whoever set
// it down); an effect's or a target's has a row for the direction the
// level gives it; and every object, the throwers' templates too, has the
// rows the code plays on its type; and every animation the level's script
// asks of an element has a row, checked then for each direction as above.
TEST_F(DemoDataTest, EveryRowALevelsElementsPlayIsThereForEachDirection) {
    ForEachDemoLevel([&](const std::string&, KREngine& engine) {
        size_t quads = 0;
        std::map<const KRElement*, std::set<int32_t>> asked;
        for (const AskedAnimation& call : ScriptPlayAnimations(quads)) {
            const int32_t table = KRScript::marrayElement.Count();
            const int32_t i = call.actor;
            const KRElement* element = i < 0                                     ? nullptr
                                       : i < table                               ? KRScript::marrayElement[i]
                                       : i - table < engine.marrayElements.Count() ? engine.marrayElements[i - table]
                                                                                 : nullptr;
            EXPECT_NE(element, nullptr) << call.where << ": which element it plays on cannot be told";
            EXPECT_GE(call.animation, 0) << call.where << ": which animation it plays cannot be told";
            if (element != nullptr && call.animation >= 0) asked[element].insert(call.animation);
        }
        EXPECT_GT(quads, 0u) << "the level's script was read";
        std::set<const KRElement*> onHorse;
        for (KRElement* element : engine.marrayElements)
            if (auto* horse = dynamic_cast<KRElementActorHorse*>(element)) onHorse.insert(horse->mpAttachedObject);
        std::vector<KRElement*> elements(engine.marrayElements.begin(), engine.marrayElements.end());
        elements.insert(elements.end(), engine.marrayTemplates.begin(), engine.marrayTemplates.end());
        for (KRElement* element : elements) {
            const KRSprite& sprite = *element->mpSprite;
            const std::string who = sprite.mstrFileName + " (element " + std::to_string(element->mulCreationID) + ")";
            for (const int32_t a : asked[element])
                EXPECT_TRUE(a < sprite.marrayRowOfAnimation.Count() &&
                            sprite.marrayRowOfAnimation[a] != KRSprite::kNoRow)
                    << who << ": the script asks animation " << a;
            if (sprite.GetRows().IsEmpty()) continue;  // it plays nothing
            auto* object = dynamic_cast<KRElementObject*>(element);
            const int directions = object != nullptr || element->AsActor() != nullptr ||
                                           dynamic_cast<KRElementMobile*>(element) != nullptr
                                       ? 16
                                       : sprite.muwDirection + 1;
            struct Profile {
                const std::string& file;
                const QLArray<uint16_t>& firstRows;
                int count;
            };
            std::vector<Profile> profiles = {{sprite.mbAltProfile ? sprite.mstrAltFileName : sprite.mstrFileName,
                                              sprite.marrayRowOfAnimation, sprite.GetRows().Count()}};
            if (!sprite.marrayAltRows.IsEmpty())
                profiles.push_back({sprite.mbAltProfile ? sprite.mstrFileName : sprite.mstrAltFileName,
                                    sprite.marrayRowOfAnimationOther,
                                    (sprite.mbAltProfile ? sprite.marrayRows : sprite.marrayAltRows).Count()});
            for (const Profile& profile : profiles) {
                // The data folder's names are in lower case; the game's file layer finds them so.
                std::string file = profile.file;
                std::transform(file.begin(), file.end(), file.begin(), [](unsigned char c) { return std::tolower(c); });
                const std::vector<uint16_t>* rows =
                    ProfileRows(demoart::DemoSpriteRows(file), profile.firstRows, profile.count);
                ASSERT_NE(rows, nullptr) << who << ": no profile of " << profile.file << " has its rows";
                for (int a = 0; a < profile.firstRows.Count(); ++a) {
                    const uint16_t first = profile.firstRows[a];
                    if (first == KRSprite::kNoRow) continue;
                    for (int d = 0; d < directions; ++d)
                        EXPECT_TRUE(first + d < static_cast<int>(rows->size()) && (*rows)[first + d] == a)
                            << who << ": animation " << a << " has no row for direction " << d;
                }
            }
            if (object == nullptr) continue;
            for (uint32_t a : RowsPlayedOn(*object, onHorse.count(element) != 0, engine.mpBrannock != nullptr))
                EXPECT_NE(sprite.marrayRowOfAnimation[static_cast<int>(a)], KRSprite::kNoRow)
                    << who << ": animation " << a;
        }
    });
}

// The townsfolk's animation file: the townsman and the townswoman each have
// every row a civilian's orders play (the NPC's, the civilian's own, and
// the human's and actor's that the NPC layer hands on), painted apart.
TEST_F(DemoDataTest, TheTownsfolksAnimationFileHasARowForEveryCivilianOrder) {
    KREngine engine(&mManager);
    OpenSpriteBank(engine);
    gGlobalOptions.mstrCharactersFolder = "Data\\Characters";
    mLog.Clear();
    // NPC 0 to 3, 6, 7, 10, 13, 87, 103, 105, 124, 139; civilian 34, 105;
    // sleeping 84; hiding 117; human 12, 16, 22 to 34, 36, 67, 69, 82 to
    // 85; actor 1, 5, 7, 9, 11.
    const std::vector<uint16_t> played = {0,  1,  2,  3,  5,  6,  7,  9,  10, 11,  12,  13,  16,  22,  23,  24,
                                          25, 26, 27, 28, 29, 30, 31, 32, 33, 34,  36,  67,  69,  82,  83,  84,
                                          85, 87, 103, 105, 117, 124, 139};
    std::set<uint32_t> standing;
    for (const char* profile : {"townsman", "townswoman"}) {
        SCOPED_TRACE(profile);
        const Bytes part = SpriteWriter::FilePart("townsfolk", profile, false);
        QLRecordReader reader(part.data(), part.size(), profile, "sprite part");
        KRSprite sprite;
        ASSERT_EQ(sprite.LoadFrameInfoFromFile(reader, KRframeKindActor), static_cast<int>(part.size()));
        ExpectRowsForEveryOrder(sprite, played);
        standing.insert(sprite.GetRows()[sprite.marrayRowOfAnimation[0]]->marrayFrameIDs[0]);
    }
    EXPECT_EQ(standing.size(), 2u) << "the two are painted apart";
    EXPECT_EQ(mLog.Size(), 0u) << mLog.Lines().front();
}

// Level_00 loads as the game loads it, its sound hunks through the sound
// manager and its elements through the factory: the grid is finalized with
// a sector under a point of each layer, the path graph, the dialogue, the
// effects and the script's strings are there, and the loading screen went
// through its captions to the end.
TEST_F(DemoDataTest, TheDemoLevelLoads) {
    ScriptedLevel level("Level_00");
    ASSERT_TRUE(level.mbScriptLoaded);
    std::wstring caption;
    for (uint32_t id = 169; id <= 189; ++id) {
        EXPECT_TRUE(mResources->GetStringForResource(202, id, caption)) << id;
        EXPECT_FALSE(caption.empty()) << id;
    }
    std::wstring line;
    EXPECT_TRUE(mResources->GetStringForResource(300, 2, line));
    EXPECT_FALSE(line.empty()) << "the dialogue's last line";

    KRSound sound(0);
    std::string error;
    sound.Initialize(error);
    mLog.Clear();
    {
        KREngine engine(&mManager, &sound);
        ASSERT_TRUE(engine.LoadStateFromFile("Level_00")) << testing::PrintToString(mLog.Lines());
        EXPECT_EQ(mLog.CountAtLeast(SDL_LOG_PRIORITY_ERROR), 0u) << testing::PrintToString(mLog.Lines());
        ASSERT_NE(engine.mpFastFindGrid, nullptr);
        EXPECT_FALSE(engine.mpFastFindGrid->IsLoading()) << "finalized";
        KRSector* sector = nullptr;
        EXPECT_GE(engine.mpFastFindGrid->GetSector(demo_level::kYard, 0, sector), 0);
        EXPECT_NE(sector, nullptr) << "the yard";
        sector = nullptr;
        EXPECT_GE(engine.mpFastFindGrid->GetSector(demo_level::kRoof, 1, sector), 0);
        EXPECT_NE(sector, nullptr) << "the roof";
        EXPECT_EQ(KRPathFinder::mListHalfDiagonals.Count(), 1);
        EXPECT_EQ(engine.mDialogue.GetNumberOfDialogues(), 1u);
        EXPECT_EQ(engine.mvMapSize.x, 2560.0f);
        EXPECT_EQ(engine.mvMapSize.y, 1600.0f);
        EXPECT_NE(engine.mulMinimapSurface, 0u);
        EXPECT_EQ(engine.mbThunderStorm, 1);
        EXPECT_EQ(gLoadingScreen.mulCaption, 177u) << "the last hunk's caption";
        EXPECT_EQ(gLoadingScreen.mfProgress, gLoadingScreen.mfTotal);

        // The weapon catalogue and the psychology compendium came first:
        // Pellam's profile names his own firearm, and the special firearms
        // are all there.
        EXPECT_EQ(mLog.Count("Unable to locate"), 0u) << testing::PrintToString(mLog.Lines());
        ASSERT_NE(KRArmsTrader::mpTheOnlyArmstraderInTown, nullptr);
        ASSERT_NE(KRPsychoanalyst::mpTheOnlyPsychoanalistInTown, nullptr);
        const KRArmsTrader& trader = *KRArmsTrader::mpTheOnlyArmstraderInTown;
        const KRPsychoanalyst& compendium = *KRPsychoanalyst::mpTheOnlyPsychoanalistInTown;
        EXPECT_EQ(compendium.GetNumberOfProfiles(), 12) << "the six characters and six villains";
        for (int32_t id = -2; id >= -7; --id) {
            const KRCharacterProfile* profile = compendium.GetCharacterFromCompendium(static_cast<uint32_t>(id));
            ASSERT_NE(profile, nullptr) << id;
            EXPECT_EQ(trader.GetFirearmFromCatalog(static_cast<uint32_t>(profile->mlWeaponID))->mlID,
                      profile->mlWeaponID)
                << "the firearm of profile " << id;
        }
        const KRCharacterProfile* pellam = compendium.GetCharacterFromCompendium(static_cast<uint32_t>(-4));
        ASSERT_NE(pellam, nullptr);
        EXPECT_EQ(trader.GetFirearmFromCatalog(static_cast<uint32_t>(pellam->mlWeaponID))->mlID, 3);
        for (int16_t id = -2; id >= -5; --id) EXPECT_NE(trader.QuickGetSpecialFirearm(id), nullptr) << id;
        EXPECT_EQ(trader.QuickGetSpecialFirearm(-2)->mlRange, 1500);
        EXPECT_EQ(mLog.Count("could not be found in catalog"), 0u);

        // The effects in file order, numbered for the scripts from 0: the
        // water and the embers on the ground, the embers always drawn.
        // Pellam follows them.
        const std::vector<std::pair<uint16_t, uint8_t>> effects{{0, 0}, {120, 0}, {40, 0}, {0, 1}};
        ASSERT_EQ(engine.marrayElements.Count(), static_cast<int>(effects.size()) + 1);
        ASSERT_EQ(KRScript::marrayElement.Count(), static_cast<int>(effects.size()) + 1);
        for (size_t i = 0; i < effects.size(); ++i) {
            SCOPED_TRACE(i);
            auto* effect = dynamic_cast<KRElementFX*>(engine.marrayElements[static_cast<int>(i)]);
            ASSERT_NE(effect, nullptr);
            EXPECT_EQ(KRScript::marrayElement[static_cast<int>(i)], effect);
            EXPECT_EQ(effect->mwScriptIndex, static_cast<int16_t>(i));
            EXPECT_EQ(effect->mbAlwaysDrawn, effects[i].second);
            EXPECT_EQ(effect->mulRestoreSurface != KRElementFX::kNoRestoreSurface, effects[i].first == 0)
                << "only ground effects keep the background under them";
        }
        // Pellam standing in the yard with his rifle, both profiles and
        // the squad's locked door he alone may pick.
        auto* hero = dynamic_cast<KRPellam*>(engine.marrayElements[4]);
        ASSERT_NE(hero, nullptr);
        EXPECT_EQ(engine.mpPellam, hero);
        EXPECT_EQ(hero->muwKind, 2);
        EXPECT_TRUE(hero->IsEquipped());
        EXPECT_EQ(hero->GetRiffleRange(), 1500);
        EXPECT_EQ(hero->mpSprite->mPositionMap, demo_level::kPellam);
        EXPECT_EQ(hero->mpSprite->muwDirection, 8);
        EXPECT_EQ(hero->mpSprite->marrayAltRows.Count(), hero->mpSprite->marrayRows.Count());
        EXPECT_EQ(engine.mlistPC.Count(), 1);
        int locked = 0;
        for (const KRDoor* door : engine.mpFastFindGrid->mArrayDoors)
            locked += door->mbLockedForSquad != 0 && door->mbLockPickable != 0;
        EXPECT_EQ(locked, 1);
        EXPECT_EQ(KRScript::marrayString.Count(), 3);
        if (KRScript::marrayString.Count() == 3) {
            EXPECT_EQ(KRScript::marrayString[0], "The yard is quiet tonight.");
            EXPECT_EQ(KRScript::marrayString[2], "The fire by the wall still burns.");
        }

        // The scripts switch a loaded effect through its word.
        const int32_t fire = KRScript::GetActor(2);
        ASSERT_NE(fire, 0);
        EXPECT_TRUE(KRScript::IsAnimationActive(fire));
        EXPECT_TRUE(KRScript::SetAnimationState(fire, false));
        EXPECT_FALSE(KRScript::IsAnimationActive(fire));
        EXPECT_EQ(engine.marrayElements[2]->mbInPlay, 0);
        EXPECT_TRUE(KRScript::IsAnimationActive(KRScript::GetActor(0))) << "the others play on";
        EXPECT_TRUE(KRScript::SetAnimationState(fire, true));
        EXPECT_TRUE(KRScript::IsAnimationActive(fire));
        EXPECT_EQ(mLog.CountAtLeast(SDL_LOG_PRIORITY_ERROR), 0u) << testing::PrintToString(mLog.Lines());
    }
    EXPECT_EQ(KRScript::marrayString.Count(), 0) << "the engine takes the level's strings with it";
}

// Level_01, the second episode's level, places every object kind it holds
// and gives Pellam his gear: the flask template's three flasks, the five
// cartridges of the supply he carries, his scarecrow lying in the yard; the
// Gatling gun takes the mounted gun's magazine and the roofed hay bale
// stands in a shadow zone.
TEST_F(DemoDataTest, TheSecondDemoLevelPlacesItsObjects) {
    const KRglobalOptions saved = gGlobalOptions;
    gGlobalOptions.mstrAnimationsFolder = "Data\\Animations";
    gGlobalOptions.mstrLevelsFolder = "Data\\Levels";
    gGlobalOptions.mstrLevelName = "Level_01";
    gGlobalOptions.mstrConfigurationFolder = "Data\\Configuration";
    VardelloRegisterEngineCreators();
    KRSound sound(0);
    std::string error;
    sound.Initialize(error);
    mLog.Clear();
    {
        KREngine engine(&mManager, &sound);
        ASSERT_TRUE(engine.LoadStateFromFile("Level_01")) << testing::PrintToString(mLog.Lines());
        EXPECT_EQ(mLog.CountAtLeast(SDL_LOG_PRIORITY_ERROR), 0u) << testing::PrintToString(mLog.Lines());
        std::set<uint16_t> kinds;
        std::vector<KRElementObject*> objects;
        for (KRElement* element : engine.marrayElements)
            if (auto* object = dynamic_cast<KRElementObject*>(element)) {
                kinds.insert(object->muwKind);
                objects.push_back(object);
            }
        for (KRElement* element : engine.marrayTemplates) kinds.insert(element->muwKind);
        EXPECT_EQ(kinds, (std::set<uint16_t>{0x0301, 0x1102, 0x1108, 0x1109, 0x110B, 0x110C, 0x1111, 0x1113, 0x1115,
                                             0x1117}));
        ASSERT_NE(engine.mpPellam, nullptr);
        auto* pellam = dynamic_cast<KRPellam*>(KRElementOf(engine.mpPellam));
        ASSERT_NE(pellam, nullptr);
        EXPECT_EQ(pellam->mswFlasks, 3);
        EXPECT_EQ(pellam->mswSniperCartridges, 5) << "the inactive supply's quantity";
        ASSERT_NE(pellam->mpFlaskTemplate, nullptr);
        EXPECT_EQ(pellam->mpFlaskTemplate->muwKind, 0x1109);
        ASSERT_NE(pellam->mpScarecrow, nullptr);
        EXPECT_EQ(pellam->mbHasScarecrow, 0) << "it lies in the yard";
        int carried = 0;
        for (KRElementObject* object : objects) {
            SCOPED_TRACE(object->muwKind);
            // The cartridges in his bag are out of play; all else lies in the level.
            if (object->mbInPlay == 0) {
                ++carried;
                EXPECT_EQ(object->muwKind, 0x1115);
            }
            EXPECT_NE(object->mulDrawSurface, KRElement::kNoSurface);
            if (object->muwObjectType == KRElementObject::kTypeGatling) {
                EXPECT_EQ(object->muwCount, 100) << "the mounted gun's magazine";
                EXPECT_EQ(object->muwArcEnd, 20);
                EXPECT_EQ(object->meAnimation, 0u);
            }
        }
        EXPECT_EQ(carried, 1);
        // The hay bale under the lean-to is in its shade; the trough is not.
        ASSERT_EQ(engine.mbNight, 1);
        int shaded = 0;
        for (KRElementObject* object : objects)
            if (object->muwKind == 0x0301) shaded += object->InitializeShadowZone() != KRElement::kNoShadowZone;
        EXPECT_EQ(shaded, 1);
    }
    KRManagerFactory::UnregisterAll();
    KRElementFactory::Unregister(0x1001);
    KRElementFactory::Unregister(0x0002);
    KRElementFactory::Unregister(0x0301);
    for (uint16_t kind = 0x1101; kind <= 0x1117; ++kind) KRElementFactory::Unregister(kind);
    gGlobalOptions = saved;
    QLFile::CloseAllArchives();
}

// Level_02 places Brannock on the lane with his knife and his watch in his
// pocket: the level's two items are his, out of the level.
TEST_F(DemoDataTest, TheMillLevelPlacesBrannockWithHisKnifeAndWatch) {
    ScriptedLevel level("Level_02");
    ASSERT_TRUE(level.mbScriptLoaded);
    KRSound sound(0);
    std::string error;
    sound.Initialize(error);
    mLog.Clear();
    KREngine engine(&mManager, &sound);
    ASSERT_TRUE(engine.LoadStateFromFile("Level_02")) << testing::PrintToString(mLog.Lines());
    EXPECT_EQ(mLog.CountAtLeast(SDL_LOG_PRIORITY_ERROR), 0u) << testing::PrintToString(mLog.Lines());
    auto* brannock = dynamic_cast<KRBrannock*>(KRElementOf(engine.mpBrannock));
    ASSERT_NE(brannock, nullptr);
    EXPECT_TRUE(brannock->IsEquipped());
    ASSERT_NE(brannock->mpKnife, nullptr);
    ASSERT_NE(brannock->mpWatch, nullptr);
    EXPECT_EQ(brannock->mubHasKnife, 1);
    EXPECT_EQ(brannock->mubHasWatch, 1);
    EXPECT_FALSE(brannock->mpKnife->IsInPlay());
    EXPECT_FALSE(brannock->mpWatch->IsInPlay());
    EXPECT_NE(brannock->mpSprite->mpSector, nullptr) << "he stands on the lane";
    EXPECT_NE(brannock->mulDrawSurface, KRElement::kNoSurface);
}

// qlkcatalog dump prints the demo catalogue and compendium record by
// record, in the form of their descriptions.
TEST_F(DemoDataTest, TheDemoCataloguesDumpRecordByRecord) {
    const std::string command = std::string(VARDELLO_QLKCATALOG) +
                                " dump data/configuration/weapons.dat data/configuration/characters.dat 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof(buffer), pipe)) > 0;) out.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0) << out;
    size_t firearms = 0, characters = 0;
    for (size_t at = 0; (at = out.find('\n', at)) != std::string::npos; ++at) {
        firearms += out.compare(at + 1, 8, "firearm ") == 0;
        characters += out.compare(at + 1, 10, "character ") == 0;
    }
    EXPECT_EQ(firearms, 10u) << out;
    EXPECT_EQ(characters, 12u) << out;
    EXPECT_NE(out.find("\nfirearm 3 Pellam_Revolver range=460 "), std::string::npos) << out;
    EXPECT_NE(out.find("\ncharacter -4 Pellam weapon=3 "), std::string::npos) << out;
}

// Level_00 runs 200 ticks with its sound on the dummy driver: its
// sources, its music and the storm's thunder (whose rumble is a source of
// the level) play without a complaint.
TEST_F(DemoDataTest, TheDemoLevelTicksWithItsSoundFor200Frames) {
    const KRglobalOptions saved = gGlobalOptions;
    gGlobalOptions.mstrAnimationsFolder = "Data\\Animations";
    gGlobalOptions.mstrLevelsFolder = "Data\\Levels";
    gGlobalOptions.mstrLevelName = "Level_00";
    VardelloRegisterEngineCreators();
    {
        soundtest::Mixer mixer;
        ASSERT_TRUE(mixer.IsOpen());
        KRSound sound(0);
        std::string error;
        sound.Initialize(error);
        KREngine engine(&mManager, &sound);
        ASSERT_TRUE(engine.LoadStateFromFile("Level_00")) << testing::PrintToString(mLog.Lines());
        // The speakers' remarks resolve in the wave table with the interface's
        // files attached too (an id they hold would hide it).
        EXPECT_EQ(mLog.Count("Invalid exclamation"), 0u) << testing::PrintToString(mLog.Lines());
        sound.Activate();
        // A storm that thunders within the run.
        engine.muwStormMinTicks = 20;
        engine.muwStormMaxTicks = 60;
        std::srand(3);
        mLog.Clear();
        int thunders = 0;
        for (int frame = 0; frame < 200; ++frame) {
            EXPECT_EQ(engine.PerformHourglass(), 0) << frame;
            if (engine.mulTicksSinceThunder == 0 && engine.mbFlashNow) {
                ++thunders;
                engine.mbFlashNow = 0;
            }
            sound.SetListenPoint(engine.mpointView, engine.mfZoom);
            sound.Hourglass();
            RMIX_update();
            soundtest::Mixer::Mix(1764);
        }
        EXPECT_GE(thunders, 1);
        EXPECT_EQ(mLog.CountAtLeast(SDL_LOG_PRIORITY_WARN), 0u) << testing::PrintToString(mLog.Lines());
    }
    KRManagerFactory::UnregisterAll();
    KRElementFactory::Unregister(0x1001);
    KRElementFactory::Unregister(0x0002);
    gGlobalOptions = saved;
    QLFile::CloseAllArchives();
}

// The demo level's script binds its classes, answers the start (which
// gives the objective "Reach the lane"), the briefing and the periodic
// events; its victory check plays on until Pellam steps into the lane's
// script zone, which marks the objective done and wins at the next check.
TEST_F(DemoDataTest, TheDemoLevelsScriptWinsOncePellamReachesTheLane) {
    ScriptedLevel level("Level_00");
    ASSERT_TRUE(level.mbScriptLoaded);
    mLog.Clear();
    {
        KRMenu menu(nullptr);
        KREngine engine(&mManager, nullptr);
        ASSERT_TRUE(engine.LoadStateFromFile("Level_00")) << testing::PrintToString(mLog.Lines());
        ASSERT_EQ(menu.mlistSentences.Count(), 1);
        EXPECT_EQ(menu.mlistSentences[0]->mulSentenceId, 0u);
        EXPECT_EQ(menu.mlistSentences[0]->mulDone, 0u);
        std::wstring objective;
        ASSERT_EQ(engine.mDialogue.marrayMenuTexts.Count(), 1);
        mResources->GetStringForResource(engine.mDialogue.mulMenuTextTable, engine.mDialogue.marrayMenuTexts[0], objective);
        EXPECT_EQ(objective, L"Reach the lane");
        EXPECT_EQ(engine.Briefing(), 0);
        // Victory checks at ticks 0, 75 and 150.
        for (int tick = 0; tick < 160; ++tick) ASSERT_EQ(engine.PerformHourglass(), 0) << tick;
        EXPECT_EQ(mLog.CountAtLeast(SDL_LOG_PRIORITY_WARN), 0u) << testing::PrintToString(mLog.Lines());

        ASSERT_EQ(engine.mpFastFindGrid->mArrayScriptObjects.Count(), 1);
        KRObjectScript* object = engine.mpFastFindGrid->mArrayScriptObjects[0];
        ASSERT_EQ(object->mulObjectKind, KRObjectScript::kKindSector);
        auto* lane = static_cast<KRSectorScript*>(object);
        ASSERT_NE(engine.mpPellam, nullptr);
        lane->Enter(engine.mpPellam);
        EXPECT_EQ(menu.mlistSentences[0]->mulDone, 1u);
        EXPECT_EQ(engine.mulVictoryDefeatText, 1u);
        // The next check comes at the next period, not three later.
        int result = 0, ticks = 0;
        while (result == 0 && ticks++ < 30) result = engine.PerformHourglass();
        EXPECT_EQ(result, 2) << "won";
        EXPECT_EQ(mLog.CountAtLeast(SDL_LOG_PRIORITY_WARN), 0u) << testing::PrintToString(mLog.Lines());
    }
}

// qlklevel dump lists the demo level's hunks in file order.
TEST_F(DemoDataTest, TheDemoLevelDumpsItsHunksInOrder) {
    const std::string command = std::string(VARDELLO_QLKLEVEL) + " dump data/levels/level_00.krd 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof(buffer), pipe)) > 0;) out.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0) << out;
    std::vector<std::string> tags;
    for (size_t at = 0; (at = out.find("\n\"", at)) != std::string::npos;) tags.push_back(out.substr(++at + 1, 4));
    if (out.rfind("\"", 0) == 0) tags.insert(tags.begin(), out.substr(1, 4));
    // The elements come after the ground they stand on and before the
    // buildings and vehicles that name them.
    EXPECT_EQ(tags, (std::vector<std::string>{"BGND", "MISC", "MOVE", "SGHT", "BOND", "MAT ", "LIFT", "SCRP", "ELEM",
                                              "BUIL", "MASK", "CART", "DLGS", "FXBK", "MSIC", "SND "}))
        << out;
    EXPECT_NE(out.find("version 28: 5 element records"), std::string::npos) << out;
    const std::string pellam = "kind 0x0002 Pellam \"pellam\" profile \"pellam\" at (" +
                               std::to_string(demo_level::kPellamElementX) + ", " +
                               std::to_string(demo_level::kPellamElementY) +
                               ") layer 0 sector 0 direction 8, 0 bytes skipped, start action 0";
    for (const std::string& line : {std::string("effect \"fx_water\" profile \"play\" at (1730, 555) height 0"), pellam,
                                    std::string("effect \"fx_flag\" profile \"play\" at (980, 560) height 120"),
                                    std::string("effect \"fx_embers\" profile \"play\" at (1440, 835) height 0, blend 1, "
                                                "active 1, always drawn 1")})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
}

// Level_01's guards have their level data: the patrols, which keep clear
// of the rock for Pellam's body, the farmhand's post whose script marks
// the round (global 5), and every tactical list, the parking, the balcony's
// jump line and the script points.
TEST_F(DemoDataTest, TheSecondDemoLevelHasItsPatrolsAndTacticalData) {
    ScriptedLevel level("Level_01");
    ASSERT_TRUE(level.mbScriptLoaded);
    mLog.Clear();
    {
        KREngine engine(&mManager, nullptr);
        ASSERT_TRUE(engine.LoadStateFromFile("Level_01")) << testing::PrintToString(mLog.Lines());
        EXPECT_EQ(mLog.CountAtLeast(SDL_LOG_PRIORITY_ERROR), 0u) << testing::PrintToString(mLog.Lines());
        ASSERT_EQ(engine.mHikingGuide.mArrayPaths.Count(), 3) << "the guards' two and the townsman's";
        ASSERT_NE(engine.mpPellam, nullptr);
        for (uint16_t index : {0, 1, 2}) {
            KRPath path;
            path.Init(index);
            EXPECT_TRUE(path.TestIfPathIsFine(engine.mpPellam)) << "path " << index;
        }
        EXPECT_EQ(engine.mlistBadPolyLines.Count(), 0);
        ASSERT_GT(engine.marrayScriptGlobals.Count(), 5);
        EXPECT_EQ(engine.marrayScriptGlobals[5], 1);

        using AI = KRArtificialIntelligence;
        EXPECT_EQ(AI::marrayRallyPoints.Count(), 1);
        EXPECT_EQ(AI::marraySiestaPoints.Count(), 1);
        EXPECT_EQ(AI::marraySeekPoints.Count(), 1) << "the two search records lie together";
        EXPECT_EQ(AI::marrayAmbushPoints.Count(), 1);
        EXPECT_EQ(AI::mlistCoverLines.Count(), 1);
        EXPECT_EQ(AI::marrayCombatPoints.Count(), 2);
        ASSERT_EQ(engine.mParkingAttendant.marrayParkings.Count(), 1);
        KRposition tether;
        tether.mfX = 991;
        tether.mfY = 760;
        EXPECT_NE(engine.mParkingAttendant.GetPossibleHorseParking(tether), nullptr);
        int jumpLines = 0;
        for (KRSector* sector : engine.mpFastFindGrid->mArraySectors)
            if (const auto* jump = dynamic_cast<const KRSectorJump*>(sector)) jumpLines += jump->marrayJumpLines.Count();
        EXPECT_EQ(jumpLines, 1);
        // The script points at the tether, at the bottle (where the camera
        // scrolls) and in the lane (where the intro's camera goes), and the
        // zone at the lane's end by the shed.
        EXPECT_EQ(engine.mpFastFindGrid->mArrayScriptObjects.Count(), 4);
    }
}

// Level_01's script: the level starts with its three objectives and the
// camera scrolling slowly to the bottle; one reaching the farmhand's post
// shows the level's hint, a click on the bottle another; Pellam lying unconscious loses the level with
// its defeat text.
TEST_F(DemoDataTest, TheSecondDemoLevelsScriptGivesObjectivesAHintAndADefeat) {
    ScriptedLevel level("Level_01");
    ASSERT_TRUE(level.mbScriptLoaded);
    mLog.Clear();
    {
        KRMenu menu(nullptr);
        KREngine engine(&mManager, nullptr);
        ASSERT_TRUE(engine.LoadStateFromFile("Level_01")) << testing::PrintToString(mLog.Lines());
        std::vector<std::wstring> objectives;
        for (KRMenuSentence* sentence : menu.mlistSentences) {
            std::wstring text;
            mResources->GetStringForResource(engine.mDialogue.mulMenuTextTable,
                                           engine.mDialogue.marrayMenuTexts[static_cast<int>(sentence->mulSentenceId)], text);
            objectives.push_back(text);
            EXPECT_EQ(sentence->mulDone, 0u);
        }
        EXPECT_EQ(objectives, (std::vector<std::wstring>{L"Gather the supplies", L"Shoot the bottle",
                                                         L"Slip away to the shed past the lane"}));

        KRElement* bottle = KRScript::marrayElement[14];
        ASSERT_NE(bottle, nullptr);
        EXPECT_EQ(engine.mpointCameraTargetCentre, bottle->mpSprite->mPositionMap);
        EXPECT_NE(engine.mpointCameraTarget.x, -1.0f);
        EXPECT_EQ(engine.mfCameraTravelSpeed, 1.0f);

        engine.mpLevelResources = mResources.get();
        KRWaypoint* post = (*engine.mHikingGuide.mArrayPaths[1])[1];
        ASSERT_TRUE(post->HasRunningScript());
        post->ReachPoint(engine.mpPellam);
        EXPECT_EQ(engine.muwHint, 1u);
        EXPECT_EQ(engine.mstrHint, L"The farmhand's post: keep out of sight while he stands here.");
        // A click on the bottle shows its own hint.
        KRSequenceElement click;
        click.AsInteraction(1, static_cast<KRcommand>(172), bottle, KRElementOf(engine.mpPellam), 0, 0, 0);
        bottle->Instruct(&click);
        EXPECT_EQ(engine.muwHint, 2u);
        EXPECT_EQ(engine.mstrHint, L"A bottle on the post: a steady hand with the Colt could shatter it from here.");
        engine.mpLevelResources = nullptr;

        for (int tick = 0; tick < 30; ++tick) ASSERT_EQ(engine.PerformHourglass(), 0) << tick;
        engine.mpPellam->mpSprite->mulPosture = 2;
        engine.mpPellam->mbUnconscious = 1;
        int result = 0, ticks = 0;
        while (result == 0 && ticks++ < 80) result = engine.PerformHourglass();
        EXPECT_EQ(result, 1) << "lost";
        EXPECT_EQ(engine.mulVictoryDefeatText, 3u);
        // The intro's start saves the briefing into the player's save
        // folder, which this run has not got; nothing else may complain.
        EXPECT_EQ(mLog.CountAtLeast(SDL_LOG_PRIORITY_WARN), mLog.Count("Briefing_Current"))
            << testing::PrintToString(mLog.Lines());
    }
}

// Level_02, the mill yard at night, the demo campaign's third episode:
// four guards with their traits and places, their patrol paths (the gate
// waypoint's branch tables lie within its action data, and its CheckFor
// names the gate guard's actor), the siesta and ambush points, the mill
// patroller in the mill, and Pellam at the lane's end, beyond the reach of
// every guard's view.
// With Brannock in a level the grid checks every door against his boxes
// standing and lying: no demo door may sit where he cannot pass.
TEST_F(DemoDataTest, NoDemoLevelHasADoorBrannockCannotPass) {
    for (const char* name : {"Level_00", "Level_01", "Level_02", "Level_03"}) {
        SCOPED_TRACE(name);
        ScriptedLevel level(name);
        ASSERT_TRUE(level.mbScriptLoaded);
        mLog.Clear();
        KREngine engine(&mManager, nullptr);
        ASSERT_TRUE(engine.LoadStateFromFile(name)) << testing::PrintToString(mLog.Lines());
        EXPECT_EQ(mLog.Count("Door invalid"), 0u) << testing::PrintToString(mLog.Lines());
    }
}

TEST_F(DemoDataTest, TheMillYardHasItsGuardsAtTheirPosts) {
    // The demo campaign's third episode plays it, after the second; the
    // railway yard follows.
    KRCampaign campaign;
    ASSERT_TRUE(campaign.AttachCampaignFile("Data\\Configuration\\demo.cpg"));
    std::vector<std::string> levels;
    for (const KRCampaignInfo& episode : campaign.mvectorEpisodes)
        if (!episode.mstrLevel.empty()) levels.push_back(episode.mstrName + " " + episode.mstrLevel);
    EXPECT_EQ(levels, (std::vector<std::string>{"The Pass at Dawn Level_00", "The Salt Road Level_01",
                                                "The Burning Mill Level_02", "The Evening Train Level_03"}));

    ScriptedLevel level("Level_02");
    ASSERT_TRUE(level.mbScriptLoaded);
    mLog.Clear();
    {
        KREngine engine(&mManager, nullptr);
        ASSERT_TRUE(engine.LoadStateFromFile("Level_02")) << testing::PrintToString(mLog.Lines());
        EXPECT_EQ(mLog.CountAtLeast(SDL_LOG_PRIORITY_WARN), 0u) << testing::PrintToString(mLog.Lines());
        ASSERT_NE(engine.mpPellam, nullptr);
        ASSERT_EQ(engine.marrayActors.Count(), 16)
            << "Pellam, the four guards, the gunner, the lookout, Tobin, Brannock, Ysolde, Lirae, her animal and "
               "three horses, Quintaro";
        EXPECT_EQ(engine.marrayActors[0], engine.mpPellam);
        // Ysolde creeps from the start, with five cards from her template.
        auto* ysolde = dynamic_cast<KRYsolde*>(engine.mpYsolde);
        ASSERT_NE(ysolde, nullptr);
        EXPECT_EQ(ysolde->mbCreepMode, 1);
        EXPECT_EQ(ysolde->mswCardCount, 5);
        EXPECT_NE(ysolde->mpCardTemplate, nullptr);
        // Quintaro on the lane with six stones and two bottles from their
        // templates.
        auto* quintaro = dynamic_cast<KRQuintaro*>(engine.mpQuintaro);
        ASSERT_NE(quintaro, nullptr);
        EXPECT_EQ(quintaro->mswStoneCount, 6);
        EXPECT_EQ(quintaro->mswBottleCount, 2);
        EXPECT_NE(quintaro->mpStone, nullptr);
        EXPECT_NE(quintaro->mpBottle, nullptr);
        EXPECT_EQ(quintaro->mpSprite->mpSector->mswNumber, 1) << "on the lane";

        struct Guard {
            uint32_t profile;
            uint16_t path, house;
            uint8_t alcohol;
            QLGeoPoint2D feet;
        };
        const Guard guards[] = {{101, 0, 0, 0, {800, 700}},
                                {102, KRPath::kNoPath, 0, 0, {1450, 920}},
                                {103, KRPath::kNoPath, 0, 40, {1070, 485}},
                                {104, 1, 1, 0, {635, 492}}};
        std::vector<KRElementActorNPCVillain*> villains;
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            auto* villain = dynamic_cast<KRElementActorNPCVillain*>(engine.marrayActors[i + 1]);
            ASSERT_NE(villain, nullptr);
            villains.push_back(villain);
            EXPECT_EQ(villain->mulCharacterID, guards[i].profile);
            EXPECT_EQ(villain->mPatrolPath.muwPathIndex, guards[i].path);
            EXPECT_EQ(villain->muwHouseOrder, guards[i].house);
            EXPECT_EQ(villain->mubBloodAlcohol, guards[i].alcohol);
            EXPECT_EQ(villain->mpSprite->mPositionMap, guards[i].feet) << "the mill patroller at its door's inner point";
        }
        // The mill holds its patroller, hidden; the others stand in the yard.
        ASSERT_EQ(engine.mpFastFindGrid->mArrayBuildings.Count(), 1);
        KRSectorBuilding* mill = engine.mpFastFindGrid->mArrayBuildings[0];
        ASSERT_EQ(mill->mlistOccupants.Count(), 1);
        EXPECT_EQ(*mill->mlistOccupants.begin(), villains[3]);
        EXPECT_EQ(villains[3]->mpSprite->mpSector, mill);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(villains[i]->mpSprite->mpSector->mswNumber, 0) << i;

        using AI = KRArtificialIntelligence;
        EXPECT_EQ(AI::marraySiestaPoints.Count(), 1);
        EXPECT_EQ(AI::marrayAmbushPoints.Count(), 1);
        ASSERT_EQ(engine.mHikingGuide.mArrayPaths.Count(), 2);
        for (uint16_t index : {0, 1}) {
            KRPath path;
            path.Init(index);
            EXPECT_TRUE(path.TestIfPathIsFine(villains[0])) << "path " << index;
        }

        // The gate waypoint's action data, read as laid out: the tables by
        // direction, their entries' percentages adding up to 100, every
        // offset and count within the data; one CheckFor names actor 2.
        const KRWaypoint& gate = *(*engine.mHikingGuide.mArrayPaths[0])[1];
        ASSERT_EQ(gate.mbHasScript, 0);
        ASSERT_GT(gate.muwDataSize, 2);
        const uint8_t* data = gate.mpData;
        const size_t size = gate.muwDataSize;
        auto u16 = [&](size_t at) {
            EXPECT_LE(at + 2, size);
            return at + 2 <= size ? static_cast<uint16_t>(data[at] | data[at + 1] << 8) : uint16_t{0};
        };
        const uint16_t tables = u16(0);
        ASSERT_EQ(tables, 2);
        std::set<uint8_t> directions;
        std::vector<uint16_t> checked;
        for (uint16_t t = 0; t < tables; ++t) {
            directions.insert(data[2 + 3 * t]);
            const uint16_t table = u16(3 + 3 * t);
            const uint16_t entries = u16(table);
            ASSERT_GT(entries, 0);
            int percent = 0;
            for (uint16_t e = 0; e < entries; ++e) {
                ASSERT_LE(table + 2 + 3u * e + 3, size);
                percent += data[table + 2 + 3 * e];
                const uint16_t list = u16(table + 3 + 3 * e);
                const uint16_t bytes = u16(list);
                ASSERT_LE(list + 2u + bytes, size);
                if (bytes >= 5 && data[list + 2] == 8) checked.push_back(u16(list + 3));
            }
            EXPECT_EQ(percent, 100) << "table " << t;
        }
        EXPECT_EQ(directions, (std::set<uint8_t>{1, 2})) << "forward and back";
        EXPECT_EQ(checked, std::vector<uint16_t>{2});
        EXPECT_EQ(engine.marrayActors[checked.front()], villains[1]) << "the gate guard";

        // Pellam at the lane's end, on the lane, beyond the reach of every
        // guard's view (distances on the ground, the screen's y unflattened).
        const QLGeoPoint2D pellam = engine.mpPellam->mpSprite->mPositionMap;
        EXPECT_EQ(pellam, QLGeoPoint2D(2010, 1195));
        EXPECT_EQ(engine.mpPellam->mpSprite->mpSector->mswNumber, 1);
        for (int tick = 0; tick < 20; ++tick) ASSERT_EQ(engine.PerformHourglass(), 0) << tick;
        for (KRElementActorNPCVillain* villain : villains) {
            QLGeoVector2D d(villain->mpSprite->mPositionMap, pellam);
            d.y *= KRElementActorNPC::kUnflatY;
            ASSERT_GT(villain->mView.muwMaxRadius, 0);
            EXPECT_GT(std::sqrt(d.SquareNorm()), villain->mView.muwMaxRadius + 100.0f) << villain->mulCharacterID;
        }
    }
}

// Level_02's wall patch: the stretch of back wall before the old passage
// falls (its effect plays rows 148 to 150 of "fx_wall") and the blown
// wall's picture replaces it; the keg's spot lies in its area without
// trigger lines, where a blast applies it.
TEST_F(DemoDataTest, TheMillYardsWallPatchOpensThePassage) {
    ScriptedLevel level("Level_02");
    mLog.Clear();
    KREngine engine(&mManager, nullptr);
    ASSERT_TRUE(engine.LoadStateFromFile("Level_02")) << testing::PrintToString(mLog.Lines());
    // The second, the rotten wall left of the mill, is the lever's.
    ASSERT_EQ(engine.mpFastFindGrid->mArrayPatches.Count(), 2);
    EXPECT_EQ(engine.mpFastFindGrid->mArrayPatches[1]->mPosition, QLGeoPoint2D(256, 448));
    EXPECT_EQ(engine.mpFastFindGrid->mArrayPatches[1]->mlistObstaclesUnapplied.Count(), 1);
    KRPatch* patch = engine.mpFastFindGrid->mArrayPatches[0];
    EXPECT_EQ(patch->mbIrreversible, 1);
    EXPECT_EQ(patch->mPosition, QLGeoPoint2D(1280, 384));
    EXPECT_EQ(patch->muwWidth, 192);
    EXPECT_EQ(patch->muwHeight, 256);
    ASSERT_NE(patch->mpTriggerSector, nullptr);
    EXPECT_EQ(patch->mpTriggerSector->mulType, 0x104u);
    EXPECT_TRUE(patch->mpTriggerSector->IsInside_p(QLGeoPoint2D(1345, 595))) << "the keg's spot";
    auto* wall = dynamic_cast<KRElementFX*>(patch->mpElement);
    ASSERT_NE(wall, nullptr);
    EXPECT_FALSE(wall->IsToBeDisplayed()) << "hidden until it falls";
    for (uint32_t animation : {148u, 149u, 150u})
        EXPECT_NE(wall->mpSprite->marrayRowOfAnimation[static_cast<int>(animation)], KRSprite::kNoRow) << animation;
    ASSERT_EQ(patch->mlistObstaclesUnapplied.Count(), 1);
    KRSightObstacle* stretch = patch->mlistObstaclesUnapplied[0];
    EXPECT_EQ(stretch->mbActive, 1);

    const std::vector<uint16_t> before = Read(engine.mulLevelPictureSurface);
    const std::vector<uint16_t> picture = Read(patch->mulSurface);
    EXPECT_NE(picture[96 * 192 + 70], before[480 * 2400 + 1350]) << "the blown wall differs from the wall";
    patch->Apply();
    EXPECT_TRUE(wall->IsToBeDisplayed()) << "falling";
    int ticks = 0;
    for (; ticks < 100 && !patch->mbApplied; ++ticks) wall->Hourglass();
    EXPECT_GT(ticks, 5);
    EXPECT_EQ(patch->mbApplied, 1);
    EXPECT_FALSE(wall->IsToBeDisplayed());
    EXPECT_EQ(stretch->mbActive, 0) << "the passage can be seen into";
    EXPECT_EQ(Pixel(engine.mulLevelPictureSurface, 1350, 480), picture[96 * 192 + 70]);
    patch->Apply();
    EXPECT_EQ(patch->mbApplied, 1) << "a blown wall stays down";
}

// Level_02's data for fights and searches: the gunner manning the
// Gatling gun on the loft from the start, the lookout alone on the lane,
// the bottle on the well that no guard knows of, the hide point and
// the hot corners by the well, the rally point by the mill, the seven
// places to search with their directions and the surround ring round the
// well with its four stand points.
TEST_F(DemoDataTest, TheMillYardHasItsGunnerAndItsPlacesToFightAndSearch) {
    ScriptedLevel level("Level_02");
    ASSERT_TRUE(level.mbScriptLoaded);
    mLog.Clear();
    KREngine engine(&mManager, nullptr);
    ASSERT_TRUE(engine.LoadStateFromFile("Level_02")) << testing::PrintToString(mLog.Lines());
    EXPECT_EQ(mLog.CountAtLeast(SDL_LOG_PRIORITY_WARN), 0u) << testing::PrintToString(mLog.Lines());
    ASSERT_EQ(engine.marrayActors.Count(), 16);
    auto* gunner = dynamic_cast<KRElementActorNPCVillain*>(engine.marrayActors[5]);
    auto* lookout = dynamic_cast<KRElementActorNPCVillain*>(engine.marrayActors[6]);
    ASSERT_NE(gunner, nullptr);
    ASSERT_NE(lookout, nullptr);
    EXPECT_EQ(gunner->mulCharacterID, 105u);
    EXPECT_EQ(lookout->mulCharacterID, 106u);
    EXPECT_EQ(lookout->mubCourage, 5);
    for (KRElementActorNPCVillain* villain : {gunner, lookout}) {
        EXPECT_EQ(villain->mPatrolPath.muwPathIndex, KRPath::kNoPath) << villain->mulCharacterID;
        EXPECT_EQ(villain->mslInitialAction, 0) << villain->mulCharacterID;
    }
    EXPECT_EQ(lookout->mpSprite->mpSector->mswNumber, 1) << "on the lane";

    // The gun on the loft and the bottle on the well's rim, both in play.
    KRElementObject* gun = nullptr;
    KRElementObject* bottle = nullptr;
    for (KRElement* element : engine.marrayElements)
        if (auto* object = dynamic_cast<KRElementObject*>(element)) {
            if (object->GetObjectType() == KRElementObject::kTypeGatling) gun = object;
            if (object->GetObjectType() == KRElementObject::kTypeBottle) bottle = object;
        }
    ASSERT_NE(gun, nullptr);
    ASSERT_NE(bottle, nullptr);
    EXPECT_EQ(engine.marrayTemplates.Count(), 6)
        << "Tobin's dynamite, Ysolde's card, Lirae's lumina and peanut, Quintaro's bottle and stone";
    EXPECT_EQ(gun->mpSprite->muwMaxWidth, 64) << "the gun painted on its loft";
    EXPECT_EQ(gun->mbInPlay, 1);
    EXPECT_EQ(gun->muwArcStart, 3);
    EXPECT_EQ(gun->muwArcEnd, 9);
    EXPECT_EQ(gun->GetSectorNumber(), gunner->GetSectorNumber());
    const QLGeoVector2D reach(gunner->GetMapPoint(), gun->GetMapPoint());
    EXPECT_LT(reach.SquareNorm(), 900.0f) << "the gunner within 30 of his gun";
    EXPECT_EQ(bottle->mbInPlay, 1);
    EXPECT_LT(QLGeoVector2D(QLGeoPoint2D(1100, 750), bottle->GetMapPoint()).SquareNorm(), 40.0f * 40.0f);

    // Tobin on the lane with his kit in his bag: five sticks, the snake and
    // the keg; a bundle of three sticks lies in the yard.
    auto* tobin = dynamic_cast<KRTobin*>(engine.mpTobin);
    ASSERT_NE(tobin, nullptr);
    EXPECT_EQ(tobin->mpSprite->mpSector->mswNumber, 1) << "on the lane";
    EXPECT_EQ(tobin->mswDynamiteCount, 5);
    ASSERT_NE(tobin->mpDynamite, nullptr);
    EXPECT_EQ(tobin->mubHasSnake, 1);
    EXPECT_EQ(tobin->mubHasTNT, 1);
    ASSERT_NE(tobin->mpTNT, nullptr);
    EXPECT_FALSE(tobin->mpTNT->IsInPlay());
    EXPECT_EQ(tobin->mpPowderTrail, engine.mpPowderMark.get());
    int bundles = 0;
    for (KRElement* element : engine.marrayElements)
        if (auto* object = dynamic_cast<KRElementObject*>(element); object != nullptr && object->muwKind == 0x1110)
            bundles += object->mbInPlay != 0 && object->GetQuantity() == 3 ? 1 : 0;
    EXPECT_EQ(bundles, 1);
    // Pellam carries his scarecrow. The yard and the lane are plain ground
    // on the first layer (the last is the lifts'), so every gait keeps its
    // own walk there.
    auto* pellam = dynamic_cast<KRPellam*>(engine.mpPellam);
    ASSERT_NE(pellam, nullptr);
    EXPECT_EQ(pellam->mbHasScarecrow, 1);
    ASSERT_NE(pellam->mpScarecrow, nullptr);
    for (KRElement* character : {static_cast<KRElement*>(tobin), static_cast<KRElement*>(pellam)})
        EXPECT_EQ(character->mpSprite->mpSector->mulType & KRsectorTypeLift, 0u);
    KRSector* yard = nullptr;
    ASSERT_GE(engine.mpFastFindGrid->GetSector(QLGeoPoint2D(1345, 620), 0, yard), 0);
    EXPECT_EQ(yard->mulType & KRsectorTypeLift, 0u);

    // The tactical records as read.
    using AI = KRArtificialIntelligence;
    ASSERT_EQ(AI::marrayRallyPoints.Count(), 2);
    const KRRallyPoint& rally = *AI::marrayRallyPoints[1];
    EXPECT_EQ(rally.muwValue, 80) << "its radius";
    EXPECT_LT(QLGeoVector2D(QLGeoPoint2D(rally.mPosition.mfX, rally.mPosition.mfY), gun->GetMapPoint()).SquareNorm(),
              100.0f * 100.0f) << "by the mill's loft";
    ASSERT_EQ(AI::mlistCoverLines.Count(), 1);
    ASSERT_EQ(AI::marrayCombatPoints.Count(), 2) << "the two hot corners of the well's corner";
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(AI::marrayCombatPoints[i]->IsHotCorner());
    ASSERT_EQ(AI::marraySeekPoints.Count(), 7);
    std::vector<int> sectors;
    for (int i = 0; i < 7; ++i) {
        EXPECT_GE(AI::marraySeekPoints[i]->marrayDirections.Count(), 2) << "seek point " << i;
        sectors.push_back(AI::marraySeekPoints[i]->mPosition.mpSector->mswNumber);
    }
    EXPECT_EQ(std::count(sectors.begin(), sectors.end(), 1), 2) << "two on the lane";
    ASSERT_EQ(engine.marraySectorsSurround.Count(), 1);
    {
        const KRSectorSurround& ring = *engine.marraySectorsSurround[0];
        EXPECT_EQ(ring.mbClosed, 1);
        ASSERT_EQ(ring.marrayPositions.Count(), 8);
        int stands = 0;
        for (int i = 0; i < ring.marrayFlags.Count(); ++i) stands += ring.marrayFlags[i] != 0 ? 1 : 0;
        EXPECT_EQ(stands, 4);
    }

    // The AI's start: the hide point behind the well, the gunner at his gun,
    // no guard knowing of the bottle (one learns of an object set down or
    // thrown, not of one lying there from the start), and the lookout
    // without a comrade within the comrades' reach.
    engine.TurnPathFinderOn();
    AI::InitAI();
    ASSERT_EQ(AI::marrayCombatPoints.Count(), 3);
    int hidePoints = 0;
    for (int i = 0; i < 3; ++i) hidePoints += AI::marrayCombatPoints[i]->IsHotCorner() ? 0 : 1;
    EXPECT_EQ(hidePoints, 1);
    EXPECT_EQ(gunner->mpGattlingServed, gun);
    EXPECT_EQ(gun->mpHolder, gunner);
    EXPECT_EQ(gunner->mulSubstate, 139u);
    EXPECT_EQ(KRArtificialMalignity::marraySectorsSurround.Count(), 1);
    const float r = AI::muwStandardViewPolygonRadius;
    ASSERT_GT(r, 0.0f);
    for (KRElementActorNPC* npc : engine.mlistNPC) {
        EXPECT_LT(npc->mlistKnownObjects.Find(bottle), 0) << "NPC " << npc->GetListIndex();
        if (npc == lookout) continue;
        const QLGeoVector2D d(lookout->GetMapPoint(), npc->GetMapPoint());
        EXPECT_TRUE(std::fabs(d.x) > r || std::fabs(d.y) > r * 0.57357645f) << "NPC " << npc->GetListIndex();
    }
}

// The villain's animation file: standing, walking and running painted in
// 16 directions, and a row a direction for every animation his orders
// play (the human's and the NPC's, the villain's drink and idles).
TEST_F(DemoDataTest, TheVillainsAnimationFileHasARowForEveryOrder) {
    KREngine engine(&mManager);
    KRSprite sprite;
    ASSERT_NO_FATAL_FAILURE(LoadCharacter(engine, sprite, "villain", "villain", "villain"));
    auto first = [&](uint16_t animation) { return sprite.marrayRowOfAnimation[animation]; };
    ExpectPaintedGaits(sprite);
    for (uint16_t animation : {1, 2, 6, 9, 10, 12, 13, 16, 22, 27, 28, 32, 34, 36, 67, 68, 69, 82, 84, 85, 87, 103,
                               104, 105, 106, 107, 108, 117, 124, 139})
        for (uint16_t d : {0, 15}) {
            ASSERT_NE(first(animation), KRSprite::kNoRow) << "animation " << animation;
            sprite.muwDirection = d;
            EXPECT_EQ(sprite.PerformAction(nullptr, animation, KRframeProgressionLoop, false), KRSprite::kStarted)
                << "animation " << animation << ", direction " << d;
            sprite.mulAnimation = KRSprite::kNoAnimation;
        }
    EXPECT_EQ(mLog.Size(), 0u) << mLog.Lines().front();
}

// Level_02's script places: the well's front, the mill porch's zone and
// the lane's zone before the gate. The script shows the gate guard's cone
// from the start; Pellam stepping onto the porch sets the mill patroller
// seeking and makes a noise at the well, and stepping before the gate
// forces the patroller's next battle decision, once, to the rally.
TEST_F(DemoDataTest, TheMillYardsScriptZonesSteerTheGuards) {
    ScriptedLevel level("Level_02");
    ASSERT_TRUE(level.mbScriptLoaded);
    mLog.Clear();
    {
        KREngine engine(&mManager, nullptr);
        ASSERT_TRUE(engine.LoadStateFromFile("Level_02")) << testing::PrintToString(mLog.Lines());
        ASSERT_EQ(engine.marrayActors.Count(), 16)
            << "Pellam, the four on duty, the gunner, the lookout, Tobin, Brannock, Ysolde, Lirae, her animal and "
               "three horses, Quintaro";
        auto* patroller = dynamic_cast<KRElementActorNPCVillain*>(engine.marrayActors[1]);
        auto* gate = dynamic_cast<KRElementActorNPCVillain*>(engine.marrayActors[2]);
        auto* mill = dynamic_cast<KRElementActorNPCVillain*>(engine.marrayActors[4]);
        ASSERT_TRUE(patroller != nullptr && gate != nullptr && mill != nullptr);
        EXPECT_EQ(engine.mpWatchCandidate, gate) << "the gate guard's cone shows from the start";

        const QLArray<KRObjectScript*>& places = engine.mpFastFindGrid->mArrayScriptObjects;
        ASSERT_EQ(places.Count(), 7);
        EXPECT_EQ(places[0]->mulObjectKind, KRObjectScript::kKindPoint);
        EXPECT_EQ(places[5]->mulObjectKind, KRObjectScript::kKindPoint) << "the gate's middle";
        // The gate, barred to the squad from the start; Pellam picks it.
        KRDoor* gateDoor = nullptr;
        for (KRDoor* door : engine.mpFastFindGrid->mArrayDoors)
            if (door != nullptr && door->mMiddlePoint == QLGeoPoint2D(1560, 970)) gateDoor = door;
        ASSERT_NE(gateDoor, nullptr);
        EXPECT_EQ(gateDoor->mbLockedForSquad, 1);
        EXPECT_EQ(gateDoor->mbLockPickable, 1);
        ASSERT_EQ(places[1]->mulObjectKind, KRObjectScript::kKindSector);
        ASSERT_EQ(places[2]->mulObjectKind, KRObjectScript::kKindSector);
        EXPECT_STREQ(places[1]->mpszScriptName, "MillDoor");
        EXPECT_STREQ(places[2]->mpszScriptName, "Gate");

        // Someone else on the porch changes nothing.
        engine.mbNoiseDisplay = 1;
        static_cast<KRSectorScript*>(places[1])->Enter(patroller);
        EXPECT_EQ(engine.mlistDisplayedNoises.Count(), 0);
        static_cast<KRSectorScript*>(places[1])->Enter(engine.mpPellam);
        ASSERT_EQ(engine.mlistDisplayedNoises.Count(), 1) << "a noise at the well";
        EXPECT_EQ(engine.mlistDisplayedNoises[0]->mulType, 1u);
        EXPECT_EQ(engine.mlistDisplayedNoises[0]->mposition.mfX, 1100.0f);
        EXPECT_EQ(engine.mlistDisplayedNoises[0]->mposition.mfY, 790.0f);

        static_cast<KRSectorScript*>(places[2])->Enter(engine.mpPellam);
        EXPECT_EQ(gateDoor->mbLockedForSquad, 0) << "Pellam before the gate unbars it";
        EXPECT_EQ(patroller->mulTactic, 9u) << "the rally";
        EXPECT_EQ(patroller->mbResetTactic, 1) << "once";
        EXPECT_EQ(mLog.CountAtLeast(SDL_LOG_PRIORITY_WARN), 0u) << testing::PrintToString(mLog.Lines());
    }
}

// The mill's loft gunner is named to the squad before it comes into his
// arc: the first of the squad to walk up the lane toward the gate is shown
// the hint, once; a guard on the lane is told nothing. The lane's zone lies
// between the squad's start and the gate.
TEST_F(DemoDataTest, TheLaneBelowTheGateNamesTheLoftsGunnerToTheSquadOnce) {
    ScriptedLevel level("Level_02");
    ASSERT_TRUE(level.mbScriptLoaded);
    mLog.Clear();
    {
        KREngine engine(&mManager, nullptr);
        ASSERT_TRUE(engine.LoadStateFromFile("Level_02")) << testing::PrintToString(mLog.Lines());
        engine.mpLevelResources = mResources.get();
        const QLArray<KRObjectScript*>& places = engine.mpFastFindGrid->mArrayScriptObjects;
        ASSERT_EQ(places.Count(), 7);
        ASSERT_EQ(places[6]->mulObjectKind, KRObjectScript::kKindSector);
        EXPECT_STREQ(places[6]->mpszScriptName, "Loft");
        auto* lane = static_cast<KRSectorScript*>(places[6]);
        auto* gate = static_cast<KRSectorScript*>(places[2]);
        // Up the lane: the squad's start lies below the zone, the gate's
        // zone above it.
        const auto along = [](QLGeoPoint2D p) { return 2.0f * p.x + p.y; };
        const float laneFrom = along(lane->mBoundingBox.GetMin()), laneTo = along(lane->mBoundingBox.GetMax());
        EXPECT_LT(along(gate->mBoundingBox.GetMax()), laneTo);
        for (KRElementActorPC* pc : {engine.mpPellam, engine.mpBrannock, engine.mpTobin, engine.mpYsolde}) {
            ASSERT_NE(pc, nullptr);
            EXPECT_GT(along(pc->GetMapPoint()), laneFrom) << "starts below the zone";
            EXPECT_FALSE(lane->IsReallyInside(pc));
        }

        lane->Enter(engine.marrayActors[6]);
        EXPECT_EQ(engine.mbHintShown, 0) << "the lookout is told nothing";
        lane->Enter(engine.mpBrannock);
        EXPECT_EQ(engine.mbHintShown, 1);
        EXPECT_EQ(engine.muwHint, 1u);
        EXPECT_EQ(engine.mstrHint,
                  L"A gunner mans the Gatling on the mill's loft: it sweeps the yard, the gate and the lane. "
                  L"Keep out of his sight.");
        engine.SetHint(0);
        lane->Enter(engine.mpPellam);
        EXPECT_EQ(engine.mbHintShown, 0) << "once";
        engine.mpLevelResources = nullptr;
        EXPECT_EQ(mLog.CountAtLeast(SDL_LOG_PRIORITY_WARN), 0u) << testing::PrintToString(mLog.Lines());
    }
}

// The villain speaker's remarks that Level_02's guards say have a hummed
// line each that loads from the expressions archive; the others stay
// silent.
TEST_F(DemoDataTest, TheVillainSpeakerHumsTheGuardsRemarks) {
    const KRglobalOptions saved = gGlobalOptions;
    gGlobalOptions.mstrSoundsFolder = "Data\\Sounds";
    {
        soundtest::Mixer mixer;
        ASSERT_TRUE(mixer.IsOpen());
        KRSound sound(0);
        std::string error;
        sound.Initialize(error);
        mLog.Clear();
        constexpr uint32_t kBase = 0x01010000;
        ASSERT_TRUE(sound.mCache.LoadExclamationsForProfile("XET01.dat", kBase)) << testing::PrintToString(mLog.Lines());
        EXPECT_EQ(mLog.Size(), 0u) << testing::PrintToString(mLog.Lines());
        std::set<uint32_t> said = {7, 13, 14, 21, 28, 31, 35, 39, 42, 47, 51, 54, 55,
                                   // in fights and searches
                                   5, 8, 11, 12, 20, 22, 23, 25, 29, 30, 36, 38, 43, 45, 48, 50, 53};
        // The remarks of the search and the script's steering.
        said.insert({6, 10, 15, 16, 17, 24, 26, 32, 33, 34, 44, 52, 56});
        // Hurt, riding and raging.
        said.insert({3, 4, 19, 37, 46, 49, 57});
        std::set<std::string> names;
        for (uint32_t remark = 3; remark <= 57; ++remark) {
            const auto group = sound.mCache.mmapSpeechGroups.find(kBase | remark);
            const size_t lines = group != sound.mCache.mmapSpeechGroups.end() ? group->second.mvectorMembers.size() : 0;
            EXPECT_EQ(lines, said.count(remark)) << "remark " << remark;
            if (lines == 0) continue;
            // By variant: a random pick is silent for the draw 32767.
            KRSoundCacheEntry* entry = sound.mCache.GetSpeechVariant(kBase | remark, 0);
            ASSERT_NE(entry, nullptr) << remark;
            EXPECT_TRUE(entry->LoadSample(false, 1)) << entry->mstrFileName;
            names.insert(entry->mstrFileName);
        }
        EXPECT_EQ(names.size(), said.size()) << "a line of its own each";
    }
    gGlobalOptions = saved;
}

// Level_02's fight data: the dynamite stick by the well that Tobin may
// take up, the cellar's hatch whose zone drives the drunk guard
// berserk until his rage runs out, the lookout on the lane who gives up
// when Pellam stands close before him, and the fight music the guards'
// alert raises.
TEST_F(DemoDataTest, TheMillYardHasItsStickItsBerserkerAndItsFightMusic) {
    ScriptedLevel level("Level_02");
    ASSERT_TRUE(level.mbScriptLoaded);
    gGlobalOptions.mstrSoundsFolder = "Data\\Sounds";
    gGlobalOptions.mstrMusicFolder = "Data\\Musics";
    gGlobalOptions.mbSoundOption = 1;
    {
        soundtest::Mixer mixer;
        ASSERT_TRUE(mixer.IsOpen());
        KRSound sound(0);
        std::string error;
        sound.Initialize(error);
        mLog.Clear();
        KREngine engine(&mManager, &sound);
        ASSERT_TRUE(engine.LoadStateFromFile("Level_02")) << testing::PrintToString(mLog.Lines());
        EXPECT_EQ(mLog.CountAtLeast(SDL_LOG_PRIORITY_WARN), 0u) << testing::PrintToString(mLog.Lines());
        ASSERT_EQ(engine.marrayActors.Count(), 16)
            << "Pellam, the six guards, Tobin, Brannock, Ysolde, Lirae, her animal, three horses, Quintaro";
        auto* patroller = dynamic_cast<KRElementActorNPCVillain*>(engine.marrayActors[1]);
        auto* drunk = dynamic_cast<KRElementActorNPCVillain*>(engine.marrayActors[3]);
        auto* lookout = dynamic_cast<KRElementActorNPCVillain*>(engine.marrayActors[6]);
        ASSERT_TRUE(patroller != nullptr && drunk != nullptr && lookout != nullptr);
        ASSERT_NE(engine.mpPellam, nullptr);
        EXPECT_EQ(drunk->mulCharacterID, 103u);

        // The stick lies at rest by the well's rim, a supply of one, painted
        // lying; Tobin's own sticks are his template.
        KRElementObject* stick = nullptr;
        for (KRElement* element : engine.marrayElements)
            if (auto* object = dynamic_cast<KRElementObject*>(element))
                if (object->GetObjectType() == KRElementObject::kTypeDynamiteSupply &&
                    object->GetMapPoint().x > 1000.0f)
                    stick = object;
        ASSERT_NE(stick, nullptr);
        EXPECT_EQ(stick->mbInPlay, 1);
        EXPECT_EQ(stick->GetQuantity(), 1);
        EXPECT_EQ(stick->GetSectorNumber(), 0);
        EXPECT_LT(QLGeoVector2D(QLGeoPoint2D(1100, 750), stick->GetMapPoint()).SquareNorm(), 60.0f * 60.0f);
        for (uint32_t animation : {0u, 120u, 121u, 123u})
            EXPECT_NE(stick->mpSprite->marrayRowOfAnimation[static_cast<int>(animation)], KRSprite::kNoRow) << animation;

        engine.TurnPathFinderOn();
        KRArtificialIntelligence::InitAI();

        // The cellar's hatch: only Pellam drives the drunk guard berserk, for 15 passes.
        const QLArray<KRObjectScript*>& places = engine.mpFastFindGrid->mArrayScriptObjects;
        ASSERT_EQ(places.Count(), 7);
        ASSERT_EQ(places[3]->mulObjectKind, KRObjectScript::kKindSector);
        EXPECT_STREQ(places[3]->mpszScriptName, "Cellar");
        EXPECT_LT(QLGeoVector2D(drunk->GetMapPoint(), QLGeoPoint2D(960, 455)).SquareNorm(), 150.0f * 150.0f)
            << "the hatch by the drunk guard";
        const KRaIState before = drunk->mulAIState;
        static_cast<KRSectorScript*>(places[3])->Enter(patroller);
        EXPECT_EQ(drunk->mulAIState, before);
        EXPECT_EQ(drunk->muwBerserkTimer, 0);
        static_cast<KRSectorScript*>(places[3])->Enter(engine.mpPellam);
        EXPECT_EQ(drunk->mulAIState, 11u);
        EXPECT_EQ(drunk->muwBerserkTimer, 15);
        for (int pass = 0; pass < 15; ++pass) drunk->The16thFrame(16);
        EXPECT_EQ(drunk->muwBerserkTimer, 0);
        EXPECT_EQ(drunk->mubBerserkCounter, 0);

        // The gravel path's end: Ysolde's mirror, greyed from the start,
        // comes back with two more cards when she steps in; nobody else's
        // step counts.
        auto* ysolde = dynamic_cast<KRYsolde*>(engine.mpYsolde);
        ASSERT_NE(ysolde, nullptr);
        ASSERT_EQ(places[4]->mulObjectKind, KRObjectScript::kKindSector);
        EXPECT_STREQ(places[4]->mpszScriptName, "Gravel");
        EXPECT_EQ(ysolde->marrayActionAvailable[KRYsolde::kActionMirror], 0);
        static_cast<KRSectorScript*>(places[4])->Enter(engine.mpPellam);
        EXPECT_EQ(ysolde->marrayActionAvailable[KRYsolde::kActionMirror], 0);
        EXPECT_EQ(ysolde->mswCardCount, 5);
        static_cast<KRSectorScript*>(places[4])->Enter(ysolde);
        EXPECT_EQ(ysolde->marrayActionAvailable[KRYsolde::kActionMirror], 1);
        EXPECT_EQ(ysolde->mswCardCount, 7);

        // The lookout, courage 5 and alone: Pellam standing before him within
        // 100 makes him give up; from further off he does not.
        for (float distance : {150.0f, 80.0f}) {
            const QLGeoPoint2D at = lookout->GetMapPoint();
            engine.mpPellam->mpSprite->SetPositionMap(QLGeoPoint2D(at.x + distance, at.y));
            engine.mpPellam->mpSprite->muwDirection = 12;  // facing him, along -x
            engine.mpPellam->mpSprite->ComputePositionAll();
            EXPECT_TRUE(engine.mpPellam->IsDangerousAsMenacer(lookout)) << distance;
            lookout->SetState(10, 168);
            lookout->mlistThem.Destroy();
            lookout->mlistThem.InsertLast(engine.mpPellam);
            lookout->BattleDecisions();
            EXPECT_EQ(lookout->mulAIState == 9, distance < 100.0f) << distance;
        }
        EXPECT_EQ(lookout->mulSubstate, 216u);
        lookout->mlistThem.Destroy();

        // A guard's fight alert raises the fight music, whose loop the level has.
        ASSERT_EQ(sound.mCache.GetMusicCount(KRmusicModeFight), 1);
        sound.Activate();
        KRArtificialIntelligence::mCurrentOverallVillainAlertStatus = 0;
        for (KRElementActorNPC* npc : engine.mlistNPC) npc->mulAlertStatus = 0;
        patroller->SetAlertStatus(2, false);
        EXPECT_EQ(KRArtificialIntelligence::mCurrentOverallVillainAlertStatus, 2u);
        sound.Hourglass();
        EXPECT_EQ(sound.mMusicMode, KRmusicModeFight);
        EXPECT_NE(sound.mpMusicSound, nullptr) << "the fight loop plays";
        sound.Deactivate(true);
    }
}

// Lirae comes to the mill with her animal (kept out of the level until she
// sends it), her lumina and her peanuts; the farmyard's meadow has its
// flock and its ground animals, each with a home and a register number.
TEST_F(DemoDataTest, LiraeAndTheAnimalsTakeTheirPlaces) {
    {
        ScriptedLevel level("Level_02");
        ASSERT_TRUE(level.mbScriptLoaded);
        mLog.Clear();
        KREngine engine(&mManager, nullptr);
        ASSERT_TRUE(engine.LoadStateFromFile("Level_02")) << testing::PrintToString(mLog.Lines());
        EXPECT_EQ(mLog.CountAtLeast(SDL_LOG_PRIORITY_WARN), 0u) << testing::PrintToString(mLog.Lines());
        auto* lirae = dynamic_cast<KRLirae*>(KRElementOf(engine.mpLirae));
        ASSERT_NE(lirae, nullptr);
        EXPECT_TRUE(lirae->IsEquipped());
        auto* animal = dynamic_cast<KRElementActorAnimal*>(lirae->mpAnimal);
        ASSERT_NE(animal, nullptr);
        EXPECT_EQ(animal->mulSpecies, KRElementActorAnimal::kCompanion);
        EXPECT_EQ(animal->mbInPlay, 0);
        EXPECT_EQ(lirae->mbHasAnimal, 1);
        EXPECT_EQ(lirae->muwLuminaDoses, 3);
        EXPECT_EQ(lirae->muwPeanuts, 5);
        EXPECT_NE(lirae->mpLuminaTemplate, nullptr);
        EXPECT_NE(lirae->mpPeanutTemplate, nullptr);
    }
    ScriptedLevel level("Level_01");
    ASSERT_TRUE(level.mbScriptLoaded);
    mLog.Clear();
    KREngine engine(&mManager, nullptr);
    ASSERT_TRUE(engine.LoadStateFromFile("Level_01")) << testing::PrintToString(mLog.Lines());
    std::vector<uint32_t> species;
    for (int i = 0; i < engine.marrayActors.Count(); ++i)
        if (auto* animal = dynamic_cast<KRElementActorAnimal*>(engine.marrayActors[i])) {
            species.push_back(animal->mulSpecies);
            animal->InitAnimal();
            EXPECT_TRUE(animal->mboxTerritory.IsInside_p(animal->GetMapPoint()));
            EXPECT_TRUE(animal->mboxRestless.IsSomewhere());
        }
    EXPECT_EQ(species, (std::vector<uint32_t>{1, 1, 1, 3, 3, 3}));
}

// Level_03, the railway yard at dusk: two layers, the ground round the
// station's block and the platform's boards above it; the station a
// building with two doors onto the platform, whose steps are two free
// doors from the ground; the horses' parking; Pellam at the west end,
// north of the main track; the objective the script's start gives; and
// the locomotive's brake and running sounds among the level's sources.
TEST_F(DemoDataTest, TheRailwayYardHasItsGroundPlatformStationAndParking) {
    ScriptedLevel level("Level_03");
    ASSERT_TRUE(level.mbScriptLoaded);
    gGlobalOptions.mstrSoundsFolder = "Data\\Sounds";
    soundtest::Mixer mixer;
    ASSERT_TRUE(mixer.IsOpen());
    KRSound sound(0);
    std::string error;
    sound.Initialize(error);
    mLog.Clear();
    KRMenu menu(nullptr);
    KREngine engine(&mManager, &sound);
    ASSERT_TRUE(engine.LoadStateFromFile("Level_03")) << testing::PrintToString(mLog.Lines());
    EXPECT_EQ(mLog.CountAtLeast(SDL_LOG_PRIORITY_ERROR), 0u) << testing::PrintToString(mLog.Lines());
    ASSERT_NE(engine.mpFastFindGrid, nullptr);
    const KRFastFindGrid& grid = *engine.mpFastFindGrid;
    EXPECT_EQ(grid.muwNumberOfLayers, 2);
    EXPECT_EQ(engine.mvMapSize.x, 2560.0f);
    EXPECT_EQ(engine.mvMapSize.y, 1600.0f);
    // The cart path, west and east of the platform, the main track, the
    // siding: ground; the platform: layer 1.
    for (const QLGeoPoint2D& ground : {QLGeoPoint2D{600, 600}, QLGeoPoint2D{250, 1000}, QLGeoPoint2D{2000, 950},
                                       QLGeoPoint2D{1300, 1100}, QLGeoPoint2D{2000, 1350}}) {
        KRSector* sector = nullptr;
        EXPECT_GE(grid.GetSector(ground, 0, sector), 0) << ground.x << "," << ground.y;
        EXPECT_NE(sector, nullptr) << ground.x << "," << ground.y;
    }
    KRSector* platform = nullptr;
    EXPECT_GE(grid.GetSector(QLGeoPoint2D{1300, 1000}, 1, platform), 0);
    ASSERT_NE(platform, nullptr);
    EXPECT_EQ(grid.GetSector(2), platform) << "the platform follows the ground and the station's block";

    ASSERT_EQ(grid.mArrayBuildings.Count(), 2) << "the station and the section boss's house";
    EXPECT_EQ(grid.mArrayBuildings[0]->mlistDoors.Count(), 2) << "its two doors onto the platform";
    ASSERT_EQ(grid.mArrayBuildings[1]->mlistDoors.Count(), 1) << "the house's front door";
    const KRDoor* front = *grid.mArrayBuildings[1]->mlistDoors.begin();
    EXPECT_EQ(front->mpSecondSector, grid.mArrayBuildings[1]) << "from the ground into the house";
    EXPECT_EQ(front->mpFirstSector, grid.GetSector(0));
    EXPECT_EQ(grid.mArrayBuildings[1]->mlistOccupants.Count(), 2) << "its two outlaws";
    std::vector<uint32_t> outlaws;
    for (KRElementActor* occupant : grid.mArrayBuildings[1]->mlistOccupants) {
        auto* villain = dynamic_cast<KRElementActorNPCVillain*>(occupant);
        ASSERT_NE(villain, nullptr);
        outlaws.push_back(villain->mulCharacterID);
        EXPECT_EQ(villain->mpSprite->mpSector, grid.mArrayBuildings[1]);
    }
    EXPECT_EQ(outlaws, (std::vector<uint32_t>{101, 102}));
    EXPECT_EQ(grid.mArrayDoors.Count(), 5) << "and the platform's two steps";
    // The Gatling gun stands on the platform's boards, unmanned.
    int guns = 0;
    for (KRElement* element : engine.marrayElements) {
        const KRElementObjectInterface* object = KRElementObjectInterfaceOf(element);
        if (object == nullptr || object->GetObjectType() != 12 || !element->IsInPlay()) continue;
        ++guns;
        EXPECT_EQ(element->mpSprite->muwLevel, 1) << "on the platform";
    }
    EXPECT_EQ(guns, 1);
    EXPECT_EQ(engine.mParkingAttendant.marrayParkings.Count(), 1);

    ASSERT_NE(engine.mpPellam, nullptr);
    const QLGeoPoint2D feet = engine.mpPellam->mpSprite->mPositionMap;
    EXPECT_NEAR(feet.x, 250.0f, 1.0f);
    EXPECT_NEAR(feet.y, 1000.0f, 1.0f);
    EXPECT_NE(engine.mpPellam->mpSprite->mpSector, nullptr);
    // All six of the squad: the other four start about Pellam, on the ground.
    for (KRElementActorPC* member : {engine.mpBrannock, engine.mpTobin, engine.mpYsolde, engine.mpLirae}) {
        ASSERT_NE(member, nullptr);
        EXPECT_EQ(member->mpSprite->mpSector, grid.GetSector(0));
        EXPECT_TRUE(member->mpSprite->mPositionMap.IsNear(feet, 120.0f));
    }
    EXPECT_NE(engine.mpQuintaro, nullptr);

    // The script's start gives the objective, the level's one menu text.
    ASSERT_EQ(menu.mlistSentences.Count(), 1);
    EXPECT_EQ(menu.mlistSentences[0]->mulSentenceId, 0u);
    ASSERT_EQ(engine.mDialogue.marrayMenuTexts.Count(), 1);
    std::wstring objective;
    EXPECT_TRUE(mResources->GetStringForResource(engine.mDialogue.mulMenuTextTable, engine.mDialogue.marrayMenuTexts[0],
                                                 objective));
    EXPECT_EQ(objective, L"Bring Pellam up to the east end of the platform");
    for (uint32_t id : {116u, 117u}) EXPECT_NE(sound.mCache.GetSourceCacheEntryForID(id), nullptr) << id;
    EXPECT_EQ(mLog.Count("sound bank"), 0u) << testing::PrintToString(mLog.Lines());
}

// Every sample a demo level's sound sources ask for is in the level's list
// of sounds and loads: the sources of its sound hunk and its locomotive,
// which the loader makes, and, where Tobin is, the fuse of each flame of a
// burning powder trail, which the trail makes as it burns.
TEST_F(DemoDataTest, EverySampleALevelsSourcesAskForIsInItsSoundList) {
    for (const char* name : {"Level_00", "Level_01", "Level_02", "Level_03"}) {
        SCOPED_TRACE(name);
        ScriptedLevel level(name);
        gGlobalOptions.mstrSoundsFolder = "Data\\Sounds";
        soundtest::Mixer mixer;
        ASSERT_TRUE(mixer.IsOpen());
        KRSound sound(0);
        std::string error;
        sound.Initialize(error);
        std::set<uint32_t> asked;
        {
            KREngine engine(&mManager, &sound);
            ASSERT_TRUE(engine.LoadStateFromFile(name)) << testing::PrintToString(mLog.Lines());
            for (const KRSoundSource* source : sound.mpSourceManager->mvectorSources)
                if (source != nullptr) asked.insert(source->mulSampleID);
            if (engine.mpTobin != nullptr) asked.insert(KRPowderMark::kFuseSound);
        }
        EXPECT_FALSE(asked.empty());
        for (uint32_t id : asked) {
            KRSoundCacheEntry* entry = sound.mCache.GetSourceCacheEntryForID(id);
            ASSERT_NE(entry, nullptr) << "sample " << id;
            EXPECT_TRUE(entry->LoadSample(false, 1)) << entry->mstrFileName;
        }
    }
}

// The vehicles' animation files: each part's "play" profile rolls
// (animation 0, its frames turning the wheels or pumping the handle) and
// stands (1), a row for each of the 16 directions; the locomotive's file
// also holds its puff of smoke. The big gun's wagon goes by the name the
// loader knows it by.
TEST_F(DemoDataTest, TheVehiclesRollAndStandInEveryDirection) {
    KREngine engine(&mManager);
    OpenSpriteBank(engine);
    gGlobalOptions.mstrAnimationsFolder = "Data\\Animations";
    for (const char* name : {"Level03_Locomotive", "Level03_Tender", "Level03_Waggon", "Level03_HandCart",
                             "Level03_HandCartHandle", "Level10_Big Gattling"}) {
        SCOPED_TRACE(name);
        LevelWriter::Effect record;
        record.file = name;
        record.profile = "play";
        record.x = 300;
        record.y = 300;
        record.height = 1;
        const Bytes bytes = LevelWriter::EffectRecord(record);
        QLRecordReader reader(bytes.data(), bytes.size(), name, "part");
        KRElementFX part;
        ASSERT_EQ(part.LoadStateFromFile(reader), static_cast<int>(bytes.size()));
        KRSprite& sprite = *part.mpSprite;
        EXPECT_EQ(sprite.GetRows().Count(), 32);
        EXPECT_EQ(sprite.marrayRowOfAnimation[0], 0);
        EXPECT_EQ(sprite.marrayRowOfAnimation[1], 16);
        for (uint16_t direction : {4, 12}) {
            sprite.muwRow = direction;
            sprite.muwFrame = 0;
            std::set<uint16_t> frames;
            for (int tick = 0; tick < 12; ++tick) {
                part.Hourglass();
                frames.insert(sprite.muwFrame);
            }
            EXPECT_EQ(frames.size(), 4u) << "direction " << direction;
        }
    }
    LevelWriter::Effect smoke;
    smoke.file = "Level03_Locomotive";
    smoke.profile = "smoke";
    smoke.x = 300;
    smoke.y = 300;
    smoke.height = 1;
    const Bytes bytes = LevelWriter::EffectRecord(smoke);
    QLRecordReader reader(bytes.data(), bytes.size(), "smoke", "effect");
    KRElementFX puff;
    EXPECT_EQ(puff.LoadStateFromFile(reader), static_cast<int>(bytes.size()));
}

// The wild animals cry as they bolt and Lirae's companion chatters at the
// person it plays before: the first frame of those rows carries a sound
// that the levels' effect list loads from the effect bank.
TEST_F(DemoDataTest, TheAnimalsCriesAreEffectsTheLevelsLoad) {
    const KRglobalOptions saved = gGlobalOptions;
    gGlobalOptions.mstrAnimationsFolder = "Data\\Animations";
    gGlobalOptions.mstrLevelsFolder = "Data\\Levels";
    gGlobalOptions.mstrCharactersFolder = "Data\\Characters";
    gGlobalOptions.mstrSoundsFolder = "Data\\Sounds";
    VardelloRegisterEngineCreators();
    {
        soundtest::Mixer mixer;
        ASSERT_TRUE(mixer.IsOpen());
        KRSound sound(0);
        std::string error;
        sound.Initialize(error);
        KREngine engine(&mManager, &sound);
        ASSERT_TRUE(engine.LoadStateFromFile("Level_01")) << testing::PrintToString(mLog.Lines());
        std::map<uint32_t, std::set<uint16_t>> cries;
        for (KRElementActor* actor : engine.marrayActors) {
            auto* animal = dynamic_cast<KRElementActorAnimal*>(actor);
            if (animal == nullptr) continue;
            const KRSprite& sprite = *animal->mpSprite;
            const uint16_t first = sprite.marrayRowOfAnimation[5];
            ASSERT_NE(first, KRSprite::kNoRow);
            for (uint16_t d = 0; d < 16; ++d) {
                const KRspriteScript& row = *sprite.GetRows()[first + d];
                for (int frame = 0; frame < row.GetFrameCount(); ++frame)
                    if (row.marraySoundIDs[frame] != 0) cries[animal->mulSpecies].insert(row.marraySoundIDs[frame]);
            }
        }
        ASSERT_EQ(cries.size(), 2u) << "the birds and the ground animals";
        for (const auto& [species, sounds] : cries) {
            EXPECT_EQ(sounds.size(), 1u) << "species " << species << ": one cry";
            for (uint16_t id : sounds) {
                const auto group = sound.mCache.mmapFXGroups.find(id);
                ASSERT_NE(group, sound.mCache.mmapFXGroups.end()) << "species " << species << ", sound " << id;
                // Every member, not a random pick, which may be silent.
                ASSERT_FALSE(group->second.mvectorMembers.empty()) << id;
                for (const int member : group->second.mvectorMembers) {
                    ASSERT_GE(member, 0);
                    ASSERT_LT(static_cast<size_t>(member), sound.mCache.mvectorFXEntries.size());
                    KRSoundCacheEntry& entry = *sound.mCache.mvectorFXEntries[static_cast<size_t>(member)];
                    EXPECT_TRUE(entry.LoadSample(false, 1)) << entry.mstrFileName;
                }
            }
        }
    }
    KRManagerFactory::UnregisterAll();
    KRElementFactory::Unregister(0x1001);
    KRElementFactory::Unregister(0x0002);
    gGlobalOptions = saved;
    QLFile::CloseAllArchives();
}

// Level_02's horses: three, each carrying its saddlebag and so tied up;
// the two below the gate tower's balcony stand in the parking, and a
// character on the balcony (area 2, on layer 1) can jump onto either, from
// the balcony's edge to beside the horse.
TEST_F(DemoDataTest, TheMillYardsHorsesStandTiedBelowTheBalcony) {
    ScriptedLevel level("Level_02");
    ASSERT_TRUE(level.mbScriptLoaded);
    mLog.Clear();
    KREngine engine(&mManager, nullptr);
    ASSERT_TRUE(engine.LoadStateFromFile("Level_02")) << testing::PrintToString(mLog.Lines());
    ASSERT_EQ(engine.marrayHorses.Count(), 3);
    const bool parked[] = {true, true, false};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        KRElementActorHorse* horse = engine.marrayHorses[i];
        horse->InitAnimal();
        ASSERT_NE(horse->mpAttachedObject, nullptr);
        EXPECT_EQ(KRElementOf(horse->mpAttachedObject)->mpSprite->mPositionMap, horse->GetMapPoint());
        EXPECT_EQ(horse->mbTiedUp, 1);
        EXPECT_EQ(horse->mbHasParking != 0, parked[i]);
        EXPECT_NE(horse->mulDrawSurface, KRElement::kNoSurface);
    }
    // The balcony is the last layer's floor.
    KRSector* balcony = nullptr;
    ASSERT_GE(engine.mpFastFindGrid->GetSector(QLGeoPoint2D(1740, 815), 1, balcony), 0);
    ASSERT_NE(balcony, nullptr);
    KRElementActorPC* brannock = engine.mpBrannock;
    ASSERT_NE(brannock, nullptr);
    KRSprite& body = *brannock->mpSprite;
    body.muwLevel = 1;
    body.mpSector = balcony;
    // On the balcony's planks, behind its edge (its floor 40 up lies 40
    // higher on the map).
    body.SetPositionMap(QLGeoPoint2D(1740, 815));
    auto* planks = dynamic_cast<KRSectorMotionArea*>(balcony);
    ASSERT_NE(planks, nullptr);
    body.SetObstacle(planks->GetProjectionArea(body.mPositionMap));
    ASSERT_NE(body.mpPlane, nullptr) << "the balcony's top is its floor";
    body.ComputePositionAll();
    EXPECT_NEAR(body.mPosition3D.z, 40.0f, 0.5f);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        QLGeoPoint2D takeOff;
        QLGeoPoint3D landing;
        ASSERT_TRUE(engine.marrayHorses[i]->IsJumpable(brannock, takeOff, landing));
        // On the balcony's edge, drawn 40 above its ground line.
        EXPECT_GE(takeOff.x, 1687.0f);
        EXPECT_LE(takeOff.x, 1771.0f);
        EXPECT_EQ(landing.z, 80.0f) << "the leap's top";
    }
    QLGeoPoint2D takeOff;
    QLGeoPoint3D landing;
    EXPECT_FALSE(engine.marrayHorses[2]->IsJumpable(brannock, takeOff, landing)) << "the free horse is far off";
}

// A save of each demo level read back with its map, the rows `qlksave
// dump` prints: every element has its section, named by its kind, and so
// has every manager the saved game keeps.
TEST_F(DemoDataTest, EachDemoLevelsSaveHasASectionForEveryElementAndManager) {
    const char* const kSections[] = {"header",      "view",         "level state",  "grid",         "game",
                                     "sound",       "created elements", "selection", "sequence",    "beacon",
                                     "ground mark", "powder trail", "marker icon",  "dialogue",     "objectives",
                                     "timed elements", "weather",   "AI",           "path finder"};
    std::set<uint16_t> kinds;
    ForEachDemoLevel([&](const std::string& name, KREngine& engine) {
        const std::string file = name + "-sections.sav";
        ASSERT_TRUE(engine.WriteSavedGame(file, nullptr)) << testing::PrintToString(mLog.Lines());
        std::vector<KREngine::SavedRow> rows;
        engine.mpSavedRows = &rows;
        const bool read = engine.ReadSavedGame(file, nullptr, KRReadReason::kInGameList);
        engine.mpSavedRows = nullptr;
        QLFile::Delete(KRGame::SaveFolder() + file);
        ASSERT_TRUE(read) << testing::PrintToString(mLog.Lines());
        std::set<std::string> named;
        for (const KREngine::SavedRow& row : rows) named.insert(row.mstrName);
        for (const char* section : kSections) EXPECT_EQ(named.count(section), 1u) << section;
        ASSERT_FALSE(engine.marrayElements.IsEmpty());
        for (KRElement* element : engine.marrayElements) {
            const std::string row =
                "element " + std::to_string(element->mulCreationID) + " (kind " + std::to_string(element->muwKind) + ")";
            EXPECT_EQ(named.count(row), 1u) << row;
            kinds.insert(element->muwKind);
        }
    });
    // Between them the demo levels save the playable characters, the
    // villains, the townsfolk, a horse and the level's objects.
    for (const uint16_t kind : {uint16_t{0x0001}, uint16_t{0x0002}, uint16_t{0x0003}, uint16_t{0x0101},
                                uint16_t{0x0102}, uint16_t{0x0201}})
        EXPECT_EQ(kinds.count(kind), 1u) << "kind " << kind;
}

// A quick save of the mill yard played a while, its villains thinking:
// `qlksave dump` reads it into the level it sets up itself and lists
// every row as the game's own read of the file does, the AI's and the
// path finder's last.
TEST_F(DemoDataTest, QlksaveDumpsAPlayedMillYardSaveRowByRow) {
    const std::string name = "Level_02-played.sav";
    std::vector<KREngine::SavedRow> rows;
    WithDemoLevel("Level_02", [&](KREngine& engine) {
        KRGame::StartLevelPlay(engine);
        ASSERT_GT(engine.mlistNPC.Count(), 0);
        for (int tick = 0; tick < 40; ++tick) engine.PerformHourglass();
        KRrawInput record{};
        ASSERT_TRUE(engine.WriteSavedGame(name, &record)) << testing::PrintToString(mLog.Lines());
        engine.mpSavedRows = &rows;
        const bool read = engine.ReadSavedGame(name, &record, KRReadReason::kInGameList);
        engine.mpSavedRows = nullptr;
        engine.TurnPathFinderOff();
        ASSERT_TRUE(read) << testing::PrintToString(mLog.Lines());
    });
    if (HasFatalFailure()) return;
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[rows.size() - 2].mstrName, "AI");
    EXPECT_GT(rows[rows.size() - 2].mullLength, 0u);
    EXPECT_EQ(rows.back().mstrName, "path finder");
    std::string listed;
    char line[256];
    for (const KREngine::SavedRow& row : rows) {
        std::snprintf(line, sizeof(line), "%10llu %10llu  %s\n", static_cast<unsigned long long>(row.mullOffset),
                      static_cast<unsigned long long>(row.mullLength), row.mstrName.c_str());
        listed += line;
    }

    const std::string path = KRGame::SaveFolder() + name;
    const std::string log = path + ".log";
    const std::string command = std::string(VARDELLO_QLKSAVE) + " dump '" + path + "' . 2>'" + log + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof(buffer), pipe)) > 0;) out.append(buffer, n);
    const int status = pclose(pipe);
    std::ifstream logFile(log);
    const std::string said((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
    QLFile::Delete(path);
    std::filesystem::remove(log);
    EXPECT_EQ(status, 0) << said << out;
    EXPECT_EQ(said.find("failed"), std::string::npos) << said;
    EXPECT_NE(said.find("was read whole"), std::string::npos) << said;
    const size_t table = out.find("row\n");
    ASSERT_NE(table, std::string::npos) << out;
    EXPECT_EQ(out.substr(table + 4), listed) << said;
}

// The dialogue frame's left piece leaves a portrait window in the colour
// key; the upper panel lays each speaker's portrait from the screen's
// origin, where the panel's corner is (16, 9): every mouth of every speaker
// fills that window, and the mouths differ from one another.
TEST_F(DemoDataTest, EverySpeakersFaceFillsTheDialogueFramesWindow) {
    const uint32_t leftPiece = Surface(190, 0);
    ASSERT_NE(leftPiece, 0u);
    const std::vector<uint16_t> left = Read(leftPiece);
    const int lw = static_cast<int>(mManager.GetWidth(leftPiece));
    std::vector<std::pair<int, int>> window;
    for (size_t i = 0; i < left.size(); ++i)
        if (left[i] == QLDrawManager::kDefaultColorKey)
            window.emplace_back(16 + static_cast<int>(i) % lw, 9 + static_cast<int>(i) / lw);
    ASSERT_GT(window.size(), 2000u) << "a window for the face";
    for (uint32_t speaker = 0; speaker < 25; ++speaker) {
        const uint32_t id = QLFramePannelFX::GetID(speaker);
        std::vector<std::vector<uint16_t>> mouths;
        for (uint32_t mouth = 0; mouth < 5; ++mouth) {
            const uint32_t surface = Surface(id, mouth);
            ASSERT_NE(surface, 0u);
            const std::vector<uint16_t> face = Read(surface);
            const int fw = static_cast<int>(mManager.GetWidth(surface));
            std::vector<uint16_t> shown;
            for (const auto& [x, y] : window) shown.push_back(face[static_cast<size_t>(y) * fw + x]);
            EXPECT_EQ(std::count(shown.begin(), shown.end(), QLDrawManager::kDefaultColorKey), 0)
                << "speaker " << speaker << " mouth " << mouth;
            for (const std::vector<uint16_t>& other : mouths) EXPECT_NE(shown, other) << "speaker " << speaker;
            mouths.push_back(shown);
        }
    }
}

}  // namespace
