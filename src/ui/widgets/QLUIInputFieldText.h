// The characters of a one-line text entry with their pixel widths and a
// caret. A sentinel entry before the first character is always present,
// so the caret always names an entry: the one just before it.
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoPoint2D.h"

class QLFont;

class QLUIInputFieldText {
public:
    enum Movement { MoveNext = 0, MovePrevious = 1, MoveFirst = 2, MoveLast = 3 };
    enum Side { SideLeft = 0, SideRight = 1 };
    static constexpr uint32_t kAtCaret = 0xFFFFFFFF;

    QLUIInputFieldText();
    virtual ~QLUIInputFieldText() = default;
    QLUIInputFieldText(const QLUIInputFieldText&) = delete;
    QLUIInputFieldText& operator=(const QLUIInputFieldText&) = delete;

    std::wstring GetText() const;
    // One string shared by every field, refilled on each call.
    operator const std::wstring&() const;
    // No limit or glyph check; the caret goes to the start.
    void SetText(const std::wstring& text);
    // False when the field is full or the font cannot show `c`.
    bool InsertCharacter(wchar_t c);
    // kAtCaret removes the character before the caret; otherwise the
    // character of that index, when there is one.
    void RemoveCharacter(uint32_t n);
    void MoveCaret(Movement movement);
    void MoveCaret(const QLGeoPoint2D& point);
    uint32_t GetCaretPosition() const;
    int32_t GetCaretCharacterPosition() const;
    uint16_t GetNumberOfChar() const;
    std::wstring GetTextFromCaret(Side side, uint32_t width) const;
    // Also puts the caret at the end of the text.
    void ShowCaret(bool show);
    bool IsCaretShown() const { return mbCaretShown; }
    void SaveChanges() { mstrSaved = GetText(); }
    void UndoChanges() { SetText(mstrSaved); }
    QLFont* GetFont() const { return mpFont; }
    QLFont* GetFontDisable() const { return mpFontDisabled; }

    struct Entry {
        wchar_t c;
        uint32_t width;
    };

    std::list<Entry> mlistEntries;
    std::list<Entry>::iterator mCaret;
    QLFont* mpFont = nullptr;          // not owned
    QLFont* mpFontDisabled = nullptr;  // not owned
    bool mbCaretShown = false;
    int32_t mlCharacterLimit = -1;     // -1: no limit
    QLGeoBoundingBox2D mBox;
    std::wstring mstrSaved;

private:
    // Glyph width plus spacing in the normal font; 0 without a font.
    uint32_t WidthOf(wchar_t c) const;
};
