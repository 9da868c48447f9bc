/*
 * Checks that text is cut into words at any character of a separator set, with the words and the
 * separators kept in two lists.
 */
#include "ui/fonts/QLTextSpliter.h"

#include <gtest/gtest.h>

namespace {

using Words = std::vector<std::wstring>;

TEST(QLTextSpliter, SplitsAtSeparatorsKeepingTheFirstOfARun) {
    struct Case {
        const wchar_t* text;
        Words words;
        Words separators;
    };
    // Leading separators are dropped without a record, while a trailing one is recorded, so the
    // two lists may be equally long.
    const Case cases[] = {
        {L"a  b", {L"a", L"b"}, {L" "}},
        {L"\n\nx", {L"x"}, {}},
        {L"one two\nthree", {L"one", L"two", L"three"}, {L" ", L"\n"}},
        {L"end. ", {L"end."}, {L" "}},
        {L" \t\r\n ", {}, {}},
        {L"", {}, {}},
        {L"a \nb", {L"a", L"b"}, {L" "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << '"');
        QLTextSpliter<wchar_t> spliter(c.text, L" \n\r\t");
        EXPECT_EQ(spliter.GetWords(), c.words);
        EXPECT_EQ(spliter.GetSeparators(), c.separators);
    }
}

TEST(QLTextSpliter, NarrowFormAndSplittingAgain) {
    QLTextSpliter<char> spliter("move\t10 20", " \t");
    EXPECT_EQ(spliter.GetWords(), (std::vector<std::string>{"move", "10", "20"}));
    // A second Split() replaces both lists instead of adding to them.
    spliter.Split("x", " ");
    EXPECT_EQ(spliter.GetWords(), (std::vector<std::string>{"x"}));
    EXPECT_TRUE(spliter.GetSeparators().empty());
}

}  // namespace
