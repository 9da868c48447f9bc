// Draws the key-binding list's rows: "action|key" shows the action and
// " : " in the left seven tenths of the row, the key's name centred in the
// rest.
#pragma once

#include <cstdint>
#include <string>

#include "ui/widgets/QLUIRendererListbox.h"

class KRUIRendererKeyConfigListBox : public QLUIRendererListbox {
public:
    KRUIRendererKeyConfigListBox() = default;
    ~KRUIRendererKeyConfigListBox() override = default;

    // The row's two parts: the text before its first '|' with " : "
    // appended, and the text after it (empty without a '|').
    static void SplitItem(const std::wstring& text, std::wstring& name, std::wstring& key);
    bool RefreshItem(std::wstring& text, uint32_t flags);
};
