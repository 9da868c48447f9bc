/*
 * Decodes UTF-8 byte by byte into Latin-1, stopping with false at the first sequence it cannot
 * turn into one byte.
 */
#include "Latin1.h"

bool Latin1FromUtf8(std::string_view utf8, std::string& out) {
    out.clear();
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        // Two-byte sequences of U+0080 to U+00FF only.
        if ((c != 0xC2 && c != 0xC3) || i + 1 >= utf8.size()) return false;
        const auto next = static_cast<unsigned char>(utf8[++i]);
        if ((next & 0xC0) != 0x80) return false;
        // The bytes 0xC3 0xA9 give 0xC0 | 0x29, which is 0xE9.
        out += static_cast<char>(((c & 0x03) << 6) | (next & 0x3F));
    }
    return true;
}
