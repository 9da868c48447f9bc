/*
 * Checks how closely one set of font attributes matches another. Name, height and style bits each
 * score up to 100 for a full match, and Compare blends the three; equality and merging work on the
 * same values.
 */
#include "ui/fonts/QLFontAttributs.h"

#include <gtest/gtest.h>

namespace {

TEST(QLFontAttributs, CompareHeight) {
    struct Case {
        uint32_t mine, theirs;
        unsigned expected;
    };
    // The scores fit 100 - d * d / 8 in whole numbers, floored at 0: 12 against 20 gives 100 - 64
    // / 8 = 92.
    const Case cases[] = {
        {12, 12, 100}, {12, 14, 100}, {14, 12, 100}, {12, 20, 92}, {20, 12, 92}, {12, 40, 2}, {12, 41, 0},
        {41, 12, 0},
        // Differences whose square wrapped in 32 bits scored as matches.
        {0, 65536, 0}, {65548, 12, 0}, {12, 0x80000000u + 12, 0}, {0xFFFFFFFFu, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mine << " vs " << c.theirs);
        EXPECT_EQ(QLFontAttributs(c.mine, 0).CompareHeight(c.theirs), c.expected);
    }
}

TEST(QLFontAttributs, CompareStyles) {
    struct Case {
        uint32_t mine, theirs;
        unsigned expected;
    };
    // In unequal masks a shared bit adds 50, and a missing bit costs nothing while the count is
    // still zero, so 0b10 against 0b11 keeps 50. The last row's 1550 leaves 14.
    const Case cases[] = {
        {0b011, 0b011, 100}, {0, 0b1, 0}, {0b1, 0, 0},
        {0b011, 0b001, 50},  // stops when the argument runs out
        {0b001, 0b011, 50},  // stops when this font's bits run out
        {0b101, 0b011, 0},   // bit 1, wanted but missing, takes bit 0's count back
        {0b111, 0b110, 100}, {0b10, 0b11, 50},
        {0xFFFFFFFFu, 0xFFFFFFFEu, 0xFFu & (50 * 31)},  // kept to its low 8 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mine << " vs " << c.theirs);
        EXPECT_EQ(QLFontAttributs(0, c.mine).CompareStyles(c.theirs), c.expected);
    }
}

TEST(QLFontAttributs, CompareAndEquality) {
    const QLFontAttributs a("Title", 24, 1);
    EXPECT_EQ(a.CompareName("Title"), 100);
    EXPECT_EQ(a.CompareName("title"), 0);
    EXPECT_EQ(a.CompareName("Title "), 0);
    // The name carries half the weight: 50 + 25 + 25. Equal masks score 100 even with one bit set.
    EXPECT_EQ(a.Compare(QLFontAttributs("Title", 24, 1)), 100);
    // 0 + 100 / 4 + 92 / 4
    EXPECT_EQ(a.Compare(QLFontAttributs("Other", 16, 1)), 25 + 23);
    EXPECT_TRUE(a == a);
    EXPECT_TRUE(a == QLFontAttributs(a));
    EXPECT_TRUE(a != QLFontAttributs("Title", 24, 0));
    EXPECT_TRUE(a != QLFontAttributs("Title", 23, 1));
    QLFontAttributs b;
    b = a;
    EXPECT_EQ(b, a);
    EXPECT_EQ(QLFontAttributs(), QLFontAttributs("", 0, 0));
    EXPECT_EQ(QLFontAttributs(14, 2), QLFontAttributs("", 14, 2));
}

// An empty name or zero height comes from the argument, while style bits are ORed together.
TEST(QLFontAttributs, UnionFillsTheBlanks) {
    const QLFontAttributs other("N", 14, 0b10);
    EXPECT_EQ(QLFontAttributs("", 0, 0b01).Union(other), QLFontAttributs("N", 14, 0b11));
    EXPECT_EQ(QLFontAttributs("M", 12, 0).Union(other), QLFontAttributs("M", 12, 0b10));
    const QLFontAttributs blank("", 0, 0b01);
    EXPECT_EQ(blank.Union(blank), blank);
}

}  // namespace
