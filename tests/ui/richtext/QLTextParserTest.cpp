// The markup language: input text -> paragraph tree and handler messages,
// through the front end's calling order (string buffer, lexer, parser).
#include "ui/richtext/QLTextParser.h"

#include <gtest/gtest.h>

#include <sstream>

#include "ui/richtext/QLStringBuffer.h"
#include "ui/richtext/QLTextLexer.h"
#include "ui/richtext/QLTextOutput.h"
#include "RichTextTestSupport.h"

namespace {

// Turns markup into a paragraph tree and a list of messages, and compares both as text. The tests
// in the table build a QLTextOutput, whose constructor runs string buffer, lexer and parser in
// turn; the tree is then read from its text items and the messages from the recording handler. No
// layout is asked for, so an empty font manager is enough. Further tests look at the limits on
// message length and nesting depth, at long inputs, and at the lexer and parser used directly.
struct MarkupCase {
    const char* name;
    std::wstring text;
    std::string tree;  // empty when the whole parse fails
    std::vector<std::string> messages;
};

class Markup : public ::testing::TestWithParam<MarkupCase> {};

TEST_P(Markup, GivesTreeAndMessages) {
    QLFontManager fonts;
    RecordingHandler handler;
    QLTextOutput output(&fonts, GetParam().text, nullptr, &handler);
    EXPECT_EQ(DumpParagraphs(output.GetTextItems()), GetParam().tree);
    EXPECT_EQ(handler.mMessages, GetParam().messages);
}

const std::vector<std::string> kNone;

// The digit after P is the alignment: 0 regular, 1 centered, 2 opposite, 3 justified. F holds the
// face, size and style of a run as its own tag gave them, with 1 for bold and 2 for italic, so an
// italic run inside a bold one shows 2 and not 3. A run that is never closed stays in the tree but
// loses its style, as F(,0,0) shows. T carries the tab position, and a stop defined later by name
// applies only from there on. Messages begin with their line number.
INSTANTIATE_TEST_SUITE_P(
    Cases, Markup,
    ::testing::Values(
        MarkupCase{"Words", L"ab  cd\n", "P0[W(ab) S W(cd) S]", kNone},
        MarkupCase{"Escapes", L"a&<b&&c&>", "P0[W(a<b&c>)]", kNone},
        // The lone ampersand goes to the runtime's report on stderr only.
        MarkupCase{"LoneAmpersand", L"ab&cd", "P0[W(ab) W(cd)]", kNone},
        MarkupCase{"IsolatedGreaterThan", L"a > b", "P0[W(a) S S W(b)]",
                   {"1: Warning, isolated '>' found. You must use the '&>' escape sequence instead"}},
        MarkupCase{"TagsAreCaseSensitive", L"a<BR>b\n<P>", "P0[W(a) W(b) S]",
                   {"1: Warning : unknown tag '<BR>'", "2: Warning : unknown tag '<P>'"}},
        MarkupCase{"WideCharacters", L"a\u0401b\\", "P0[W(a\\u0401b\\)]", kNone},
        MarkupCase{"Break", L"<br>", "P0[BR]", kNone},
        MarkupCase{"FontRun", L"<font face=Arial size=14>Hi</font>", "P0[F(Arial,14,0)[W(Hi)]]", kNone},
        MarkupCase{"FontSpacesAroundEquals", L"<font\nface = \"Times\"\tsize=x9>Hi</font>",
                   "P0[F(\"Times\",0,0)[W(Hi)]]", kNone},
        MarkupCase{"FontTagWithoutAttributes", L"<font>x", "P0[W(x)]", {"1: Warning : unknown tag '<font>'"}},
        MarkupCase{"SpaceBeforeTheTagEnd", L"<font face=A >x", "P0[W(x)]",
                   {"1: Warning : unknown tag '<font face=A >'"}},
        MarkupCase{"UnknownFontParameter", L"<font color=red>x</font>", "P0[F(,0,0)[W(x)]]",
                   {"1: Warning : 'color' is not a valid font tag parameter"}},
        MarkupCase{"BoldAndItalic", L"<b>a <i>b</i></b>", "P0[F(,0,1)[W(a) S F(,0,2)[W(b)]]]", kNone},
        MarkupCase{"CenteredParagraph", L"<p align=centered>x</p>", "P1[W(x)]", kNone},
        MarkupCase{"UnknownAlignment", L"<p align=middle>x</p>", "P0[W(x)]",
                   {"1: Warning : 'middle' is not a valid paragraph alignment, defaulting to 'regular'"}},
        MarkupCase{"OnlyTheLastParagraphAttributeCounts", L"<p align=centered lang=en>x</p>", "P0[W(x)]",
                   {"1: Warning : 'lang' is not a valid paragraph tag parameter, defaulting to 'align=regular'"}},
        MarkupCase{"Paragraphs", L"<p align=justified>a</p>\n<p align=opposite>b</p>", "P3[W(a)] P2[W(b)]",
                   kNone},
        MarkupCase{"TabStopReuse", L"<tab name=col position=120>a<tab name=col>b", "P0[T120 W(a) T120 W(b)]",
                   kNone},
        MarkupCase{"TabStopDefinedLater", L"<tab name=x>a<tab name=x position=50>b<tab name=x>c",
                   "P0[T0 W(a) T50 W(b) T50 W(c)]", kNone},
        MarkupCase{"UnknownTabParameter", L"<tab pos=3>a", "P0[T0 W(a)]",
                   {"1: Warning : 'pos', is not a valid tabulator parameter name"}},
        MarkupCase{"BareTabTag", L"<tab>a", "P0[W(a)]", {"1: Warning : unknown tag '<tab>'"}},
        MarkupCase{"UnterminatedParagraph", L"<p>x", "P0[W(x)]",
                   {"1: Error : unexpected end of file.", "1: Warning : unterminated '<p>' sequence"}},
        MarkupCase{"ParagraphInsideParagraph", L"<p align=centered>a\n<p>b</p>", "P0[W(a) S] P0[W(b)]",
                   {"2: Warning : unexpected token '<p>' found", "2: Error : unexpected token '<p>' found",
                    "1: Warning : unterminated '<p align=centered>' sequence"}},
        MarkupCase{"UnterminatedRun", L"<b>x", "P0[F(,0,0)[W(x)]]",
                   {"1: Error : unexpected end of file found", "1: Warning : unterminated '<b>' sequence found"}},
        MarkupCase{"CrossedRuns", L"<b>a<i>b</b>", "P0[F(,0,1)[W(a) F(,0,0)[W(b)]]]",
                   {"1: Error : unexpected token '</b>' found", "1: Warning : unterminated '<i>' sequence found"}},
        MarkupCase{"EmptyRun", L"<b></b>", "P0[F(,0,1)[]]", {"1: Warning : unexpected token '</b>' found"}},
        MarkupCase{"TrailingEndTagIgnored", L"ab cd</b>ef", "P0[W(ab) S W(cd)]", kNone},
        MarkupCase{"EndTagAfterTheFirstItem", L"ab</b>", "", {"0: NoViableAlt"}},
        MarkupCase{"WordAfterTheLastParagraph", L"<p>a</p>b", "", {"0: NoViableAlt"}},
        MarkupCase{"EmptyText", L"", "", {"0: NoViableAlt"}},
        MarkupCase{"WhiteSpaceOnly", L" \n\t", "", {"0: NoViableAlt"}},
        // A tag cut by the end of the line goes to stderr, then the line
        // feed with it.
        MarkupCase{"TagCutByALineEnd", L"a<b\nc", "P0[W(a) W(c)]", kNone},
        MarkupCase{"FormatCharactersAreText", L"<%s%n>x", "P0[W(x)]", {"1: Warning : unknown tag '<%s%n>'"}}));

TEST(TextParsingError, LongMessagesAreCut) {
    const std::string tag(3000, 'x');
    const QLTextParsingError error(7, "Warning : unknown tag '%s'", tag.c_str());
    EXPECT_EQ(error.GetLine(), 7u);
    // The limit includes the three dots at the end, so a cut message is exactly kMaxLength long.
    ASSERT_EQ(error.DGetMessage().size(), QLTextParsingError::kMaxLength);
    EXPECT_EQ(error.DGetMessage().substr(0, 23), "Warning : unknown tag '");
    EXPECT_EQ(error.DGetMessage().substr(QLTextParsingError::kMaxLength - 3), "...");

    RecordingHandler handler;
    QLFontManager fonts;
    // The same limit through the whole chain: the lexer reads a tag of 3002 characters, and the
    // text behind it must still be parsed.
    QLTextOutput output(&fonts, L"<" + std::wstring(3000, L'y') + L">z", nullptr, &handler);
    ASSERT_EQ(handler.mMessages.size(), 1u);
    // The recorded text starts with the line number as "1: ", which adds the 3.
    EXPECT_EQ(handler.mMessages[0].size(), 3 + QLTextParsingError::kMaxLength);
    EXPECT_EQ(DumpParagraphs(output.GetTextItems()), "P0[W(z)]");
}

std::wstring Repeat(const std::wstring& piece, int times) {
    std::wstring text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

TEST(TextParser, DeeplyNestedRunsAreCapped) {
    RecordingHandler handler;
    QLFontManager fonts;
    // The end tags of the ignored runs have to be consumed along with them. Otherwise they would
    // close the runs that were kept too early, and y would not end up at the top level.
    QLTextOutput output(&fonts, Repeat(L"<b>", 10000) + L"x" + Repeat(L"</b>", 10000) + L" y", nullptr, &handler);
    ASSERT_EQ(handler.mMessages.size(), 1u);
    EXPECT_EQ(handler.mMessages[0],
              "1: Warning : runs nested deeper than 64 levels, the '<b>' tag and those inside it are ignored");

    // 64 bold runs, the word at the bottom, then the rest of the text.
    ASSERT_EQ(output.GetTextItems().size(), 1u);
    const auto* paragraph = dynamic_cast<const QLTextParagraph*>(output.GetTextItems()[0]);
    // The outermost run, the space and the word y.
    ASSERT_EQ(paragraph->GetItems().size(), 3u);
    const QLParagraphItem* item = paragraph->GetItems()[0];
    unsigned depth = 0;
    // Follows the only child from run to run and stops at the first item that is not a run. Each
    // level must hold exactly one item, or ignored tags have left something behind.
    while (const auto* run = dynamic_cast<const QLParagraphFontItem*>(item)) {
        ++depth;
        ASSERT_EQ(run->GetItems().size(), 1u);
        item = run->GetItems()[0];
    }
    EXPECT_EQ(depth, QLTextParser::kMaxRunDepth);
    EXPECT_EQ(DumpItem(item), "W(x)");
    EXPECT_EQ(DumpItem(paragraph->GetItems()[2]), "W(y)");
}

TEST(TextParser, UnterminatedNestingIsCappedToo) {
    RecordingHandler handler;
    QLFontManager fonts;
    QLTextOutput output(&fonts, Repeat(L"<i><b>", 5000) + L"x", nullptr, &handler);
    // The depth warning, then two messages for every run kept.
    EXPECT_EQ(handler.mMessages.size(), 1 + 2 * QLTextParser::kMaxRunDepth);
    EXPECT_EQ(output.GetTextItems().size(), 1u);
}

// Long rows of runs and paragraphs are read in loops, not one stack frame
// each.
TEST(TextParser, LongTextsOfRunsAndParagraphs) {
    RecordingHandler handler;
    QLFontManager fonts;
    QLTextOutput runs(&fonts, Repeat(L"<b>a</b> <i>b</i>", 20000), nullptr, &handler);
    ASSERT_EQ(runs.GetTextItems().size(), 1u);
    // Each repetition gives a run, a space and a run, and nothing separates it from the next one:
    // 3 * 20000 items.
    EXPECT_EQ(dynamic_cast<const QLTextParagraph*>(runs.GetTextItems()[0])->GetItems().size(), 60000u);

    QLTextOutput paragraphs(&fonts, Repeat(L"<p>a</p> ", 20000), nullptr, &handler);
    // The spaces between paragraphs, and the one after the last, add no items of their own.
    EXPECT_EQ(paragraphs.GetTextItems().size(), 20000u);
    // Both outputs report to this one handler, so the check covers the runs as well.
    EXPECT_TRUE(handler.mMessages.empty());
}

TEST(TextLexer, TokensCarryTheLineTheyEndOn) {
    QLStringBuffer buffer(L"a \n<b>\n\nc");
    QLTextLexer lexer(buffer);
    std::vector<std::pair<int, int>> tokens;  // type, line
    // The end-of-file token ends the loop and is not recorded.
    for (antlr::RefToken token = lexer.nextToken(); token->getType() != QLTextParserTokenTypes::EOF_;
         token = lexer.nextToken())
        tokens.emplace_back(token->getType(), token->getLine());
    const std::vector<std::pair<int, int>> expected = {{QLTextParserTokenTypes::WORD, 1},
                                                       {QLTextParserTokenTypes::SPACE, 2},
                                                       {QLTextParserTokenTypes::BOLD, 2},
                                                       {QLTextParserTokenTypes::SPACE, 4},
                                                       {QLTextParserTokenTypes::WORD, 4}};
    EXPECT_EQ(tokens, expected);
}

TEST(TextLexer, ReadsFromAStream) {
    std::istringstream in("<i>x</i>");
    // Here the lexer reads narrow characters straight from a stream, without a QLStringBuffer. The
    // parser works on the lexer and the lexer on the stream, so they are declared in that order
    // and destroyed in reverse.
    QLTextLexer lexer(in);
    QLTextParser parser(lexer);
    // The caller receives both the list and the paragraphs in it. The unique_ptr frees only the
    // list, hence the loop below that deletes each paragraph.
    std::unique_ptr<std::list<QLTextItem*>> paragraphs(parser.text());
    ASSERT_EQ(paragraphs->size(), 1u);
    EXPECT_EQ(DumpParagraphs({paragraphs->begin(), paragraphs->end()}), "P0[F(,0,2)[W(x)]]");
    for (QLTextItem* paragraph : *paragraphs) delete paragraph;
    // The token's name is the tag as it is written in the markup, not the identifier of the
    // constant.
    EXPECT_STREQ(parser.getTokenName(QLTextParserTokenTypes::END_PARAGRAPH), "</p>");
}

}  // namespace
