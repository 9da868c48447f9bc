// A font tag with the attributes its face and size gave.
#pragma once

#include <string>

#include <antlr/CommonToken.hpp>

#include "ui/fonts/QLFontAttributs.h"

class FontToken : public antlr::CommonToken {
public:
    // Leaves the attributes default-constructed; they can be filled in later through
    // setFontAttributs.
    explicit FontToken(const std::string& text);
    FontToken(const std::string& text, const QLFontAttributs& attributes);
    ~FontToken() override;

    const QLFontAttributs& getFontAttributs() const { return mFontAttributs; }
    // Gives access for changes in place; the reference must not be used after the token is gone.
    QLFontAttributs& getFontAttributs() { return mFontAttributs; }
    void setFontAttributs(const QLFontAttributs& attributes) { mFontAttributs = attributes; }

private:
    QLFontAttributs mFontAttributs;
};
