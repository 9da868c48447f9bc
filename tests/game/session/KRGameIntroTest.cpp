// "Level_01"'s intro played by the game loop on a copy of the demo data:
// the player is locked out while the camera travels and Pellam speaks,
// the cut-scene's start is saved, and the squad is his again after; so
// too "Level_02"'s, over the mill yard's gate; a
// cut-scene end with skip data in generation mode ends the loop; an intro
// played through once can be skipped from the briefing menu; the HUD's
// windows are hidden while the intro plays.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "CampaignTestSupport.h"
#include "KRGameTestSupport.h"
#include "PlayedLockstep.h"
#include "engine/QLFile.h"
#include "game/KRglobalOptions.h"
#include "game/level/KRDialogue.h"
#include "game/level/KREngine.h"
#include "game/level/KRMinimap.h"
#include "game/level/QLFramePannelFX.h"
#include "engine/QLDrawManager.h"
#include "engine/QLDrawViewport.h"
#include "engine/QLResourceManager.h"
#include "game/session/KRGame.h"
#include "game/session/KRGameMenuInterface.h"
#include "game/session/KRPlayerProfile.h"
#include "platform/zarsdlfw.h"

namespace {

const std::string kFarmyardSkipData = "Data\\Levels\\Briefing\\Level_01_Intro";

// What the frames of the intro showed.
struct IntroSeen {
    int frames = 0;
    bool lockedAtStart = false, cutScene = false, dialogue = false, ended = false, unlockedAtEnd = false;
    float farthest = 0.0f;
    QLGeoPoint2D start;
};
IntroSeen gSeen;

void WatchIntro() {
    KREngine& engine = *KREngine::mpEngine;
    if (gSeen.frames++ == 0) {
        gSeen.start = engine.mpointView;
        gSeen.lockedAtStart = engine.mbUserLocked != 0;
    }
    gSeen.cutScene = gSeen.cutScene || engine.mbCutScene != 0;
    gSeen.dialogue = gSeen.dialogue || (KRDialogue::mpDialogue != nullptr && KRDialogue::mpDialogue->mbPlaying);
    gSeen.farthest = std::fmax(gSeen.farthest, std::hypot(engine.mpointView.x - gSeen.start.x,
                                                          engine.mpointView.y - gSeen.start.y));
    if (engine.mbCutSceneEnded && !gSeen.ended) {
        gSeen.ended = true;
        gSeen.unlockedAtEnd = engine.mbUserLocked == 0 && engine.mbCutScene == 0;
        zarsdlfw_quit = 1;
    }
}

// The intros play in lockstep: their lines and the camera's travel take as
// many frames on a loaded machine.
class KRGameIntroTest : public KRGameTest {
protected:
    void SetUp() override {
        KRGameTest::SetUp();
        gSeen = IntroSeen{};
        mLockstep.emplace();
    }
    void TearDown() override {
        zarsdlfw_quit = 0;
        mLockstep.reset();
        KRGameTest::TearDown();
    }
    std::optional<PlayedLockstep> mLockstep;
};

TEST_F(KRGameIntroTest, TheFarmyardOpensWithPellamsIntro) {
    KRGame& game = Game("Level_01");
    ASSERT_TRUE(game.mbLevelLoaded);
    zarsdlfw_frame_hook = WatchIntro;
    PlayedTimeLimit limit(20);
    EXPECT_EQ(game.GameLoop(), KRGame::kToMenus);
    EXPECT_FALSE(limit.Cancel()) << "the intro did not end";
    EXPECT_TRUE(gSeen.lockedAtStart);
    EXPECT_TRUE(gSeen.cutScene);
    EXPECT_TRUE(gSeen.dialogue) << "Pellam's lines";
    EXPECT_GT(gSeen.farthest, 300.0f) << "the camera travels to the lane";
    EXPECT_TRUE(gSeen.ended);
    EXPECT_TRUE(gSeen.unlockedAtEnd);
    EXPECT_TRUE(QLFile::Exists(KRGame::SaveFolder() + "Briefing_Current")) << "the cut-scene's start is saved";
    KREngine& engine = *game.mpEngine;
    engine.StateSelectActor(2);
    ASSERT_EQ(engine.mlistSelection.Count(), 1);
    EXPECT_EQ(engine.mlistSelection[0], engine.mpPellam);
}

// "Level_02" opens with its intro too: locked out while the camera travels
// to the barred gate and Brannock and Pellam speak, the view back where
// the level opened, on Brannock, and the squad the player's again.
TEST_F(KRGameIntroTest, TheMillYardOpensWithTheGatesIntro) {
    KRGame& game = Game("Level_02");
    ASSERT_TRUE(game.mbLevelLoaded);
    zarsdlfw_frame_hook = WatchIntro;
    PlayedTimeLimit limit(20);
    EXPECT_EQ(game.GameLoop(), KRGame::kToMenus);
    EXPECT_FALSE(limit.Cancel()) << "the intro did not end";
    EXPECT_TRUE(gSeen.lockedAtStart);
    EXPECT_TRUE(gSeen.cutScene);
    EXPECT_TRUE(gSeen.dialogue) << "Brannock's and Pellam's lines";
    EXPECT_GT(gSeen.farthest, 200.0f) << "the camera travels to the gate";
    EXPECT_TRUE(gSeen.ended);
    EXPECT_TRUE(gSeen.unlockedAtEnd);
    KREngine& engine = *game.mpEngine;
    EXPECT_LT(std::hypot(engine.mpointView.x - gSeen.start.x, engine.mpointView.y - gSeen.start.y), 2.0f)
        << "the camera back on Brannock";
    engine.StateSelectActor(1);
    ASSERT_EQ(engine.mlistSelection.Count(), 1);
    EXPECT_EQ(engine.mlistSelection[0], engine.mpBrannock);
}

// Nothing sets the generation option: a run given it stops at the
// cut-scene's end, the name cleared, the skip data written into the data
// folder (where the game ships it) and the path finder left running.
TEST_F(KRGameIntroTest, GeneratingSkipDataEndsTheLoopAtTheCutScenesEnd) {
    KRGame& game = Game("Level_01");
    ASSERT_TRUE(game.mbLevelLoaded);
    ASSERT_EQ(game.mpEngine->mstrSavedText, kFarmyardSkipData) << "named by the level's script";
    gGlobalOptions.mbGenerateSkipData = 1;
    zarsdlfw_frame_hook = [] {
        // The loop leaves by itself at the end.
        ++gSeen.frames;
    };
    PlayedTimeLimit limit(20);
    EXPECT_EQ(game.GameLoop(), KRGame::kToMenus);
    EXPECT_FALSE(limit.Cancel());
    EXPECT_EQ(game.mpEngine->mbCutSceneEnded, 1);
    EXPECT_TRUE(game.mpEngine->mstrSavedText.empty());
    EXPECT_TRUE(WorkerRuns());
    EXPECT_TRUE(QLFile::Exists(kFarmyardSkipData));
    EXPECT_FALSE(QLFile::Exists(KRGame::SaveFolder() + SkipDataSaveName(kFarmyardSkipData)));
}

// The briefing menu: notes its kind and whether its skip button can be
// pressed (the briefing form enables it when the skip data is found),
// asks to skip once, then leaves.
class IntroSkipMenu : public KRGameMenuInterface {
public:
    bool DisplayGameMenu(KRInGameMenuCode code, KRrawInput*, bool) override {
        codes.push_back(code);
        const KREngine* engine = KREngine::mpEngine;
        skipEnabled.push_back(engine != nullptr && !FindSkipData(engine->mstrSavedText).empty());
        if (codes.size() > 1) return false;
        request = KRMenuRequestSkipBriefing;
        return true;
    }
    bool DisplayDebriefing(bool) override { return false; }
    uint16_t DisplayPauseMenu() override { return 0; }
    void DisplayMessage(const std::wstring&) override {}
    bool SerializeObjectives(QLFile&) override { return true; }
    bool TakeSaveTitle(std::wstring&) override { return false; }
    bool GetLoadRequest(std::string&) const override { return false; }
    KRReadReason GetLoadReason() const override { return KRReadReason::kInGameList; }
    void ClearLoadRequest() override {}
    uint16_t GetRequest(uint16_t& level, std::string& file) const override {
        level = 0;
        file.clear();
        return request;
    }
    void ClearRequest() override { request = KRMenuRequestNone; }

