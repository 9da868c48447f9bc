// A block of rich text that lays itself out for a width as rendered items.
#pragma once

#include <vector>

class QLFontAttributs;
class QLTextRenderedItem;

class QLTextItem {
public:
    QLTextItem();
    virtual ~QLTextItem();
    // Appends its lines for the width; they stay its own.
    virtual void GetRenderedItem(std::vector<QLTextRenderedItem*>& out, unsigned width) const = 0;
    virtual void SetFontAttributs(const QLFontAttributs* attributes) = 0;
};
