// Saves that cannot be loaded, played as a player meets them: the game
// started whole (VardelloWinMain) on a copy of the demo data whose farmyard
// runs a script that neither plays an intro nor ends the level, a campaign of
// that one episode and a profile archive of the test's own. A script run
// from the shell's per-frame hook waits for a menu screen (the menu's own
// record of it) or for the level's loop, then clicks and presses keys.
#include <SDL.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "CampaignWriter.h"
#include "PlayedGameTest.h"
#include "SavedGameDamage.h"
#include "engine/QLDrawManager.h"
#include "engine/QLResourceManager.h"
#include "game/menus/KRMenu.h"

namespace {

namespace fs = std::filesystem;
using namespace played;

// Once the level's loop has run `frames` frames in a row.
Step InLevelFor(const std::string& what, int frames, std::function<void()> act) {
    return {what, [frames](const Frame& f) { return f.inLevel && f.levelFrames >= frames; }, std::move(act)};
}

// The text of the message box that shows: over a level, or the main
// menu's notice.
std::wstring BoxText() {
    const KRMenu* menu = KRMenu::mpInstance;
    if (menu == nullptr) return {};
    return menu->mwstrShownMessage.empty() ? menu->mwstrPendingMessage : menu->mwstrShownMessage;
}

// Once a box shows: its text, then its button.
Step TakeTheBox(const std::string& what, std::wstring& text) {
    return OnScreen(what, kConfirmation, [&text] {
        text = BoxText();
        CloseTheBox();
    });
}

std::vector<std::wstring> ShownRows() {
    std::vector<std::wstring> rows;
    if (const KRMenu* menu = KRMenu::mpInstance; menu != nullptr && menu->mpShownRows != nullptr)
        for (const std::wstring& row : *menu->mpShownRows) rows.push_back(row);
    return rows;
}

// The menu key once the level has run `frames` frames; `first` sees the
// level before.
Step MenuKey(int frames = 5, std::function<void()> first = [] {}) {
    return InLevelFor("level: the menu key", frames, [first] {
        first();
        PushKey(SDL_SCANCODE_ESCAPE);
    });
}
// From the in-game menu, the load or save screen: its rows, then back.
std::vector<Step> ListRows(DesignPoint button, Sign screen, std::vector<std::wstring>& rows) {
    return {ClickOn("menu: the list's button", kGameMenu, button), OnScreen("the list: its rows; back", screen, [&rows] {
                rows = ShownRows();
                Click(kListBack);
            })};
}

void AppendUnit(Bytes& bytes, uint16_t unit) {
    bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<uint8_t>(unit >> 8));
}

// A copy of a saved game made on 5 June 2025 at `hour`:00 under `title`.
Bytes Remade(const Bytes& save, uint16_t hour, const std::string& title) {
    const size_t stamp = SavedGameStampOffset(save);
    const size_t titleAt = stamp + 16;
    const size_t units = save[titleAt] | (size_t{save[titleAt + 1]} << 8);
    Bytes bytes(save.begin(), save.begin() + static_cast<long>(stamp));
    const uint16_t fields[8] = {2025, 6, 4, 5, hour, 0, 0, 0};
    for (const uint16_t field : fields) AppendUnit(bytes, field);
    AppendUnit(bytes, static_cast<uint16_t>(title.size()));
    for (const char c : title) AppendUnit(bytes, static_cast<uint16_t>(c));
    bytes.insert(bytes.end(), save.begin() + static_cast<long>(titleAt + 2 + 2 * units), save.end());
    return bytes;
}

// Save titles longer than any box holds whole (the save screen sets no
// limit): one word of the widest letters, wider than the box itself, and a
// long sentence.
const std::string kWideTitle(40, 'W');
const std::string kLongTitle = "Behind the grain store where the two guards meet at noon, by the old well";

// A title as a box or a list shows it: whole, or its start, 8 letters or
// more, cut with an ellipsis after a letter, at a word's end when the title
// has words.
void ExpectWholeOrCut(const std::wstring& shown, const std::string& named) {
    const std::wstring title(named.begin(), named.end());
    if (shown == title) return;
    ASSERT_GE(shown.size(), 9u) << testing::PrintToString(shown);
    EXPECT_EQ(shown.back(), L'\u2026');
    const size_t kept = shown.size() - 1;
    EXPECT_EQ(shown.substr(0, kept), title.substr(0, kept));
    EXPECT_TRUE(std::iswalnum(static_cast<wint_t>(title[kept - 1])));
    if (title.find(L' ') != std::wstring::npos) {
        EXPECT_FALSE(std::iswalnum(static_cast<wint_t>(title[kept])));
    }
}

