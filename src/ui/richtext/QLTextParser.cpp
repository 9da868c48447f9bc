/*
 * Reads the tokens by recursive descent, about one method per rule, and builds the items from the
 * inside out. text() resets the run state and calls textCorpus(), which chooses between tagged
 * paragraphs and one implicit paragraph. paragraphItems() and tagged() call each other for nested
 * runs, and mulRunDepth counts that recursion to keep it bounded. Items travel in lists of
 * unique_ptr, so an exception frees what was built, until Release() hands them to a composed item.
 * The constructors leave the font manager and the handler null, so the caller sets them before
 * text().
 */
#include "ui/richtext/QLTextParser.h"

#include <antlr/NoViableAltException.hpp>

#include <cstdio>

#include "ui/richtext/FontToken.h"
#include "engine/HDU.h"
#include "ui/richtext/ParagraphToken.h"
#include "ui/fonts/QLFontAttributs.h"
#include "ui/richtext/QLMultiString.h"
#include "ui/richtext/QLParagraphFontItem.h"
#include "ui/richtext/QLParagraphLineBreak.h"
#include "ui/richtext/QLParagraphLiteral.h"
#include "ui/richtext/QLParagraphSpace.h"
#include "ui/richtext/QLParagraphTabulator.h"
#include "ui/richtext/QLTextParagraph.h"
#include "ui/richtext/QLTextParsingError.h"
#include "ui/richtext/QLTextParsingErrorHandler.h"
#include "ui/richtext/TabulatorToken.h"

namespace {

// White space counts here, so it may begin the content of a paragraph or run, while
// firstTextItem() refuses it.
bool IsLiteralStart(int type) {
    return type == QLTextParserTokenTypes::SPACE || type == QLTextParserTokenTypes::WORD ||
           type == QLTextParserTokenTypes::BREAK || type == QLTextParserTokenTypes::TABULATOR;
}

bool IsTaggedStart(int type) {
    return type == QLTextParserTokenTypes::BOLD || type == QLTextParserTokenTypes::ITALIC ||
           type == QLTextParserTokenTypes::FONT;
}

// The end of the text counts as an end tag, so an unclosed run or paragraph stops there.
bool IsEndTag(int type) {
    return type == QLTextParserTokenTypes::EOF_ || type == QLTextParserTokenTypes::END_PARAGRAPH ||
           type == QLTextParserTokenTypes::END_BOLD || type == QLTextParserTokenTypes::END_ITALIC ||
           type == QLTextParserTokenTypes::END_FONT;
}

// Callers pass only types that IsTaggedStart() accepts, so the default case stands for FONT alone.
int EndTagOf(int type) {
    switch (type) {
    case QLTextParserTokenTypes::BOLD:
        return QLTextParserTokenTypes::END_BOLD;
    case QLTextParserTokenTypes::ITALIC:
        return QLTextParserTokenTypes::END_ITALIC;
    default:
        return QLTextParserTokenTypes::END_FONT;
    }
}

// The items' ownership passes to the new composed item or paragraph.
std::list<QLParagraphItem*> Release(std::list<std::unique_ptr<QLParagraphItem>>& items) {
    std::list<QLParagraphItem*> raw;
    for (auto& item : items) raw.push_back(item.release());
    items.clear();
    return raw;
}

}  // namespace

// Indexed by token type, so the order must follow QLTextParserTokenTypes: BREAK is 8 and its name
// stands at index 8.
const char* const QLTextParser::tokenNames[kNumberOfTokens] = {
    "<0>",  "EOF",   "<2>",  "NULL_TREE_LOOKAHEAD", "SPACE", "PARAGRAPH", "</p>",   "WORD",   "<br>",       "<tab>",
    "<b>",  "</b>",  "<i>",  "</i>",                "FONT",  "END_FONT",  "DSWORD", "ATTR",   "UNKNOWN_TAG",
};

QLTextParser::QLTextParser(antlr::TokenBuffer& tokenBuffer, int k)
    : antlr::LLkParser(tokenBuffer, k),
      mpFontManager(nullptr),
      mpTextParsingErrorHandler(nullptr),
      mulRunDepth(0),
      mbDepthReported(false) {}

// The lookahead defaults to 2; the rules here ask for no more than LA(1) and LT(1).
QLTextParser::QLTextParser(antlr::TokenBuffer& tokenBuffer) : QLTextParser(tokenBuffer, 2) {}