    std::vector<KRInGameMenuCode> codes;
    std::vector<bool> skipEnabled;
    uint16_t request = KRMenuRequestNone;
};

// What a run that opens the menu during the intro saw.
struct SkipSeen {
    IntroSkipMenu* menu = nullptr;
    int frames = 0;
    bool asked = false, recorded = false;
    QLGeoPoint2D start, atMenu, after;
    bool lockedAfter = true, cutSceneAfter = true, dialogueAfter = true, endedAfter = false;
    std::string nameAfter;
};
SkipSeen gSkip;

// The menu key once the cut-scene's camera is well on its way; the frame after the
// menu, what the skip left, then the window closes.
void AskToSkipTheIntro() {
    KREngine& engine = *KREngine::mpEngine;
    if (gSkip.frames++ == 0) gSkip.start = engine.mpointView;
    if (!gSkip.asked && engine.mbCutScene != 0 &&
        std::hypot(engine.mpointView.x - gSkip.start.x, engine.mpointView.y - gSkip.start.y) > 100.0f) {
        gSkip.asked = true;
        gSkip.atMenu = engine.mpointView;
        PushEvents(Tap(SDL_SCANCODE_ESCAPE));
    } else if (gSkip.menu->codes.size() == 1 && !gSkip.recorded) {
        gSkip.recorded = true;
        gSkip.after = engine.mpointView;
        gSkip.lockedAfter = engine.mbUserLocked != 0;
        gSkip.cutSceneAfter = engine.mbCutScene != 0;
        gSkip.endedAfter = engine.mbCutSceneEnded != 0;
        gSkip.dialogueAfter = KRDialogue::mpDialogue != nullptr && KRDialogue::mpDialogue->mbPlaying;
        gSkip.nameAfter = engine.mstrSavedText;
        zarsdlfw_quit = 1;
    }
}

class KRGameIntroSkipTest : public KRGameIntroTest {
protected:
    void SetUp() override {
        KRGameIntroTest::SetUp();
        gSkip = SkipSeen{};
        gSkip.menu = &mSkipMenu;
    }
    IntroSkipMenu mSkipMenu;
};

// Played through once, the farmyard's intro leaves its end as skip data
// in the profile's save folder (the data folder may be read-only); the
// next time, the briefing menu's skip is offered and lands where the
// intro ends: the squad the player's, no line spoken, the camera back.
TEST_F(KRGameIntroSkipTest, APlayedIntroIsSkippedToItsEndNextTime) {
    static QLGeoPoint2D endView;
    {
        KRGame& game = Game("Level_01");
        ASSERT_TRUE(game.mbLevelLoaded);
        ASSERT_EQ(game.mpEngine->mstrSavedText, kFarmyardSkipData);
        EXPECT_TRUE(FindSkipData(kFarmyardSkipData).empty()) << "nothing shipped, nothing played yet";
        zarsdlfw_frame_hook = [] {
            KREngine& engine = *KREngine::mpEngine;
            // The end is saved at the input pass after the tick that ends it.
            if (engine.mbCutSceneEnded && engine.mstrSavedText.empty()) {
                endView = engine.mpointView;
                zarsdlfw_quit = 1;
            }
        };
        PlayedTimeLimit limit(20);
        EXPECT_EQ(game.GameLoop(), KRGame::kToMenus);
        EXPECT_FALSE(limit.Cancel()) << "the intro did not end";
        zarsdlfw_quit = 0;
    }
    const std::string own = KRGame::SaveFolder() + SkipDataSaveName(kFarmyardSkipData);
    EXPECT_TRUE(QLFile::Exists(own));
    EXPECT_EQ(FindSkipData(kFarmyardSkipData), own);
    EXPECT_FALSE(QLFile::Exists(kFarmyardSkipData)) << "the data folder is left alone";

    // One level at a time, as the outer loop plays them.
    mGame.reset();
    mLog.Clear();
    KRGame& game = Game("Level_01");
    ASSERT_TRUE(game.mbLevelLoaded);
    zarsdlfw_frame_hook = AskToSkipTheIntro;
    PlayedTimeLimit limit(20);
    EXPECT_EQ(game.GameLoop(), KRGame::kToMenus);
    EXPECT_FALSE(limit.Cancel());
    ASSERT_TRUE(gSkip.asked) << "the camera never left Pellam";
    ASSERT_EQ(mSkipMenu.codes.size(), 1u);
    EXPECT_EQ(mSkipMenu.codes[0], KRInGameMenuCodeBriefing);
    EXPECT_TRUE(mSkipMenu.skipEnabled[0]);
    ASSERT_TRUE(gSkip.recorded);
    EXPECT_FALSE(gSkip.lockedAfter);
    EXPECT_FALSE(gSkip.cutSceneAfter);
    EXPECT_TRUE(gSkip.endedAfter);
    EXPECT_FALSE(gSkip.dialogueAfter);
    EXPECT_TRUE(gSkip.nameAfter.empty()) << "past the intro, nothing more to skip";
    EXPECT_LT(std::hypot(gSkip.after.x - endView.x, gSkip.after.y - endView.y), 2.0f) << "where the intro ends";
    EXPECT_GT(std::hypot(gSkip.atMenu.x - endView.x, gSkip.atMenu.y - endView.y), 50.0f);
    EXPECT_EQ(mLog.Count("No skip data"), 0u);
    EXPECT_EQ(mLog.Count("STRENG VERBOTEN"), 0u) << testing::PrintToString(mLog.Lines());
}

// Never played through, the mill yard's intro offers no skip: the button
// stays off, and a skip asked all the same is reported and the intro
// goes on.
TEST_F(KRGameIntroSkipTest, AnIntroWithoutSkipDataCannotBeSkipped) {
    KRGame& game = Game("Level_02");
    ASSERT_TRUE(game.mbLevelLoaded);
    ASSERT_EQ(game.mpEngine->mstrSavedText, "Data\\Levels\\Briefing\\Level_02_Intro")
        << testing::PrintToString(mLog.Lines());
    zarsdlfw_frame_hook = AskToSkipTheIntro;
    PlayedTimeLimit limit(20);
    EXPECT_EQ(game.GameLoop(), KRGame::kToMenus);
    EXPECT_FALSE(limit.Cancel());
    ASSERT_EQ(mSkipMenu.codes.size(), 1u);
    EXPECT_EQ(mSkipMenu.codes[0], KRInGameMenuCodeBriefing);
    EXPECT_FALSE(mSkipMenu.skipEnabled[0]);
    EXPECT_EQ(mLog.Count("No skip data found, name was Data\\Levels\\Briefing\\Level_02_Intro"), 1u);
    ASSERT_TRUE(gSkip.recorded);
    EXPECT_TRUE(gSkip.lockedAfter) << "the intro goes on";
    EXPECT_TRUE(gSkip.cutSceneAfter);
}

// The speaker's face beside the dialogue's text: every frame of the mill
// yard's intro that shows a line is read back, and the screen under the key
// of the dialogue frame's left piece (its portrait window) is matched
// against each mouth of the dialogue's speakers' portraits, which the upper
// panel lays from the screen's origin. Frames that cross-fade two mouths
// match none.
struct Picture {
    std::vector<uint16_t> pixels;
    int width = 0, height = 0;
};
struct FacesSeen {
    int lineFrames = 0, matched = 0;
    std::set<std::tuple<uint32_t, uint32_t, uint32_t>> faces;  // speaker, the mouth before, the mouth
    std::vector<std::pair<int, int>> window;         // screen points under the frame's key
    std::vector<uint16_t> shot;                      // the last frame of a whole mouth, for a look
    int shotWidth = 0;
    std::map<std::pair<uint32_t, uint32_t>, Picture> pictures;  // speaker, mouth
};
FacesSeen gFaces;

std::vector<uint16_t> ReadSurface(uint32_t surface, int& width, int& height) {
    QLDrawManager& manager = *QLDrawManager::mpDrawManager;
    QLDrawViewport view;
    std::vector<uint16_t> pixels;
    if (!manager.GetSurfaceViewport(surface, view, QLDrawManager::kLockRead)) return pixels;
    width = view.musWidth;
    height = view.musHeight;
    for (int y = 0; y < height; ++y)
        pixels.insert(pixels.end(), view.mpPixels + y * (view.mulPitch / 2),
                      view.mpPixels + y * (view.mulPitch / 2) + width);
    manager.ReleaseSurfaceViewport(view);
    return pixels;
}

std::vector<uint16_t> ReadPicture(uint32_t resource, uint32_t index, int& width, int& height) {
    uint32_t surface = 0;
    if (!QLResourceManager::mpResourceManager->GetSurfaceForResource(resource, index, surface) || surface == 0)
        return {};
    return ReadSurface(surface, width, height);
}

// Picture `over` laid over `under` at `alpha`, within the rounding of the
// blend, channel by channel.
bool Blended(uint16_t seen, uint16_t under, uint16_t over, float alpha) {
    const int shifts[3] = {11, 5, 0}, masks[3] = {31, 63, 31};
    for (int c = 0; c < 3; ++c) {
        const float u = static_cast<float>((under >> shifts[c]) & masks[c]);
        const float o = static_cast<float>((over >> shifts[c]) & masks[c]);
        const float want = u + (o - u) * alpha;
        if (std::fabs(static_cast<float>((seen >> shifts[c]) & masks[c]) - want) > (c == 1 ? 2.1f : 1.1f))
            return false;
    }
    return true;
}

const std::vector<uint16_t>& Face(uint32_t speaker, uint32_t mouth, int& width) {
    Picture& picture = gFaces.pictures[{speaker, mouth}];
    if (picture.pixels.empty())
        picture.pixels = ReadPicture(QLFramePannelFX::GetID(speaker), mouth, picture.width, picture.height);
    width = picture.width;
    return picture.pixels;
}

// Each frame showing a line: which speaker's mouth, or which two mouths
// cross-faded (the later one at a third or two thirds), the window shows.
void WatchFaces() {
    WatchIntro();
    const KRDialogue* dialogue = KRDialogue::mpDialogue;
    if (dialogue == nullptr || !dialogue->mbPlaying || dialogue->muwDialogue >= dialogue->marrayDialogues.Count())
        return;
    ++gFaces.lineFrames;
    int width = 0, height = 0;
    const std::vector<uint16_t> screen = ReadSurface(1, width, height);
    ASSERT_EQ(screen.size(), static_cast<size_t>(width) * height);
    const KRDialogueEntry& entry = dialogue->marrayDialogues[dialogue->muwDialogue];
    const std::set<uint32_t> speakers(entry.marraySpeakers.begin(), entry.marraySpeakers.end());
    size_t best = 0;
    std::tuple<uint32_t, uint32_t, uint32_t> shown;
    for (const uint32_t speaker : speakers)
        for (uint32_t before = 0; before < 5; ++before)
            for (uint32_t mouth = 0; mouth < 5; ++mouth)
                for (const float alpha : {1.0f, 84.0f / 256.0f, 168.0f / 256.0f}) {
                    if ((before == mouth) != (alpha == 1.0f)) continue;
                    int w0 = 0, w1 = 0;
                    const std::vector<uint16_t>& under = Face(speaker, before, w0);
                    const std::vector<uint16_t>& over = Face(speaker, mouth, w1);
                    ASSERT_FALSE(under.empty() || over.empty()) << "speaker " << speaker;
                    ASSERT_EQ(w0, w1);
                    size_t same = 0;
                    for (const auto& [x, y] : gFaces.window) {
                        const size_t at = static_cast<size_t>(y) * w0 + x;
                        if (at < under.size() && Blended(screen[static_cast<size_t>(y) * width + x], under[at], over[at], alpha))
                            ++same;
                    }
                    if (same > best) {
                        best = same;
                        shown = {speaker, before, mouth};
                    }
                }
    if (best * 100 < gFaces.window.size() * 99) return;
    ++gFaces.matched;
    gFaces.faces.insert(shown);
    if (std::get<1>(shown) == std::get<2>(shown)) {
        gFaces.shot = screen;
        gFaces.shotWidth = width;
    }
}

TEST_F(KRGameIntroTest, TheSpeakersFaceTalksInTheDialoguePanelsWindow) {
    KRGame& game = Game("Level_02");
    ASSERT_TRUE(game.mbLevelLoaded);
    gFaces = FacesSeen{};
    // The window: the key-coloured pixels of the frame's left piece, laid
    // at the panel's corner, (16, 9).
    int lw = 0, lh = 0;
    const std::vector<uint16_t> left = ReadPicture(190, 0, lw, lh);
    ASSERT_FALSE(left.empty());
    for (int y = 0; y < lh; ++y)
        for (int x = 0; x < lw; ++x)
            if (left[y * lw + x] == QLDrawManager::kDefaultColorKey) gFaces.window.emplace_back(16 + x, 9 + y);
    ASSERT_GT(gFaces.window.size(), 2000u) << "a window for the face";
    zarsdlfw_frame_hook = WatchFaces;
    PlayedTimeLimit limit(20);
    EXPECT_EQ(game.GameLoop(), KRGame::kToMenus);
    EXPECT_FALSE(limit.Cancel()) << "the intro did not end";
    EXPECT_GT(gFaces.lineFrames, 25);
    EXPECT_GT(gFaces.matched * 4, gFaces.lineFrames * 3) << "the face shows on most of the lines' frames";
    std::set<uint32_t> speakers;
    std::set<std::pair<uint32_t, uint32_t>> pellamsMouths;
    for (const auto& [speaker, before, mouth] : gFaces.faces) {
        speakers.insert(speaker);
        if (speaker == 1) pellamsMouths.insert({before, mouth});
    }
    EXPECT_EQ(speakers, (std::set<uint32_t>{0, 1})) << "Brannock's face, then Pellam's";
    EXPECT_GE(pellamsMouths.size(), 2u) << "his mouth moves as he speaks";
    if (const char* path = std::getenv("VARDELLO_DIALOGUE_SHOT"); path != nullptr && !gFaces.shot.empty()) {
        // A look at a matched frame: a plain PPM picture.
        std::ofstream out(path, std::ios::binary);
        out << "P6\n" << gFaces.shotWidth << " " << gFaces.shot.size() / gFaces.shotWidth << "\n255\n";
        for (const uint16_t p : gFaces.shot) {
            const char rgb[3] = {static_cast<char>((p >> 11) << 3), static_cast<char>(((p >> 5) & 63) << 2),
                                 static_cast<char>((p & 31) << 3)};
            out.write(rgb, 3);
        }
    }
}

// What the frames showed of the HUD: the minimap's button and the bottom
// bar's gap filler, each as the share of its picture's opaque pixels that
// the screen holds at its place; frames whose lock changed in their tick
// are left out.
struct HudSeen {
    int lockedFrames = 0, freeFrames = 0;
    double mostWhileLocked = 0.0, leastWhileFree = 1.0;
    bool wasLocked = true;
    int afterEnd = 0;
    std::map<uint32_t, Picture> pictures;
};
HudSeen gHud;

double ShareShown(const std::vector<uint16_t>& screen, int width, uint32_t resource, const QLGeoPoint2D& at) {
    Picture& picture = gHud.pictures[resource];
    if (picture.pixels.empty()) picture.pixels = ReadPicture(resource, 0, picture.width, picture.height);
    const int height = static_cast<int>(screen.size()) / width;
    int opaque = 0, same = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const uint16_t p = picture.pixels[static_cast<size_t>(y) * picture.width + x];
            const int sx = static_cast<int>(at.x) + x, sy = static_cast<int>(at.y) + y;
            if (p == QLDrawManager::kDefaultColorKey || sx < 0 || sy < 0 || sx >= width || sy >= height) continue;
            ++opaque;
            if (screen[static_cast<size_t>(sy) * width + sx] == p) ++same;
        }
    return opaque > 0 ? static_cast<double>(same) / opaque : 0.0;
}

