// The one object that runs every full-screen menu. Each screen is a member
// that builds its own window and widgets, runs a modal loop until a choice
// ends it, tears everything down and returns; what the caller must do next
// is its result or the request fields below. It also keeps the running
// level's objectives. The class spans one source a screen (KRMenu*.cpp)
// beside its core in KRMenu.cpp. Main thread only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "game/menus/KRMenuSentence.h"
#include "game/session/KRGameMenuInterface.h"
#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoPoint2D.h"
#include "geometry/QLGeoVector2D.h"
#include "engine/QLList.h"

class KRCampaign;
class KRFrameWnd;
class KRPlayerProfile;
class QLFont;
class QLFontRenderer;
class QLUIRendererText;
struct QLInputMouseState;
struct QLUIEvent;
class KRrawInput;
class QLDrawManager;
class QLFile;
class QLResourceManager;
class QLThreadedInput;
class QLUI;
class QLUIRendererInputField;
struct QLInputKeyboardState;
template <class R>
class KRWidgetInputField;
template <class R>
class KRWidgetMenuTextButton;

// The screen whose modal loop runs, the innermost one when a screen opens
// another.
enum KRMenuScreen : uint16_t {
    KRMenuScreenNone = 0,
    KRMenuScreenMainMenu = 1,
    KRMenuScreenPlayerMenu = 2,
    KRMenuScreenMovieMenu = 3,
    KRMenuScreenCampaignMap = 4,
    KRMenuScreenConfirmation = 5,
    KRMenuScreenGameMenu = 6,
    KRMenuScreenLoadMenu = 7,
    KRMenuScreenSaveMenu = 8,
    KRMenuScreenDebriefing = 9,
    KRMenuScreenPause = 10,

    // The options screens.
    KRMenuScreenOptions = 20,
    KRMenuScreenOptionGraphics = 21,
    KRMenuScreenOptionSound = 22,
    KRMenuScreenOptionShortcut = 23,
};

// Chooses the captions of the confirmation box's buttons (0: strings 125
// and 126, 1: strings 121 and 123).
enum ConfirmationBoxStyle : uint32_t {
    ConfirmationBoxStyleYesNo = 0,
    ConfirmationBoxStyleOther = 1,
};

// 1 from the start to the end of DisplayGameMenu: the shell then injects
// no menu key when the window regains the focus.
extern uint8_t in_game_menu;

class KRMenu : public KRGameMenuInterface {
public:
    static KRMenu* mpInstance;

    explicit KRMenu(QLThreadedInput* input);
    virtual ~KRMenu();
    KRMenu(const KRMenu&) = delete;
    KRMenu& operator=(const KRMenu&) = delete;

    // Add the active profile's view offset and return the argument.
    QLGeoBoundingBox2D& AdjustToResolution(QLGeoBoundingBox2D& box) const;
    QLGeoPoint2D& AdjustToResolution(QLGeoPoint2D& point) const;
    QLGeoVector2D& AdjustToResolution(QLGeoVector2D& vector) const;
    // Moves the box so that its centre lies on the point.
    QLGeoBoundingBox2D& CenterBoxOnPoint(QLGeoBoundingBox2D& box, const QLGeoPoint2D& point) const;

    // A new screen-sized surface holding the picture stretched across the
    // width and centred vertically; reported and left empty when the
    // picture cannot be had.
    unsigned CreateBackgroundFromPanPicture(unsigned resourceId);
    unsigned CreateBackgroundFromPanPicture(const std::string& fileName);

    // Modal yes/no box over the current screen: 0 for the first button, 1
    // for the second. A quit request of the window answers 1, the safe
    // choice.
    uint16_t DisplayConfirmationBox(const std::wstring& text, ConfirmationBoxStyle style, QLUI* callerUi,
                                    const QLGeoPoint2D& centre, QLInputKeyboardState* keyboard) const;
    // Modal notice over the current screen, closed by its one button (or a
    // quit request).
    void DisplayMessageBox(const std::wstring& text, QLUI* callerUi) const;

    // Recolours a surface in place to one hue; false when it cannot be locked.
    bool ColorizeSurface(unsigned surface, unsigned short hue, float factor);
    static void HSV_To_RGB(float h, float s, float v, float& r, float& g, float& b);
    static void RGB_To_HSV(float r, float g, float b, float& h, float& s, float& v);

