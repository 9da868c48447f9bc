// GCC 12 sees a false overlap in the runtime's inline CharScanner::append
// once it is inlined here with optimisation; the copy is of one character.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

#include "ui/richtext/QLTextLexer.h"

#include <antlr/NoViableAltForCharException.hpp>

#include <cerrno>
#include <cstdlib>
#include <initializer_list>

#include "ui/richtext/FontToken.h"
#include "ui/richtext/ParagraphToken.h"
#include "ui/fonts/QLFontAttributs.h"
#include "ui/richtext/QLTextParsingError.h"
#include "ui/richtext/QLTextParsingErrorHandler.h"
#include "ui/richtext/TabulatorToken.h"

namespace {

// 256 bits in eight 32-bit words, as the runtime's BitSet reads them.
struct CharTable {
    // An unsigned long may have 64 bits, but only the low 32 of each word are used.
    unsigned long words[8] = {};
};

constexpr CharTable Only(std::initializer_list<int> members) {
    CharTable table;
    // The upper bits of c pick the word and the low five the bit: a space is 32, so it sets bit 0
    // of word 1. Members must lie between 0 and 255.
    for (int c : members) table.words[c >> 5] |= 1UL << (c & 31);
    return table;
}

constexpr CharTable AllBut(std::initializer_list<int> excluded) {
    CharTable table;
    for (unsigned long& word : table.words) word = 0xFFFFFFFFUL;
    for (int c : excluded) table.words[c >> 5] &= ~(1UL << (c & 31));
    return table;
}

constexpr CharTable kTokenSet0 = Only({'\t', '\n', '\r', ' '});
// '=' is left out so that an attribute's name ends where its '=' begins.
constexpr CharTable kTokenSet1 = AllBut({'\t', '\n', '\r', ' ', '<', '=', '>'});
// '&' is left out because mWORD has to look at the character after it first; '=' is an ordinary
// character in a word.
constexpr CharTable kTokenSet2 = AllBut({'\t', '\n', '\r', ' ', '&', '<', '>'});
// Line ends are left out, so an unknown tag cannot run on into the next line.
constexpr CharTable kTokenSet3 = AllBut({'\n', '\r', '>'});

// Reads a number the way scanf's "%u" does (a sign is taken, and a minus
// wraps); false, with `value` unchanged, when no number starts the text.
bool ReadUnsigned(const std::string& text, uint32_t& value) {
    const char* start = text.c_str();
    char* end = nullptr;
    errno = 0;
    // Reading stops at the first character that is no digit, so "12px" gives 12, while "px" leaves
    // end at start and counts as no number.
    const unsigned long number = std::strtoul(start, &end, 10);
    if (end == start) return false;
    value = static_cast<uint32_t>(number);
    return true;
}

}  // namespace

const antlr::BitSet QLTextLexer::_tokenSet_0(kTokenSet0.words, 8);
const antlr::BitSet QLTextLexer::_tokenSet_1(kTokenSet1.words, 8);
const antlr::BitSet QLTextLexer::_tokenSet_2(kTokenSet2.words, 8);
const antlr::BitSet QLTextLexer::_tokenSet_3(kTokenSet3.words, 8);

// The buffer passed by pointer is owned and deleted by the runtime's input state. The constructor
// below takes a reference, and there the caller must keep the buffer alive as long as the lexer.
QLTextLexer::QLTextLexer(std::istream& in)
    : antlr::CharScanner(new antlr::CharBuffer(in), true), mpTextParsingErrorHandler(nullptr) {
    initLiterals();
}

QLTextLexer::QLTextLexer(antlr::InputBuffer& input)
    : antlr::CharScanner(input, true), mpTextParsingErrorHandler(nullptr) {
    initLiterals();
}

QLTextLexer::QLTextLexer(const antlr::LexerSharedInputState& state)
    : antlr::CharScanner(state, true), mpTextParsingErrorHandler(nullptr) {
    initLiterals();
}

QLTextLexer::~QLTextLexer() = default;