QLTextParser::QLTextParser(antlr::TokenStream& lexer, int k)
    : antlr::LLkParser(lexer, k),
      mpFontManager(nullptr),
      mpTextParsingErrorHandler(nullptr),
      mulRunDepth(0),
      mbDepthReported(false) {}

QLTextParser::QLTextParser(antlr::TokenStream& lexer) : QLTextParser(lexer, 2) {}

QLTextParser::QLTextParser(const antlr::ParserSharedInputState& state)
    : antlr::LLkParser(state, 2),
      mpFontManager(nullptr),
      mpTextParsingErrorHandler(nullptr),
      mulRunDepth(0),
      mbDepthReported(false) {}

QLTextParser::~QLTextParser() = default;

// The range check keeps an unknown number from reading outside the table.
const char* QLTextParser::getTokenName(int type) const {
    return type >= 0 && type < kNumberOfTokens ? tokenNames[type] : "<invalid>";
}

// The rules build items and no syntax tree, so the reference returned is empty.
antlr::RefAST QLTextParser::getAST() { return antlr::RefAST(); }

void QLTextParser::NoViableAlt() { throw antlr::NoViableAltException(LT(1), getFilename()); }

// The failure goes up as a plain exception of the same text, so no rule
// above mistakes it for one it can recover from.
void QLTextParser::Unwind(const char* rule, const antlr::ANTLRException& failure) {
    // Rules print their names from the innermost outward: an end tag right after the first word of
    // an untagged text prints nextFirstTextItems, textCorpus and text. paragraph() and
    // paragraphItems() catch nothing and so do not appear.
    Hdu.HercPrintf("%s", rule);
    throw antlr::ANTLRException(failure);
}

void QLTextParser::Report(int line, const char* message) {
    if (mpTextParsingErrorHandler == nullptr) return;
    // Passing the message as an argument keeps a percent sign in it from being read as a format.
    const QLTextParsingError error(static_cast<uint32_t>(line), "%s", message);
    mpTextParsingErrorHandler->HandleError(&error);
}

// The format must hold exactly one %s, which the argument fills.
void QLTextParser::Report(int line, const char* format, const std::string& argument) {
    if (mpTextParsingErrorHandler == nullptr) return;
    const QLTextParsingError error(static_cast<uint32_t>(line), format, argument.c_str());
    mpTextParsingErrorHandler->HandleError(&error);
}

std::list<QLTextItem*>* QLTextParser::text() {
    // An exception skips the decrement in tagged(), so without this reset a parser used again
    // would start with a leftover depth and leftover awaited end tags.
    mulRunDepth = 0;
    mvectorDroppedRuns.clear();
    mbDepthReported = false;
    try {
        const int type = LA(1);
        // Leading white space is dropped here because textCorpus() does not accept it. A text that
        // is empty or holds nothing else fails, as no rule accepts the end of the text at this
        // point.
        if (type == SPACE)
            match(SPACE);
        else if (type != PARAGRAPH && type != WORD && type != BREAK && !IsTaggedStart(type) && type != TABULATOR)
            NoViableAlt();
        Paragraphs corpus = textCorpus();
        // The raw list is made only after the whole text has been parsed, so a failed parse leaves
        // the caller nothing to free.
        auto* result = new std::list<QLTextItem*>;
        for (auto& paragraph : corpus) result->push_back(paragraph.release());
        return result;
    } catch (const antlr::ANTLRException& failure) {
        Unwind("text", failure);
    }
}

QLTextParser::Paragraphs QLTextParser::textCorpus() {
    try {
        const int type = LA(1);
        if (type == PARAGRAPH) return paragraphs();
        if (type != WORD && type != BREAK && type != TABULATOR && !IsTaggedStart(type)) NoViableAlt();
        Items items;
        items.push_back(firstTextItem());
        items.splice(items.end(), nextFirstTextItems());
        Paragraphs result;
        result.push_back(std::make_unique<QLTextParagraph>(Release(items), QLParagraphLine::Regular));
        return result;
    } catch (const antlr::ANTLRException& failure) {
        Unwind("textCorpus", failure);
    }
}

