/*
 * Shows a key configuration as list rows and edits it in place by capturing key presses.
 * SetKeyConfig and ReflectKeyConfig build the rows; ProcessInput then runs the capture, with
 * muwCaptureRow naming the waiting row and muwSavedKey holding the key to give back. Changes go
 * straight into the configuration, and SetItemKey keeps the visible row in step with each one. A
 * capture spans several calls of ProcessInput, so its state lives in members.
 */
#include "game/menus/KRWidgetKeyConfigListBox.h"

#include <array>

#include "engine/QLResourceManager.h"
#include "game/commands/KRKeyConfig.h"
#include "game/menus/KRFrameWnd.h"
#include "ui/input/QLInput.h"
#include "ui/input/QLKeyCodes.h"
#include "ui/input/QLUIKeyboard.h"
#include "ui/input/QLUIMouse.h"

namespace {

// Strings of the menus' table.
constexpr uint32_t kMenuTable = 202;
constexpr uint32_t kNoKeyName = 168;
constexpr uint32_t kReservedName = 167;
constexpr uint16_t kKeyCodes = 256;

// The named keys: key code and string.
struct KeyString {
    uint16_t code;
    uint16_t string;
};
// GetKeyString looks here before asking for a character, so an entry wins over what the key would
// type. The search is linear and does not depend on the order. Code 28, for example, finds {28,
// 68} and is shown as string 68.
constexpr KeyString kKeyStrings[] = {
    {1, 57},    {14, 63},   {15, 58},   {28, 68},   {29, 61},   {42, 59},   {54, 60},   {55, 92},   {56, 64},
    {57, 62},   {58, 66},   {59, 69},   {60, 70},   {61, 71},   {62, 72},   {63, 73},   {64, 74},   {65, 75},
    {66, 76},   {67, 77},   {68, 78},   {69, 90},   {70, 82},   {71, 103},  {72, 104},  {73, 105},  {74, 93},
    {75, 100},  {76, 101},  {77, 102},  {78, 94},   {79, 97},   {80, 98},   {81, 99},   {82, 96},   {83, 106},
    {87, 79},   {88, 80},   {156, 95},  {157, 67},  {181, 91},  {183, 81},  {184, 65},  {197, 83},  {199, 89},
    {201, 86},  {207, 88},  {209, 87},  {210, 84},  {211, 85},
};

bool IsArrow(uint16_t code) { return code == 200 || code == 203 || code == 205 || code == 208; }

}  // namespace

KRWidgetKeyConfigListBox::KRWidgetKeyConfigListBox(QLResourceManager* manager, uint32_t nameTable,
                                                   uint32_t firstName)
    : mpResourceManager(manager), mulNameTable(nameTable), mulFirstName(firstName) {
    // ProcessInput reports a key pressed in a capture as QLUIMsgEditEnd; this entry gives that
    // report its sound.
    mmapSounds[QLUIMsgEditEnd] = KRWidgetNoisyEventActivate;
}

std::wstring KRWidgetKeyConfigListBox::String(uint32_t id) const {
    std::wstring text;
    if (mpResourceManager != nullptr) mpResourceManager->GetStringForResource(kMenuTable, id, text);
    return text;
}

std::wstring KRWidgetKeyConfigListBox::ActionName(uint16_t action) const {
    std::wstring text;
    // Action names must lie in the table in the order of the configuration's slots: with
    // mulFirstName 300, action 4 reads string 304.
    if (mpResourceManager != nullptr) mpResourceManager->GetStringForResource(mulNameTable, mulFirstName + action, text);
    return text;
}

// The result of GetKeyString is dropped, so a key without a name, such as an arrow, shows as empty
// text.
std::wstring KRWidgetKeyConfigListBox::KeyName(uint16_t code) const {
    std::wstring name;
    GetKeyString(code, name);
    return name;
}

void KRWidgetKeyConfigListBox::SetKeyConfig(KRKeyConfig* config) {
    // The early return also keeps mbModified. If the contents of the same configuration changed
    // elsewhere, ReflectKeyConfig has to be called instead.
    if (config == mpKeyConfig) return;
    mpKeyConfig = config;
    ReflectKeyConfig();
    mbModified = false;
}

void KRWidgetKeyConfigListBox::ReflectKeyConfig() {
    DeleteAllItems();
    if (mpKeyConfig == nullptr) return;
    for (uint16_t i = 0; i < KRKeyConfig::kKeyCount; ++i) {
        const std::wstring name = ActionName(i);
        // The three lists grow together, one entry per action, so that a row number is also the
        // slot in the configuration. mlistValues keeps the bare name, from which SetItemKey
        // rebuilds the row's text.
        mlistTexts.InsertLast(name + L"|" + KeyName((*mpKeyConfig)[i]));
        mlistValues.InsertLast(name);
        mlistFlags.InsertLast(0);
    }
    mbDirty[0] = mbDirty[1] = true;
}

void KRWidgetKeyConfigListBox::SetItemKey(uint16_t row, const std::wstring& key) {
    if (row >= RowCount()) return;
    mlistTexts[row] = mlistValues[row] + L"|" + key;
    mbDirty[0] = mbDirty[1] = true;
}