// Picks a rule from at most three characters and returns the token it makes. The choice is only a
// guess at the tag: "<br/>" goes to the <br> rule, fails there at '/', and is then read again from
// its start as an unknown tag. Skipped input yields no token, so the loop goes round until there
// is one, at the latest the end token.
antlr::RefToken QLTextLexer::nextToken() {
    for (;;) {
        setCommitToPath(false);
        // The mark keeps the characters that follow available for a second reading. Each pass
        // releases it once, by commit when the choice stands or by rewind when a rule has thrown.
        const unsigned int start = mark();
        resetText();
        _returnToken = antlr::RefToken();
        try {
            const int c = LA(1);
            const int c2 = c == '<' ? LA(2) : 0;
            const int c3 = c == '<' ? LA(3) : 0;
            if (c == '\t' || c == '\n' || c == '\r' || c == ' ') {
                mSPACE(true);
            } else if (c >= 0 && c <= 255 && c != '<' && c != '>') {
                // A lone '&' comes here too. mWORD then matches nothing and throws, and the second
                // attempt below reports the character and drops it.
                mWORD(true);
            } else if (c == '<' && c2 == 'b' && c3 == 'r') {
                mFixedTag("<br>", BREAK, true);
            } else if (c == '<' && c2 == 'b' && c3 == '>') {
                mFixedTag("<b>", BOLD, true);
            } else if (c == '<' && c2 == '/' && c3 == 'b') {
                mFixedTag("</b>", END_BOLD, true);
            } else if (c == '<' && c2 == '/' && c3 == 'i') {
                mFixedTag("</i>", END_ITALIC, true);
            } else if (c == '<' && c2 == '/' && c3 == 'f') {
                mFixedTag("</font>", END_FONT, true);
            } else if (c == '<' && c2 == '/' && c3 == 'p') {
                mFixedTag("</p>", END_PARAGRAPH, true);
            } else if (c == '<' && c2 == 't') {
                mTABULATOR(true);
            } else if (c == '<' && c2 == 'i') {
                mFixedTag("<i>", ITALIC, true);
            } else if (c == '<' && c2 == 'f') {
                mFONT(true);
            } else if (c == '<' && c2 == 'p') {
                mPARAGRAPH(true);
            } else if (c == EOF_CHAR) {
                uponEOF();
                _returnToken = makeToken(antlr::Token::EOF_TYPE);
                _returnToken->setLine(getLine());
            } else {
                // There is no other rule to fall back on, so the mark is released before the skip
                // rule runs.
                commit();
                try {
                    mUNKNOWN_TAG(false);
                } catch (antlr::RecognitionException& e) {
                    reportError(e);
                    // Dropping one character guarantees progress; otherwise the next pass could
                    // fail on the same one without end.
                    consume();
                }
                continue;
            }
            commit();
            if (!_returnToken) continue;
            return _returnToken;
        } catch (antlr::RecognitionException&) {
            // A rule that cannot finish makes the whole thing an unknown tag.
            rewind(start);
            // Rewinding moves only the input back. Text gathered by the failed rule has to be
            // cleared as well, or the warning would show it twice.
            resetText();
            try {
                mUNKNOWN_TAG(false);
            } catch (antlr::RecognitionException& e) {
                reportError(e);
                consume();
            }
        }
    }
}

// The line is the one reached after matching, so a space run that holds a line end carries the
// number of the line after it.
void QLTextLexer::MakeToken(int type, bool createToken) {
    if (!createToken) return;
    _returnToken = makeToken(type);
    _returnToken->setText(text);
    _returnToken->setLine(getLine());
}

void QLTextLexer::Finish(antlr::Token* token, bool createToken) {
    // The handle takes ownership before the early return, so a token nobody asked for is freed
    // there.
    antlr::RefToken held(token);
    if (!createToken) return;
    // Tokens built by hand lack the start column that makeToken fills in for the others.
    token->setColumn(inputState->tokenStartColumn);
    token->setLine(getLine());
    _returnToken = held;
}

void QLTextLexer::mSPACE(bool createToken) {
    int count = 0;
    for (;; ++count) {
        const int c = LA(1);
        if (c == '\n') {
            match('\n');
            // Only '\n' advances the line count, so a "\r\n" pair counts as one line.
            newline();
        } else if (c == '\t' || c == '\r' || c == ' ') {
            match(c);
        } else {
            break;
        }
    }
    // An empty match is an error, not an empty token, because a token that consumes nothing would
    // be returned again and again.
    if (count == 0) throw antlr::NoViableAltForCharException(LA(1), getFilename(), getLine(), getColumn());
    MakeToken(SPACE, createToken);
}