std::unique_ptr<QLParagraphItem> QLTextParser::firstTextItem() {
    try {
        const int type = LA(1);
        if (type == WORD || type == BREAK || type == TABULATOR) return nonSpaceLiteral();
        if (IsTaggedStart(type)) return tagged();
        NoViableAlt();
    } catch (const antlr::ANTLRException& failure) {
        Unwind("firstTextItem", failure);
    }
}

QLTextParser::Items QLTextParser::nextFirstTextItems() {
    try {
        const int type = LA(1);
        // The text may end after its first item; paragraphItems() would report that end as
        // unexpected, since it wants at least one item.
        if (type == EOF_) return Items();
        if (!IsLiteralStart(type) && !IsTaggedStart(type)) NoViableAlt();
        return paragraphItems();
    } catch (const antlr::ANTLRException& failure) {
        Unwind("nextFirstTextItems", failure);
    }
}

// One paragraph after the other, in a loop: a long text must not cost a
// stack frame per paragraph.
QLTextParser::Paragraphs QLTextParser::paragraphs() {
    try {
        Paragraphs result;
        for (;;) {
            // An unterminated paragraph can stop right at the next paragraph tag, which the check
            // below accepts without white space in between.
            result.push_back(paragraph());
            int type = LA(1);
            if (type == SPACE) {
                match(SPACE);
                type = LA(1);
            } else if (type != EOF_ && type != PARAGRAPH) {
                NoViableAlt();
            }
            // What follows: another paragraph or the end of the text.
            if (type == EOF_) break;
            if (type != PARAGRAPH) {
                // Names a step that has no method of its own, ahead of the name that the handler
                // below prints.
                Hdu.HercPrintf("%s", "nextParagraphs");
                NoViableAlt();
            }
        }
        return result;
    } catch (const antlr::ANTLRException& failure) {
        Unwind("paragraphs", failure);
    }
}

std::unique_ptr<QLTextParagraph> QLTextParser::paragraph() {
    // match() moves on to the next token, so the reference keeps the tag for its alignment, line
    // and text, which are needed afterwards.
    const antlr::RefToken tag = LT(1);
    match(PARAGRAPH);
    Items items = paragraphItems();
    const auto* paragraphTag = dynamic_cast<const ParagraphToken*>(tag.get());
    QLParagraphLine::Alignment alignment =
        paragraphTag != nullptr ? paragraphTag->getAlignment() : QLParagraphLine::Regular;
    if (LA(1) == END_PARAGRAPH) {
        match(END_PARAGRAPH);
    } else {
        // The token found is reported but not consumed; paragraphs() decides whether the parse can
        // go on from it.
        const antlr::RefToken found = LT(1);
        if (found->getType() == EOF_)
            Report(found->getLine(), "Error : unexpected end of file.");
        else
            Report(found->getLine(), "Error : unexpected token '%s' found", found->getText());
        Report(tag->getLine(), "Warning : unterminated '%s' sequence", tag->getText());
        // An unterminated paragraph keeps its items but loses the alignment its tag asked for.
        alignment = QLParagraphLine::Regular;
    }
    return std::make_unique<QLTextParagraph>(Release(items), alignment);
}

std::unique_ptr<QLParagraphItem> QLTextParser::nonSpaceLiteral() {
    try {
        const antlr::RefToken token = LT(1);
        switch (LA(1)) {
        case WORD: {
            match(WORD);
            std::wstring word;
            QLMultiString::ToUnicode(word, token->getText());
            return std::make_unique<QLParagraphLiteral>(mpFontManager, word);
        }
        case BREAK:
            match(BREAK);
            return std::make_unique<QLParagraphLineBreak>(mpFontManager);
        case TABULATOR: {
            match(TABULATOR);
            // A token that carries no position gives a stop at 0.
            const auto* tab = dynamic_cast<const TabulatorToken*>(token.get());
            return std::make_unique<QLParagraphTabulator>(mpFontManager, tab != nullptr ? tab->GetPosition() : 0);
        }
        default:
            NoViableAlt();
        }
    } catch (const antlr::ANTLRException& failure) {
        Unwind("nonSpaceLiteral", failure);
    }
}

