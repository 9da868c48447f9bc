// Something laid out for one width that the rich-text front end draws
// into a box, one below the other.
#pragma once

#include <cstdint>

class QLLayoutBox;

class QLTextRenderedItem {
public:
    QLTextRenderedItem();
    virtual ~QLTextRenderedItem();
    virtual uint32_t GetHeight() const = 0;
    virtual bool Render(unsigned surface, const QLLayoutBox& box) const = 0;
};