// Gathers plain characters and escapes into one word. A '&' that starts no escape ends the word:
// "a&b" gives "a", then the '&' is reported and dropped, then "b" follows as a word of its own.
void QLTextLexer::mWORD(bool createToken) {
    int count = 0;
    for (;; ++count) {
        const int c = LA(1);
        if (c == '&' && (LA(2) == '<' || LA(2) == '>' || LA(2) == '&')) {
            const size_t at = text.length();
            // Has to be read before the matches below, which move the lookahead on.
            const char stands = static_cast<char>(LA(2));
            match('&');
            match(stands);
            // Both characters of the escape are in the text by now and shrink to the one they
            // stand for: in "a&<b", at is 1 and "a&<" becomes "a<" before the b is added.
            text.replace(at, std::string::npos, 1, stands);
        } else if (_tokenSet_2.member(static_cast<unsigned>(c))) {
            match(_tokenSet_2);
        } else {
            break;
        }
    }
    if (count == 0) throw antlr::NoViableAltForCharException(LA(1), getFilename(), getLine(), getColumn());
    MakeToken(WORD, createToken);
}

void QLTextLexer::mFixedTag(const char* tag, int type, bool createToken) {
    // Compares the whole tag, of which nextToken has seen three characters at most, and throws at
    // the first difference.
    match(tag);
    MakeToken(type, createToken);
}

void QLTextLexer::mWHITESPACE() {
    int count = 0;
    // At the end of input LA gives -1, which the cast turns into a number far beyond the table, so
    // member is false and the loop ends.
    for (; _tokenSet_0.member(static_cast<unsigned>(LA(1))); ++count) match(_tokenSet_0);
    if (count == 0) throw antlr::NoViableAltForCharException(LA(1), getFilename(), getLine(), getColumn());
}

// Takes one attribute name or value. Quotation marks are ordinary characters here and stay part of
// the word, and a value cannot contain white space.
void QLTextLexer::mDSWORD(std::string& word) {
    // The text already holds the tag so far: in "<font size=12", the value starts at 11 and word
    // becomes "12".
    const size_t at = text.length();
    int count = 0;
    for (; _tokenSet_1.member(static_cast<unsigned>(LA(1))); ++count) match(_tokenSet_1);
    if (count == 0) throw antlr::NoViableAltForCharException(LA(1), getFilename(), getLine(), getColumn());
    word = text.substr(at);
}

void QLTextLexer::mATTR(std::string& name, std::string& value) {
    mDSWORD(name);
    // White space around '=' is optional, but mWHITESPACE throws when it finds none, hence the
    // test first.
    if (_tokenSet_0.member(static_cast<unsigned>(LA(1)))) mWHITESPACE();
    match('=');
    if (_tokenSet_0.member(static_cast<unsigned>(LA(1)))) mWHITESPACE();
    mDSWORD(value);
}

// Builds a font token from one or more face and size attributes, starting from default attributes.
// When an attribute is repeated, the later one replaces the earlier.
void QLTextLexer::mFONT(bool createToken) {
    match("<font");
    QLFontAttributs attributes;
    int count = 0;
    for (; _tokenSet_0.member(static_cast<unsigned>(LA(1))); ++count) {
        // White space promises another attribute, so "<font size=12 >" throws in mATTR and ends up
        // as an unknown tag.
        mWHITESPACE();
        std::string name, value;
        mATTR(name, value);
        if (name == "face") {
            // Set takes all three values at once, so the two that do not change are read back and
            // passed in again.
            attributes.Set(value, attributes.GetHeight(), attributes.GetStyles());
        } else if (name == "size") {
            uint32_t height = attributes.GetHeight();
            // Height already holds the current value, which therefore survives a size that is no
            // number.
            ReadUnsigned(value, height);
            attributes.Set(attributes.GetName(), height, attributes.GetStyles());
        } else {
            Report("Warning : '%s' is not a valid font tag parameter", name);
        }
    }
    // A bare "<font>" is refused here and becomes an unknown tag.
    if (count == 0) throw antlr::NoViableAltForCharException(LA(1), getFilename(), getLine(), getColumn());
    match('>');
    Finish(new FontToken(text, attributes), createToken);
}