std::unique_ptr<QLParagraphItem> QLTextParser::tagged() {
    try {
        const antlr::RefToken open = LT(1);
        const int type = LA(1);
        if (!IsTaggedStart(type)) NoViableAlt();
        QLFontAttributs attributes;
        if (type == BOLD) {
            attributes = QLFontAttributs(0, QLFontAttributs::kBold);
        } else if (type == ITALIC) {
            attributes = QLFontAttributs(0, QLFontAttributs::kItalic);
        } else if (const auto* font = dynamic_cast<const FontToken*>(open.get())) {
            attributes = font->getFontAttributs();
        }
        match(type);
        const int endType = EndTagOf(type);

        // The outermost run reads its items at depth 1 and the deepest one kept at 64.
        // paragraphItems() compares this count with the limit before it calls tagged() again.
        ++mulRunDepth;
        Items items = paragraphItems();
        --mulRunDepth;
        // Runs ignored for their depth end with the deepest run kept.
        if (mulRunDepth + 1 == kMaxRunDepth) mvectorDroppedRuns.clear();

        // A wrong end tag is left for the enclosing rule. If a bold run inside a paragraph meets
        // the paragraph's end tag, the run is reported and closed, and paragraph() then matches
        // that tag as its own.
        if (LA(1) == endType) {
            match(endType);
        } else {
            const antlr::RefToken found = LT(1);
            if (found->getType() == EOF_)
                Report(found->getLine(), "Error : unexpected end of file found");
            else
                Report(found->getLine(), "Error : unexpected token '%s' found", found->getText());
            Report(open->getLine(), "Warning : unterminated '%s' sequence found", open->getText());
            // The words of an unterminated run stay, but with default attributes, so a forgotten
            // end tag does not style the rest of the paragraph.
            attributes = QLFontAttributs();
        }
        return std::make_unique<QLParagraphFontItem>(mpFontManager, Release(items), attributes);
    } catch (const antlr::ANTLRException& failure) {
        Unwind("tagged", failure);
    }
}

// Literal runs and tagged runs as they follow each other, until an end tag.
QLTextParser::Items QLTextParser::paragraphItems() {
    Items items;
    // An end tag met on the first pass means empty content, which is reported. The tag is still
    // left in place, so the caller matches it as usual and gets an empty list.
    bool first = true;
    for (;; first = false) {
        const int type = LA(1);
        if (IsLiteralStart(type)) {
            literals(items);
        } else if (IsTaggedStart(type)) {
            // Past the limit tagged() is not entered, so the recursion stops; the content of the
            // ignored run is read by this same loop.
            if (mulRunDepth >= kMaxRunDepth)
                DropRun();
            else
                items.push_back(tagged());
        } else if (!mvectorDroppedRuns.empty() && type == mvectorDroppedRuns.back()) {
            // Only the end tag of the innermost ignored run is passed over here. This test must
            // precede the one for end tags, or that tag would end the deepest run kept.
            match(type);
            mvectorDroppedRuns.pop_back();
        } else if (IsEndTag(type) && !first) {
            break;
        } else {
            // The token is not consumed, so the caller sees it too and reports its own missing end
            // tag if it does not fit.
            const antlr::RefToken found = LT(1);
            Report(found->getLine(), "Warning : unexpected token '%s' found", found->getText());
            break;
        }
    }
    return items;
}

// Appends straight to the caller's list, in text order, and stops without a report at the first
// token that is no literal.
void QLTextParser::literals(Items& items) {
    for (;;) {
        const int type = LA(1);
        if (type == SPACE) {
            match(SPACE);
            items.push_back(std::make_unique<QLParagraphSpace>(mpFontManager));
        } else if (type == WORD || type == BREAK || type == TABULATOR) {
            items.push_back(nonSpaceLiteral());
        } else {
            break;
        }
    }
}

// Hostile text could nest runs until the stack overflows; past the limit
// a run tag is passed over and its end tag awaited, its words staying in
// the deepest run kept.
void QLTextParser::DropRun() {
    const antlr::RefToken open = LT(1);
    if (!mbDepthReported) {
        mbDepthReported = true;
        char message[128];
        // The text is formatted twice: here %u becomes 64 and the doubled percent sign shrinks to
        // a plain %s, which Report() then fills with the tag's text.
        std::snprintf(message, sizeof message,
                      "Warning : runs nested deeper than %u levels, the '%%s' tag and those inside it are ignored",
                      kMaxRunDepth);
        Report(open->getLine(), message, open->getText());
    }
    // End tags are awaited last in, first out: after an ignored bold tag and an ignored italic
    // tag, the italic end tag is expected first.
    mvectorDroppedRuns.push_back(EndTagOf(open->getType()));
    match(open->getType());
}