// A box's sentence as its fixed `parts` around the titles it names, within
// the box: each title whole, or its start, 8 letters or more, cut with an
// ellipsis after a letter, at a word's end when the title has words.
void ExpectNames(const std::wstring& box, const std::vector<std::wstring>& parts,
                 const std::vector<std::string>& titles) {
    SCOPED_TRACE(testing::PrintToString(box));
    ExpectFitsTheMessageBox(box);
    ASSERT_EQ(box.substr(0, parts[0].size()), parts[0]);
    std::wstring rest = box.substr(parts[0].size());
    for (size_t i = 0; i < titles.size(); ++i) {
        const size_t end = rest.find(parts[i + 1]);
        ASSERT_NE(end, std::wstring::npos) << "the part after name " << i;
        SCOPED_TRACE("name " + std::to_string(i));
        ExpectWholeOrCut(rest.substr(0, end), titles[i]);
        rest.erase(0, end + parts[i + 1].size());
    }
    EXPECT_TRUE(rest.empty());
}

// The lines, of every severity, that name the preferences folder, which
// holds the player's home: a file in it is named by its name inside it.
std::vector<std::string> HomeNamed(const LogCapture& log, const std::string& pref) {
    const std::string folder = pref.substr(0, pref.size() - 1);
    std::vector<std::string> lines;
    for (const std::string& line : log.Lines())
        if (line.find(folder) != std::string::npos) lines.push_back(line);
    return lines;
}

// The lines that name one of the profile's saves otherwise than by its
// file's name in the preferences folder ("Save_000.dat" for
// "Profile_00_Save_000.dat"): every line of a read names its file one way,
// as the player finds it there.
std::vector<std::string> NamedOtherwise(const LogCapture& log) {
    const std::string folder = "Profile_00_";
    std::vector<std::string> lines;
    for (const std::string& line : log.Lines()) {
        for (const std::string save : {"Save_000.dat", "Save_001.dat", "quicksave", "Briefing_Restart"}) {
            size_t named = 0, inFolder = 0;
            for (size_t at = line.find(save); at != std::string::npos; at = line.find(save, at + 1)) {
                ++named;
                if (at >= folder.size() && line.compare(at - folder.size(), folder.size(), folder) == 0) ++inFolder;
            }
            if (named != inFolder) {
                lines.push_back(line);
                break;
            }
        }
    }
    return lines;
}

// The screen as the frame left it, row by row.
struct ScreenCopy {
    int width = 0, height = 0;
    std::vector<uint16_t> pixels;
    uint16_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x]; }
};
ScreenCopy ScreenNow() {
    ScreenCopy copy;
    QLDrawManager* draw = QLDrawManager::mpDrawManager;
    QLDrawViewport view;
    if (draw == nullptr || !draw->GetSurfaceViewport(0, view, QLDrawManager::kLockRead)) return copy;
    copy.width = view.musWidth;
    copy.height = view.musHeight;
    for (uint16_t y = 0; y < view.musHeight; ++y)
        for (uint16_t x = 0; x < view.musWidth; ++x) copy.pixels.push_back(view.GetPixel(x, y));
    draw->ReleaseSurfaceViewport(view);
    return copy;
}

// Where the message box stands: its picture (262), centred 25 pixels above
// the screen's middle, a pixel wider each way.
QLGeoBoundingBox2D MessageBoxArea() {
    QLDrawManager* draw = QLDrawManager::mpDrawManager;
    QLResourceManager* resources = QLResourceManager::mpResourceManager;
    uint32_t picture = 0;
    if (draw == nullptr || resources == nullptr || !resources->GetSurfaceForResource(262u, 0u, picture)) return {};
    const float w = draw->GetWidth(picture), h = draw->GetHeight(picture);
    resources->DismissResource(262u);
    const float x = static_cast<float>(draw->musScreenWidth / 2), y = static_cast<float>(draw->musScreenHeight / 2) - 25.0f;
    return QLGeoBoundingBox2D(x - w / 2 - 1, y - h / 2 - 1, x + w / 2 + 1, y + h / 2 + 1);
}

