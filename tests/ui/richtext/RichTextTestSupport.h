// Shared pieces of the rich-text tests: fonts whose widths are easy to add
// up, a handler that keeps the messages, and a one-line dump of a parsed
// paragraph tree.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FontTestSupport.h"
#include "ui/richtext/QLFontManager.h"
#include "ui/richtext/QLMultiString.h"
#include "ui/richtext/QLParagraphFontItem.h"
#include "ui/richtext/QLParagraphLineBreak.h"
#include "ui/richtext/QLParagraphLiteral.h"
#include "ui/richtext/QLParagraphSpace.h"
#include "ui/richtext/QLParagraphTabulator.h"
#include "ui/richtext/QLTextItem.h"
#include "ui/richtext/QLTextParagraph.h"
#include "ui/richtext/QLTextParsingError.h"
#include "ui/richtext/QLTextParsingErrorHandler.h"

// Keeps every message as "line: text".
class RecordingHandler : public QLTextParsingErrorHandler {
public:
    void HandleError(const QLTextParsingError* error) override {
        mMessages.push_back(std::to_string(error->GetLine()) + ": " + error->DGetMessage());
    }
    std::vector<std::string> mMessages;
};

// 'w' is 10 pixels wide and a space 5, with no character spacing, so a
// word of n letters is 10n wide.
inline FontWriter WidthFont(const std::string& name, uint16_t height, uint32_t baseline, uint32_t styles = 0) {
    FontWriter font(15, height);
    font.mName = name;
    font.mHeight = height;
    font.mBaseline = baseline;
    font.mStyles = styles;
    font.mGlyphs = {{u'w', 0, 10, 0, 0}, {u' ', 10, 5, 0, 0}};
    for (uint16_t row = 0; row < height; ++row)
        for (uint16_t column = 0; column < 10; ++column) font.mAlphaStrip.Set(column, row, FontWriter::kOpaque);
    return font;
}

// P<alignment>[...] per paragraph; inside: W(text) with characters above
// 127 escaped, S, BR, T<position>, F(name,height,styles)[...] with the
// run's own attributes.
inline std::string DumpItem(const QLParagraphItem* item) {
    if (const auto* run = dynamic_cast<const QLParagraphFontItem*>(item)) {
        const QLFontAttributs& own = run->GetOwnFontAttributs();
        std::string out = "F(";
        out += own.GetName();
        out += ',';
        out += std::to_string(own.GetHeight());
        out += ',';
        out += std::to_string(own.GetStyles());
        out += ")[";
        for (size_t i = 0; i < run->GetItems().size(); ++i) {
            if (i != 0) out += ' ';
            out += DumpItem(run->GetItems()[i]);
        }
        out += ']';
        return out;
    }
    if (dynamic_cast<const QLParagraphSpace*>(item)) return "S";
    if (const auto* word = dynamic_cast<const QLParagraphLiteral*>(item)) {
        std::string narrow;
        for (wchar_t c : word->GetText()) {
            if (c < 128) {
                narrow += static_cast<char>(c);
            } else {
                char code[16];
                std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned>(c));
                narrow += code;
            }
        }
        return std::string("W(").append(narrow).append(")");
    }
    if (const auto* tab = dynamic_cast<const QLParagraphTabulator*>(item))
        return std::string("T").append(std::to_string(tab->GetPosition()));
    if (dynamic_cast<const QLParagraphLineBreak*>(item)) return "BR";
    return "?";
}

inline std::string DumpParagraphs(const std::vector<QLTextItem*>& paragraphs) {
    std::string out;
    for (const QLTextItem* item : paragraphs) {
        const auto* paragraph = dynamic_cast<const QLTextParagraph*>(item);
        if (!out.empty()) out += ' ';
        out += 'P';
        out += std::to_string(paragraph->GetAlignment());
        out += '[';
        for (size_t i = 0; i < paragraph->GetItems().size(); ++i) {
            if (i != 0) out += ' ';
            out += DumpItem(paragraph->GetItems()[i]);
        }
        out += ']';
    }
    return out;
}