bool KRWidgetKeyConfigListBox::GetKeyString(uint16_t code, std::wstring& name) const {
    if (code == 0) {
        name = String(kNoKeyName);
        return true;
    }
    if (IsArrow(code)) return false;
    for (const KeyString& key : kKeyStrings)
        if (key.code == code) {
            name = String(key.string);
            return true;
        }
    // Codes past the key state have no character.
    wchar_t c = 0;
    if (code >= kKeyCodes || !QLInput::Scan2Unicode(code, &c, 2, QLInput::ShiftIgnored)) {
        name.clear();
        return false;
    }
    name.assign(1, c);
    return true;
}

bool KRWidgetKeyConfigListBox::IsKeyReserved(uint16_t code) const { return KRKeyConfig::IsKeyReserved(code); }

uint16_t KRWidgetKeyConfigListBox::TargetRow() const {
    // The row under the pointer wins over the one selected by keyboard.
    if (muwHighlighted != kNone) return muwHighlighted;
    // The keyboard moves the selection.
    return mbActive ? muwSelected : kNone;
}

void KRWidgetKeyConfigListBox::SetNavigation(bool on) {
    if (mpOwnerWindow != nullptr) mpOwnerWindow->SetNavigationEnabled(on);
    mbFocusable = on;
}

QLUIEvent* KRWidgetKeyConfigListBox::ProcessInput(const QLUIInput& input) {
    QLUIEvent* chain = Base::ProcessInput(input);
    if (mpKeyConfig == nullptr) return chain;
    // Navigation comes back here, on the call after a key was bound, so it stays off for the rest
    // of the call that took the key. This runs on every call without a capture and so overrides
    // mbFocusable set from outside.
    if (muwCaptureRow == kNoCapture) SetNavigation(true);
    QLUIKeyboard* keyboard = input.mpKeyboard;
    // Return starts a capture when released, not when pressed: the key loop below runs in the same
    // call and would take the press itself as the new key.
    const bool returnReleased = keyboard != nullptr && keyboard->GetStateOfKey(kKeyReturn) != QLUIKeyboard::KeyDown &&
                                keyboard->HasKeyChanged(kKeyReturn);
    const uint16_t target = TargetRow();
    // Nothing is done here while the target is still the waiting row. Otherwise the old capture
    // ends first, and a click on another row can start the next one in the same call.
    if (muwCaptureRow != target) {
        if (muwCaptureRow != kNoCapture) {
            // Left before a key was bound: the old key comes back.
            if ((*mpKeyConfig)[muwCaptureRow] == 0) {
                (*mpKeyConfig)[muwCaptureRow] = muwSavedKey;
                // A row that had no key gets code 0 back, and KeyName(0) shows the text for no key
                // again.
                SetItemKey(muwCaptureRow, KeyName(muwSavedKey));
            }
            muwCaptureRow = kNoCapture;
            muwSavedKey = kNoKey;
        }
        const bool clicked = (input.muwClickFlags & QLUIMouse::LeftClick) &&
                             this->mboxWidget.IsBoxed(input.mpointPosition) && !OnBar(input.mpointPosition);
        const bool returned = returnReleased && !mbReturnBound && mbActive;
        // The target indexes both the configuration and the list, so it must lie within both.
        if (target != kNone && target < KRKeyConfig::kKeyCount && target < RowCount() && (clicked || returned)) {
            muwSavedKey = (*mpKeyConfig)[target];
            muwCaptureRow = target;
            SetItemKey(target, L"");
            (*mpKeyConfig)[target] = 0;
            SetNavigation(false);
        } else if (returnReleased && mbReturnBound) {
            mbReturnBound = false;
        }
    }
    if (muwCaptureRow == kNoCapture || keyboard == nullptr) return chain;
    // At most one key is handled per call: if two go down together, the lower code is taken.
    for (uint16_t k = 0; k < kKeyCodes; ++k) {
        if (!keyboard->HasKeyChanged(k) || keyboard->GetStateOfKey(k) != QLUIKeyboard::KeyDown) continue;
        // The capture stays open after a reserved key and muwSavedKey is kept, so leaving the row
        // still restores the old key.
        if (IsKeyReserved(k)) {
            (*mpKeyConfig)[muwCaptureRow] = 0;
            SetItemKey(muwCaptureRow, String(kReservedName));
        } else {
            // A key serves one action: it moves here.
            for (uint16_t slot = 0; slot < KRKeyConfig::kKeyCount; ++slot)
                if (slot != muwCaptureRow && (*mpKeyConfig)[slot] == k) {
                    (*mpKeyConfig)[slot] = 0;
                    SetItemKey(slot, String(kNoKeyName));
                }
            (*mpKeyConfig)[muwCaptureRow] = k;
            SetItemKey(muwCaptureRow, KeyName(k));
            mbModified = true;
            muwCaptureRow = kNoCapture;
            muwSavedKey = kNoKey;
            mbReturnBound = k == kKeyReturn;
        }
        // The event is a member because its address is returned. It is put in front of the base
        // class's events, and the next key taken overwrites it.
        mEvent.mulMessage = QLUIMsgEditEnd;
        mEvent.mpSource = static_cast<QLWidget*>(this);
        mEvent.mulValue = 0;
        mEvent.mpNext = chain;
        ProcessEvents2MakeNoise(&mEvent);
        return &mEvent;
    }
    return chain;
}