class FailedSavesPlayedTest : public PlayedGameTest {
protected:
    // The farmyard as the one episode, in both languages (the French
    // campaign is read in the English one's place), playing a script that
    // neither plays an intro nor ends the level.
    void SetUp() override {
        PlayedGameTest::SetUp();
        for (const auto& [folder, title] : {std::pair{"", "The Farmyard"}, {"localisation/french/", "La Basse-cour"}}) {
            CampaignWriter campaign;
            campaign.Section("Episode01")
                .Key("title", title)
                .Key("level", "Level_00")
                .Key("cinematic", "episode01.bik")
                .Key("map", "Vardello.16");
            ASSERT_TRUE(campaign.WriteTo((mRoot / folder / "data/configuration/malvaro.cpg").string()));
        }
        mDemoScript = false;
        ASSERT_TRUE(Level("Level_00", 0));
    }

    // The one profile, at the first episode, listing its own saves.
    void Profile(const std::vector<std::string>& saves) {
        std::vector<std::pair<uint32_t, std::string>> listed;
        for (const std::string& save : saves) listed.emplace_back(0, save);
        PlayedGameTest::Profile(1, 0, 0, listed);
    }
    // Where the profile's saves go.
    std::string Folder() const { return mPrefPath + "Profile_00_"; }

    // Plays the full game in `language` (0 English, 1 French).
    void Play(uint8_t language, std::vector<Step> steps) {
        boot_language = language;
        mScript = Script();
        Run(1, std::move(steps));
    }

    // A quick save of the farmyard made in play, the same for every test.
    const Bytes& FarmyardSave() {
        static Bytes save;
        if (!save.empty()) return save;
        Profile({});
        Play(0, Joined({PlayFromMainMenu(),
                        {InLevelFor("level: the quick-save key", 5, [] { PushEvent(KeyDown(QuickSaveKey())); }),
                         InLevelFor("level: the key let go", 7, [] { PushEvent(KeyEvent(SDL_KEYUP, QuickSaveKey())); })},
                        {MenuKey(12)}, QuitFromGameMenu(), {QuitFromMainMenu()}}));
        EXPECT_TRUE(ReadFileBytes(Folder() + "quicksave", save));
        fs::remove(Folder() + "quicksave");
        return save;
    }
};

}  // namespace

