// Turns the tokens of a rich text into paragraphs of items. A text is
// either one implicit regular paragraph (it does not begin with a
// paragraph tag) or a row of paragraph tags with at most one white-space
// run between them. Missing end tags and stray tokens inside paragraphs
// and runs are reported to the handler and recovered from; anything else
// fails the whole parse with a plain antlr::ANTLRException, and nothing
// built survives. Runs nest up to kMaxRunDepth deep; run tags deeper than
// that are reported once and ignored, with their end tags.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include <antlr/LLkParser.hpp>

#include "ui/richtext/QLTextParserTokenTypes.h"

class QLFontManager;
class QLParagraphItem;
class QLTextItem;
class QLTextParagraph;
class QLTextParsingErrorHandler;

class QLTextParser : public antlr::LLkParser, public QLTextParserTokenTypes {
public:
    static constexpr unsigned kMaxRunDepth = 64;

    QLTextParser(antlr::TokenBuffer& tokenBuffer, int k);
    explicit QLTextParser(antlr::TokenBuffer& tokenBuffer);
    QLTextParser(antlr::TokenStream& lexer, int k);
    explicit QLTextParser(antlr::TokenStream& lexer);
    explicit QLTextParser(const antlr::ParserSharedInputState& state);
    ~QLTextParser() override;

    // The paragraphs of the text; the caller owns the list and them.
    std::list<QLTextItem*>* text();

    int getNumTokens() const override { return kNumberOfTokens; }
    const char* getTokenName(int type) const override;
    const char* const* getTokenNames() const override { return tokenNames; }
    antlr::RefAST getAST() override;

    QLFontManager* mpFontManager;                          // handed to every item; not owned
    QLTextParsingErrorHandler* mpTextParsingErrorHandler;  // not owned; may be null

private:
    using Items = std::list<std::unique_ptr<QLParagraphItem>>;
    using Paragraphs = std::list<std::unique_ptr<QLTextParagraph>>;

    static const char* const tokenNames[kNumberOfTokens];

    Paragraphs textCorpus();
    std::unique_ptr<QLParagraphItem> firstTextItem();
    Items nextFirstTextItems();
    Paragraphs paragraphs();
    std::unique_ptr<QLTextParagraph> paragraph();
    std::unique_ptr<QLParagraphItem> nonSpaceLiteral();
    std::unique_ptr<QLParagraphItem> tagged();
    // Also stands for the literal and tagged runs that follow each other
    // inside a paragraph or a run, read in one loop.
    Items paragraphItems();
    void literals(Items& items);
    void DropRun();

    [[noreturn]] void NoViableAlt();
    [[noreturn]] static void Unwind(const char* rule, const antlr::ANTLRException& failure);
    void Report(int line, const char* message);
    void Report(int line, const char* format, const std::string& argument);

    unsigned mulRunDepth;
    std::vector<int> mvectorDroppedRuns;  // end tags awaited by ignored runs
    bool mbDepthReported;
};
