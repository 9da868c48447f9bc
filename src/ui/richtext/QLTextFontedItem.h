// Something of the rich text drawn in a font: it knows the font manager
// and the font attributes in force (neither owned; the attributes are
// null until set), and finds its font and renderer through them.
#pragma once

class QLFont;
class QLFontAttributs;
class QLFontManager;
class QLFontRenderer;

class QLTextFontedItem {
public:
    QLTextFontedItem(const QLFontManager* fontManager, const QLFontAttributs* attributes);
    QLTextFontedItem(const QLTextFontedItem&) = delete;
    QLTextFontedItem& operator=(const QLTextFontedItem&) = delete;
    virtual ~QLTextFontedItem();
    virtual void SetFontAttributs(const QLFontAttributs* attributes);

    const QLFontManager* GetFontManager() const { return mpFontManager; }
    const QLFontAttributs* GetFontAttributs() const { return mpFontAttributs; }
    // The manager's choice for the attributes in force; null without one.
    QLFont* GetFont() const;
    QLFontRenderer* GetFontRenderer() const;

protected:
    const QLFontManager* mpFontManager;
    const QLFontAttributs* mpFontAttributs;
};
