// The key-binding list of the shortcut options: one row per game action,
// "name|key". Clicking a row (or Return on it while the list has the
// keyboard) empties its key and waits for a key: the first key that goes
// down is bound, and taken from any action that held it. A reserved key
// leaves the action without a key and keeps waiting; leaving the row
// before a key is bound gives the old key back. Each key pressed during a
// capture is reported as QLUIMsgEditEnd.
#pragma once

#include <cstdint>
#include <string>

#include "game/menus/KRUIRendererKeyConfigListBox.h"
#include "game/menus/KRWidgetListBox.h"

class KRKeyConfig;
class QLResourceManager;

class KRWidgetKeyConfigListBox : public KRWidgetListBox<KRUIRendererKeyConfigListBox, std::wstring> {
public:
    using Base = KRWidgetListBox<KRUIRendererKeyConfigListBox, std::wstring>;
    static constexpr uint16_t kNoKey = 0xFFFF;
    static constexpr uint16_t kNoCapture = 0xFFFF;

    KRWidgetKeyConfigListBox(QLResourceManager* manager, uint32_t nameTable, uint32_t firstName);
    ~KRWidgetKeyConfigListBox() override = default;

    // Shows and edits `config` (not owned); the same one again does nothing.
    void SetKeyConfig(KRKeyConfig* config);
    // The rows again from the configuration shown.
    void ReflectKeyConfig();
    // Row `row` shows `key` beside its action; a row past the list is
    // ignored.
    void SetItemKey(uint16_t row, const std::wstring& key);
    // The name of key `code`: a string of the menus' table, else the
    // character it types without Shift. False, with `name` untouched, for
    // the arrows; false with an empty name for a key that types nothing.
    bool GetKeyString(uint16_t code, std::wstring& name) const;
    bool IsKeyReserved(uint16_t code) const;

    QLUIEvent* ProcessInput(const QLUIInput& input) override;

    QLResourceManager* mpResourceManager;
    uint32_t mulNameTable;
    uint32_t mulFirstName;
    KRKeyConfig* mpKeyConfig = nullptr;
    bool mbModified = false;
    uint16_t muwSavedKey = kNoKey;
    uint16_t muwCaptureRow = kNoCapture;
    bool mbReturnBound = false;
    QLUIEvent mEvent;

private:
    std::wstring ActionName(uint16_t action) const;
    std::wstring KeyName(uint16_t code) const;
    std::wstring String(uint32_t id) const;
    // The row the player points at or moves to with the keyboard.
    uint16_t TargetRow() const;
    void SetNavigation(bool on);
};
