/*
 * Fixes the token type to TABULATOR, on which the parser branches before reading the position.
 */
#include "ui/richtext/TabulatorToken.h"

#include "ui/richtext/QLTextParserTokenTypes.h"

TabulatorToken::TabulatorToken(const std::string& text, uint32_t position)
    : antlr::CommonToken(QLTextParserTokenTypes::TABULATOR, text), mulPosition(position) {}

TabulatorToken::~TabulatorToken() = default;