    // Objectives of the running level.
    void AddSentence(unsigned id);
    void DoneSentence(unsigned id);
    // Empties the list between levels and marks it changed.
    void ClearSentences();
    // Reads or writes the objective list by the stream's mode; false after
    // a failed access (reported).
    bool Serialize(QLFile& file);

    // Screens.
    bool DisplayMainMenu();
    bool DisplayPlayerMenu();
    uint16_t GetActiveProfile(KRWidgetInputField<QLUIRendererInputField>* fields, unsigned short count);
    uint16_t GetEditProfile(KRWidgetInputField<QLUIRendererInputField>* fields);
    bool DisplayMovieMenu();
    // The campaign map between levels (code 0), and the menu over a running
    // level: in play (1) with its objectives, in the briefing (2), or with
    // only load, restart and quit (3). False only when the player quits.
    bool DisplayGameMenu(KRInGameMenuCode code, KRrawInput* rawInput, bool showAllSentences) override;
    // The episodes reached with their saves: true when one was chosen (the
    // request is then KRMenuRequestLoadGame, for `why`: the list over a
    // level or the campaign map's), false when the player went back.
    bool DisplayLoadMenu(KRReadReason why);
    // The current episode's own saves: true when a save was written.
    bool DisplaySaveMenu(KRrawInput* rawInput);
    bool DisplayDebriefing(bool victory) override;
    uint16_t DisplayPauseMenu() override;
    // The message box over the screen; mwstrShownMessage holds its text
    // while it shows.
    void DisplayMessage(const std::wstring& text) override;
    // While the sentence does not hold in the message box's text area, the
    // widest name loses its last word to an ellipsis (a name of one word
    // too wide its last letter), with the spaces and marks before it: no
    // title, however long or wide its letters, pushes the sentence's end
    // out of the box.
    std::wstring FitMessage(const Composer& compose, const std::vector<std::wstring>& names) const override;
    bool SerializeObjectives(QLFile& file) override { return Serialize(file); }
    bool TakeSaveTitle(std::wstring& title) override;

    // The options screens, on the active profile. The hub answers true when
    // the graphics screen changed the screen (or was cancelled), so that
    // its caller builds its own screen again. The graphics screen answers
    // true after OK with another resolution and after cancel; sound true
    // when a button ended it.
    bool DisplayOptionMenu();
    bool DisplayOptionGraphics();
    bool DisplayOptionSound();
    void DisplayOptionShortcut();
    bool GetLoadRequest(std::string& name) const override;
    KRReadReason GetLoadReason() const override { return mLoadReason; }
    void ClearLoadRequest() override;
    uint16_t GetRequest(uint16_t& level, std::string& file) const override;
    void ClearRequest() override;

    // The main menu's profile summary. `labels` are strings 153, 154, 155,
    // 156 and 190 of table 202, in that order; the text is cut to 1023
    // characters.
    static std::wstring FormatProfileSummary(const KRPlayerProfile& profile, size_t episodeCount,
                                             const std::array<std::wstring, 5>& labels);

    QLThreadedInput* mpThreadedInput;
    QLDrawManager* mpDrawManager;
    QLResourceManager* mpResourceManager;
    KRCampaign* mpCampaignManager;
    std::string mstringSaveGameFile;
    std::wstring mwstringSaveTitle;
    uint16_t muwRequestedLevel;  // not set by the constructor
    uint16_t muwRequest;  // a KRMenuRequest
    // Why a load request reads its save, set with each one.
    KRReadReason mLoadReason = KRReadReason::kInGameList;
    QLList<KRMenuSentence*> mlistSentences;
    // Set whenever the objective list changes; whoever shows it clears it.
    bool mbSentencesChanged = true;
    // A notice the main menu shows the player when it next comes up (why a
    // level could not be loaded); emptied once shown.
    std::wstring mwstrPendingMessage;
    std::wstring mwstrShownMessage;
    // A KRMenuScreen: what the player sees, for whoever drives the menus
    // from outside (the end-to-end tests). Kept by the modal loop.
    mutable uint16_t muwScreen = KRMenuScreenNone;
    // The rows of the load or save screen's list while it shows, for the
    // same readers; null otherwise.
    const QLList<std::wstring>* mpShownRows = nullptr;
    // Those rows as the list last drew them, a title too wide cut short.
    const std::vector<std::wstring>* mpDrawnRows = nullptr;

private:
    // Each screen's state and steps, in a file of its own.
    class ConfirmationBox;
    class MainMenuScreen;
    class PlayerMenuScreen;
    class MovieMenuScreen;
    class CampaignMapScreen;
    class LevelMenuScreen;
    class SaveListScreen;
    class LoadMenuScreen;
    class SaveMenuScreen;
    class DebriefingScreen;
    // The in-game menu over a running level (codes 1 to 3), in its own file.
    bool DisplayLevelMenu(KRInGameMenuCode code, KRrawInput* rawInput, bool showAllSentences);
    // The code of the in-game menu shown last, which names it in the log.
    KRInGameMenuCode mLevelMenuCode = KRInGameMenuCodePlay;
    // A screen as the log names it (game/KRPlaceLog.h).
    std::string ScreenName(KRMenuScreen screen) const;
    class OptionHubScreen;
    class GraphicsOptionsScreen;
    class SoundOptionsScreen;
    class ShortcutOptionsScreen;

