/*
 * Scores how well one font description fits another, so that a caller can rank candidates. Compare
 * asks the name, style and height comparisons for their scores and weighs them into one. Equality
 * is a separate, exact test on the three fields, and Union merges two descriptions, with this
 * object's name and height winning where both are set.
 */
#include "ui/fonts/QLFontAttributs.h"

#include <cstdint>

QLFontAttributs::QLFontAttributs() : mulHeight(0), mulStyles(0) {}

QLFontAttributs::QLFontAttributs(uint32_t height, uint32_t styles) : mulHeight(height), mulStyles(styles) {}

QLFontAttributs::QLFontAttributs(const std::string& name, uint32_t height, uint32_t styles)
    : mstrName(name), mulHeight(height), mulStyles(styles) {}

QLFontAttributs::QLFontAttributs(const QLFontAttributs& other) = default;

QLFontAttributs& QLFontAttributs::operator=(const QLFontAttributs& other) = default;

QLFontAttributs::~QLFontAttributs() = default;

void QLFontAttributs::Set(const std::string& name, uint32_t height, uint32_t styles) {
    mstrName = name;
    mulHeight = height;
    mulStyles = styles;
}

// The square of the difference is taken in 64 bits: in 32 bits it wrapped,
// so heights 65536 apart scored as a perfect match.
unsigned char QLFontAttributs::CompareHeight(uint32_t height) const {
    const uint64_t d = mulHeight >= height ? uint64_t{mulHeight} - height : uint64_t{height} - mulHeight;
    if (d >= 29) return 0;  // 29 * 29 / 8 is past 100
    // Integer division forgives small gaps: 2 apart gives 4 / 8 = 0 and a score of 100, 4 apart
    // gives 98, and 28 apart, the widest gap to get here, gives 2.
    const uint64_t penalty = d * d / 8;
    return static_cast<unsigned char>(100 - penalty);
}

// Counts the bits both sets share; a bit wanted but missing takes one back.
// The walk stops when either side runs out of bits.
unsigned char QLFontAttributs::CompareStyles(uint32_t styles) const {
    uint32_t t = mulStyles;
    uint32_t s = styles;
    if (t == s) return 100;
    if (t == 0 || s == 0) return 0;
    unsigned count = 0;
    for (;;) {
        const bool inThis = (t & 1) != 0;
        const bool inOther = (s & 1) != 0;
        // With 0x1 here and 0x3 wanted, bit 0 counts one and the walk ends before bit 1, giving
        // 50. With 0x5 against 0x3, bit 1 takes the point back and the result is 0.
        if (inThis && inOther) ++count;
        else if (inOther && count > 0) --count;
        t >>= 1;
        s >>= 1;
        if (t == 0 || s == 0) break;
    }
    return static_cast<unsigned char>(50 * count);
}

unsigned char QLFontAttributs::CompareName(const std::string& name) const { return mstrName == name ? 100 : 0; }

unsigned char QLFontAttributs::Compare(const QLFontAttributs& other) const {
    // Remainders are lost part by part: a matching name, a style score of 50 and a height score of
    // 98 make 50 + 12 + 24 = 86.
    return static_cast<unsigned char>(CompareName(other.mstrName) / 2 + CompareStyles(other.mulStyles) / 4 +
                                      CompareHeight(other.mulHeight) / 4);
}

bool QLFontAttributs::operator==(const QLFontAttributs& other) const {
    if (this == &other) return true;
    // Stricter than a Compare score of 100, which heights up to 2 apart also reach.
    return mstrName == other.mstrName && mulHeight == other.mulHeight && mulStyles == other.mulStyles;
}

bool QLFontAttributs::operator!=(const QLFontAttributs& other) const { return !(*this == other); }

QLFontAttributs QLFontAttributs::Union(const QLFontAttributs& other) const {
    QLFontAttributs result(*this);
    if (&other == this) return result;
    if (result.mstrName.empty()) result.mstrName = other.mstrName;
    if (result.mulHeight == 0) result.mulHeight = other.mulHeight;
    result.mulStyles = mulStyles | other.mulStyles;
    return result;
}
