/*
 * Builds tokens of type PARAGRAPH that carry an alignment along with their text.
 */
#include "ui/richtext/ParagraphToken.h"

#include "ui/richtext/QLTextParserTokenTypes.h"

ParagraphToken::ParagraphToken(const std::string& text, QLParagraphLine::Alignment alignment)
    : antlr::CommonToken(QLTextParserTokenTypes::PARAGRAPH, text), meAlignment(alignment) {}

ParagraphToken::~ParagraphToken() = default;
