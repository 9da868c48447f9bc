/*
 * Keeps the wide and the escaped narrow form of a text in step by converting whichever form is
 * supplied. Appending converts only the new piece and extends both strings. ToAscii and ToUnicode
 * are the two directions of one escape scheme, so a change to one needs the matching change in the
 * other.
 */
#include "ui/richtext/QLMultiString.h"

#include <cstdint>
#include <cstdio>

QLMultiString::QLMultiString() = default;

QLMultiString::QLMultiString(const std::wstring& text) : mstrUnicode(text) { ToAscii(mstrAscii, text); }

QLMultiString::QLMultiString(const std::string& text) : mstrAscii(text) { ToUnicode(mstrUnicode, text); }

QLMultiString::~QLMultiString() = default;

QLMultiString& QLMultiString::operator+=(const QLMultiString& other) {
    mstrAscii += other.mstrAscii;
    mstrUnicode += other.mstrUnicode;
    return *this;
}

QLMultiString& QLMultiString::operator+=(const std::wstring& text) {
    std::string ascii;
    ToAscii(ascii, text);
    mstrAscii += ascii;
    mstrUnicode += text;
    return *this;
}

QLMultiString& QLMultiString::operator+=(const std::string& text) {
    // The piece is decoded on its own, so an escape must lie wholly within it; one split over two
    // appends is not joined in the wide text.
    std::wstring unicode;
    ToUnicode(unicode, text);
    mstrAscii += text;
    mstrUnicode += unicode;
    return *this;
}

void QLMultiString::ToAscii(std::string& out, const std::wstring& in) {
    out.clear();
    out.reserve(in.size());
    for (wchar_t c : in) {
        const int32_t value = static_cast<int32_t>(c);
        // Doubled so that ToUnicode does not take it for the start of a hex group.
        if (c == L'\\') {
            out += "\\\\";
        } else if (value >= 256) {
            // The longest result is a backslash, eight digits and the terminator, ten bytes. The
            // value 0x20AC becomes \20ac.
            char digits[16];
            std::snprintf(digits, sizeof digits, "\\%04x", static_cast<unsigned>(value));
            out += digits;
        } else {
            out += static_cast<char>(value);
        }
    }
}

void QLMultiString::ToUnicode(std::wstring& out, const std::string& in) {
    out.clear();
    out.reserve(in.size());
    bool escaped = false;
    for (size_t i = 0; i < in.size(); ++i) {
        // Going through unsigned char keeps bytes from 128 to 255 positive, so 0xE9 comes back as
        // 0xE9.
        const unsigned char byte = static_cast<unsigned char>(in[i]);
        if (!escaped) {
            if (byte == '\\')
                escaped = true;
            else
                out += static_cast<wchar_t>(byte);
            continue;
        }
        escaped = false;
        if (byte == '\\') {
            out += L'\\';
            continue;
        }
        // Here i is at the first digit, so this counts the bytes left including that one.
        if (in.size() - i < 4) break;  // a group cut by the end of the text
        // Read as scanf's "%04x" reads the group: blanks skipped, the
        // digits up to the first other character.
        const char group[5] = {in[i], in[i + 1], in[i + 2], in[i + 3], '\0'};
        unsigned value = 0;
        if (std::sscanf(group, "%4x", &value) == 1) out += static_cast<wchar_t>(value);
        // Together with the loop's own step this skips all four bytes, however many were read as
        // digits: "12g4" gives 0x12 and the rest is dropped.
        i += 3;
    }
}