void QLTextLexer::mPARAGRAPH(bool createToken) {
    match("<p");
    // Only the last attribute counts.
    std::string name = "align", value = "regular";
    // No attribute is required: a plain "<p>" keeps the preset name and value. A longer tag such
    // as "<pre>" skips this loop and fails at the '>' below.
    while (_tokenSet_0.member(static_cast<unsigned>(LA(1)))) {
        mWHITESPACE();
        mATTR(name, value);
    }
    match('>');
    QLParagraphLine::Alignment alignment = QLParagraphLine::Regular;
    if (name != "align") {
        Report("Warning : '%s' is not a valid paragraph tag parameter, defaulting to 'align=regular'", name);
    } else if (value == "regular") {
        alignment = QLParagraphLine::Regular;
    } else if (value == "centered") {
        alignment = QLParagraphLine::Centered;
    } else if (value == "opposite") {
        alignment = QLParagraphLine::Opposite;
    } else if (value == "justified") {
        alignment = QLParagraphLine::Justified;
    } else {
        Report("Warning : '%s' is not a valid paragraph alignment, defaulting to 'regular'", value);
    }
    Finish(new ParagraphToken(text, alignment), createToken);
}

// Builds a tab token from a name, a position or both. Without a name the stop is called "default",
// so "<tab position=80>" sets the stop that a later "<tab name=default>" recalls.
void QLTextLexer::mTABULATOR(bool createToken) {
    match("<tab");
    std::string tab = "default";
    // Zero means that no position was given, so "position=0" acts like leaving it out. After "<tab
    // name=a position=80>", "<tab name=a>" finds 80 in the map; a name not yet known is entered
    // with 0 and gives 0.
    uint32_t position = 0;
    int count = 0;
    for (; _tokenSet_0.member(static_cast<unsigned>(LA(1))); ++count) {
        mWHITESPACE();
        std::string name, value;
        mATTR(name, value);
        if (name == "name")
            tab = value;
        else if (name == "position")
            ReadUnsigned(value, position);
        else
            Report("Warning : '%s', is not a valid tabulator parameter name", name);
    }
    if (count == 0) throw antlr::NoViableAltForCharException(LA(1), getFilename(), getLine(), getColumn());
    match('>');
    // A stop is defined once with its position and reused by name.
    if (position != 0)
        mTabulatorPositions[tab] = position;
    else
        position = mTabulatorPositions.emplace(tab, 0).first->second;
    Finish(new TabulatorToken(text, position), createToken);
}

void QLTextLexer::mUNKNOWN_TAG(bool) {
    if (LA(1) == '<') {
        match('<');
        while (_tokenSet_3.member(static_cast<unsigned>(LA(1)))) match(_tokenSet_3);
        // Throws when a line end or the end of input comes before the '>', and nextToken then
        // reports it and drops one more character.
        match('>');
        // The text holds the whole tag, brackets included.
        Report("Warning : unknown tag '%s'", text);
    } else if (LA(1) == '>') {
        match('>');
        Report("Warning, isolated '>' found. You must use the '&>' escape sequence instead");
    } else {
        // Reached for a character that opens no tag, such as the lone '&' that mWORD refused.
        throw antlr::NoViableAltForCharException(LA(1), getFilename(), getLine(), getColumn());
    }
}

void QLTextLexer::Report(const char* message) {
    if (mpTextParsingErrorHandler == nullptr) return;
    // Passing the message through "%s" keeps it from being read as a format itself.
    const QLTextParsingError error(static_cast<uint32_t>(getLine()), "%s", message);
    mpTextParsingErrorHandler->HandleError(&error);
}

// The format must contain exactly one "%s", which receives the argument.
void QLTextLexer::Report(const char* format, const std::string& argument) {
    if (mpTextParsingErrorHandler == nullptr) return;
    // The error lives on the stack, so a handler may use the pointer only during the call.
    const QLTextParsingError error(static_cast<uint32_t>(getLine()), format, argument.c_str());
    mpTextParsingErrorHandler->HandleError(&error);
}
