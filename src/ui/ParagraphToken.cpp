/*
 * A parser token of type PARAGRAPH that carries the paragraph's alignment along with its text.
 */
#include "ParagraphToken.h"

#include "QLTextParserTokenTypes.h"

ParagraphToken::ParagraphToken(const std::string& text, QLParagraphLine::Alignment alignment)
    : antlr::CommonToken(QLTextParserTokenTypes::PARAGRAPH, text), meAlignment(alignment) {}

ParagraphToken::~ParagraphToken() = default;
