/*
 * Holds a line of text as a list of entries, each a character with its pixel width, and edits it
 * at a caret that is an iterator into the list. The first entry is a sentinel of width 0 that is
 * not part of the text; a caret on it stands before the first character. Whatever erases the
 * caret's entry must give the caret another one, since an iterator to an erased entry is invalid.
 * Widths are measured when a character is stored, so text set without a font counts as 0 pixels
 * wide.
 */
#include "ui/widgets/QLUIInputFieldText.h"

#include <iterator>

#include "engine/QLError.h"
#include "ui/fonts/QLFont.h"

namespace {

const char* const kSource = "ui/widgets/QLUIInputFieldText";

}  // namespace

QLUIInputFieldText::QLUIInputFieldText() {
    mlistEntries.push_back({0, 0});
    mCaret = mlistEntries.begin();
}

uint32_t QLUIInputFieldText::WidthOf(wchar_t c) const {
    if (mpFont == nullptr) return 0;
    const int64_t width = mpFont->GetCharacterWidth(c) + mpFont->GetCharacterSpacing();
    // A negative spacing larger than the glyph gives 0 here instead of wrapping to a huge unsigned
    // width.
    return width < 0 ? 0 : static_cast<uint32_t>(width);
}

std::wstring QLUIInputFieldText::GetText() const {
    std::wstring text;
    for (auto it = std::next(mlistEntries.begin()); it != mlistEntries.end(); ++it) text += it->c;
    return text;
}

QLUIInputFieldText::operator const std::wstring&() const {
    static std::wstring shared;
    shared = GetText();
    return shared;
}

void QLUIInputFieldText::SetText(const std::wstring& text) {
    mlistEntries.clear();
    mlistEntries.push_back({0, 0});
    for (wchar_t c : text) mlistEntries.push_back({c, WidthOf(c)});
    mCaret = mlistEntries.begin();
}

bool QLUIInputFieldText::InsertCharacter(wchar_t c) {
    // The size includes the sentinel, so a limit of 10 is reached with 9 characters in the field.
    if (mlCharacterLimit != -1 && mlCharacterLimit <= static_cast<int64_t>(mlistEntries.size())) return false;
    if (mpFont == nullptr || mpFont->GetCharacterInfo(c) == nullptr) {
        QLError(false, kSource, __LINE__, "Unable to insert a character (%i) : the current font (%s) has no representation for it",
                static_cast<int>(c), mpFont == nullptr ? "none" : mpFont->GetName().c_str());
        return false;
    }
    // The new entry goes right after the caret's and becomes the caret, so characters typed in
    // turn keep their order.
    mCaret = mlistEntries.insert(std::next(mCaret), {c, WidthOf(c)});
    return true;
}

void QLUIInputFieldText::RemoveCharacter(uint32_t n) {
    if (n == kAtCaret) {
        if (mCaret == mlistEntries.begin()) return;
        // erase returns the entry after the removed one, and one step back is the entry before it.
        // In "abc" with the caret on b, that is c and then a.
        mCaret = std::prev(mlistEntries.erase(mCaret));
        return;
    }
    if (n >= GetNumberOfChar()) return;
    // The extra step skips the sentinel: index 0 is the second entry.
    auto it = std::next(mlistEntries.begin(), static_cast<long>(n) + 1);
    // The caret steps back before the erase invalidates it; the sentinel guarantees an entry to
    // step to.
    if (it == mCaret) mCaret = std::prev(it);
    mlistEntries.erase(it);
}

void QLUIInputFieldText::MoveCaret(Movement movement) {
    switch (movement) {
        case MoveNext:
            if (std::next(mCaret) != mlistEntries.end()) ++mCaret;
            break;
        case MovePrevious:
            if (mCaret != mlistEntries.begin()) --mCaret;
            break;
        case MoveFirst: mCaret = mlistEntries.begin(); break;
        case MoveLast: mCaret = std::prev(mlistEntries.end()); break;
        default: break;
    }
}

void QLUIInputFieldText::MoveCaret(const QLGeoPoint2D& point) {
    mCaret = mlistEntries.begin();
    if (point.x <= 0.0f) return;
    uint16_t sum = 0;
    for (auto it = mlistEntries.begin(); it != mlistEntries.end(); ++it) {
        // The caret takes the first entry whose right edge reaches the point. With widths of 8, x
        // = 10 passes the sums 0 and 8 and stops at 16, after the second character. A point beyond
        // the text leaves the caret on the last entry.
        sum = static_cast<uint16_t>(sum + it->width);
        mCaret = it;
        if (sum >= point.x) return;
    }
}

uint32_t QLUIInputFieldText::GetCaretPosition() const {
    uint32_t sum = 0;
    // The loop needs no end test because the caret always names an entry of the list.
    for (auto it = mlistEntries.begin();; ++it) {
        sum += it->width;
        if (it == mCaret) return sum;
    }
}

int32_t QLUIInputFieldText::GetCaretCharacterPosition() const {
    // The sentinel gives -1, the first character 0.
    return static_cast<int32_t>(std::distance(mlistEntries.begin(), std::list<Entry>::const_iterator(mCaret))) - 1;
}

uint16_t QLUIInputFieldText::GetNumberOfChar() const { return static_cast<uint16_t>(mlistEntries.size() - 1); }

std::wstring QLUIInputFieldText::GetTextFromCaret(Side side, uint32_t width) const {
    std::wstring result;
    uint32_t sum = 0;
    if (side == SideLeft) {
        for (auto it = std::list<Entry>::const_iterator(mCaret); it != mlistEntries.begin(); --it) {
            // Widths are measured again with the current font; the stored ones are not used. The
            // walk stops at the first character that does not fit, so the result is an unbroken
            // run next to the caret.
            const uint32_t w = WidthOf(it->c);
            if (sum + w > width) break;
            sum += w;
            result.insert(result.begin(), it->c);
        }
    } else {
        for (auto it = std::next(std::list<Entry>::const_iterator(mCaret)); it != mlistEntries.end(); ++it) {
            const uint32_t w = WidthOf(it->c);
            if (sum + w > width) break;
            sum += w;
            result += it->c;
        }
    }
    return result;
}

void QLUIInputFieldText::ShowCaret(bool show) {
    mbCaretShown = show;
    MoveCaret(MoveLast);
}
