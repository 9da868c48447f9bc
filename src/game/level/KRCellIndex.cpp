#include "game/level/KRCellIndex.h"

#include <algorithm>
#include <cmath>

namespace {
// Cells beyond these hold the far points alike: a box reaching them asks
// for the whole of such a cell.
constexpr float kFarthestCell = 1.0e6f;
constexpr size_t kKeptCells = 4096;
}  // namespace

void KRCellIndex::Clear() {
    for (auto& [key, entries] : mmapCells) entries.clear();
    mvectorAnywhere.clear();
    mbFiled = false;
}

void KRCellIndex::File(const Stamp& stamp) {
    // The cells stay for the next filing, unless points wandered over many.
    if (mmapCells.size() > kKeptCells) mmapCells.clear();
    Clear();
    mStamp = stamp;
    mbFiled = true;
}

int32_t KRCellIndex::CellOf(float v) {
    return static_cast<int32_t>(std::clamp(std::floor(v / kCellSize), -kFarthestCell, kFarthestCell));
}

void KRCellIndex::Add(int index, float x, float y) {
    if (!std::isfinite(x) || !std::isfinite(y)) {
        mvectorAnywhere.push_back(index);
        return;
    }
    mmapCells[Key(CellOf(x), CellOf(y))].push_back(index);
}

void KRCellIndex::Near(float x0, float y0, float x1, float y1, std::vector<int>& out) const {
    const size_t first = out.size();
    out.insert(out.end(), mvectorAnywhere.begin(), mvectorAnywhere.end());
    if (!(x0 <= x1) || !(y0 <= y1)) {
        // A box that is not one (a point not finite) reaches everything.
        for (const auto& [key, entries] : mmapCells) out.insert(out.end(), entries.begin(), entries.end());
    } else {
        const int32_t cx0 = CellOf(x0), cx1 = CellOf(x1), cy0 = CellOf(y0), cy1 = CellOf(y1);
        const uint64_t cells = static_cast<uint64_t>(cx1 - cx0 + 1) * static_cast<uint64_t>(cy1 - cy0 + 1);
        if (cells > mmapCells.size()) {
            // A box wider than what is filed: each filed cell is looked at once.
            for (const auto& [key, entries] : mmapCells) {
                const auto x = static_cast<int32_t>(static_cast<uint32_t>(key >> 32));
                const auto y = static_cast<int32_t>(static_cast<uint32_t>(key));
                if (x >= cx0 && x <= cx1 && y >= cy0 && y <= cy1) out.insert(out.end(), entries.begin(), entries.end());
            }
        } else {
            for (int32_t x = cx0; x <= cx1; ++x)
                for (int32_t y = cy0; y <= cy1; ++y) {
                    const auto cell = mmapCells.find(Key(x, y));
                    if (cell != mmapCells.end()) out.insert(out.end(), cell->second.begin(), cell->second.end());
                }
        }
    }
    std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
    out.erase(std::unique(out.begin() + static_cast<std::ptrdiff_t>(first), out.end()), out.end());
}
