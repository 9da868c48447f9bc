// One text held twice: as wide characters, and as a narrow byte string in
// which every character above 255 and every backslash is escaped, so the
// narrow form can go through byte-oriented code (the rich-text lexer) and
// come back. Escapes: "\\" for a backslash, "\" and at least four
// lower-case hex digits for a character of 256 or more.
#pragma once

#include <string>

class QLMultiString {
public:
    QLMultiString();
    explicit QLMultiString(const std::wstring& text);
    explicit QLMultiString(const std::string& text);
    virtual ~QLMultiString();

    QLMultiString& operator+=(const QLMultiString& other);
    QLMultiString& operator+=(const std::wstring& text);
    QLMultiString& operator+=(const std::string& text);

    operator const std::string&() const { return mstrAscii; }
    operator const std::wstring&() const { return mstrUnicode; }

    // `out` is emptied first. Characters above 0xFFFF are written with as
    // many digits as they need but read back as four, so they do not
    // survive a round trip.
    static void ToAscii(std::string& out, const std::wstring& in);
    // A group that holds no hex number is dropped; a group or a backslash
    // cut by the end of the text is dropped too.
    static void ToUnicode(std::wstring& out, const std::string& in);

private:
    std::string mstrAscii;
    std::wstring mstrUnicode;
};
