// "Level_01"'s intro played by the game loop on a copy of the demo data:
// the player is locked out while the camera travels and Pellam speaks,
// the cut-scene's start is saved, and the squad is his again after; so
// too "Level_02"'s, over the mill yard's gate; a
// cut-scene end with skip data in generation mode ends the loop.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "CampaignTestSupport.h"
#include "KRGameTestSupport.h"
#include "engine/QLFile.h"
#include "game/KRglobalOptions.h"
#include "game/level/KRDialogue.h"
#include "game/level/KREngine.h"
#include "game/level/QLFramePannelFX.h"
#include "engine/QLDrawManager.h"
#include "engine/QLDrawViewport.h"
#include "engine/QLResourceManager.h"
#include "game/session/KRGame.h"
#include "platform/zarsdlfw.h"

namespace {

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

class KRGameIntroTest : public KRGameTest {
protected:
    void SetUp() override {
        KRGameTest::SetUp();
        gSeen = IntroSeen{};
    }
    void TearDown() override {
        zarsdlfw_quit = 0;
        KRGameTest::TearDown();
    }
};

TEST_F(KRGameIntroTest, TheFarmyardOpensWithPellamsIntro) {
    KRGame& game = Game("Level_01");
    ASSERT_TRUE(game.mbLevelLoaded);
    zarsdlfw_frame_hook = WatchIntro;
    Watchdog watchdog(90, true);
    EXPECT_EQ(game.GameLoop(), KRGame::kToMenus);
    EXPECT_FALSE(watchdog.Cancel()) << "the intro did not end";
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
    Watchdog watchdog(90, true);
    EXPECT_EQ(game.GameLoop(), KRGame::kToMenus);
    EXPECT_FALSE(watchdog.Cancel()) << "the intro did not end";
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

// Nothing sets the generation option or the skip-data name yet: a run
// given both stops at the cut-scene's end, the name cleared and the path
// finder left running for the save that would follow.
TEST_F(KRGameIntroTest, GeneratingSkipDataEndsTheLoopAtTheCutScenesEnd) {
    KRGame& game = Game("Level_01");
    ASSERT_TRUE(game.mbLevelLoaded);
    game.mpEngine->mstrSavedText = "Intro_Skip";
    gGlobalOptions.mbGenerateSkipData = 1;
    zarsdlfw_frame_hook = [] {
        // The loop leaves by itself at the end.
        ++gSeen.frames;
    };
    Watchdog watchdog(90, true);
    EXPECT_EQ(game.GameLoop(), KRGame::kToMenus);
    EXPECT_FALSE(watchdog.Cancel());
    EXPECT_EQ(game.mpEngine->mbCutSceneEnded, 1);
    EXPECT_TRUE(game.mpEngine->mstrSavedText.empty());
    EXPECT_TRUE(WorkerRuns());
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
    Watchdog watchdog(120, true);
    EXPECT_EQ(game.GameLoop(), KRGame::kToMenus);
    EXPECT_FALSE(watchdog.Cancel()) << "the intro did not end";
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

}  // namespace
