/*
 * Holds the machinery that menu screens share: placing a 640 by 480 layout on the real screen,
 * building backgrounds, loading fonts, filling a window with buttons and running a screen's loop.
 * OpenScreenWindow empties the window, so buttons are added after it and before RunScreenLoop.
 * That loop alternates between draining queued input and drawing a frame, calling back through its
 * steps until the finished flag or a quit ends it. Apart from the screens, the code recolours
 * surfaces, keeps a list of objectives that can be saved and loaded, and holds one pending request
 * at a time for callers to read and clear.
 */
#include "game/menus/KRMenu.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>

#include "game/KRPlaceLog.h"
#include "game/session/KRCampaign.h"
#include "game/menus/KRFrameWnd.h"
#include "game/menus/KRWidgetMenuTextButton.h"
#include "game/session/KRGame.h"
#include "game/sprite/KRTitbits.h"
#include "game/session/KRPlayerProfile.h"
#include "game/session/KRPlayerProfileManager.h"
#include "engine/QLColor.h"
#include "engine/QLDrawManager.h"
#include "engine/QLError.h"
#include "engine/QLFile.h"
#include "engine/QLFileField.h"
#include "ui/fonts/QLFont.h"
#include "ui/fonts/QLFontRenderer.h"
#include "ui/input/QLInputKeyboardState.h"
#include "ui/input/QLInputMouseState.h"
#include "engine/QLPictureSixteen.h"
#include "engine/QLResourceManager.h"
#include "ui/input/QLThreadedInput.h"
#include "ui/widgets/QLUI.h"
#include "ui/input/QLUIMouse.h"
#include "ui/widgets/QLUIMsg.h"
#include "ui/widgets/QLUIRendererText.h"
#include "game/Toolbox.h"
#include "game/level/KRpointer.h"
#include "platform/zarsdlfw.h"

// The menu core: layout, backgrounds, the steps every screen shares,
// colours and the level's objectives. Each screen has a file of its own
// (KRMenuMainMenu.cpp, KRMenuPlayerMenu.cpp, KRMenuMovieMenu.cpp,
// KRMenuCampaignMap.cpp, KRMenuGameMenu.cpp, KRMenuLoadMenu.cpp,
// KRMenuSaveMenu.cpp, KRMenuDebriefing.cpp, KRMenuConfirmation.cpp).

uint8_t in_game_menu = 0;
KRMenu* KRMenu::mpInstance = nullptr;