// A good quick save made at 10:00, a good own save at 11:00 and an own save
// at 12:00 cut in its body: "Play episode" tries the 12:00 save, then goes
// on from the 11:00 one with a box naming both by their titles, in the
// player's language. The save and load lists then show the 12:00 save as
// damaged in its place, the load list the quick save by its name in the
// player's language, and a second "Play episode" in the same run goes
// straight to the 11:00 save.
TEST_F(FailedSavesPlayedTest, PlayEpisodeGoesOnFromTheNewestGoodSaveOfTheLevel) {
    const Bytes& save = FarmyardSave();
    ASSERT_GT(SavedGameStampOffset(save), 0u);
    struct Case {
        uint8_t language;
        const wchar_t* notice;
        const wchar_t* damaged;
        const wchar_t* quick;
    };
    for (const Case& c :
         {Case{0,
               L"The saved game \"On the roof\" is damaged or cut short. The game goes on from the saved game "
               L"\"By the gate\".",
               L"Damaged", L"Quick Save"},
          Case{1,
               L"La partie sauvegard\u00e9e \u00ab\u00a0On the roof\u00a0\u00bb est ab\u00eem\u00e9e ou "
               L"incompl\u00e8te. La partie reprend depuis \u00ab\u00a0By the gate\u00a0\u00bb.",
               L"Endommag\u00e9e", L"Sauvegarde rapide"}}) {
        SCOPED_TRACE(c.language == 0 ? "English" : "French");
        TearDown();
        ASSERT_NO_FATAL_FAILURE(SetUp());
        ASSERT_TRUE(WriteFileBytes(Folder() + "quicksave", Remade(save, 10, "Quick Save")));
        ASSERT_TRUE(WriteFileBytes(Folder() + "Save_000.dat", Remade(save, 11, "By the gate")));
        const Bytes roof = Remade(save, 12, "On the roof");
        ASSERT_TRUE(WriteFileBytes(Folder() + "Save_001.dat", Truncated(roof, roof.size() - 64)));
        Profile({"Save_000.dat", "Save_001.dat"});
        mLog.Clear();

        std::wstring notice;
        std::vector<std::wstring> saveRows, loadRows;
        std::string second;
        Play(c.language, Joined({PlayFromMainMenu(),
                                 {TakeTheBox("the box over the level: OK", notice), MenuKey()},
                                 ListRows(kLevelSave, kSaveMenu, saveRows),
                                 ListRows(kLevelLoad, kLoadMenu, loadRows), QuitFromGameMenu(),
                                 PlayFromMainMenu(),
                                 {MenuKey(5, [&] { second = KRMenu::mpInstance->mstringSaveGameFile; })},
                                 QuitFromGameMenu(), {QuitFromMainMenu()}}));
        EXPECT_EQ(notice, c.notice);
        ExpectFitsTheMessageBox(notice);
        const std::wstring roofRow = std::wstring(L"On the roof|") + c.damaged;
        EXPECT_EQ(saveRows, (std::vector<std::wstring>{roofRow, L"By the gate|05/06/2025 11:00:00"}));
        EXPECT_EQ(loadRows, (std::vector<std::wstring>{L"Episode01", std::wstring(c.quick) + L"|05/06/2025 10:00:00",
                                                       roofRow, L"By the gate|05/06/2025 11:00:00"}));
        EXPECT_EQ(second, "Save_000.dat");
        EXPECT_EQ(mScript.Now().boxes, 1) << "a box over the second game";
        EXPECT_EQ(mLog.Count("Load failed ! ('Profile_00_Save_001.dat' is damaged or cut short)"), 1u)
            << testing::PrintToString(mLog.Lines());
        EXPECT_EQ(mLog.Count("Load failed"), 1u) << testing::PrintToString(mLog.Lines());
        // The log tells each change of place once, naming each save by its
        // name in the preferences folder, as the reader's lines of the same
        // read do, the player's folders nowhere.
        const std::vector<std::string> told = mLog.LinesAt(SDL_LOG_PRIORITY_INFO);
        // "Play episode" reads the newest save, and the one read in its place
        // is a fallback.
        const auto read =
            std::find(told.begin(), told.end(), "Reading the saved game \"Profile_00_Save_001.dat\" for play episode.");
        ASSERT_GE(told.end() - read, 9) << testing::PrintToString(told);
        EXPECT_EQ(std::vector<std::string>(read, read + 9),
                  (std::vector<std::string>{"Reading the saved game \"Profile_00_Save_001.dat\" for play episode.",
                                            "The saved game \"Profile_00_Save_001.dat\" was read in part.",
                                            "Reading the saved game \"Profile_00_Save_000.dat\" for fallback.",
                                            "The saved game \"Profile_00_Save_000.dat\" was read whole.",
                                            "The game goes on from the saved game \"Profile_00_Save_000.dat\".",
                                            "Play begins in the level \"Level_00\".", "On screen: a box.",
                                            "Play goes on in the level \"Level_00\".",
                                            "On screen: the in-game menu."}))
            << testing::PrintToString(told);
        EXPECT_GE(mLog.Count("Profile_00_Save_001.dat, "), 1u) << "the reader names the file it stops in";
        EXPECT_EQ(NamedOtherwise(mLog), std::vector<std::string>{});
        EXPECT_EQ(HomeNamed(mLog, mPrefPath), std::vector<std::string>{});
    }
}

