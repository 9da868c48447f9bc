/*
 * Draws each key-binding row as two texts side by side: SplitItem separates the action from the
 * key, and RefreshItem places them and moves on to the next row.
 */
#include "game/menus/KRUIRendererKeyConfigListBox.h"

#include "ui/fonts/QLFontRenderer.h"

void KRUIRendererKeyConfigListBox::SplitItem(const std::wstring& text, std::wstring& name, std::wstring& key) {
    const size_t bar = text.find(L'|');
    name = text.substr(0, bar);
    // Without the test, npos + 1 would wrap to 0 and the whole text would appear as the key too.
    // Only the first bar splits: "a|b|c" gives "a : " and "b|c".
    key = bar == std::wstring::npos ? std::wstring() : text.substr(bar + 1);
    name += L" : ";
}

bool KRUIRendererKeyConfigListBox::RefreshItem(std::wstring& text, uint32_t flags) {
    const QLGeoBoundingBox2D row = CalculateTextBox(static_cast<uint16_t>(mwCurrentRow), flags);
    const QLGeoPoint2D min = row.GetMin();
    const float width = row.GetMax().x - min.x;
    const float height = row.GetMax().y - min.y;
    // A row 200 wide gives 140 to the action and 60 to the key.
    const float split = 0.7f * width;
    const QLGeoBoundingBox2D nameBox(min.x, min.y, min.x + split, min.y + height);
    const QLGeoBoundingBox2D keyBox(min.x + split, min.y, row.GetMax().x, row.GetMax().y);
    std::wstring name, key;
    SplitItem(text, name, key);
    if (QLFontRenderer* font = FontFor(flags)) {
        font->Render_b(name, 0, nameBox, QLFontRenderer::AlignLeft, 0);
        font->Render_b(key, 0, keyBox, QLFontRenderer::AlignCenter, 0);
    }
    ++mwCurrentRow;
    return NextRowFits(flags);
}
