// The lexer's input over a wide text: its escaped narrow form (see
// QLMultiString), so characters above 255 and backslashes reach the lexer
// as escapes, which are ordinary word characters.
#pragma once

#include <cstddef>
#include <string>

#include <antlr/InputBuffer.hpp>

class QLStringBuffer : public antlr::InputBuffer {
public:
    explicit QLStringBuffer(const std::wstring& text);
    ~QLStringBuffer() override;
    // The next byte, 0 to 255; -1 at the end, as often as asked.
    int getChar() override;

private:
    std::string mstrText;
    size_t mulPosition;
};