namespace {

constexpr const char* kMenuSource = "game/menus/KRMenu";
constexpr uint32_t kStringTable = 202;
constexpr unsigned short kMenuCursor = KRpointerArrow;
// The play-time line's distance from the screen's top and right edges.
constexpr float kPlayTimeMargin = 8.0f;

// Handed to the platform layer as a plain function pointer: the constructor installs it and the
// destructor takes it out.
bool InGameMenuHook() { return in_game_menu != 0; }

// The hue sectors shared by the colourising and HSV_To_RGB; false for a
// sector past the sixth (a hue of 360 or more, or none).
bool HueSector(float h, float s, float v, float& r, float& g, float& b) {
    const float x = h / 60.0f;
    const float sector = std::floor(x);
    // The range test is negated so that a hue that is not a number fails as well. A false return
    // leaves r, g and b untouched.
    if (!(sector >= 0.0f && sector <= 5.0f)) return false;
    const int i = static_cast<int>(sector);
    // f is the position inside the 60 degree sector. For hue 90 with s and v at 1, x is 1.5, the
    // sector is 1 and f is 0.5; p is then 0, q and t are 0.5, and the result is (0.5, 1, 0).
    const float f = x - sector;
    const float p = v * (1.0f - s);
    const float q = v * (1.0f - s * f);
    const float t = v * (1.0f - s * (1.0f - f));
    switch (i) {
        case 0: r = v, g = t, b = p; break;
        case 1: r = q, g = v, b = p; break;
        case 2: r = p, g = v, b = t; break;
        case 3: r = p, g = q, b = v; break;
        case 4: r = t, g = p, b = v; break;
        default: r = v, g = p, b = q; break;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------- object

std::set<std::string>& KRMenu::FailedFonts() {
    // One set serves all the font sets of the screens. The constructor of the menu empties it, so
    // a new menu object gives the files another try.
    static std::set<std::string> failed;
    return failed;
}

KRMenu::KRMenu(QLThreadedInput* input)
    : mpThreadedInput(input),
      mpDrawManager(QLDrawManager::mpDrawManager),
      mpResourceManager(QLResourceManager::mpResourceManager),
      mpCampaignManager(KRCampaign::mpCampaignManager),
      muwRequest(KRMenuRequestNone) {
    mpInstance = this;
    zarsdlfw_in_game_menu_hook = &InGameMenuHook;
    FailedFonts().clear();
}

KRMenu::~KRMenu() {
    // The list holds plain pointers, so the records are deleted before the list itself is taken
    // down.
    for (KRMenuSentence* sentence : mlistSentences) delete sentence;
    mlistSentences.Destroy();
    if (zarsdlfw_in_game_menu_hook == &InGameMenuHook) zarsdlfw_in_game_menu_hook = nullptr;
    // Cleared only while it still points here, so that destroying an older menu leaves the pointer
    // to a newer one in place.
    if (mpInstance == this) mpInstance = nullptr;
}

// ---------------------------------------------------------------- layout

KRPlayerProfile* KRMenu::FindActiveProfile() {
    // The manager reports a missing active profile on every ask; ask only
    // when there are profiles to be active.
    if (KRPlayerProfileManager::mInstance.GetProfileCount() == 0) return nullptr;
    return KRPlayerProfileManager::mInstance.GetActiveProfile();
}

// The active profile's stored resolution and offset come first. Without a profile the size is the
// draw manager's, or 640 by 480 when there is none, and the offset centres a 640 by 480 layout on
// it: 1024 by 768 gives (192, 144).
void KRMenu::GetScreenResolution(QLGeoVector2D& resolution, QLGeoVector2D& offset) const {
    if (const KRPlayerProfile* profile = FindActiveProfile()) {
        resolution = profile->mGraphicConfig.mvectorResolution;
        offset = profile->mGraphicConfig.mvectorOffset;
        return;
    }
    // The global pointer is the fallback when the member is null, which covers a draw manager
    // created after this object.
    const QLDrawManager* draw = mpDrawManager != nullptr ? mpDrawManager : QLDrawManager::mpDrawManager;
    resolution = draw != nullptr ? QLGeoVector2D(draw->musScreenWidth, draw->musScreenHeight)
                                 : QLGeoVector2D(640.0f, 480.0f);
    offset = QLGeoVector2D((resolution.x - 640.0f) / 2.0f, (resolution.y - 480.0f) / 2.0f);
}

// Shifts the caller's own box and returns it for chaining. A box must pass through here only once,
// as a second call would add the offset again.
QLGeoBoundingBox2D& KRMenu::AdjustToResolution(QLGeoBoundingBox2D& box) const {
    QLGeoVector2D resolution, offset;
    GetScreenResolution(resolution, offset);
    box += offset;
    return box;
}

QLGeoPoint2D& KRMenu::AdjustToResolution(QLGeoPoint2D& point) const {
    QLGeoVector2D resolution, offset;
    GetScreenResolution(resolution, offset);
    point += offset;
    return point;
}

QLGeoVector2D& KRMenu::AdjustToResolution(QLGeoVector2D& vector) const {
    QLGeoVector2D resolution, offset;
    GetScreenResolution(resolution, offset);
    vector.x += offset.x;
    vector.y += offset.y;
    return vector;
}

// Moves the box without resizing it: with its centre at (50, 50) and the point at (320, 240), it
// shifts by (270, 190).
QLGeoBoundingBox2D& KRMenu::CenterBoxOnPoint(QLGeoBoundingBox2D& box, const QLGeoPoint2D& point) const {
    box += point - box.GetCenter();
    return box;
}

KRMenu::ScreenLayout::ScreenLayout(const KRPlayerProfile* profile) {
    if (profile == nullptr) return;
    resolution = profile->mGraphicConfig.mvectorResolution;
    offset = profile->mGraphicConfig.mvectorOffset;
}

// ---------------------------------------------------------------- backgrounds

namespace {

// Stretches `picture` across the width of `screen` (W x H), centred
// vertically at its own height.
void PanInto(QLDrawManager& draw, uint32_t picture, uint32_t screen, int width, int height) {
    const int w = draw.GetWidth(picture);
    const int h = draw.GetHeight(picture);
    const QLGeoBoundingBox2D source(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h));
    // Half the spare height goes above the picture: one 400 high on a screen 600 high fills rows
    // 100 to 500. A picture taller than the screen gets a negative top.
    const QLGeoBoundingBox2D destination(0.0f, static_cast<float>((height - h) / 2), static_cast<float>(width),
                                         static_cast<float>(h / 2 + height / 2));
    draw.Blit(picture, &source, screen, &destination, 0);
}

}  // namespace

// Returns a new 16-bit surface of the screen's size, or 0 without a draw manager. The surface is
// neither stored nor deleted here, so it is the caller's to keep track of.
unsigned KRMenu::CreateBackgroundFromPanPicture(unsigned resourceId) {
    if (mpDrawManager == nullptr) return 0;
    QLGeoVector2D resolution, offset;
    GetScreenResolution(resolution, offset);
    const int width = static_cast<int>(resolution.x);
    const int height = static_cast<int>(resolution.y);
    const uint32_t background =
        mpDrawManager->CreateSurface(static_cast<uint16_t>(width), static_cast<uint16_t>(height), 16);
    uint32_t picture = 0;
    // A background the resource manager cannot give has been reported by
    // it, once: the screen stays black.
    if (mpResourceManager != nullptr && mpResourceManager->GetSurfaceForResource(resourceId, 0u, picture) &&
        picture != 0) {
        PanInto(*mpDrawManager, picture, background, width, height);
        // The pixels are in the background by now, so the resource can be given up. This happens
        // only after a successful request for it.
        mpResourceManager->DismissResource(resourceId);
    }
    return background;
}

unsigned KRMenu::CreateBackgroundFromPanPicture(const std::string& fileName) {
    if (mpDrawManager == nullptr) return 0;
    QLGeoVector2D resolution, offset;
    GetScreenResolution(resolution, offset);
    const int width = static_cast<int>(resolution.x);
    const int height = static_cast<int>(resolution.y);
    QLPictureSixteen picture;
    const bool loaded = picture.LoadFromFile(fileName);
    if (!loaded)
        QLError(false, kMenuSource, __LINE__, "Unable to load the background picture '%s' for the menu.",
                fileName.c_str());
    // PanInto copies between surfaces, so the loaded picture first goes into one of its own size.
    // The number stays 0 if loading or conversion fails, and the background is then returned
    // without a picture.
    uint32_t temporary = 0;
    if (loaded && picture.GetWidth() != 0 && picture.GetHeight() != 0) {
        temporary = mpDrawManager->CreateSurface(picture.GetWidth(), picture.GetHeight(), 16);
        if (temporary != 0 && !picture.SaveToSurface(mpDrawManager, temporary)) {
            mpDrawManager->DeleteSurface(temporary);
            temporary = 0;
        }
    }
    const uint32_t background =
        mpDrawManager->CreateSurface(static_cast<uint16_t>(width), static_cast<uint16_t>(height), 16);
    if (temporary != 0) {
        PanInto(*mpDrawManager, temporary, background, width, height);
        mpDrawManager->DeleteSurface(temporary);
    }
    return background;
}

// ---------------------------------------------------------------- screen steps

std::wstring KRMenu::Label(uint32_t id) const {
    std::wstring text;
    // Without a resource manager the label is simply empty.
    if (mpResourceManager != nullptr) mpResourceManager->GetStringForResource(kStringTable, id, text);
    return text;
}

void KRMenu::AddButtonColumn(std::span<TextButton> buttons, std::span<const uint32_t> captions,
                             QLGeoBoundingBox2D box, KRFrameWnd& window, const ScreenFonts& fonts) const {
    for (size_t i = 0; i < buttons.size(); ++i) {
        // Captions are read with the button's index, so there must be at least as many captions as
        // buttons. The same index is passed on to the button as its number.
        buttons[i].Create(Label(captions[i]), box, static_cast<uint32_t>(i), QLUIRenderer::kNoResource,
                          mpResourceManager);
        buttons[i].mbEnabled = true;
        fonts.SetButtonFonts(buttons[i].mRenderer);
        // The window's group keeps only the address, so the buttons must outlive their use in it.
        window.AddGroupableWidget(&buttons[i]);
        // The box was passed by value, so stepping it down the column does not move the caller's
        // box.
        box += QLGeoVector2D(0.0f, kButtonStep);
    }
}

void KRMenu::SetCaption(TextButton& button, const std::wstring& caption) {
    // The button keeps the box its panel was laid out for: a caption too
    // wide for it is cut at its edges rather than drawn over the panel's
    // frame, so every caption is worded to fit.
    button.mstrName = caption;
    // The renderer has its own text, so changing only the name would leave the old caption on
    // screen.
    button.mRenderer.mText = caption;
}

void KRMenu::DrawPlayTime(unsigned surface, const QLGeoVector2D& resolution) const {
    const KRTitbits* titbits = KRTitbits::mpTitbitsManager;
    // The tooltip's renderer is borrowed for this line, so nothing is drawn while the titbits
    // manager or that renderer is absent. Surface 0 is refused.
    if (titbits == nullptr || titbits->mpTooltipRenderer == nullptr || surface == 0) return;
    const unsigned minutes = KRGame::mpInstance != nullptr ? KRGame::mpInstance->muwPlayMinutes : 0;
    // Builds the first label, a colon, the minutes and the second label. Minutes are 0 without a
    // game instance, and at most 511 characters are drawn.
    const std::wstring line = Label(165) + L" : " + std::to_wstring(minutes) + L" " + Label(166);
    // A margin keeps the line's last letter and its top off the screen's
    // edges.
    titbits->mpTooltipRenderer->Render_b(
        line.substr(0, 511), surface,
        QLGeoBoundingBox2D(0.0f, kPlayTimeMargin, resolution.x - kPlayTimeMargin, resolution.y),
        QLFontRenderer::AlignRight, 0);
}

bool KRMenu::QuickSaveExists() {
    const KRPlayerProfile* profile = KRPlayerProfileManager::mInstance.GetActiveProfile();
    return profile != nullptr && QLFile::Exists(profile->GetSaveGameDirectory() + "quicksave");
}

bool KRMenu::RequestQuickLoad(const QLInputKeyboardState& keys, uint16_t key) {
    // Code 0 is refused, and codes above 255 must be as well, because the cast to 8 bits would
    // turn them into another key: 300 would become 44.
    if (key == 0 || key > 255 || keys[static_cast<uint8_t>(key)] == 0 || !QuickSaveExists()) return false;
    const KRPlayerProfile* profile = KRPlayerProfileManager::mInstance.GetActiveProfile();
    muwRequestedLevel = static_cast<uint16_t>(profile != nullptr ? profile->mulCurrentLevel : 0);
    mstringSaveGameFile = "quicksave";
    // Only a request is recorded here. The loading is left to whoever reads it through
    // GetLoadRequest or GetRequest.
    muwRequest = KRMenuRequestLoadGame;
    mLoadReason = KRReadReason::kQuickLoad;
    return true;
}

void KRMenu::CopyCursorIntoUi(QLUI& ui) {
    // The input code keeps its own pointer position; the copy makes the ui start from where the
    // cursor really is.
    if (QLUIMouse* mouse = ui.GetMouse()) mouse->mpointPosition = QLThreadedInput::mpointPosition;
}

void KRMenu::OpenScreenWindow(QLUI& ui, KRFrameWnd& window, const QLGeoVector2D& resolution,
                              QLInputMouseState& mouse, QLInputKeyboardState& keys) const {
    ui.AttachToDisplay(0);
    // This pass runs before the new window is added, so the window does not take part in it.
    ui.InputLoop(mouse, keys, true);
    // Empties the group of a window that may have been used before. Buttons added before this
    // method is called would be lost from it.
    window.ClearGroup();
    window.Create(L"Main Window", QLGeoBoundingBox2D(0.0f, 0.0f, resolution.x, resolution.y), 0, 0,
                  mpResourceManager);
    ui.RemoveWindow(nullptr);
    ui.AddWindow(&window);
}

KRMenu::ScreenFonts::ScreenFonts(std::initializer_list<FontFile> more) {
    static const char* const kButtonPaths[kButtonLooks] = {
        "Data\\Interface\\Fonts\\buttons_0.fnt", "Data\\Interface\\Fonts\\buttons_1.fnt",
        "Data\\Interface\\Fonts\\buttons_2.fnt", "Data\\Interface\\Fonts\\buttons_3.fnt",
    };
    // Adds one font and one renderer slot for each path, with a null renderer on failure, so
    // positions stay fixed: 0 to 3 are the button looks, and the further files follow from 4 in
    // the order given.
    auto load = [this](const char* path, unsigned flags) {
        mpFonts.push_back(std::make_unique<QLFont>());
        QLFont* font = mpFonts.back().get();
        // A font that failed is reported once and not tried again: every
        // screen asks for the same files.
        std::set<std::string>& failed = FailedFonts();
        const bool loaded = failed.count(path) == 0 && font->LoadFromFile(path);
        if (!loaded && failed.insert(path).second)
            QLError(false, kMenuSource, __LINE__, "Unable to load the menu font '%s': %s; its texts are not shown", path,
                    QLFile::Exists(path) ? "the file is damaged" : "the file is missing");
        mpRenderers.push_back(loaded ? std::make_unique<QLFontRenderer>(font, flags) : nullptr);
    };
    for (const char* path : kButtonPaths) load(path, 0);
    for (const FontFile& file : more) load(file.path, file.flags);
}

KRMenu::ScreenFonts::~ScreenFonts() {
    // Renderers before the fonts they draw.
    for (auto& renderer : mpRenderers) renderer.reset();
}

void KRMenu::ScreenFonts::SetButtonFonts(QLUIRendererText& renderer) const {
    renderer.SetFont(Button(0), Button(1), Button(2), Button(3));
}

void KRMenu::ShowScreenBackground(QLUI& ui, unsigned background) const {
    ui.mulBackgroundSurface = background;
    if (mpDrawManager != nullptr) {
        // Drawn, flipped and drawn again, so that both the picture now shown and the surface for
        // the next frame hold the background.
        mpDrawManager->Blit(background, nullptr, 0, nullptr, 0);
        mpDrawManager->Flip();
        mpDrawManager->Blit(background, nullptr, 0, nullptr, 0);
    }
    if (mpThreadedInput != nullptr) mpThreadedInput->ClearBackgroundStack();
}

void KRMenu::BeginScreenInput(QLUI& ui) const {
    QLThreadedInput::SetCursor(kMenuCursor, true);
    CopyCursorIntoUi(ui);
    // Emptied last, so that input queued before this point is not handled by the new screen.
    QLThreadedInput::CleanUpInputs();
}

void KRMenu::ResumeScreenAfterSubScreen(QLUI& ui) const {
    // Input queued during the sub-screen is stale; input given while the
    // restore flips the screen is not, so the queue is emptied first.
    QLThreadedInput::CleanUpInputs();
    if (mpThreadedInput != nullptr) mpThreadedInput->ClearBackgroundStack();
    CopyCursorIntoUi(ui);
    ui.Restore();
}

// Gives the text that RunScreenLoop writes to the place log. A screen not listed here appears with
// its number.
std::string KRMenu::ScreenName(KRMenuScreen screen) const {
    switch (screen) {
        case KRMenuScreenMainMenu: return "the main menu";
        case KRMenuScreenPlayerMenu: return "the player menu";
        case KRMenuScreenMovieMenu: return "the movie menu";
        case KRMenuScreenCampaignMap: return "the campaign map";
        case KRMenuScreenConfirmation: return "a box";
        case KRMenuScreenGameMenu:
            // One screen value serves three uses of the in-game menu, and the level menu code
            // tells them apart.
            return mLevelMenuCode == KRInGameMenuCodeBriefing ? "the in-game menu of the briefing"
                   : mLevelMenuCode == KRInGameMenuCodeRetry  ? "the retry menu"
                                                              : "the in-game menu";
        case KRMenuScreenLoadMenu: return "the load list";
        case KRMenuScreenSaveMenu: return "the save list";
        case KRMenuScreenDebriefing: return "the debriefing";
        case KRMenuScreenPause: return "the pause";
        case KRMenuScreenOptions: return "the options";
        case KRMenuScreenOptionGraphics: return "the graphics options";
        case KRMenuScreenOptionSound: return "the sound options";
        case KRMenuScreenOptionShortcut: return "the key options";
        default: return "screen " + std::to_string(static_cast<int>(screen));
    }
}

// One round waits while the program is inactive, logs the screen, drains the input, then prepares
// and draws a frame. The flag finished is a reference that the callbacks can change during the
// round. It is therefore tested again after the draining and after beforeFrame, so that a screen
// that has ended draws no further frame.
void KRMenu::RunScreenLoop(KRMenuScreen screen, QLUI& ui, QLInputMouseState& mouse, QLInputKeyboardState& keys,
                           const bool& finished, const ScreenLoopSteps& steps) const {
    // The screen that opened this one shows again when it ends.
    struct Shown {
        uint16_t& current;
        const uint16_t before;
        // Restoring in a destructor covers the break paths and an exception as well as the normal
        // end.
        ~Shown() { current = before; }
    } shown{muwScreen, muwScreen};
    muwScreen = screen;
    bool restorePending = false;
    unsigned frame = 0;
    while (!finished && !zarsdlfw_quit) {
        if (!WaitWhileInactive(restorePending)) break;
        // Once the screen takes input, and again after a sub-screen.
        KRPlaceLog::Screen(ScreenName(screen));
        DrainScreenInputs(ui, mouse, keys, steps);
        if (finished || zarsdlfw_quit) break;
        // On a false answer the round is given up without drawing, and the loop goes back to the
        // wait at its top.
        if (!PrepareScreenFrame(ui, keys, restorePending)) continue;
        if (steps.beforeFrame) steps.beforeFrame();
        if (finished) break;
        EndScreenFrame(ui, frame, steps.overlay);
        if (steps.afterFrame) steps.afterFrame();
    }
}

bool KRMenu::WaitWhileInactive(bool& restorePending) {
    while (!active && !zarsdlfw_quit) {
        // Only notes that a restore is due; PrepareScreenFrame carries it out once the program is
        // active again.
        restorePending = true;
        Toolbox::WaitAndProcessMessage();
    }
    return !zarsdlfw_quit;
}

void KRMenu::DrainScreenInputs(QLUI& ui, QLInputMouseState& mouse, QLInputKeyboardState& keys,
                               const ScreenLoopSteps& steps) {
    // Bound to a name of its own because the counter inside the loop below hides the parameter
    // steps.
    const std::function<bool(const QLUIEvent&)>& onReport = steps.onReport;
    bool going = true;
    // The body runs once even with an empty queue, so the ui gets an input pass in each round and
    // not only when something was queued.
    do {
        QLThreadedInput::PopInput(mouse, keys);
        // A false answer ends the draining before the ui sees this input, and whatever is still
        // queued waits for the next round.
        if (steps.afterPop && !steps.afterPop(keys)) break;
        // A chain holds one record per widget and window; the bound only
        // guards against a looped chain.
        int steps = 0;
        // A handler that returns false stops the walk along this chain and also the draining of
        // the queue.
        for (const QLUIEvent* event = ui.InputLoop(mouse, keys, false); going && event != nullptr && steps < 4096;
             event = event->mpNext, ++steps)
            going = onReport(*event);
        // The same motion must not be applied twice.
        mouse.mswX = mouse.mswY = mouse.mswWheel = 0;
        // A quit request (a report's redraw pumps the window's events)
        // leaves the rest of the queue unhandled.
    } while (going && !zarsdlfw_quit && QLThreadedInput::GetNumberOfInputs() != 0);
}

bool KRMenu::PrepareScreenFrame(QLUI& ui, QLInputKeyboardState& keys, bool& restorePending) {
    if (Toolbox::DoesWeSwitchToDesktop(keys)) {
        restorePending = true;
        return false;
    }
    if (restorePending) {
        ui.Restore();
        restorePending = false;
    }
    return true;
}

void KRMenu::EndScreenFrame(QLUI& ui, unsigned& frame, const std::function<void()>& overlay) const {
    // The overlay follows the widgets so that it lies on top of them, and precedes the mouse step.
    // The push and pop of the mouse background enclose the flip and must stay paired in this
    // order.
    ui.RefreshLoop(frame);
    if (overlay) overlay();
    if (mpThreadedInput != nullptr) mpThreadedInput->PushMouseBackground();
    if (mpDrawManager != nullptr) mpDrawManager->Flip();
    if (mpThreadedInput != nullptr) mpThreadedInput->PopMouseBackground();
    ++frame;
    Toolbox::ProcessMessage();
}

// ---------------------------------------------------------------- colours

bool KRMenu::ColorizeSurface(unsigned surface, unsigned short hue, float factor) {
    // Takes saturation and value from a pixel's scaled channels and rebuilds the colour with the
    // given hue. False means that the surface could not be reached and no pixel was changed.
    if (mpDrawManager == nullptr) return false;
    QLDrawViewport viewport;
    if (!mpDrawManager->GetSurfaceViewport(surface, viewport, QLDrawManager::kLockRead | QLDrawManager::kLockWrite) ||
        viewport.mpPixels == nullptr) {
        // The lock may be held although no pixels were given, so it has to be released on this
        // path too.
        if (viewport.mbLocked) mpDrawManager->ReleaseSurfaceViewport(viewport);
        return false;
    }
    // The pitch is in bytes while row steps over 16-bit pixels, hence the halving. A pitch of 1284
    // gives 642 pixels, which may be more than the visible width.
    const size_t rowStep = (viewport.mulPitch & ~1u) / 2;
    uint16_t* row = viewport.mpPixels;
    for (uint16_t y = 0; y < viewport.musHeight; ++y, row += rowStep) {
        for (uint16_t x = 0; x < viewport.musWidth; ++x) {
            const uint16_t pixel = row[x];
            const float r = static_cast<float>(QLColor::Red565(pixel)) / 32.0f * 2.0f * factor;
            const float g = static_cast<float>(QLColor::Green565(pixel)) / 64.0f * factor;
            const float b = static_cast<float>(QLColor::Blue565(pixel)) / 32.0f * factor;
            const float v = std::max({r, g, b});
            float red = 0.0f, green = 0.0f, blue = 0.0f;
            // Black stays black, and skipping it avoids a division by zero in the saturation.
            if (v != 0.0f) {
                const float s = (v - std::min({r, g, b})) / v;
                if (s == 0.0f) {
                    red = green = blue = v;
                } else if (!HueSector(static_cast<float>(hue), s, v, red, green, blue)) {
                    // With a hue of 360 or more the pixel keeps its own hue and only the scaling
                    // takes effect.
                    red = r, green = g, blue = b;
                }
            }
            const int newRed = static_cast<int>(red * 32.0f);
            const int newGreen = static_cast<int>(green * 64.0f);
            const int newBlue = static_cast<int>(blue * 32.0f);
            row[x] = QLColor::Join565(newRed, newGreen, newBlue);
        }
    }
    mpDrawManager->ReleaseSurfaceViewport(viewport);
    return true;
}

void KRMenu::HSV_To_RGB(float h, float s, float v, float& r, float& g, float& b) {
    // Grey needs no hue and is handled first, so the hue of 360 that RGB_To_HSV gives for black
    // does not reach HueSector. With such a hue and a saturation above 0 the outputs keep the
    // values they came with.
    if (s == 0.0f) {
        r = g = b = v;
        return;
    }
    HueSector(h, s, v, r, g, b);
}

void KRMenu::RGB_To_HSV(float r, float g, float b, float& h, float& s, float& v) {
    v = std::max({r, g, b});
    if (v == 0.0f) {
        s = 0.0f;
        h = 360.0f;
        return;
    }
    const float d = v - std::min({r, g, b});
    s = d / v;
    if (d == 0.0f) {
        // Grey: any hue will do.
        h = 0.0f;
        return;
    }
    // The strongest channel chooses the base, 0 for red, 2 for green and 4 for blue, in units of
    // 60 degrees. The colour (1, 0, 0.5) gives -0.5, so -30 degrees, which the wrap at the end
    // turns into 330.
    if (r == v)
        h = (g - b) / d;
    else if (g == v)
        h = (b - r) / d + 2.0f;
    else
        h = (r - g) / d + 4.0f;
    h *= 60.0f;
    if (h < 0.0f) h += 360.0f;
}

// ---------------------------------------------------------------- objectives

void KRMenu::AddSentence(unsigned id) {
    // The list owns the new record, which starts as not done. An id already in the list is added
    // again.
    mlistSentences.InsertLast(new KRMenuSentence{0, id});
    mbSentencesChanged = true;
}

void KRMenu::DoneSentence(unsigned id) {
    // The walk goes on after a match, so an id that was added twice is marked in both records.
    for (KRMenuSentence* sentence : mlistSentences) {
        if (sentence->mulSentenceId != id) continue;
        sentence->mulDone = 1;
        mbSentencesChanged = true;
    }
}

void KRMenu::ClearSentences() {
    for (KRMenuSentence* sentence : mlistSentences) delete sentence;
    mlistSentences.Destroy();
    // Set even if the list was already empty. Serialize relies on this when reading, as it sets no
    // flag of its own.
    mbSentencesChanged = true;
}

bool KRMenu::TakeSaveTitle(std::wstring& title) {
    // Handing out the title uses up the request, so a second call returns false. Without such a
    // request the caller's title is left alone.
    if (muwRequest != KRMenuRequestSaveTitle) return false;
    title = mwstringSaveTitle;
    muwRequest = KRMenuRequestNone;
    return true;
}

bool KRMenu::GetLoadRequest(std::string& name) const {
    // Unlike TakeSaveTitle, this leaves the request pending until ClearLoadRequest or ClearRequest
    // ends it.
    if (muwRequest != KRMenuRequestLoadGame) return false;
    name = mstringSaveGameFile;
    return true;
}

void KRMenu::ClearLoadRequest() {
    // A request of another kind is left standing.
    if (muwRequest == KRMenuRequestLoadGame) muwRequest = KRMenuRequestNone;
}

uint16_t KRMenu::GetRequest(uint16_t& level, std::string& file) const {
    // Both values are filled in whatever the request is, so they may be left over from an earlier
    // one; the returned code decides whether they matter.
    level = muwRequestedLevel;
    file = mstringSaveGameFile;
    return muwRequest;
}

void KRMenu::ClearRequest() { muwRequest = KRMenuRequestNone; }

bool KRMenu::Serialize(QLFile& file) {
    auto failed = [&file]() {
        return file.ReportFailure(kMenuSource, __LINE__);
    };
    if (!file.mbRead) {
        // The count is 16 bits: never write more records than it tells.
        const int total = std::min(mlistSentences.Count(), 0xFFFF);
        // With 70000 sentences the count is 65535, and the loop below stops after that many
        // records, so count and content agree.
        uint16_t count = static_cast<uint16_t>(total);
        if (QLSerializeField(file, count) < 0) return failed();
        int written = 0;
        for (KRMenuSentence* sentence : mlistSentences) {
            if (written++ == total) break;
            // The done mark comes before the id, and the reading loop below depends on the same
            // order.
            if (QLSerializeField(file, sentence->mulDone) < 0 || QLSerializeField(file, sentence->mulSentenceId) < 0)
                return failed();
        }
        return true;
    }
    // The old records go before the count is read, so a read that fails part-way leaves only the
    // records read up to then.
    ClearSentences();
    uint16_t count = 0;
    if (QLSerializeField(file, count) < 0) return failed();
    for (uint16_t i = 0; i < count; ++i) {
        // Read into a local first, so that a failed read neither leaks a record nor adds a
        // half-filled one.
        KRMenuSentence record;
        if (QLSerializeField(file, record.mulDone) < 0 || QLSerializeField(file, record.mulSentenceId) < 0)
            return failed();
        mlistSentences.InsertLast(new KRMenuSentence(record));
    }
    return true;
}
