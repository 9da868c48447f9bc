// Draws list rows as columns: a row's text is split at '|' into one cell
// per column of fixed width and alignment. A cell whose following cells
// are empty spans them; a text wider than its cell is cut short with an
// ellipsis (game/menus/KRTextCut.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/fonts/QLFontRenderer.h"
#include "ui/widgets/QLUIRendererListbox.h"

class KRUIRendererColumnListBox : public QLUIRendererListbox {
public:
    enum Alignment : uint32_t { ColumnAlignLeft = 0, ColumnAlignCenter = 1, ColumnAlignRight = 2 };
    struct Column {
        uint32_t mulWidth;
        Alignment mAlignment;
    };
    // One cell of a row: its text as drawn, screen box and column.
    struct Cell {
        std::wstring mText;
        QLGeoBoundingBox2D mBox;
        uint32_t mulColumn;
    };

    KRUIRendererColumnListBox() = default;
    ~KRUIRendererColumnListBox() override = default;

    uint32_t AddColumn(uint32_t width, Alignment alignment);
    QLFontRenderer::Alignment ConvertAlignment(Alignment alignment) const;
    QLFontRenderer* GetFontRenderer(uint32_t flags);
    // The cells the next row would draw for `text`, in column order.
    std::vector<Cell> CalculateCells(const std::wstring& text, uint32_t flags) const;
    bool StartListRefresh();
    bool RefreshItem(std::wstring& text, uint32_t flags);

    std::vector<Column> mvectorColumns;
    // The rows the last refresh drew, from the first shown, their cells as
    // drawn and joined by '|'.
    std::vector<std::wstring> mvectorDrawnRows;
};
