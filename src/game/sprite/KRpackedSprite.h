// One frame of the frame store: its size and its packed rows, resident or
// in the sprite bank. A packed frame is, row after row from the top,
// little-endian 16-bit words: the first and last stored column (last
// 0xFFFF for a row that stores no pixel), then the pixels of the columns
// first to last. h rows that store n pixels take 4 h + 2 n bytes.
#pragma once

#include <cstdint>

struct KRpackedSprite {
    uint16_t muwWidth = 0;
    uint16_t muwHeight = 0;
    uint32_t mulSize = 0;  // bytes of the packed frame, even
    // The resident copy: owned by a non-paged frame; lent by the frame
    // memory manager to a paged frame while it is in use.
    uint16_t* mpuwData = nullptr;
    // A paged frame's copy in the sprite bank, known once the bank is
    // complete; until then its place is mulBankOffset.
    uint8_t* mpubBank = nullptr;
    bool mbPaged = false;
    uint32_t mulAge = 0;  // 0 at each use
    uint32_t mulBankOffset = 0;
};