void WatchHud(KRGame& game) {
    const KREngine& engine = *game.mpEngine;
    const bool locked = engine.mbUserLocked != 0;
    const bool steady = locked == gHud.wasLocked;
    gHud.wasLocked = locked;
    if (engine.mbCutSceneEnded && ++gHud.afterEnd > 6) zarsdlfw_quit = 1;
    if (!steady || game.mMinimap.mbOpen) return;
    int width = 0, height = 0;
    const std::vector<uint16_t> screen = ReadSurface(1, width, height);
    ASSERT_EQ(screen.size(), static_cast<size_t>(width) * height);
    const double shown = std::min(ShareShown(screen, width, KRMinimap::kButtonResource, game.mMinimap.mButtonBox.GetMin()),
                                  ShareShown(screen, width, 17, game.mpictureGapFiller.mboxWidget.GetMin()));
    if (locked) {
        ++gHud.lockedFrames;
        gHud.mostWhileLocked = std::max(gHud.mostWhileLocked, shown);
    } else {
        ++gHud.freeFrames;
        gHud.leastWhileFree = std::min(gHud.leastWhileFree, shown);
    }
}

// While "Level_01"'s intro locks the player out, neither the minimap's
// button nor the bottom bar is drawn; once it ends both show again.
TEST_F(KRGameIntroTest, TheHudsWindowsHideWhileTheIntroPlays) {
    KRGame& game = Game("Level_01");
    ASSERT_TRUE(game.mbLevelLoaded);
    gHud = HudSeen{};
    static KRGame* watched;
    watched = &game;
    zarsdlfw_frame_hook = [] { WatchHud(*watched); };
    PlayedTimeLimit limit(20);
    EXPECT_EQ(game.GameLoop(), KRGame::kToMenus);
    EXPECT_FALSE(limit.Cancel()) << "the intro did not end";
    EXPECT_GT(gHud.lockedFrames, 20);
    EXPECT_LT(gHud.mostWhileLocked, 0.2) << "a HUD window drawn during the cut-scene";
    EXPECT_GE(gHud.freeFrames, 4);
    EXPECT_GT(gHud.leastWhileFree, 0.95) << "the HUD back after it";
}

}  // namespace
