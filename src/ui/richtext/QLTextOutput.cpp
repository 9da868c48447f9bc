/*
 * Keeps a text, the paragraphs parsed from it and the lines laid out from those, and draws the
 * lines down a box. A new text is parsed at once, but layout waits for Render, which redoes it
 * when the text is new or the box width differs from the stored one. The paragraphs own the lines;
 * the vector here only points to them, so it must be emptied whenever paragraphs are deleted.
 */
#include "ui/richtext/QLTextOutput.h"

#include <antlr/ANTLRException.hpp>

#include <algorithm>
#include <list>

#include "engine/QLError.h"
#include "ui/fonts/QLFont.h"
#include "ui/richtext/QLFontManager.h"
#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoVector2D.h"
#include "ui/fonts/QLLayoutBox.h"
#include "ui/richtext/QLStringBuffer.h"
#include "ui/richtext/QLTextItem.h"
#include "ui/richtext/QLTextLexer.h"
#include "ui/richtext/QLTextParser.h"
#include "ui/richtext/QLTextParsingError.h"
#include "ui/richtext/QLTextRenderedItem.h"

namespace {
const char* const kSource = "ui/richtext/QLTextOutput";
}

QLTextOutput::QLTextOutput(QLFontManager* fontManager, const std::wstring& text, QLFont* font,
                           QLTextParsingErrorHandler* handler)
    : QLTextOutput(fontManager, font, handler) {
    mstrText = text;
    mbTextChanged = true;
    // The delegated constructor has already set the handler and font manager that parsing needs.
    ParseText();
}

QLTextOutput::QLTextOutput(QLFontManager* fontManager, QLFont* font, QLTextParsingErrorHandler* handler)
    : mulRenderedWidth(0),
      mbTextChanged(false),
      mpFontManager(fontManager),
      mpHandler(handler != nullptr ? handler : &mDefaultHandler) {
    if (font != nullptr) {
        mBaseAttributs = font->GetAttributs();
        if (mpFontManager != nullptr) mpFontManager->AddFont(font, false, false);
    }
}

QLTextOutput::~QLTextOutput() {
    DestroyRenderedItems();
    DestroyTextItems();
}

void QLTextOutput::SetText(const std::wstring& text) {
    mstrText = text;
    mbTextChanged = true;
    // The pointers to the lines go first, since the paragraphs that own them are deleted next.
    DestroyRenderedItems();
    DestroyTextItems();
    ParseText();
}

void QLTextOutput::SetTextParsingErrorhandler(QLTextParsingErrorHandler* handler) {
    // Null brings the default handler back, so mpHandler can be used without a check.
    mpHandler = handler != nullptr ? handler : &mDefaultHandler;
}

// Runs lexer and parser over the text and takes over the paragraphs. If the parser throws, the
// handler gets the message and the output is left without paragraphs.
void QLTextOutput::ParseText() {
    std::list<QLTextItem*>* paragraphs = nullptr;
    {
        QLStringBuffer buffer(mstrText);
        QLTextLexer lexer(buffer);
        QLTextParser parser(lexer);
        parser.mpFontManager = mpFontManager;
        parser.mpTextParsingErrorHandler = mpHandler;
        lexer.mpTextParsingErrorHandler = mpHandler;
        try {
            paragraphs = parser.text();
        } catch (const antlr::ANTLRException& failure) {
            const QLTextParsingError error(0, "%s", failure.getMessage().c_str());
            mpHandler->HandleError(&error);
        }
    }
    // Only pointers are dropped here, so the old paragraphs must have been deleted before, as
    // SetText does.
    mvectorTextItems.clear();
    if (paragraphs == nullptr) return;
    for (QLTextItem* paragraph : *paragraphs) {
        paragraph->SetFontAttributs(&mBaseAttributs);
        mvectorTextItems.push_back(paragraph);
    }
    // Only the list itself is freed; its paragraphs now belong to mvectorTextItems until
    // DestroyTextItems deletes them.
    delete paragraphs;
}

bool QLTextOutput::HasFonts() const {
    if (mpFontManager != nullptr && !mpFontManager->GetFonts().empty()) return true;
    QLError(false, kSource, __LINE__, "Text rendering canceled since the font manager is empty.");
    return false;
}

// Appends to the vector, so the caller has to empty it first. Without a font it returns false and
// adds nothing.
bool QLTextOutput::CreateRenderedItems(unsigned width) const {
    if (!HasFonts()) return false;
    for (const QLTextItem* item : mvectorTextItems) item->GetRenderedItem(mvectorRenderedItems, width);
    return true;
}

void QLTextOutput::DestroyRenderedItems() const { mvectorRenderedItems.clear(); }

void QLTextOutput::DestroyTextItems() const {
    for (QLTextItem* item : mvectorTextItems) delete item;
    mvectorTextItems.clear();
}

QLTextOutput::RenderedItems::const_iterator QLTextOutput::Render(unsigned surface, const QLLayoutBox& box) const {
    const QLGeoBoundingBox2D screen = box;
    const float width = screen.GetMax().x - screen.GetMin().x;
    if (width != static_cast<float>(mulRenderedWidth) || mbTextChanged) {
        // 4294967040 is the largest float below 2^32; converting a greater one to uint32_t would
        // be undefined. A negative width is laid out as 0.
        mulRenderedWidth = width > 0.0f ? static_cast<uint32_t>(std::min(width, 4294967040.0f)) : 0;
        mbTextChanged = false;
        DestroyRenderedItems();
        CreateRenderedItems(mulRenderedWidth);
    }
    // The start is taken only now because rebuilding the vector invalidates earlier iterators.
    return Render(surface, box, mvectorRenderedItems.cbegin());
}

// Draws from the given item on, with the layout as it stands. The position must come from that
// layout: SetText or a Render that lays out anew makes it invalid.
QLTextOutput::RenderedItems::const_iterator QLTextOutput::Render(unsigned surface, const QLLayoutBox& box,
                                                                 RenderedItems::const_iterator position) const {
    QLLayoutPoint pen = box.mpointMin;
    for (; position != mvectorRenderedItems.cend(); ++position) {
        const float height = static_cast<float>((*position)->GetHeight());
        (*position)->Render(surface, QLLayoutBox(pen, static_cast<float>(mulRenderedWidth), height));
        // Each item starts where the one above ended: after heights of 20 and 16, the third lies
        // 36 below the top of the box.
        pen += QLGeoVector2D(0.0f, height);
    }
    return position;
}
