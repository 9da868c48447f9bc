#include "game/session/KRGame.h"

#include <chrono>
#include <thread>

#include "engine/QLDrawManager.h"
#include "ui/fonts/QLFont.h"
#include "ui/fonts/QLFontRenderer.h"
#include "ui/input/QLInputKeyboardState.h"
#include "ui/input/QLKeyCodes.h"
#include "ui/input/QLInputMouseState.h"
#include "ui/input/QLThreadedInput.h"
#include "game/Toolbox.h"
#include "platform/zarsdlfw.h"

KRGame* KRGame::mpInstance = nullptr;

namespace {

const char* const kFont = "Data\\Interface\\Fonts\\entries_1.fnt";

// The real loop's frame length.
constexpr int64_t kFrameMilliseconds = 40;

}  // namespace

KRGame::KRGame(const std::string& levelName, QLThreadedInput* input, KRSound* sound, QLResourceManager* resources)
    : mstrLevelName(levelName), mpThreadedInput(input), mpSound(sound), mpResourceManager(resources) {
    mpInstance = this;
}

KRGame::~KRGame() {
    if (mpInstance == this) mpInstance = nullptr;
}

int KRGame::ResultOfKey(uint8_t code) {
    if (code == kKeyEscape || code == kKeyReturn || code == kKeyPadEnter) return kToMenus;
    if (code == kKeyW) return kWon;
    if (code == kKeyR) return kRestart;
    if (code >= kKeyDigit1 && code <= kKeyDigit0) {
        muwChosenLevel = static_cast<uint16_t>(code == kKeyDigit0 ? 0 : code - kKeyDigit1 + 1);
        return kChosenLevel;
    }
    return 0;
}

void KRGame::Draw(QLFontRenderer* renderer) const {
    QLDrawManager* draw = QLDrawManager::mpDrawManager;
    draw->Fill(0, nullptr, 0, 0);
    if (renderer == nullptr) return;
    const std::wstring lines[] = {
        Toolbox::Convert(mstrLevelName) + L": this level cannot be played yet.",
        L"Escape or Return: back to the menus",
        L"W: count the level as won",
        L"R: start the level again",
        L"0-9: go to that episode",
    };
    float y = 40.0f;
    for (const std::wstring& line : lines) {
        renderer->Render(line, 0, QLGeoPoint2D(40.0f, y));
        y += 28.0f;
    }
}

int KRGame::GameLoop() {
    QLDrawManager* draw = QLDrawManager::mpDrawManager;
    if (draw == nullptr) return kToMenus;
    QLFont font;
    QLFontRenderer* renderer = nullptr;
    if (font.LoadFromFile(kFont)) renderer = new QLFontRenderer(&font, 0);
    QLThreadedInput::CleanUpInputs();

    int result = 0;
    QLInputMouseState mouse;
    QLInputKeyboardState keys;
    while (result == 0) {
        if (zarsdlfw_quit) {
            result = kToMenus;
            break;
        }
        // Each record on its own, so a press and its release queued in one
        // frame still count.
        while (result == 0 && QLThreadedInput::PopInput(mouse, keys)) {
            for (unsigned code = 1; code < 256 && result == 0; ++code)
                if (keys[static_cast<uint8_t>(code)] != 0) result = ResultOfKey(static_cast<uint8_t>(code));
        }
        if (result != 0) break;
        const int64_t start = GetTickCountSUBST();
        Draw(renderer);
        draw->Flip();
        const int64_t spent = GetTickCountSUBST() - start;
        if (spent < kFrameMilliseconds)
            std::this_thread::sleep_for(std::chrono::milliseconds(kFrameMilliseconds - spent));
    }
    delete renderer;
    QLThreadedInput::CleanUpInputs();
    return result;
}
