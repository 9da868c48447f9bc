/*
 * Builds tokens of type FONT that carry font attributes besides their text, for the parser to pick
 * up.
 */
#include "ui/richtext/FontToken.h"

#include "ui/richtext/QLTextParserTokenTypes.h"

FontToken::FontToken(const std::string& text) : antlr::CommonToken(QLTextParserTokenTypes::FONT, text) {}

FontToken::FontToken(const std::string& text, const QLFontAttributs& attributes)
    : antlr::CommonToken(QLTextParserTokenTypes::FONT, text), mFontAttributs(attributes) {}

FontToken::~FontToken() = default;
