// A bold, italic or font run: its own attributes come from its tag; what
// its children use is those filled in from the attributes around it (own
// name and height unless blank, style bits of both).
#pragma once

#include <list>

#include "ui/fonts/QLFontAttributs.h"
#include "ui/richtext/QLParagraphComposedItem.h"

class QLParagraphFontItem : public QLParagraphComposedItem {
public:
    QLParagraphFontItem(const QLFontManager* fontManager, const std::list<QLParagraphItem*>& items,
                        const QLFontAttributs& attributes);
    ~QLParagraphFontItem() override;
    // Null changes nothing.
    void SetFontAttributs(const QLFontAttributs* attributes) override;

    const QLFontAttributs& GetOwnFontAttributs() const { return mOwnAttributs; }
    const QLFontAttributs& GetEffectiveFontAttributs() const { return mEffectiveAttributs; }

private:
    QLFontAttributs mOwnAttributs;
    QLFontAttributs mEffectiveAttributs;
};
