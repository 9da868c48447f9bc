// The front end of the rich text: holds one text in the markup language,
// parses it into paragraphs whenever the text is set, lays them out for
// the width of the box it draws into (again only when the width or the
// text changes) and draws the lines one below the other, without gaps and
// without stopping at the bottom of the box. The font manager must hold
// the fonts the text asks for; a font given at construction becomes the
// base of the whole text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/fonts/QLFontAttributs.h"
#include "ui/richtext/QLTextDefaultParsingErrorHandler.h"

class QLFont;
class QLFontManager;
class QLLayoutBox;
class QLTextItem;
class QLTextParsingErrorHandler;
class QLTextRenderedItem;

class QLTextOutput {
public:
    using RenderedItems = std::vector<QLTextRenderedItem*>;

    // A null handler stands for the default one, which logs through QLError.
    QLTextOutput(QLFontManager* fontManager, const std::wstring& text, QLFont* font,
                 QLTextParsingErrorHandler* handler);
    QLTextOutput(QLFontManager* fontManager, QLFont* font, QLTextParsingErrorHandler* handler);
    QLTextOutput(const QLTextOutput&) = delete;
    QLTextOutput& operator=(const QLTextOutput&) = delete;
    virtual ~QLTextOutput();

    void SetText(const std::wstring& text);
    const std::wstring& GetText() const { return mstrText; }
    operator const std::wstring&() const { return mstrText; }
    void SetTextParsingErrorhandler(QLTextParsingErrorHandler* handler);
    QLTextParsingErrorHandler* GetTextParsingErrorHandler() const { return mpHandler; }

    // A text that fails to parse as a whole has no paragraphs, and the
    // handler receives the failure as a message of line 0.
    void ParseText();
    // Appends the lines of every paragraph for the width; false, with a
    // report, when the font manager holds no font.
    bool CreateRenderedItems(unsigned width) const;
    void DestroyRenderedItems() const;
    void DestroyTextItems() const;

    // Both return the end of the rendered list.
    RenderedItems::const_iterator Render(unsigned surface, const QLLayoutBox& box) const;
    RenderedItems::const_iterator Render(unsigned surface, const QLLayoutBox& box,
                                         RenderedItems::const_iterator position) const;

    const std::vector<QLTextItem*>& GetTextItems() const { return mvectorTextItems; }
    const RenderedItems& GetRenderedItems() const { return mvectorRenderedItems; }
    uint32_t GetRenderedWidth() const { return mulRenderedWidth; }
    const QLFontAttributs& GetBaseFontAttributs() const { return mBaseAttributs; }

private:
    bool HasFonts() const;

    mutable uint32_t mulRenderedWidth;
    mutable bool mbTextChanged;
    QLFontManager* mpFontManager;
    QLFontAttributs mBaseAttributs;
    std::wstring mstrText;
    QLTextDefaultParsingErrorHandler mDefaultHandler;
    QLTextParsingErrorHandler* mpHandler;
    mutable std::vector<QLTextItem*> mvectorTextItems;
    mutable RenderedItems mvectorRenderedItems;  // the paragraphs' own lines
};
