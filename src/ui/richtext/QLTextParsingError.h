// A message about a rich text: the line it concerns (0 for the whole text)
// and its words.
#pragma once

#include <cstdint>
#include <string>

class QLTextParsingError {
public:
    static constexpr size_t kMaxLength = 1023;

    // printf-style; a message longer than kMaxLength is cut and ends in
    // "...".
    QLTextParsingError(uint32_t line, const char* format, ...) __attribute__((format(printf, 3, 4)));
    virtual ~QLTextParsingError();

    uint32_t GetLine() const { return mulLine; }
    const std::string& DGetMessage() const { return mstrMessage; }
    operator const std::string&() const { return mstrMessage; }

private:
    uint32_t mulLine;
    std::string mstrMessage;
};
