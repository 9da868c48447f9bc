#include "game/menus/KRMenu.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>

#include "game/session/KRCampaign.h"
#include "game/session/KRDynamicSaveGame.h"
#include "game/menus/KRFrameWnd.h"
#include "game/level/KRGraphicConfig.h"
#include "game/session/KRPlayerProfile.h"
#include "game/session/KRPlayerProfileManager.h"
#include "game/menus/KRWidgetInputField.h"
#include "game/menus/KRWidgetListBox.h"
#include "game/menus/KRWidgetMenuTextButton.h"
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
#include "ui/widgets/QLUIRendererListbox.h"
#include "ui/widgets/QLUIRendererText.h"
#include "game/Toolbox.h"
#include "platform/zarsdlfw.h"
#include "platform/zarsdlfw_boot.h"

uint8_t in_game_menu = 0;
KRMenu* KRMenu::mpInstance = nullptr;

namespace {

constexpr const char* kSource = "code/Game/KRMenu";
constexpr uint32_t kStringTable = 202;
constexpr unsigned short kMenuCursor = 110;
constexpr uint32_t kConfirmationBoxPicture = 259;
constexpr uint32_t kMainMenuBackground = 240;

// Fonts beside the button looks.
constexpr const char* kEntriesFont = "Data\\Interface\\Fonts\\entries_1.fnt";
constexpr const char* kEntriesDisabledFont = "Data\\Interface\\Fonts\\entries_0.fnt";
constexpr const char* kTitleFont = "Data\\interface\\Fonts\\title.fnt";
constexpr const char* kListFonts[3] = {
    "Data\\interface\\Fonts\\list_0.fnt",
    "Data\\interface\\Fonts\\list_1.fnt",
    "Data\\interface\\Fonts\\list_2.fnt",
};

using TextButton = KRWidgetMenuTextButton<QLUIRendererText>;

bool InGameMenuHook() { return in_game_menu != 0; }

// Text `id` of the menus' string table; empty when it cannot be had.
std::wstring Label(QLResourceManager* resources, uint32_t id) {
    std::wstring text;
    if (resources != nullptr) resources->GetStringForResource(kStringTable, id, text);
    return text;
}

void CopyCursorIntoUi(QLUI& ui) {
    if (QLUIMouse* mouse = ui.GetMouse()) mouse->mpointPosition = QLThreadedInput::mpointPosition;
}

// Attaches the UI to the screen, primes its keyboard and mouse, and makes
// a fresh "Main Window" over the whole screen its only window.
void OpenScreenWindow(QLUI& ui, KRFrameWnd& window, const QLGeoVector2D& resolution, QLResourceManager* resources,
                      QLInputMouseState& mouse, QLInputKeyboardState& keys) {
    ui.AttachToDisplay(0);
    ui.InputLoop(mouse, keys, true);
    window.ClearGroup();
    window.Create(L"Main Window", QLGeoBoundingBox2D(0.0f, 0.0f, resolution.x, resolution.y), 0, 0, resources);
    ui.RemoveWindow(nullptr);
    ui.AddWindow(&window);
}

// The hue sectors shared by the colourising and HSV_To_RGB; false for a
// sector past the sixth (a hue of 360 or more, or none).
bool HueSector(float h, float s, float v, float& r, float& g, float& b) {
    const float x = h / 60.0f;
    const float sector = std::floor(x);
    if (!(sector >= 0.0f && sector <= 5.0f)) return false;
    const int i = static_cast<int>(sector);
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

KRMenu::KRMenu(QLThreadedInput* input)
    : mpThreadedInput(input),
      mpDrawManager(QLDrawManager::mpDrawManager),
      mpResourceManager(QLResourceManager::mpResourceManager),
      mpCampaignManager(KRCampaign::mpCampaignManager),
      muwRequest(KRMenuRequestNone) {
    mpInstance = this;
    zarsdlfw_in_game_menu_hook = &InGameMenuHook;
}

KRMenu::~KRMenu() {
    for (KRMenuSentence* sentence : mlistSentences) delete sentence;
    mlistSentences.Destroy();
    if (zarsdlfw_in_game_menu_hook == &InGameMenuHook) zarsdlfw_in_game_menu_hook = nullptr;
    if (mpInstance == this) mpInstance = nullptr;
}

// ---------------------------------------------------------------- layout

KRPlayerProfile* KRMenu::FindActiveProfile() {
    // The manager reports a missing active profile on every ask; ask only
    // when there are profiles to be active.
    if (KRPlayerProfileManager::mInstance.GetProfileCount() == 0) return nullptr;
    return KRPlayerProfileManager::mInstance.GetActiveProfile();
}

void KRMenu::GetScreenResolution(QLGeoVector2D& resolution, QLGeoVector2D& offset) const {
    if (const KRPlayerProfile* profile = FindActiveProfile()) {
        resolution = profile->mGraphicConfig.mvectorResolution;
        offset = profile->mGraphicConfig.mvectorOffset;
        return;
    }
    const QLDrawManager* draw = mpDrawManager != nullptr ? mpDrawManager : QLDrawManager::mpDrawManager;
    resolution = draw != nullptr ? QLGeoVector2D(draw->musScreenWidth, draw->musScreenHeight)
                                 : QLGeoVector2D(640.0f, 480.0f);
    offset = QLGeoVector2D((resolution.x - 640.0f) / 2.0f, (resolution.y - 480.0f) / 2.0f);
}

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

QLGeoBoundingBox2D& KRMenu::CenterBoxOnPoint(QLGeoBoundingBox2D& box, const QLGeoPoint2D& point) const {
    box += point - box.GetCenter();
    return box;
}

// ---------------------------------------------------------------- backgrounds

namespace {

// Stretches `picture` across the width of `screen` (W x H), centred
// vertically at its own height.
void PanInto(QLDrawManager& draw, uint32_t picture, uint32_t screen, int width, int height) {
    const int w = draw.GetWidth(picture);
    const int h = draw.GetHeight(picture);
    const QLGeoBoundingBox2D source(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h));
    const QLGeoBoundingBox2D destination(0.0f, static_cast<float>((height - h) / 2), static_cast<float>(width),
                                         static_cast<float>(h / 2 + height / 2));
    draw.Blit(picture, &source, screen, &destination, 0);
}

}  // namespace

unsigned KRMenu::CreateBackgroundFromPanPicture(unsigned resourceId) {
    if (mpDrawManager == nullptr) return 0;
    QLGeoVector2D resolution, offset;
    GetScreenResolution(resolution, offset);
    const int width = static_cast<int>(resolution.x);
    const int height = static_cast<int>(resolution.y);
    const uint32_t background =
        mpDrawManager->CreateSurface(static_cast<uint16_t>(width), static_cast<uint16_t>(height), 16);
    uint32_t picture = 0;
    if (mpResourceManager == nullptr || !mpResourceManager->GetSurfaceForResource(resourceId, 0u, picture) ||
        picture == 0) {
        QLError(false, kSource, __LINE__, "Unable to read a background surface from the resource file (id = %d)",
                static_cast<int>(resourceId));
    } else {
        PanInto(*mpDrawManager, picture, background, width, height);
    }
    if (mpResourceManager != nullptr) mpResourceManager->DismissResource(resourceId);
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
        QLError(false, kSource, __LINE__, "Unable to load the background picture '%s' for the menu.",
                fileName.c_str());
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

KRMenu::ScreenFonts::ScreenFonts(std::initializer_list<FontFile> more) {
    static const char* const kButtonPaths[kButtonLooks] = {
        "Data\\Interface\\Fonts\\buttons_0.fnt", "Data\\Interface\\Fonts\\buttons_1.fnt",
        "Data\\Interface\\Fonts\\buttons_2.fnt", "Data\\Interface\\Fonts\\buttons_3.fnt",
    };
    auto load = [this](const char* path, unsigned flags) {
        mpFonts.push_back(std::make_unique<QLFont>());
        QLFont* font = mpFonts.back().get();
        mpRenderers.push_back(font->LoadFromFile(path) ? std::make_unique<QLFontRenderer>(font, flags) : nullptr);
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
        mpDrawManager->Blit(background, nullptr, 0, nullptr, 0);
        mpDrawManager->Flip();
        mpDrawManager->Blit(background, nullptr, 0, nullptr, 0);
    }
    if (mpThreadedInput != nullptr) mpThreadedInput->ClearBackgroundStack();
}

void KRMenu::BeginScreenInput(QLUI& ui) const {
    QLThreadedInput::SetCursor(kMenuCursor, true);
    CopyCursorIntoUi(ui);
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

bool KRMenu::WaitWhileInactive(bool& restorePending) {
    while (!active && !zarsdlfw_quit) {
        restorePending = true;
        Toolbox::WaitAndProcessMessage();
    }
    return !zarsdlfw_quit;
}

void KRMenu::DrainScreenInputs(QLUI& ui, QLInputMouseState& mouse, QLInputKeyboardState& keys,
                               const std::function<bool(const QLUIEvent&)>& onReport) {
    bool going = true;
    do {
        QLThreadedInput::PopInput(mouse, keys);
        // A chain holds one record per widget and window; the bound only
        // guards against a looped chain.
        int steps = 0;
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
    ui.RefreshLoop(frame);
    if (overlay) overlay();
    if (mpThreadedInput != nullptr) mpThreadedInput->PushMouseBackground();
    if (mpDrawManager != nullptr) mpDrawManager->Flip();
    if (mpThreadedInput != nullptr) mpThreadedInput->PopMouseBackground();
    ++frame;
    Toolbox::ProcessMessage();
}

// ---------------------------------------------------------------- confirmation box

uint16_t KRMenu::DisplayConfirmationBox(const std::wstring& text, ConfirmationBoxStyle style, QLUI* callerUi,
                                        const QLGeoPoint2D& centre, QLInputKeyboardState* keyboard) const {
    if (mpDrawManager == nullptr) return 1;
    QLDrawManager& draw = *mpDrawManager;
    const std::wstring first = Label(mpResourceManager, style == ConfirmationBoxStyleYesNo ? 125 : 121);
    const std::wstring second = Label(mpResourceManager, style == ConfirmationBoxStyleYesNo ? 126 : 123);

    // A keeps the screen under the box, B shows the box.
    const uint16_t width = draw.musScreenWidth;
    const uint16_t height = draw.musScreenHeight;
    const uint32_t under = draw.CreateSurface(width, height, 16);
    draw.Blit(0, nullptr, under, nullptr, 0);
    const uint32_t shown = draw.CreateSurface(width, height, 16);
    draw.Blit(under, nullptr, shown, nullptr, 0);

    uint32_t picture = 0;
    float pictureWidth = 0.0f, pictureHeight = 0.0f;
    if (mpResourceManager == nullptr || !mpResourceManager->GetSurfaceForResource(kConfirmationBoxPicture, 0u, picture))
        picture = 0;
    if (picture != 0) {
        pictureWidth = draw.GetWidth(picture);
        pictureHeight = draw.GetHeight(picture);
    }
    QLGeoBoundingBox2D box(0.0f, 0.0f, pictureWidth, pictureHeight);
    if (centre.x != 0.0f || centre.y != 0.0f)
        CenterBoxOnPoint(box, centre);
    else
        CenterBoxOnPoint(box, QLGeoPoint2D(static_cast<float>(width / 2), static_cast<float>(height / 2) - 25.0f));
    if (picture != 0) draw.Blit(picture, nullptr, shown, &box, 0);

    const ScreenFonts fonts({{kEntriesFont, 0}});
    const QLGeoVector2D corner(box.GetMin());
    if (QLFontRenderer* entries = fonts.Renderer(0)) {
        const QLGeoBoundingBox2D textBox =
            QLGeoBoundingBox2D(0.0f, 0.0f, 248.0f, 81.0f) + QLGeoVector2D(131.0f, 15.0f) + corner;
        entries->Render_b(text, shown, textBox, QLFontRenderer::AlignCenter, 0);
    }

    KRFrameWnd window(KRFrameWnd::GroupOrientationHorizontal);
    window.Create(L"Main Window", box, 0, 0, mpResourceManager);
    TextButton buttons[2];
    const float columns[2] = {127.0f, 293.0f};
    for (int i = 0; i < 2; ++i) {
        buttons[i].Create(i == 0 ? first : second,
                          QLGeoBoundingBox2D(columns[i], 121.0f, columns[i] + 87.0f, 121.0f + 28.0f),
                          static_cast<uint32_t>(i), QLUIRenderer::kNoResource, mpResourceManager);
        fonts.SetButtonFonts(buttons[i].mRenderer);
        window.AddGroupableWidget(&buttons[i]);
    }

    draw.Blit(shown, nullptr, 0, nullptr, 0);
    draw.Flip();
    draw.Blit(shown, nullptr, 0, nullptr, 0);
    if (mpThreadedInput != nullptr) mpThreadedInput->ClearBackgroundStack();

    std::unique_ptr<QLInputKeyboardState> ownKeyboard;
    if (keyboard == nullptr) {
        ownKeyboard = std::make_unique<QLInputKeyboardState>();
        keyboard = ownKeyboard.get();
    }
    *keyboard = QLInputKeyboardState{};
    QLInputMouseState mouse;
    QLUI ui;
    ui.AttachToDisplay(0);
    ui.mulBackgroundSurface = shown;
    ui.InputLoop(mouse, *keyboard, true);
    ui.AddWindow(&window);
    BeginScreenInput(ui);
    const bool mouseEnabled = QLThreadedInput::mbMouseEnabled;
    const bool instantRefresh = QLThreadedInput::mbInstantRefresh;
    QLThreadedInput::SetMouseEnabled(true);
    QLThreadedInput::SetInstantRefreshMode(false);

    // Closing the window answers the safe choice, the second button.
    uint16_t result = 1;
    bool chosen = false;
    bool restorePending = false;
    unsigned frame = 0;
    while (!chosen) {
        if (!WaitWhileInactive(restorePending)) break;
        DrainScreenInputs(ui, mouse, *keyboard, [&](const QLUIEvent& event) {
            if (event.mulMessage != QLUIMsgClick) return true;
            if (event.mpSource == static_cast<QLWidget*>(&buttons[0])) {
                result = 0;
                chosen = true;
            } else if (event.mpSource == static_cast<QLWidget*>(&buttons[1])) {
                result = 1;
                chosen = true;
            }
            return !chosen;
        });
        if (chosen) break;
        if (!PrepareScreenFrame(ui, *keyboard, restorePending)) continue;
        EndScreenFrame(ui, frame);
    }

    ui.RemoveWindow(nullptr);
    draw.Blit(under, nullptr, 0, nullptr, 0);
    draw.Flip();
    draw.Blit(under, nullptr, 0, nullptr, 0);
    draw.DeleteSurface(under);
    draw.DeleteSurface(shown);
    if (mpResourceManager != nullptr) mpResourceManager->DismissResource(kConfirmationBoxPicture);
    QLThreadedInput::SetMouseEnabled(mouseEnabled);
    QLThreadedInput::SetInstantRefreshMode(instantRefresh);
    QLThreadedInput::CleanUpInputs();
    if (mpThreadedInput != nullptr) mpThreadedInput->ClearBackgroundStack();
    if (callerUi != nullptr) CopyCursorIntoUi(*callerUi);
    return result;
}

// ---------------------------------------------------------------- colours

bool KRMenu::ColorizeSurface(unsigned surface, unsigned short hue, float factor) {
    if (mpDrawManager == nullptr) return false;
    QLDrawViewport viewport;
    if (!mpDrawManager->GetSurfaceViewport(surface, viewport, QLDrawManager::kLockRead | QLDrawManager::kLockWrite) ||
        viewport.mpPixels == nullptr) {
        if (viewport.mbLocked) mpDrawManager->ReleaseSurfaceViewport(viewport);
        return false;
    }
    const size_t rowStep = (viewport.mulPitch & ~1u) / 2;
    uint16_t* row = viewport.mpPixels;
    for (uint16_t y = 0; y < viewport.musHeight; ++y, row += rowStep) {
        for (uint16_t x = 0; x < viewport.musWidth; ++x) {
            const uint16_t pixel = row[x];
            const float r = static_cast<float>(pixel >> 11) / 32.0f * 2.0f * factor;
            const float g = static_cast<float>((pixel >> 5) & 63) / 64.0f * factor;
            const float b = static_cast<float>(pixel & 31) / 32.0f * factor;
            const float v = std::max({r, g, b});
            float red = 0.0f, green = 0.0f, blue = 0.0f;
            if (v != 0.0f) {
                const float s = (v - std::min({r, g, b})) / v;
                if (s == 0.0f) {
                    red = green = blue = v;
                } else if (!HueSector(static_cast<float>(hue), s, v, red, green, blue)) {
                    red = r, green = g, blue = b;
                }
            }
            const int newRed = static_cast<int>(red * 32.0f);
            const int newGreen = static_cast<int>(green * 64.0f);
            const int newBlue = static_cast<int>(blue * 32.0f);
            row[x] = static_cast<uint16_t>((newRed << 11) | ((newGreen & 63) << 5) | (newBlue & 31));
        }
    }
    mpDrawManager->ReleaseSurfaceViewport(viewport);
    return true;
}

void KRMenu::HSV_To_RGB(float h, float s, float v, float& r, float& g, float& b) {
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
    mlistSentences.InsertLast(new KRMenuSentence{0, id});
    mbSentencesChanged = true;
}

void KRMenu::DoneSentence(unsigned id) {
    for (KRMenuSentence* sentence : mlistSentences) {
        if (sentence->mulSentenceId != id) continue;
        sentence->mulDone = 1;
        mbSentencesChanged = true;
    }
}

void KRMenu::ClearSentences() {
    for (KRMenuSentence* sentence : mlistSentences) delete sentence;
    mlistSentences.Destroy();
    mbSentencesChanged = true;
}

bool KRMenu::Serialize(QLFile& file) {
    auto failed = [&file]() {
        QLError(false, kSource, __LINE__, "Serialize failed reason is %s", file.TranslateLastError().c_str());
        return false;
    };
    if (!file.mbRead) {
        // The count is 16 bits: never write more records than it tells.
        const int total = std::min(mlistSentences.Count(), 0xFFFF);
        uint16_t count = static_cast<uint16_t>(total);
        if (QLSerializeField(file, count) < 0) return failed();
        int written = 0;
        for (KRMenuSentence* sentence : mlistSentences) {
            if (written++ == total) break;
            if (QLSerializeField(file, sentence->mulDone) < 0 || QLSerializeField(file, sentence->mulSentenceId) < 0)
                return failed();
        }
        return true;
    }
    ClearSentences();
    uint16_t count = 0;
    if (QLSerializeField(file, count) < 0) return failed();
    for (uint16_t i = 0; i < count; ++i) {
        KRMenuSentence record;
        if (QLSerializeField(file, record.mulDone) < 0 || QLSerializeField(file, record.mulSentenceId) < 0)
            return failed();
        mlistSentences.InsertLast(new KRMenuSentence(record));
    }
    return true;
}

// ---------------------------------------------------------------- main menu

std::wstring KRMenu::FormatProfileSummary(const KRPlayerProfile& profile, size_t episodeCount,
                                          const std::array<std::wstring, 5>& labels) {
    std::wstring text = labels[0] + L" : " + profile.GetName() + L"\n";
    if (profile.mulCurrentLevel < episodeCount)
        text += labels[1] + L" : " + std::to_wstring(profile.mulCurrentLevel + 1ull) + L"\n";
    else
        text += labels[4] + L"\n";
    text += labels[2] + L" : " + std::to_wstring(profile.mulLevelReached) + L"\n";
    text += labels[3] + L" : " + std::to_wstring(profile.mulPlayMinutes) + L" min";
    // The text buffer holds 1023 characters and the terminator.
    if (text.size() > 1023) text.resize(1023);
    return text;
}

bool KRMenu::DisplayMainMenu() {
    if (mpDrawManager == nullptr) return false;
    QLDrawManager& draw = *mpDrawManager;
    QLThreadedInput::SetInstantRefreshMode(false);
    const ScreenFonts fonts({{kEntriesFont, 0}});
    std::array<std::wstring, 5> summaryLabels;
    const uint32_t summaryIds[5] = {153, 154, 155, 156, 190};
    for (int i = 0; i < 5; ++i) summaryLabels[static_cast<size_t>(i)] = Label(mpResourceManager, summaryIds[i]);

    bool result = false;
    bool restart = false;
    do {
        restart = false;
        QLGeoVector2D resolution, offset;
        GetScreenResolution(resolution, offset);
        QLGeoBoundingBox2D buttonBox = QLGeoBoundingBox2D(467.0f, 299.0f, 620.0f, 325.0f) + offset;
        const QLGeoBoundingBox2D summaryBox = QLGeoBoundingBox2D(60.0f, 175.0f, 400.0f, 400.0f) + offset;

        QLUI ui;
        QLInputMouseState mouse;
        QLInputKeyboardState keys;
        KRFrameWnd window(KRFrameWnd::GroupOrientationVertical);
        OpenScreenWindow(ui, window, resolution, mpResourceManager, mouse, keys);

        const uint32_t background = CreateBackgroundFromPanPicture(kMainMenuBackground);
        const QLGeoBoundingBox2D summarySize(0.0f, 0.0f, summaryBox.GetMax().x - summaryBox.GetMin().x,
                                             summaryBox.GetMax().y - summaryBox.GetMin().y);
        const uint32_t summaryCopy = draw.CreateSurface(static_cast<uint16_t>(summarySize.GetMax().x),
                                                        static_cast<uint16_t>(summarySize.GetMax().y), 16);
        draw.Blit(background, &summaryBox, summaryCopy, &summarySize, 0);
        ShowScreenBackground(ui, background);

        TextButton buttons[5];
        for (int i = 0; i < 5; ++i) {
            buttons[i].Create(Label(mpResourceManager, static_cast<uint32_t>(i)), buttonBox, static_cast<uint32_t>(i),
                              QLUIRenderer::kNoResource, mpResourceManager);
            fonts.SetButtonFonts(buttons[i].mRenderer);
            window.AddGroupableWidget(&buttons[i]);
            buttonBox += QLGeoVector2D(0.0f, 35.0f);
        }
        // The demo has neither films nor credits.
        if (vardello_boot_mode == 2) buttons[2].mbEnabled = buttons[3].mbEnabled = false;

        BeginScreenInput(ui);
        ui.Restore();

        // Only the player menu changes the active profile while this screen
        // runs, so it is looked up again only after it.
        KRPlayerProfile* active = FindActiveProfile();
        const KRPlayerProfile* drawn = nullptr;
        bool finished = false;
        bool restorePending = false;
        unsigned frame = 0;
        while (!finished && !zarsdlfw_quit) {
            if (!WaitWhileInactive(restorePending)) break;
            DrainScreenInputs(ui, mouse, keys, [&](const QLUIEvent& event) {
                if (event.mulMessage != QLUIMsgClick) return true;
                if (event.mpSource == static_cast<QLWidget*>(&buttons[0])) {
                    result = true;
                    finished = true;
                } else if (event.mpSource == static_cast<QLWidget*>(&buttons[4])) {
                    result = false;
                    finished = true;
                } else if (event.mpSource == static_cast<QLWidget*>(&buttons[3])) {
                    if (mpCampaignManager != nullptr) mpCampaignManager->PlayCredits();
                    ResumeScreenAfterSubScreen(ui);
                } else if (event.mpSource == static_cast<QLWidget*>(&buttons[2])) {
                    DisplayMovieMenu();
                    ResumeScreenAfterSubScreen(ui);
                } else if (event.mpSource == static_cast<QLWidget*>(&buttons[1])) {
                    QLGeoVector2D before, unused;
                    GetScreenResolution(before, unused);
                    DisplayPlayerMenu();
                    CopyCursorIntoUi(ui);
                    QLThreadedInput::CleanUpInputs();
                    active = FindActiveProfile();
                    drawn = nullptr;
                    QLGeoVector2D after;
                    GetScreenResolution(after, unused);
                    if (static_cast<int>(after.x) == static_cast<int>(before.x) &&
                        static_cast<int>(after.y) == static_cast<int>(before.y)) {
                        ui.Restore();
                        if (mpThreadedInput != nullptr) mpThreadedInput->ClearBackgroundStack();
                    } else {
                        draw.SwitchScreen(static_cast<uint16_t>(after.x), static_cast<uint16_t>(after.y));
                        QLThreadedInput::SetClippingBox(QLGeoBoundingBox2D(0.0f, 0.0f, after.x, after.y));
                        restart = true;
                        finished = true;
                    }
                }
                return !finished;
            });
            if (finished) break;
            if (!PrepareScreenFrame(ui, keys, restorePending)) continue;
            if (active != nullptr && active != drawn) {
                draw.Blit(summaryCopy, &summarySize, background, &summaryBox, 0);
                const size_t episodes = mpCampaignManager != nullptr ? mpCampaignManager->mvectorEpisodes.size() : 0;
                if (QLFontRenderer* entries = fonts.Renderer(0))
                    entries->Render_b(FormatProfileSummary(*active, episodes, summaryLabels), background, summaryBox,
                                      QLFontRenderer::AlignCenter, 0);
                ui.Restore();
                drawn = active;
            }
            EndScreenFrame(ui, frame);
        }

        ui.RemoveWindow(nullptr);
        draw.DeleteSurface(summaryCopy);
        draw.DeleteSurface(background);
        if (restart) result = false;
    } while (restart && !zarsdlfw_quit);
    return result;
}

// ---------------------------------------------------------------- player menu
//
// Ten profile slots shown as input fields, with buttons to choose, create,
// rename and delete a profile. Every change goes to the profile manager at
// once; the archive is written when a profile is chosen and when a typed
// name is confirmed.

namespace {
namespace playermenu {

using Field = KRWidgetInputField<QLUIRendererInputField>;
using Button = KRWidgetMenuTextButton<QLUIRendererText>;

constexpr uint16_t kNone = 0xFFFF;
constexpr unsigned kSlots = 10;
constexpr int32_t kNameLimit = 22;  // so that 21 characters can be typed
constexpr uint32_t kBackground = 203;
constexpr uint32_t kFieldResource = 201;
constexpr const wchar_t* kDefaultName = L"Cade Brannock";

enum ButtonIndex { kChoose = 0, kNew = 1, kRename = 2, kDelete = 3, kButtons = 4 };
// The screen's fonts beside the button looks.
enum FontIndex { kEntries, kEntriesDisabled, kTitle };

// Pointed at, selected, pressed or being edited: the bits of 0x100B over
// state - 1.
bool IsActiveState(uint32_t state) { return state >= 1 && state <= 32 && ((0x100Bu >> (state - 1)) & 1u) != 0; }

std::wstring LevelLine(const KRPlayerProfile& profile) {
    return L"Level " + std::to_wstring(static_cast<int>(profile.mulCurrentLevel + 1)) + L" - " +
           std::to_wstring(static_cast<int>(profile.mulPlayMinutes)) + L" mn.";
}

// A campaign finished shows only the play time. Without a campaign nothing
// counts as finished.
std::wstring ProgressLine(const KRPlayerProfile& profile, const KRCampaign* campaign) {
    if (campaign != nullptr && profile.mulLevelReached >= campaign->mvectorEpisodes.size())
        return std::to_wstring(static_cast<int>(profile.mulPlayMinutes)) + L" mn.";
    return LevelLine(profile);
}

std::wstring TrimSpaces(const std::wstring& text) {
    const size_t first = text.find_first_not_of(L' ');
    if (first == std::wstring::npos) return std::wstring();
    return text.substr(first, text.find_last_not_of(L' ') - first + 1);
}

// Shows slot `profile` (null: a free slot) in its field.
void Fill(Field& field, const KRPlayerProfile* profile, const KRCampaign* campaign) {
    field.mText.mlCharacterLimit = kNameLimit;
    field.mbEnabled = profile != nullptr;
    field.mText.SetText(profile != nullptr ? profile->GetName() : std::wstring());
    field.mRenderer.mstrSecondText = profile != nullptr ? ProgressLine(*profile, campaign) : std::wstring();
    field.mRenderer.mbSecondTextShown = profile != nullptr;
}

// Selects `slot` as a click on a ring member would.
void Select(std::array<Field, kSlots>& fields, unsigned slot) {
    for (unsigned i = 0; i < kSlots; ++i) {
        if (i == slot) continue;
        if (fields[i].mulState == QLWidgetStateClicked || fields[i].mulState == Field::QLWidgetStateEditing) {
            fields[i].mText.ShowCaret(false);
            fields[i].mulState = QLWidgetStateNormal;
        }
    }
    if (slot < kSlots) fields[slot].mulState = QLWidgetStateClicked;
}

void SetButtons(std::array<Button, kButtons>& buttons, unsigned count) {
    buttons[kNew].mbEnabled = count < kSlots;
    buttons[kChoose].mbEnabled = buttons[kRename].mbEnabled = buttons[kDelete].mbEnabled = count >= 1;
}

bool IsFrom(const void* source, const QLWidget& widget) { return source == static_cast<const void*>(&widget); }

// The slot of a profile field, or kNone for any other source.
uint16_t SlotOf(const std::array<Field, kSlots>& fields, const void* source) {
    for (unsigned i = 0; i < kSlots; ++i)
        if (IsFrom(source, fields[i])) return static_cast<uint16_t>(i);
    return kNone;
}

}  // namespace playermenu
}  // namespace

uint16_t KRMenu::GetActiveProfile(KRWidgetInputField<QLUIRendererInputField>* fields, unsigned short count) {
    if (fields == nullptr) return playermenu::kNone;
    for (unsigned short i = 0; i < count; ++i)
        if (fields[i].mbEnabled && playermenu::IsActiveState(fields[i].mulState)) return i;
    return playermenu::kNone;
}

uint16_t KRMenu::GetEditProfile(KRWidgetInputField<QLUIRendererInputField>* fields) {
    if (fields == nullptr) return playermenu::kNone;
    for (unsigned short i = 0; i < playermenu::kSlots; ++i)
        if (fields[i].mulState == playermenu::Field::QLWidgetStateEditing) return i;
    return playermenu::kNone;
}

bool KRMenu::DisplayPlayerMenu() {
    using namespace playermenu;
    KRPlayerProfileManager& profiles = KRPlayerProfileManager::mInstance;
    QLResourceManager* resources = mpResourceManager;
    const KRCampaign* campaign = mpCampaignManager;

    // The layout and what a new profile starts from: the active profile's
    // resolution with the offset the graphic settings give it.
    KRGraphicConfig graphics;
    if (profiles.GetProfileCount() != 0)
        if (const KRPlayerProfile* current = profiles.GetActiveProfile())
            graphics.SetScreenResolution(current->mGraphicConfig.mvectorResolution);
    const QLGeoVector2D offset = graphics.mvectorOffset;
    const QLGeoVector2D resolution = graphics.mvectorResolution;

    // Declared in the order they may be torn down backwards: widgets
    // before the window and the fonts their renderers draw with.
    const ScreenFonts fonts({{kEntriesFont, 0}, {kEntriesDisabledFont, 0}, {kTitleFont, 0}});
    QLUI ui;
    KRFrameWnd window(KRFrameWnd::GroupOrientationVertical);
    std::array<Field, kSlots> fields;
    std::array<Button, kButtons> buttons;
    QLInputMouseState mouse;
    QLInputKeyboardState keys;
    OpenScreenWindow(ui, window, resolution, resources, mouse, keys);

    const unsigned background = CreateBackgroundFromPanPicture(kBackground);
    if (QLFontRenderer* title = fonts.Renderer(kTitle))
        title->Render_b(Label(resources, 107), background, QLGeoBoundingBox2D(20, 20, 442, 500) + offset,
                        QLFontRenderer::AlignCenter, 0);
    ShowScreenBackground(ui, background);

    uint16_t remembered = kNone;
    const KRPlayerProfile* current = profiles.GetProfileCount() != 0 ? profiles.GetActiveProfile() : nullptr;
    for (unsigned i = 0; i < kSlots; ++i) {
        Field& field = fields[i];
        const QLGeoBoundingBox2D box = QLGeoBoundingBox2D(20, 152 + 32.0f * i, 442, 179 + 32.0f * i) + offset;
        field.Create(L"Profile", box, 0, kFieldResource, resources);
        field.mRenderer.mvectorCaretOffset = QLGeoVector2D(0, -3);
        field.mText.mpFont = fonts.Font(kEntries);
        field.mText.mpFontDisabled = fonts.Font(kEntriesDisabled);
        field.mRenderer.AttachToInputFieldText(&field.mText);
        const float w = box.GetMax().x - box.GetMin().x;
        const float h = box.GetMax().y - box.GetMin().y;
        field.mRenderer.SetTextFieldBox(QLGeoBoundingBox2D(13, 0, w - 13, h));
        const KRPlayerProfile* profile = profiles.GetProfile(i);
        Fill(field, profile, campaign);
        if (profile != nullptr && profile == current) remembered = static_cast<uint16_t>(i);
        window.AddWidget(&field);
    }
    for (unsigned i = 0; i < kSlots; ++i) fields[i].mpLink = &fields[(i + 1) % kSlots];
    Select(fields, remembered);

    QLGeoBoundingBox2D buttonBox = QLGeoBoundingBox2D(467, 334, 620, 365) + offset;
    for (unsigned i = 0; i < kButtons; ++i) {
        buttons[i].Create(Label(resources, 9 + i), buttonBox, i, QLUIRenderer::kNoResource, resources);
        fonts.SetButtonFonts(buttons[i].mRenderer);
        window.AddGroupableWidget(&buttons[i]);
        buttonBox += QLGeoVector2D(0, 35);
    }
    buttons[kNew].mbEnabled = profiles.GetProfileCount() < kSlots;

    BeginScreenInput(ui);
    QLThreadedInput::SetInstantRefreshMode(false);
    ui.Restore();

    auto choose = [&](uint16_t slot) {
        profiles.SetActiveProfile(slot);
        profiles.Save();
    };

    uint16_t selected = kNone;
    bool result = false;
    bool finished = false;
    bool restorePending = false;
    unsigned frame = 0;
    while (!finished && zarsdlfw_quit == 0) {
        if (!WaitWhileInactive(restorePending)) break;
        // Reports queued before the confirmation box are stale after it.
        bool resumed = false;
        DrainScreenInputs(ui, mouse, keys, [&](const QLUIEvent& event) {
            const void* source = event.mpSource;
            const uint16_t slot = SlotOf(fields, source);
            switch (event.mulMessage) {
                case QLUIMsgClick:
                    if (IsFrom(source, buttons[kDelete])) {
                        if (selected == kNone) break;
                        const uint16_t answer = DisplayConfirmationBox(
                            Label(resources, 124), ConfirmationBoxStyleYesNo, &ui, QLGeoPoint2D(0, 0), nullptr);
                        ResumeScreenAfterSubScreen(ui);
                        resumed = true;
                        if (answer != 0) break;
                        profiles.DeleteProfile(selected);
                        for (unsigned i = 0; i < kSlots; ++i) Fill(fields[i], profiles.GetProfile(i), campaign);
                        if (profiles.GetProfileCount() != 0) {
                            profiles.SetActiveProfile(0u);
                            Select(fields, 0);
                        }
                        SetButtons(buttons, profiles.GetProfileCount());
                    } else if (IsFrom(source, buttons[kNew])) {
                        if (profiles.GetProfileCount() >= kSlots) break;
                        KRPlayerProfile* profile = profiles.AddProfile(std::wstring());
                        profile->mGraphicConfig = graphics;
                        const unsigned index = profiles.GetProfileCount() - 1;
                        Field& field = fields[index];
                        field.mText.mlCharacterLimit = kNameLimit;
                        field.mText.SetText(std::wstring());
                        field.mRenderer.mstrSecondText = LevelLine(*profile);
                        field.mRenderer.mbSecondTextShown = true;
                        field.mbEnabled = true;
                        Select(fields, index);
                        field.mulState = Field::QLWidgetStateEditing;
                        field.mText.SaveChanges();
                        field.mText.ShowCaret(true);
                        SetButtons(buttons, profiles.GetProfileCount());
                        ui.Restore();
                    } else if (IsFrom(source, buttons[kRename])) {
                        if (selected == kNone) break;
                        fields[selected].mulState = Field::QLWidgetStateEditing;
                        fields[selected].mText.SaveChanges();
                        fields[selected].mText.ShowCaret(true);
                    } else if (IsFrom(source, buttons[kChoose]) || slot != kNone) {
                        // Return after a typed name chooses the field it
                        // came from, even while the pointer rests on another.
                        uint16_t chosen = GetActiveProfile(fields.data(), kSlots);
                        if (slot != kNone && fields[slot].mbEnabled && IsActiveState(fields[slot].mulState))
                            chosen = slot;
                        if (chosen == kNone) break;
                        choose(chosen);
                        result = true;
                        finished = true;
                    }
                    break;
                case QLUIMsgDoubleClick:
                    if (slot == kNone || !fields[slot].mbEnabled || !IsActiveState(fields[slot].mulState)) break;
                    choose(slot);
                    result = true;
                    finished = true;
                    break;
                case QLUIMsgClickAgain:
                    if (slot == kNone) break;
                    result = true;
                    finished = true;
                    break;
                case QLUIMsgEditEnd: {
                    if (slot == kNone) break;
                    KRPlayerProfile* profile = profiles.GetProfile(slot);
                    if (profile == nullptr) break;
                    const std::wstring name = TrimSpaces(fields[slot].mText.GetText());
                    profile->SetName(name.empty() ? std::wstring(kDefaultName) : name);
                    fields[slot].mText.SetText(profile->GetName());
                    fields[slot].mRenderer.mstrSecondText = LevelLine(*profile);
                    choose(slot);
                    result = false;
                    ui.Restore();
                    break;
                }
                default: break;
            }
            return !finished && !resumed;
        });
        if (finished) break;

        if (!PrepareScreenFrame(ui, keys, restorePending)) continue;
        EndScreenFrame(ui, frame);
        selected = GetActiveProfile(fields.data(), kSlots);
    }

    for (Field& field : fields) window.DeleteWidget(&field);
    for (Button& button : buttons) window.DeleteWidget(&button);
    window.ClearGroup();
    ui.RemoveWindow(nullptr);
    ui.mulBackgroundSurface = 0;
    if (mpDrawManager != nullptr && background != 0) mpDrawManager->DeleteSurface(background);
    return result;
}

// ---------------------------------------------------------------- movie menu and campaign map

namespace {
namespace gamemenu {

constexpr uint32_t kMovieBackground = 243;
constexpr uint32_t kListLook = 247;
constexpr uint32_t kMarkerPicture = 213;
constexpr uint16_t kMarkerKey = 31;
constexpr uint16_t kMarkerOpacity = 40;
constexpr uint32_t kRowCentred = 0x200;
constexpr float kButtonStep = 35.0f;
constexpr const char* kMapFolder = "Data\\Interface\\Maps\\";

using MovieList = KRWidgetListBox<QLUIRendererListbox, int>;

// The layout of a screen: design boxes (640 x 480) moved by the view offset.
struct Layout {
    QLGeoVector2D resolution{1024.0f, 640.0f};
    QLGeoVector2D offset{192.0f, 80.0f};

    explicit Layout(const KRPlayerProfile* profile) {
        if (profile == nullptr) return;
        resolution = profile->mGraphicConfig.mvectorResolution;
        offset = profile->mGraphicConfig.mvectorOffset;
    }
    QLGeoBoundingBox2D Box(float x0, float y0, float x1, float y1) const {
        return QLGeoBoundingBox2D(x0, y0, x1, y1) + offset;
    }
};

void SetCaption(TextButton& button, const std::wstring& caption) {
    button.mstrName = caption;
    button.mRenderer.mText = caption;
}

// The map picture comes from the campaign: a name that would leave the
// data folder is refused and the map left empty.
unsigned MapBackground(KRMenu& menu, const std::string& mapName, const Layout& layout) {
    const bool refused = !KRCampaign::IsDataName(mapName);
    if (!refused && !mapName.empty()) return menu.CreateBackgroundFromPanPicture(kMapFolder + mapName);
    if (refused)
        QLError(false, kSource, __LINE__, "The campaign map picture '%s' leaves the data folder; the map is left empty",
                mapName.c_str());
    else
        QLError(false, kSource, __LINE__, "The current episode names no campaign map picture");
    if (menu.mpDrawManager == nullptr) return 0;
    return menu.mpDrawManager->CreateSurface(static_cast<uint16_t>(layout.resolution.x),
                                             static_cast<uint16_t>(layout.resolution.y), 16);
}

}  // namespace gamemenu
}  // namespace

bool KRMenu::DisplayMovieMenu() {
    using namespace gamemenu;
    KRPlayerProfile* profile = KRPlayerProfileManager::mInstance.GetActiveProfile();
    const Layout layout(profile);

    // The list draws colour-keyed with list_2, list_1 and list_0.
    enum FontIndex { kList0, kList1, kList2, kTitle };
    const ScreenFonts fonts({{kListFonts[0], QLFontRenderer::kNoAlpha},
                             {kListFonts[1], QLFontRenderer::kNoAlpha},
                             {kListFonts[2], QLFontRenderer::kNoAlpha},
                             {kTitleFont, 0}});
    QLUI ui;
    KRFrameWnd window(KRFrameWnd::GroupOrientationVertical);
    QLInputMouseState mouse{};
    QLInputKeyboardState keyboard{};
    OpenScreenWindow(ui, window, layout.resolution, mpResourceManager, mouse, keyboard);

    const unsigned background = CreateBackgroundFromPanPicture(kMovieBackground);
    if (background != 0)
        if (QLFontRenderer* title = fonts.Renderer(kTitle))
            title->Render_b(Label(mpResourceManager, 110), background, layout.Box(13, 10, 442, 413),
                            QLFontRenderer::AlignCenter, 0);
    ShowScreenBackground(ui, background);

    // The button column starts three steps below the main menu's first row.
    QLGeoBoundingBox2D box = layout.Box(467, 299, 620, 325) + QLGeoVector2D(0.0f, 3 * kButtonStep);
    TextButton playButton;
    TextButton backButton;
    TextButton* buttons[] = {&playButton, &backButton};
    const uint32_t captions[] = {13, 14};
    for (size_t i = 0; i < 2; ++i) {
        buttons[i]->Create(Label(mpResourceManager, captions[i]), box, static_cast<uint32_t>(i),
                           QLUIRenderer::kNoResource, mpResourceManager);
        fonts.SetButtonFonts(buttons[i]->mRenderer);
        window.AddGroupableWidget(buttons[i]);
        box += QLGeoVector2D(0.0f, kButtonStep);
    }
    playButton.mbEnabled = false;

    MovieList list;
    list.Create(L"List box movies", layout.Box(20, 65, 449, 468), 2, kListLook);
    list.mRenderer.SetFont(fonts.Renderer(kList2), fonts.Renderer(kList1), fonts.Renderer(kList0));
    window.AddFocusableWidget(&list);

    // One row per titled episode reached, then the closing film once the
    // whole campaign is done.
    if (mpCampaignManager != nullptr && profile != nullptr) {
        const std::vector<KRCampaignInfo>& episodes = mpCampaignManager->mvectorEpisodes;
        const uint32_t reached = profile->mulLevelReached;
        for (uint32_t i = 0; i <= reached && i < episodes.size(); ++i) {
            if (episodes[i].mstrTitle.empty()) continue;
            list.mlistTexts.InsertLast(Toolbox::Convert(episodes[i].mstrTitle));
            list.mlistValues.InsertLast(static_cast<int>(i));
            list.mlistFlags.InsertLast(kRowCentred);
        }
        if (reached >= episodes.size()) {
            list.mlistTexts.InsertLast(Toolbox::Convert(mpCampaignManager->mstrTitle));
            list.mlistValues.InsertLast(-1);
            list.mlistFlags.InsertLast(kRowCentred);
        }
    }

    BeginScreenInput(ui);
    ui.Restore();

    bool finished = false;
    bool result = false;
    bool restorePending = false;
    unsigned frame = 0;
    while (!finished && !zarsdlfw_quit) {
        if (!WaitWhileInactive(restorePending)) break;
        DrainScreenInputs(ui, mouse, keyboard, [&](const QLUIEvent& event) {
            const bool fromList = event.mpSource == static_cast<QLWidget*>(&list);
            if (event.mulMessage == QLUIMsgClick && (event.mpSource == static_cast<QLWidget*>(&playButton) || fromList)) {
                // Only a row plays: a report with no row selected (a double
                // click below the last row) does nothing.
                const uint16_t row = list.muwSelected;
                if (row == MovieList::kNone || row >= list.RowCount() || mpCampaignManager == nullptr) return true;
                QLThreadedInput::SetMouseEnabled(false);
                const int value = list.mlistValues[row];
                if (value == -1)
                    mpCampaignManager->PlayOutro();
                else
                    mpCampaignManager->PlayCinematic(static_cast<uint32_t>(value));
                keyboard = QLInputKeyboardState{};
                QLThreadedInput::SetMouseEnabled(true);
                ResumeScreenAfterSubScreen(ui);
            } else if (event.mulMessage == QLUIMsgClick && event.mpSource == static_cast<QLWidget*>(&backButton)) {
                result = true;
                finished = true;
            } else if (event.mulMessage == QLUIMsgSelect && fromList) {
                playButton.mbEnabled = list.muwSelected != MovieList::kNone;
            }
            return !finished;
        });

        if (finished || zarsdlfw_quit) break;
        if (!PrepareScreenFrame(ui, keyboard, restorePending)) continue;
        EndScreenFrame(ui, frame);
    }

    ui.mulBackgroundSurface = 0;
    if (mpDrawManager != nullptr && background != 0) mpDrawManager->DeleteSurface(background);
    return result;
}

// The in-game menu; its entry code 0 is the campaign map shown between
// levels.
bool KRMenu::DisplayGameMenu(KRInGameMenuCode code, KRrawInput*, bool) {
    using namespace gamemenu;
    in_game_menu = 1;
    if (code != KRInGameMenuCodeCampaignMap) {
        QLError(false, kSource, __LINE__, "The in-game menu (entry code %d) needs a running level",
                static_cast<int>(code));
        in_game_menu = 0;
        return true;
    }

    // The objective fonts serve the play situation only.
    const ScreenFonts fonts({{kListFonts[0], 0}, {kListFonts[2], 0}});
    enum Button { Resume = 0, Load = 1, Save = 2, Options = 3, Restart = 4, Quit = 5, ButtonCount = 6 };
    std::array<TextButton, ButtonCount> buttons;

    bool result = false;
    bool restorePending = false;
    bool rebuild = true;
    while (rebuild) {
        rebuild = false;
        bool finished = false;
        result = false;

        KRPlayerProfile* profile = KRPlayerProfileManager::mInstance.GetActiveProfile();
        if (profile == nullptr) break;  // reported; back to the main menu
        const Layout layout(profile);
        QLUI ui;
        KRFrameWnd window(KRFrameWnd::GroupOrientationVertical);
        QLInputMouseState mouse{};
        QLInputKeyboardState keyboard{};
        OpenScreenWindow(ui, window, layout.resolution, mpResourceManager, mouse, keyboard);

        QLGeoBoundingBox2D box = layout.Box(467, 299, 620, 325) - QLGeoVector2D(0.0f, kButtonStep);
        for (size_t i = 0; i < buttons.size(); ++i) {
            const uint32_t id = static_cast<uint32_t>(i);
            buttons[i].Create(Label(mpResourceManager, 115 + id), box, id, QLUIRenderer::kNoResource,
                              mpResourceManager);
            buttons[i].mbEnabled = true;
            fonts.SetButtonFonts(buttons[i].mRenderer);
            window.AddGroupableWidget(&buttons[i]);
            box += QLGeoVector2D(0.0f, kButtonStep);
        }

        // The current episode's map with its marker; (-1, -1) shows none.
        std::string mapName;
        QLGeoPoint2D marker(-1.0f, -1.0f);
        bool textAtBottom = false;
        if (mpCampaignManager == nullptr || !mpCampaignManager->GetMenuMapInfo(mapName, marker, textAtBottom))
            QLError(false, kSource, __LINE__, "The campaign has no current episode to show on the map");
        const bool markerShown = !(marker.x == -1.0f && marker.y == -1.0f);
        if (markerShown) marker += layout.offset;
        const unsigned background = MapBackground(*this, mapName, layout);
        QLGeoVector2D markerSize(0.0f, 0.0f);
        if (mpResourceManager != nullptr) mpResourceManager->GetDimension(kMarkerPicture, markerSize);
        const QLGeoBoundingBox2D markerBox =
            QLGeoBoundingBox2D(0.0f, 0.0f, markerSize.x, markerSize.y) + QLGeoVector2D(marker.x, marker.y);

        buttons[Save].mbEnabled = false;
        // The load and options screens are not part of the game yet.
        buttons[Load].mbEnabled = false;
        buttons[Options].mbEnabled = false;
        const uint16_t episodes =
            mpCampaignManager == nullptr ? 0 : static_cast<uint16_t>(mpCampaignManager->mvectorEpisodes.size());
        const bool episodesRemain = profile != nullptr && profile->mulLevelReached < episodes;
        if (episodesRemain) {
            SetCaption(buttons[Resume], Label(mpResourceManager, 138));
            buttons[Restart].mbEnabled = false;
        } else {
            SetCaption(buttons[Resume], Label(mpResourceManager, 157));
            buttons[Resume].mbEnabled = false;
        }

        ShowScreenBackground(ui, background);
        BeginScreenInput(ui);
        unsigned frame = 0;
        QLThreadedInput::SetInstantRefreshMode(false);
        ui.Restore();

        // Blended over what the screen holds, every frame.
        auto drawMarker = [&] {
            uint32_t markerSurface = 0;
            if (markerShown && mpDrawManager != nullptr && mpResourceManager != nullptr &&
                mpResourceManager->GetSurfaceForResource(kMarkerPicture, 0u, markerSurface) && markerSurface != 0)
                mpDrawManager->BlitAlphaKeying(markerSurface, nullptr, 0, &markerBox, kMarkerKey, kMarkerOpacity, 1);
        };
        while (!finished && !zarsdlfw_quit) {
            if (!WaitWhileInactive(restorePending)) break;
            DrainScreenInputs(ui, mouse, keyboard, [&](const QLUIEvent& event) {
                if (event.mulMessage != QLUIMsgClick) return true;
                if (event.mpSource == static_cast<QLWidget*>(&buttons[Resume])) {
                    finished = true;
                    result = true;
                    // Go on from the newest save when it belongs to the
                    // current level; otherwise the level starts afresh.
                    const KRDynamicSaveGame* latest = profile->GetLatestDynamicSaveGame();
                    if (latest != nullptr && latest->mulLevel == profile->mulCurrentLevel) {
                        muwRequestedLevel = static_cast<uint16_t>(latest->mulLevel);
                        mstringSaveGameFile = latest->GetFileName();
                        muwRequest = KRMenuRequestLoadGame;
                    }
                } else if (event.mpSource == static_cast<QLWidget*>(&buttons[Quit])) {
                    finished = true;
                    result = false;
                } else if (event.mpSource == static_cast<QLWidget*>(&buttons[Restart])) {
                    // The campaign is done: start it again from episode 0.
                    profile->SetCurrentLevel(0);
                    muwRequestedLevel = static_cast<uint16_t>(profile->mulCurrentLevel);
                    mstringSaveGameFile.clear();
                    muwRequest = KRMenuRequestStartLevel;
                    finished = true;
                    result = true;
                }
                return !finished;
            });

            if (finished || zarsdlfw_quit) break;
            if (!PrepareScreenFrame(ui, keyboard, restorePending)) continue;
            EndScreenFrame(ui, frame, drawMarker);
        }

        ui.mulBackgroundSurface = 0;
        if (mpDrawManager != nullptr && background != 0) mpDrawManager->DeleteSurface(background);
        // The panel and the objective frame belong to the level's situations.
        if (mpResourceManager != nullptr) mpResourceManager->DismissResource(kMarkerPicture);
    }

    in_game_menu = 0;
    return result;
}