    // The steps every screen shares.

    // Between two rows of a button column.
    static constexpr float kButtonStep = 35.0f;
    // Fonts beside the button looks.
    static constexpr const char* kEntriesFont = "Data\\Interface\\Fonts\\entries_1.fnt";
    static constexpr const char* kEntriesDisabledFont = "Data\\Interface\\Fonts\\entries_0.fnt";
    static constexpr const char* kTitleFont = "Data\\interface\\Fonts\\title.fnt";
    static constexpr const char* kListFonts[3] = {
        "Data\\interface\\Fonts\\list_0.fnt",
        "Data\\interface\\Fonts\\list_1.fnt",
        "Data\\interface\\Fonts\\list_2.fnt",
    };

    using TextButton = KRWidgetMenuTextButton<QLUIRendererText>;

    // The layout of a screen from a profile's graphic settings: design
    // boxes (640 x 480) moved by its view offset; 1024 x 640 without one.
    struct ScreenLayout {
        QLGeoVector2D resolution{1024.0f, 640.0f};
        QLGeoVector2D offset{192.0f, 80.0f};

        explicit ScreenLayout(const KRPlayerProfile* profile);
        QLGeoBoundingBox2D Box(float x0, float y0, float x1, float y1) const {
            return QLGeoBoundingBox2D(x0, y0, x1, y1) + offset;
        }
    };

    // The confirmation and message boxes: `picture` with `text`, a button
    // per caption at the given columns; the index of the button clicked.
    uint16_t DisplayModalBox(uint32_t picture, const std::wstring& text, std::span<const std::wstring> captions,
                             std::span<const float> columns, QLUI* callerUi, const QLGeoPoint2D& centre,
                             QLInputKeyboardState* keyboard) const;
    // Text `id` of the menus' string table; empty when it cannot be had.
    std::wstring Label(uint32_t id) const;
    // A button's new caption, in the box the button was laid out for.
    static void SetCaption(TextButton& button, const std::wstring& caption);
    // The play-time line ("Play time : 12 min") in the top-right corner of
    // the surface, with the marker icons' tooltip font; nothing without one.
    void DrawPlayTime(unsigned surface, const QLGeoVector2D& resolution) const;
    // The active profile's prefix + "quicksave" exists.
    static bool QuickSaveExists();
    // When `key` is down and the quick save exists, the request to load it
    // in the profile's current level; true then.
    bool RequestQuickLoad(const QLInputKeyboardState& keys, uint16_t key);
    static void CopyCursorIntoUi(QLUI& ui);
    // Attaches the UI to the screen, primes its keyboard and mouse, and
    // makes a fresh "Main Window" over the whole screen its only window.
    void OpenScreenWindow(QLUI& ui, KRFrameWnd& window, const QLGeoVector2D& resolution, QLInputMouseState& mouse,
                          QLInputKeyboardState& keys) const;

    // A font a screen needs beside the button looks: its file and the
    // flags of its renderer.
    struct FontFile {
        const char* path;
        unsigned flags;
    };

    // The fonts a screen draws with: the four looks of a text button
    // (disabled, normal, focused, pushed), then `more` in the given order.
    // A font that cannot be read is reported by its loader and its renderer
    // stays null, which draws nothing.
    class ScreenFonts {
    public:
        explicit ScreenFonts(std::initializer_list<FontFile> more);
        ~ScreenFonts();
        ScreenFonts(const ScreenFonts&) = delete;
        ScreenFonts& operator=(const ScreenFonts&) = delete;
        QLFontRenderer* Button(int look) const { return mpRenderers[static_cast<size_t>(look)].get(); }
        // The renderer and the font of entry `index` of `more`.
        QLFontRenderer* Renderer(size_t index) const { return mpRenderers[kButtonLooks + index].get(); }
        QLFont* Font(size_t index) const { return mpFonts[kButtonLooks + index].get(); }
        void SetButtonFonts(QLUIRendererText& renderer) const;

