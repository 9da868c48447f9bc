// The entries of a list filed by map cell, so that a call that reaches only
// what lies near a point need not look at every entry: the owner files
// each entry's point once (File, Add) and asks for the entries of the
// cells a box touches (Near). What was filed is the owner's to keep up to
// date: the stamp it files under tells it whether it must file anew.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

class KRCellIndex {
public:
    static constexpr float kCellSize = 256.0f;

    // What the entries were filed under: when the owner's stamp differs,
    // they may stand elsewhere.
    struct Stamp {
        uint32_t mulTick = 0;
        uint32_t mulCount = 0;
        uint32_t mulLongMoves = 0;
        bool operator==(const Stamp&) const = default;
    };

    // Forgets what was filed; IsFiled answers false until the next File.
    void Clear();
    // Starts filing anew under `stamp`.
    void File(const Stamp& stamp);
    bool IsFiled(const Stamp& stamp) const { return mbFiled && mStamp == stamp; }
    // Files entry `index` at (x, y). An entry at a point that is not
    // finite is given by every query.
    void Add(int index, float x, float y);
    // Appends the entries filed in the cells the box [x0, x1] x [y0, y1]
    // touches (those inside it and some around it), in ascending order.
    void Near(float x0, float y0, float x1, float y1, std::vector<int>& out) const;

private:
    static int32_t CellOf(float v);
    static uint64_t Key(int32_t x, int32_t y) {
        return static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32 | static_cast<uint32_t>(y);
    }

    std::unordered_map<uint64_t, std::vector<int>> mmapCells;
    std::vector<int> mvectorAnywhere;
    Stamp mStamp;
    bool mbFiled = false;
};
