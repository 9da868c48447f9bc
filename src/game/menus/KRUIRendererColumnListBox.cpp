/*
 * Turns the text of a list row into placed, shortened cells and draws them. A refresh begins with
 * StartListRefresh, which empties the record of drawn rows; RefreshItem then handles one row at a
 * time, at the position given by mwCurrentRow. CalculateCells does the splitting, spanning and
 * cutting without drawing, so it can also be asked what the next row would look like. Columns have
 * to be added beforehand, because a row without columns yields no cells.
 */
#include "game/menus/KRUIRendererColumnListBox.h"

#include <algorithm>

#include "game/menus/KRTextCut.h"

uint32_t KRUIRendererColumnListBox::AddColumn(uint32_t width, Alignment alignment) {
    mvectorColumns.push_back({width, alignment});
    // The index returned is the one that cells carry in mulColumn.
    return static_cast<uint32_t>(mvectorColumns.size() - 1);
}

QLFontRenderer::Alignment KRUIRendererColumnListBox::ConvertAlignment(Alignment alignment) const {
    switch (alignment) {
        case ColumnAlignCenter: return QLFontRenderer::AlignCenter;
        case ColumnAlignRight: return QLFontRenderer::AlignRight;
        default: return QLFontRenderer::AlignLeft;
    }
}

QLFontRenderer* KRUIRendererColumnListBox::GetFontRenderer(uint32_t flags) { return FontFor(flags); }

std::vector<KRUIRendererColumnListBox::Cell> KRUIRendererColumnListBox::CalculateCells(const std::wstring& text,
                                                                                        uint32_t flags) const {
    // One segment per '|'; columns beyond the segments get empty ones.
    std::vector<std::wstring> segments(1);
    for (wchar_t c : text) {
        if (c == L'|')
            segments.emplace_back();
        else
            segments.back() += c;
    }
    const auto segment = [&](size_t i) -> const std::wstring& {
        // The lambda returns a reference, so the empty text must outlive the call.
        static const std::wstring empty;
        return i < segments.size() ? segments[i] : empty;
    };
    const QLGeoBoundingBox2D row = CalculateTextBox(static_cast<uint16_t>(mwCurrentRow), flags);
    const float height = static_cast<float>(GetRowHeight());
    const QLFontRenderer* font = FontFor(flags);
    std::vector<Cell> cells;
    float x = 0.0f;
    for (size_t i = 0; i < mvectorColumns.size(); ++i) {
        float width = static_cast<float>(mvectorColumns[i].mulWidth);
        // A cell widens over the empty segments after it, but x advances by its own column only,
        // so later columns keep their places. With widths 100, 50 and 50, "A||B" gives A the range
        // 0 to 150, an empty cell 100 to 150, and B 150 to 200.
        for (size_t j = i + 1; j < mvectorColumns.size() && segment(j).empty(); ++j)
            width += static_cast<float>(mvectorColumns[j].mulWidth);
        const float minX = std::max(row.GetMin().x + x, row.GetMin().x);
        const float maxX = std::min(row.GetMin().x + x + width, row.GetMax().x);
        const float minY = row.GetMin().y;
        const float maxY = std::min(row.GetMin().y + height, row.GetMax().y);
        // x never decreases, so once a column starts at or past the row's right edge, those after
        // it would too.
        if (maxX <= minX || maxY <= minY) break;
        // A text wider than its cell is cut as the boxes cut a name, on one
        // line of the row's font.
        const QLGeoBoundingBox2D line(minX, minY, maxX, minY + height);
        std::wstring shown = font == nullptr ? segment(i)
                                              : KRTextCut::Fitted(segment(i), [font, &line](const std::wstring& t) {
                                                    return font->Holds_b(t, line, 0);
                                                });
        cells.push_back({std::move(shown), QLGeoBoundingBox2D(minX, minY, maxX, maxY), static_cast<uint32_t>(i)});
        x += static_cast<float>(mvectorColumns[i].mulWidth);
    }
    return cells;
}

bool KRUIRendererColumnListBox::StartListRefresh() {
    mvectorDrawnRows.clear();
    return QLUIRendererListbox::StartListRefresh();
}

bool KRUIRendererColumnListBox::RefreshItem(std::wstring& text, uint32_t flags) {
    QLFontRenderer* font = GetFontRenderer(flags);
    std::wstring drawn;
    if (font != nullptr)
        for (const Cell& cell : CalculateCells(text, flags)) {
            font->Render_b(cell.mText, 0, cell.mBox, ConvertAlignment(mvectorColumns[cell.mulColumn].mAlignment), 0);
            drawn += (cell.mulColumn > 0 ? L"|" : L"") + cell.mText;
        }
    // Without a font nothing is drawn, yet an empty entry is recorded and the row counter
    // advances, which keeps the record in step with the rows. NextRowFits is asked after the
    // increment.
    mvectorDrawnRows.push_back(std::move(drawn));
    ++mwCurrentRow;
    return NextRowFits(flags);
}
