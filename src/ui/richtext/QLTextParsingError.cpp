/*
 * Formats a message into a fixed buffer and keeps it as a string.
 */
#include "ui/richtext/QLTextParsingError.h"

#include <cstdarg>
#include <cstdio>

QLTextParsingError::QLTextParsingError(uint32_t line, const char* format, ...) : mulLine(line) {
    if (format == nullptr) return;
    char buffer[kMaxLength + 1];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    mstrMessage = length > 0 ? buffer : "";
    // vsnprintf returns the uncut length: a message of 2000 characters keeps its first 1020,
    // followed by the three dots.
    if (length > static_cast<int>(kMaxLength)) mstrMessage.replace(kMaxLength - 3, 3, "...");
}

QLTextParsingError::~QLTextParsingError() = default;