// Through the map's "Play episode", with titles too long for the box, in
// both languages: the newest own save, an older one and the quick save,
// all cut in their bodies, are each tried in turn, and the box names the
// first and says none of the level's saves could be read before the level
// starts again; the newest cut and the older one whole, the box names both.
// Each box holds its whole sentence, a title too long for it cut short.
TEST_F(FailedSavesPlayedTest, BoxesNamingSavesHoldTheirWholeSentence) {
    const Bytes& save = FarmyardSave();
    const std::wstring english = L"The saved game \"";
    const std::wstring french = L"La partie sauvegard\u00e9e \u00ab\u00a0";
    struct Case {
        const char* what;
        uint8_t language;
        bool olderCut;
        std::vector<std::wstring> parts;
    };
    for (const Case& c : {
             Case{"none read, English", 0, true,
                  {L"None of the level's saved games could be read; the first tried was \"",
                   L"\". The level starts again from its beginning."}},
             Case{"none read, French", 1, true,
                  {L"Aucune partie sauvegard\u00e9e du niveau, \u00e0 commencer par \u00ab\u00a0",
                   L"\u00a0\u00bb, n'a pu \u00eatre lue. Le niveau reprend depuis son d\u00e9but."}},
             Case{"two named, English", 0, false,
                  {english, L"\" is damaged or cut short. The game goes on from the saved game \"", L"\"."}},
             Case{"two named, French", 1, false,
                  {french,
                   L"\u00a0\u00bb est ab\u00eem\u00e9e ou incompl\u00e8te. La partie reprend depuis \u00ab\u00a0",
                   L"\u00a0\u00bb."}},
         }) {
        SCOPED_TRACE(c.what);
        TearDown();
        ASSERT_NO_FATAL_FAILURE(SetUp());
        const auto cut = [](const Bytes& bytes) { return Truncated(bytes, bytes.size() - 64); };
        if (c.olderCut) {
            ASSERT_TRUE(WriteFileBytes(Folder() + "quicksave", cut(Remade(save, 10, "Quick Save"))));
        }
        const Bytes older = Remade(save, 11, kLongTitle);
        ASSERT_TRUE(WriteFileBytes(Folder() + "Save_000.dat", c.olderCut ? cut(older) : older));
        ASSERT_TRUE(WriteFileBytes(Folder() + "Save_001.dat", cut(Remade(save, 12, kWideTitle))));
        Profile({"Save_000.dat", "Save_001.dat"});
        mLog.Clear();

        std::wstring notice;
        Play(c.language, Joined({PlayFromMainMenu(),
                                 {TakeTheBox("the box over the level: OK", notice), MenuKey()},
                                 QuitFromGameMenu(), {QuitFromMainMenu()}}));
        ExpectNames(notice, c.parts,
                    c.olderCut ? std::vector<std::string>{kWideTitle} : std::vector{kWideTitle, kLongTitle});
        EXPECT_EQ(mLog.Count("Load failed ! ("), c.olderCut ? 3u : 1u) << testing::PrintToString(mLog.Lines());
    }
}

// When nothing can be loaded, the game goes back to the main menu, whose box
// says why in one sentence of the player's language naming the episode or
// the save, within the box; the technical line stays in the log. The
// restart point cannot be written where a folder of its name stands. When
// the level's other save failed as well, the box says so, naming the first
// tried, its title too long for the box cut short.
TEST_F(FailedSavesPlayedTest, TheMainMenuSaysWhyNothingCouldBeLoadedInThePlayersLanguage) {
    const Bytes& save = FarmyardSave();
    struct Case {
        const char* what;
        uint8_t language;
        int saves;  // the level's own saves, each cut; none: its level is missing
        std::vector<std::wstring> box;  // the sentence, around the newest save's title when `named`
        bool named;
        const char* logged;
    };
    const char* const missingLevel = "Unable to locate state file Data\\Levels\\Level_00.krd";
    const char* const nothingRead =
        "The saved game \"Profile_00_Save_000.dat\" could not be loaded, nor the level's restart point";
    for (const Case& c : {
             Case{"no level, English", 0, 0,
                  {L"The level \"The Farmyard\" could not be loaded: its file is missing or damaged."}, false,
                  missingLevel},
             Case{"no level, French", 1, 0,
                  {L"Le niveau \u00ab\u00a0La Basse-cour\u00a0\u00bb n'a pas pu \u00eatre charg\u00e9\u00a0: son "
                   L"fichier manque ou est ab\u00eem\u00e9."},
                  false, missingLevel},
             Case{"nothing read, English", 0, 1,
                  {L"The saved game \"On the roof\" could not be loaded, and the level could not be started again "
                   L"from its beginning."},
                  false, nothingRead},
             Case{"nothing read, French", 1, 1,
                  {L"La partie sauvegard\u00e9e \u00ab\u00a0On the roof\u00a0\u00bb n'a pas pu \u00eatre "
                   L"charg\u00e9e, et le niveau n'a pas pu reprendre depuis son d\u00e9but."},
                  false, nothingRead},
             Case{"none of the level's saves read, English", 0, 2,
                  {L"Neither the level's saved games nor its beginning could be loaded; the first save tried was \"",
                   L"\"."},
                  true,
                  "The saved game \"Profile_00_Save_001.dat\" could not be loaded, nor the level's restart point"},
             Case{"none of the level's saves read, French", 1, 2,
                  {L"Ni les parties sauvegard\u00e9es du niveau, \u00e0 commencer par \u00ab\u00a0",
                   L"\u00a0\u00bb, ni son d\u00e9but n'ont pu \u00eatre charg\u00e9s."},
                  true,
                  "The saved game \"Profile_00_Save_001.dat\" could not be loaded, nor the level's restart point"},
         }) {
        SCOPED_TRACE(c.what);
        TearDown();
        ASSERT_NO_FATAL_FAILURE(SetUp());
        mLog.Clear();
        if (c.saves == 0) {
            ASSERT_TRUE(fs::remove(mRoot / "data/levels/level_00.krd"));
            Profile({});
        } else {
            const Bytes roof = Remade(save, 12, "On the roof");
            const Bytes wide = Remade(save, 13, kWideTitle);
            ASSERT_TRUE(WriteFileBytes(Folder() + "Save_000.dat", Truncated(roof, roof.size() - 64)));
            if (c.saves == 2) {
                ASSERT_TRUE(WriteFileBytes(Folder() + "Save_001.dat", Truncated(wide, wide.size() - 64)));
            }
            ASSERT_TRUE(fs::create_directories(Folder() + "Briefing_Restart"));
            Profile(c.saves == 2 ? std::vector<std::string>{"Save_000.dat", "Save_001.dat"}
                                 : std::vector<std::string>{"Save_000.dat"});
        }
        std::wstring box;
        Play(c.language, Joined({PlayFromMainMenu(),
                                 {TakeTheBox("the main menu's box: OK", box), QuitFromMainMenu()}}));
        ExpectNames(box, c.box, c.named ? std::vector<std::string>{kWideTitle} : std::vector<std::string>{});
        EXPECT_EQ(mLog.Count(c.logged), 1u) << testing::PrintToString(mLog.Lines());
        if (c.saves > 0) {
            EXPECT_EQ(mLog.Count("Unable to write the saved game 'Profile_00_Briefing_Restart'"), 1u)
                << testing::PrintToString(mLog.Lines());
        }
        EXPECT_EQ(NamedOtherwise(mLog), std::vector<std::string>{});
        EXPECT_EQ(HomeNamed(mLog, mPrefPath), std::vector<std::string>{});
    }
}

