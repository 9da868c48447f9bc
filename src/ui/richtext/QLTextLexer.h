// Cuts a rich text into tokens: white-space runs, words (with the escapes
// "&<", "&>" and "&&"), and the tags <br>, <b>, </b>, <i>, </i>, <font ...>,
// </font>, <p ...>, </p> and <tab ...>. Tags are case-sensitive. Anything
// else between '<' and '>', and a lone '>', is skipped with a warning to
// the handler; what even that cannot take (a lone '&', a tag cut by a line
// end) goes to the runtime's own report on the standard error stream, one
// character at a time. Tab stops named in a text are kept for the life of
// the lexer, so a later tab tag can reuse one by its name alone.
#pragma once

#include <cstdint>
#include <istream>
#include <map>
#include <string>

#include <antlr/BitSet.hpp>
#include <antlr/CharScanner.hpp>

#include "ui/richtext/QLTextParserTokenTypes.h"

class QLTextParsingErrorHandler;

class QLTextLexer : public antlr::CharScanner, public QLTextParserTokenTypes {
public:
    explicit QLTextLexer(std::istream& in);
    explicit QLTextLexer(antlr::InputBuffer& input);
    explicit QLTextLexer(const antlr::LexerSharedInputState& state);
    ~QLTextLexer() override;

    antlr::RefToken nextToken() override;
    bool getCaseSensitiveLiterals() const override { return true; }

    // Tab name to position.
    std::map<std::string, uint32_t> mTabulatorPositions;
    QLTextParsingErrorHandler* mpTextParsingErrorHandler;  // not owned; may be null

    // Tag white space; attribute words; plain word characters; the body of
    // an unknown tag.
    static const antlr::BitSet _tokenSet_0;
    static const antlr::BitSet _tokenSet_1;
    static const antlr::BitSet _tokenSet_2;
    static const antlr::BitSet _tokenSet_3;

private:
    void initLiterals() {}
    // Token rules: each makes its token in _returnToken when asked to.
    void mSPACE(bool createToken);
    void mWORD(bool createToken);
    void mFixedTag(const char* tag, int type, bool createToken);
    void mFONT(bool createToken);
    void mPARAGRAPH(bool createToken);
    void mTABULATOR(bool createToken);
    // The skip rule: consumes an unknown tag or a lone '>' and warns.
    void mUNKNOWN_TAG(bool createToken);
    // Inner rules of the tags.
    void mWHITESPACE();
    void mDSWORD(std::string& word);
    void mATTR(std::string& name, std::string& value);

    void MakeToken(int type, bool createToken);
    void Finish(antlr::Token* token, bool createToken);
    void Report(const char* message);
    void Report(const char* format, const std::string& argument);
};