    private:
        static constexpr size_t kButtonLooks = 4;
        std::vector<std::unique_ptr<QLFont>> mpFonts;
        std::vector<std::unique_ptr<QLFontRenderer>> mpRenderers;
    };
    // A column of text buttons from `first`, one step apart, captioned by
    // strings of the menus' table, all enabled and groupable.
    void AddButtonColumn(std::span<TextButton> buttons, std::span<const uint32_t> captions,
                         QLGeoBoundingBox2D first, KRFrameWnd& window, const ScreenFonts& fonts) const;
    // Menu fonts that failed to load since the menus were made: reported
    // once, not tried again.
    static std::set<std::string>& FailedFonts();

    // The options screens' shared steps (KRMenuOptions.cpp): a column of
    // groupable text buttons with the given strings from `first`, one
    // button step apart; a title on one line centred over the settings
    // column (design x 20 to 436) at design y 10.
    void AddTextButtons(std::span<TextButton> buttons, std::initializer_list<uint32_t> strings,
                        QLGeoBoundingBox2D first, KRFrameWnd& window, const ScreenFonts& fonts) const;
    static void DrawOptionsTitle(QLFontRenderer* font, const std::wstring& text, unsigned surface,
                                 const QLGeoVector2D& offset);

    // The active profile, or null without a report when none is active.
    static KRPlayerProfile* FindActiveProfile();
    // The active profile's resolution and view offset; without an active
    // profile, the current screen's size and the offset that centres the
    // design space on it.
    void GetScreenResolution(QLGeoVector2D& resolution, QLGeoVector2D& offset) const;
    // Makes `background` the UI's background and shows it in both buffers.
    void ShowScreenBackground(QLUI& ui, unsigned background) const;
    // Cursor 110 at the software cursor's position in the UI's mouse, and no
    // input left over.
    void BeginScreenInput(QLUI& ui) const;
    // After a sub-screen, a film or the confirmation box.
    void ResumeScreenAfterSubScreen(QLUI& ui) const;
    // What a screen does in its modal loop.
    struct ScreenLoopSteps {
        // Each report of the drained input; false ends this drain (the
        // screen is finished, or a sub-screen made the rest stale).
        std::function<bool(const QLUIEvent&)> onReport;
        // Before a frame is drawn, after a pending restore.
        std::function<void()> beforeFrame = nullptr;
        // Over the refreshed screen, before the cursor goes on.
        std::function<void()> overlay = nullptr;
        // After the frame is shown.
        std::function<void()> afterFrame = nullptr;
        // After each record is popped, before the UI sees it; false ends
        // this drain.
        std::function<bool(const QLInputKeyboardState&)> afterPop = nullptr;
    };
    // The modal loop of every screen, until `finished` is set or the
    // window is closed: waits while the window is inactive, drains the
    // input, then draws a frame unless the player switches to the desktop.
    void RunScreenLoop(KRMenuScreen screen, QLUI& ui, QLInputMouseState& mouse, QLInputKeyboardState& keys,
                       const bool& finished, const ScreenLoopSteps& steps) const;
    // While the window is inactive, pumps and sleeps and marks the screen
    // for a restore. False when the platform asked to quit.
    static bool WaitWhileInactive(bool& restorePending);
    // One drain of the input queue: at least one pass, each record through
    // the UI and its reports to `onReport`, which returns false to stop the
    // drain (the screen is finished). A quit request ends it after the pass.
    static void DrainScreenInputs(QLUI& ui, QLInputMouseState& mouse, QLInputKeyboardState& keys,
                                  const ScreenLoopSteps& steps);
    // After the drain: false when the player switches to the desktop (the
    // frame is skipped and the screen marked for a restore); otherwise does
    // a pending restore.
    static bool PrepareScreenFrame(QLUI& ui, QLInputKeyboardState& keys, bool& restorePending);
    // Refresh, cursor, flip: the end of one loop frame. `overlay` draws
    // over the refreshed screen before the cursor goes on.
    void EndScreenFrame(QLUI& ui, unsigned& frame, const std::function<void()>& overlay = nullptr) const;
};
