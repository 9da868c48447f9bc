// A font described by name, nominal height and style bits, and the scores
// that tell how well another description matches it. The font manager and
// the rich-text layout pick the best-scoring font this way.
#pragma once

#include <cstdint>
#include <string>

class QLFontAttributs {
public:
    // Style bits, as the rich text's bold and italic runs set them.
    static constexpr uint32_t kBold = 0x1;
    static constexpr uint32_t kItalic = 0x2;

    QLFontAttributs();
    QLFontAttributs(uint32_t height, uint32_t styles);
    QLFontAttributs(const std::string& name, uint32_t height, uint32_t styles);
    QLFontAttributs(const QLFontAttributs& other);
    QLFontAttributs& operator=(const QLFontAttributs& other);
    virtual ~QLFontAttributs();

    // Scores out of 100.
    virtual unsigned char CompareHeight(uint32_t height) const;
    virtual unsigned char CompareStyles(uint32_t styles) const;
    virtual unsigned char CompareName(const std::string& name) const;
    // Half the name score plus a quarter of each of the other two.
    virtual unsigned char Compare(const QLFontAttributs& other) const;
    virtual bool operator==(const QLFontAttributs& other) const;
    virtual bool operator!=(const QLFontAttributs& other) const;

    // This description with its blanks (empty name, height 0) filled from
    // `other` and the style bits of both.
    QLFontAttributs Union(const QLFontAttributs& other) const;

    const std::string& GetName() const { return mstrName; }
    uint32_t GetHeight() const { return mulHeight; }
    uint32_t GetStyles() const { return mulStyles; }
    void Set(const std::string& name, uint32_t height, uint32_t styles);

private:
    std::string mstrName;
    uint32_t mulHeight;
    uint32_t mulStyles;
};
