/*
 * Converts the text once, on construction, then hands it out byte by byte.
 */
#include "ui/richtext/QLStringBuffer.h"

#include "ui/richtext/QLMultiString.h"

QLStringBuffer::QLStringBuffer(const std::wstring& text) : mulPosition(0) { QLMultiString::ToAscii(mstrText, text); }

QLStringBuffer::~QLStringBuffer() = default;

int QLStringBuffer::getChar() {
    if (mulPosition >= mstrText.size()) return -1;
    // Without the cast, a byte of 255 could come out as -1, the end value.
    return static_cast<unsigned char>(mstrText[mulPosition++]);
}