// While the main menu's box says why nothing could be loaded, the menu is
// drawn whole behind it: around the box, the profile's summary and the
// buttons show as they do once the box is closed.
TEST_F(FailedSavesPlayedTest, TheMainMenuIsDrawnWholeBehindItsBox) {
    const Bytes& save = FarmyardSave();
    // On a fresh folder, without what the first game left.
    TearDown();
    ASSERT_NO_FATAL_FAILURE(SetUp());
    const Bytes roof = Remade(save, 12, "On the roof");
    ASSERT_TRUE(WriteFileBytes(Folder() + "Save_000.dat", Truncated(roof, roof.size() - 64)));
    ASSERT_TRUE(fs::create_directories(Folder() + "Briefing_Restart"));
    Profile({"Save_000.dat"});
    ScreenCopy underBox, menu;
    QLGeoBoundingBox2D box;
    QLGeoVector2D offset;
    Play(0, Joined({PlayFromMainMenu(),
                    {OnScreen("the main menu's box: the screen, then OK", kConfirmation,
                              [&] {
                                  underBox = ScreenNow();
                                  box = MessageBoxArea();
                                  offset = KRPlayerProfileManager::mInstance.PeekActiveProfile()
                                               ->mGraphicConfig.mvectorOffset;
                                  CloseTheBox();
                              }),
                     OnScreen("the main menu: the screen, then quit", kMainMenu, [&] {
                         menu = ScreenNow();
                         Click(kMainQuit);
                     })}}));
    ASSERT_GT(box.GetMax().x, box.GetMin().x);
    ASSERT_EQ(underBox.pixels.size(), menu.pixels.size());
    ASSERT_FALSE(menu.pixels.empty());
    // The summary's lines and the three lowest buttons, which the pointer,
    // left on the map's first button, is not over.
    const QLGeoBoundingBox2D areas[] = {{60, 175, 400, 400}, {467, 369, 620, 395}, {467, 404, 620, 430},
                                        {467, 439, 620, 465}};
    size_t compared = 0, differing = 0;
    for (QLGeoBoundingBox2D area : areas) {
        area += offset;
        for (int y = static_cast<int>(area.GetMin().y); y < static_cast<int>(area.GetMax().y); ++y)
            for (int x = static_cast<int>(area.GetMin().x); x < static_cast<int>(area.GetMax().x); ++x) {
                if (box.IsInside_p(QLGeoPoint2D(static_cast<float>(x), static_cast<float>(y)))) continue;
                ++compared;
                if (underBox.At(x, y) != menu.At(x, y)) ++differing;
            }
    }
    // The buttons' captions alone are some 1,800 pixels; a glyph's edge may
    // take a shade apart from one drawing to the next.
    EXPECT_GT(compared, 10000u);
    EXPECT_LE(differing, 16u) << "of " << compared;
}

