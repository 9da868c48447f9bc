// A tab tag with its stop position, pixels from the left edge of a line.
#pragma once

#include <cstdint>
#include <string>

#include <antlr/CommonToken.hpp>

class TabulatorToken : public antlr::CommonToken {
public:
    TabulatorToken(const std::string& text, uint32_t position);
    ~TabulatorToken() override;

    uint32_t GetPosition() const { return mulPosition; }
    void SetPosition(uint32_t position) { mulPosition = position; }

private:
    uint32_t mulPosition;
};
