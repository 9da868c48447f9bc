// A name or title too wide for its place, cut as every box and list of the
// menus cuts it: at a word's end where that keeps at least half of it,
// with an ellipsis after a letter.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

class KRTextCut {
public:
    // A shorter start of `text` than its first `kept` letters, to show
    // before an ellipsis: up to the end of an earlier word where that keeps
    // at least half of them (a short first word alone says little of the
    // title), otherwise one letter less; never ending on a space or a
    // comma. 0 once nothing is left to keep.
    static size_t ShorterCut(const std::wstring& text, size_t kept);
    // The first `kept` letters of `text` and the ellipsis.
    static std::wstring Shown(const std::wstring& text, size_t kept);
    // `text` whole when it fits, else its longest cut that fits; the
    // ellipsis alone when none does.
    static std::wstring Fitted(const std::wstring& text, const std::function<bool(const std::wstring&)>& fits);
};
