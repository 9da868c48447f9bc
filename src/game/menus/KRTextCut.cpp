#include "game/menus/KRTextCut.h"

#include <cwctype>
#include <string_view>

namespace {

bool IsCutSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == L'\u00a0'; }

// What may not stand just before an ellipsis: spaces, and the marks that
// end or join words (a closing bracket stays with its opening one).
bool EndsNoCut(wchar_t c) {
    if (IsCutSpace(c)) return true;
    if (c < 0x80) return c != L')' && c != L']' && c != L'}' && std::iswpunct(static_cast<wint_t>(c)) != 0;
    // Guillemets, inverted marks, the middle dot, dashes, curly quotes and
    // the ellipsis itself.
    static constexpr std::wstring_view kMarks =
        L"\u00ab\u00bb\u00a1\u00bf\u00b7\u2013\u2014\u2018\u2019\u201c\u201d\u2026";
    return kMarks.find(c) != std::wstring_view::npos;
}

// The first `length` letters of `text` without what may not end a cut.
size_t Trimmed(const std::wstring& text, size_t length) {
    while (length > 0 && EndsNoCut(text[length - 1])) --length;
    return length;
}

}  // namespace

size_t KRTextCut::ShorterCut(const std::wstring& text, size_t kept) {
    if (kept == 0) return 0;
    for (size_t end = kept; end-- > 1;)
        if (IsCutSpace(text[end]) && !IsCutSpace(text[end - 1])) {
            if (const size_t cut = Trimmed(text, end); cut > 0 && cut * 2 >= kept) return cut;
            break;
        }
    return Trimmed(text, kept - 1);
}

std::wstring KRTextCut::Shown(const std::wstring& text, size_t kept) {
    return text.substr(0, kept) + L"\u2026";
}

std::wstring KRTextCut::Fitted(const std::wstring& text, const std::function<bool(const std::wstring&)>& fits) {
    if (fits(text)) return text;
    for (size_t kept = ShorterCut(text, text.size());; kept = ShorterCut(text, kept)) {
        std::wstring shown = Shown(text, kept);
        if (kept == 0 || fits(shown)) return shown;
    }
}