// The load lists of the campaign map and of the in-game menu draw a title
// too wide for its column as the boxes cut a save's name: at a word's end
// with an ellipsis, a single word after a letter; the time beside it whole.
TEST_F(FailedSavesPlayedTest, TheLoadListsCutALongTitleAsTheBoxesDo) {
    const Bytes& save = FarmyardSave();
    // On a fresh folder, without what the first game left.
    TearDown();
    ASSERT_NO_FATAL_FAILURE(SetUp());
    ASSERT_TRUE(WriteFileBytes(Folder() + "Save_000.dat", Remade(save, 11, kLongTitle)));
    ASSERT_TRUE(WriteFileBytes(Folder() + "Save_001.dat", Remade(save, 12, kWideTitle)));
    Profile({"Save_000.dat", "Save_001.dat"});
    std::vector<std::wstring> onTheMap, inGame;
    const auto drawnRows = [](std::vector<std::wstring>& rows) {
        return OnScreen("the list: its rows as drawn; back", kLoadMenu, [&rows] {
            if (const KRMenu* menu = KRMenu::mpInstance; menu != nullptr && menu->mpDrawnRows != nullptr)
                rows = *menu->mpDrawnRows;
            Click(kListBack);
        });
    };
    Play(0, Joined({{ClickOn("main menu: play", kMainMenu, kMainPlay), ClickOn("map: load", kCampaignMap, kLevelLoad),
                     drawnRows(onTheMap), ClickOn("map: first button", kCampaignMap, kMapFirst), MenuKey(),
                     ClickOn("menu: the load list", kGameMenu, kLevelLoad), drawnRows(inGame)},
                    QuitFromGameMenu(), {QuitFromMainMenu()}}));
    EXPECT_EQ(inGame, onTheMap);
    ASSERT_EQ(onTheMap.size(), 3u) << testing::PrintToString(onTheMap);
    for (const auto& [row, title, time] : {std::tuple{onTheMap[1], kWideTitle, L"|05/06/2025 12:00:00"},
                                           {onTheMap[2], kLongTitle, L"|05/06/2025 11:00:00"}}) {
        SCOPED_TRACE(title);
        const size_t bar = row.find(L'|');
        ASSERT_NE(bar, std::wstring::npos) << testing::PrintToString(row);
        EXPECT_EQ(row.substr(bar), time);
        EXPECT_NE(row.substr(0, bar), std::wstring(title.begin(), title.end())) << "too wide for the column";
        ExpectWholeOrCut(row.substr(0, bar), title);
    }
}

// An own save of the running episode cut in its header: the save screen
// lists it as the load screen does, by its file's name and "Damaged", not
// as a row with no title and no time.
TEST_F(FailedSavesPlayedTest, TheSaveScreenListsASaveWithACutHeaderAsDamaged) {
    const Bytes& save = FarmyardSave();
    ASSERT_TRUE(WriteFileBytes(Folder() + "Save_000.dat", Truncated(save, SavedGameStampOffset(save) / 2)));
    Profile({"Save_000.dat"});
    std::vector<std::wstring> rows;
    Play(0, Joined({PlayFromMainMenu(), {MenuKey()}, ListRows(kLevelSave, kSaveMenu, rows), QuitFromGameMenu(),
                    {QuitFromMainMenu()}}));
    EXPECT_EQ(rows, (std::vector<std::wstring>{L"Save_000.dat|Damaged"}));
}

