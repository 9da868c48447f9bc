// The escape syntax of multi-strings, both ways, and the two forms kept
// consistent by every constructor and append.
#include "ui/richtext/QLMultiString.h"

#include <gtest/gtest.h>

namespace {

struct RoundTrip {
    std::wstring wide;
    std::string narrow;
};

class MultiStringRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(MultiStringRoundTrip, EscapesAndComesBack) {
    std::string narrow;
    QLMultiString::ToAscii(narrow, GetParam().wide);
    EXPECT_EQ(narrow, GetParam().narrow);
    std::wstring wide;
    QLMultiString::ToUnicode(wide, narrow);
    EXPECT_EQ(wide, GetParam().wide);
}

INSTANTIATE_TEST_SUITE_P(Texts, MultiStringRoundTrip,
                         ::testing::Values(RoundTrip{L"a\u0401b", "a\\0401b"}, RoundTrip{L"\\", "\\\\"},
                                           RoundTrip{L"\u00e9\u00ff", "\xe9\xff"},
                                           RoundTrip{L"x\uffffy\\\u0100", "x\\ffffy\\\\\\0100"},
                                           RoundTrip{L"", ""}));

struct Decoding {
    std::string narrow;
    std::wstring wide;
};

class MultiStringDecoding : public ::testing::TestWithParam<Decoding> {};

TEST_P(MultiStringDecoding, ReadsGroupsOfFour) {
    std::wstring wide = L"left over";
    QLMultiString::ToUnicode(wide, GetParam().narrow);
    EXPECT_EQ(wide, GetParam().wide);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, MultiStringDecoding,
    ::testing::Values(Decoding{"\\41", L""},            // the text ends inside the group
                      Decoding{"ab\\", L"ab"},          // a backslash as the last byte
                      Decoding{"\\0041z", L"Az"},       // the byte after the group is plain again
                      Decoding{"\\41zz", L"A"},         // reading stops at z; the whole group goes
                      Decoding{"\\ 4a!x", L"Jx"},      // blanks skipped; the whole group goes
                      Decoding{"\\zzzzq", L"q"},        // no number at all: the group is dropped
                      Decoding{"\xe9", L"\u00e9"},      // bytes above 127 are their own value
                      Decoding{"\\1f600", L"\u1f600"}   // a fifth digit is a plain character
                      ));

TEST(MultiString, CharactersAboveFourDigitsDoNotSurvive) {
    std::string narrow;
    QLMultiString::ToAscii(narrow, std::wstring(1, static_cast<wchar_t>(0x1F600)));
    EXPECT_EQ(narrow, "\\1f600");
}

TEST(MultiString, ConstructorsAndAppendsKeepBothForms) {
    QLMultiString text(std::wstring(L"a\u0401"));
    EXPECT_EQ(static_cast<const std::string&>(text), "a\\0401");

    text += std::wstring(L"\\");
    EXPECT_EQ(static_cast<const std::string&>(text), "a\\0401\\\\");
    EXPECT_EQ(static_cast<const std::wstring&>(text), L"a\u0401\\");

    text += std::string("\\0042");
    text += QLMultiString(std::string("c"));
    EXPECT_EQ(static_cast<const std::string&>(text), "a\\0401\\\\\\0042c");
    EXPECT_EQ(static_cast<const std::wstring&>(text), L"a\u0401\\Bc");

    const QLMultiString empty;
    EXPECT_TRUE(static_cast<const std::string&>(empty).empty());
    EXPECT_TRUE(static_cast<const std::wstring&>(empty).empty());
}

}  // namespace
