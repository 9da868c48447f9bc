// A paragraph tag with the alignment it asked for.
#pragma once

#include <string>

#include <antlr/CommonToken.hpp>

#include "ui/richtext/QLParagraphLine.h"

class ParagraphToken : public antlr::CommonToken {
public:
    // The alignment has no default, so it must be given when the token is made; setAlignment can
    // replace it later.
    ParagraphToken(const std::string& text, QLParagraphLine::Alignment alignment);
    ~ParagraphToken() override;

    QLParagraphLine::Alignment getAlignment() const { return meAlignment; }
    void setAlignment(QLParagraphLine::Alignment alignment) { meAlignment = alignment; }

private:
    QLParagraphLine::Alignment meAlignment;
};