// A French game quick-saved with its key: each place that shows the quick
// save names it "Sauvegarde rapide", not by its stored title: the load
// lists of the in-game menu, of the campaign map and of the defeat, and the
// box when "Play episode" goes on from it past a newer own save cut short.
TEST_F(FailedSavesPlayedTest, AFrenchGameNamesItsQuickSaveInFrenchWhereverItShows) {
    Profile({});
    Play(1, Joined({PlayFromMainMenu(),
                    {InLevelFor("level: the quick-save key", 5, [] { PushEvent(KeyDown(QuickSaveKey())); }),
                     InLevelFor("level: the key let go", 7, [] { PushEvent(KeyEvent(SDL_KEYUP, QuickSaveKey())); })},
                    {MenuKey(12)}, QuitFromGameMenu(), {QuitFromMainMenu()}}));
    Bytes quick;
    ASSERT_TRUE(ReadFileBytes(Folder() + "quicksave", quick));

    const std::wstring named = L"Sauvegarde rapide";
    struct Case {
        const char* where;
        int verdict;       // the level's script: 0 goes on, 2 lost
        bool newerOwnCut;  // an own save newer than the quick save, cut short
        std::function<std::vector<Step>(std::vector<std::wstring>&)> steps;
        std::wstring shown;  // the quick save's row up to its time, or the box's whole text
    };
    const auto onTheMap = [](std::vector<std::wstring>& seen) {
        return Joined({{ClickOn("main menu: play", kMainMenu, kMainPlay),
                        ClickOn("map: load", kCampaignMap, kLevelLoad),
                        OnScreen("the list: its rows; back", kLoadMenu,
                                 [&seen] {
                                     seen = ShownRows();
                                     Click(kListBack);
                                 }),
                        ClickOn("map: first button", kCampaignMap, kMapFirst), MenuKey()},
                       QuitFromGameMenu(), {QuitFromMainMenu()}});
    };
    const auto inGame = [](std::vector<std::wstring>& seen) {
        return Joined({PlayFromMainMenu(), {MenuKey()}, ListRows(kLevelLoad, kLoadMenu, seen), QuitFromGameMenu(),
                       {QuitFromMainMenu()}});
    };
    const auto defeat = [](std::vector<std::wstring>& seen) {
        return Joined({PlayFromMainMenu(),
                       {ClickOn("defeat: load", kDebriefing, kDefeatLoad),
                        OnScreen("the list: its rows; back", kLoadMenu,
                                 [&seen] {
                                     seen = ShownRows();
                                     Click(kListBack);
                                 }),
                        ClickOn("defeat: give up", kDebriefing, kGiveUp), QuitFromMainMenu()}});
    };
    const auto box = [](std::vector<std::wstring>& seen) {
        seen.assign(1, {});
        return Joined({PlayFromMainMenu(), {TakeTheBox("the box over the level: OK", seen[0]), MenuKey()},
                       QuitFromGameMenu(), {QuitFromMainMenu()}});
    };
    for (const Case& c : {
             Case{"the in-game menu's load list", 0, false, inGame, named},
             Case{"the campaign map's load list", 0, false, onTheMap, named},
             Case{"the defeat's load list", 2, false, defeat, named},
             Case{"the box going on from it", 0, true, box,
                  L"La partie sauvegard\u00e9e \u00ab\u00a0On the roof\u00a0\u00bb est ab\u00eem\u00e9e ou "
                  L"incompl\u00e8te. La partie reprend depuis \u00ab\u00a0Sauvegarde rapide\u00a0\u00bb."},
         }) {
        SCOPED_TRACE(c.where);
        ASSERT_TRUE(Level("Level_00", c.verdict));
        if (c.newerOwnCut) {
            const Bytes roof = Remade(quick, 12, "On the roof");
            ASSERT_TRUE(WriteFileBytes(Folder() + "quicksave", Remade(quick, 10, "Quick Save")));
            ASSERT_TRUE(WriteFileBytes(Folder() + "Save_000.dat", Truncated(roof, roof.size() - 64)));
            Profile({"Save_000.dat"});
        }
        std::vector<std::wstring> seen;
        Play(1, c.steps(seen));
        std::vector<std::wstring> heads;
        for (const std::wstring& row : seen) heads.push_back(row.substr(0, row.find(L'|')));
        EXPECT_NE(std::find(heads.begin(), heads.end(), c.shown), heads.end()) << testing::PrintToString(seen);
        EXPECT_EQ(std::find(heads.begin(), heads.end(), L"Quick Save"), heads.end()) << testing::PrintToString(seen);
    }
}
