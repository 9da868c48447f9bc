// Authors the frames of sprite animation files (".krf"): small RGB565
// pictures packed row by row, each row the first and last column that is
// not transparent (0x07C0), then the pixels between them; a row with none
// is 0xFFFF 0xFFFF. A frame record is u32 size of the packed frame, u16
// width, u16 height, u16 0, then the packed frame. Damaged variants serve
// the loaders' tests and the fuzzer's seeds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "FileBytes.h"

class SpriteWriter {
public:
    static constexpr uint16_t kTransparent = 0x07C0;
    static constexpr uint16_t kShadowKey = 0x001F;
    static constexpr uint16_t kNoPixel = 0xFFFF;

    // A picture, row-major, transparent unless filled.
    struct Picture {
        Picture(uint16_t w, uint16_t h, uint16_t fill = kTransparent)
            : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}
        uint16_t& At(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
        uint16_t width;
        uint16_t height;
        std::vector<uint16_t> pixels;
    };

    // Ways to damage one frame.
    enum class Damage {
        None,
        LastAtWidth,  // the first row that stores pixels ends at column `width`
        SizeNotRows,  // two bytes follow the last row, counted in the size
        AboveTwoMiB,  // the size field says 2 MiB + 2; no packed bytes follow
        Truncated,    // the record stops halfway through its packed frame
    };

    static std::vector<uint16_t> Pack(const Picture& picture);

    void AddFrame(const Picture& picture, Damage damage = Damage::None);
    // A frame of the given words, as they are.
    void AddPacked(uint16_t width, uint16_t height, const std::vector<uint16_t>& words, Damage damage = Damage::None);

    size_t FrameCount() const { return mFrames.size(); }
    // The frame records back to back, as a ".krf" file holds them after
    // its header.
    Bytes Records() const;
    // The same frames as a counted stream: u16 count, then per frame u32
    // size, u16 width, u16 height and the packed frame.
    Bytes Stream() const;

private:
    struct Frame {
        uint16_t width;
        uint16_t height;
        uint32_t size;  // the size field
        Bytes data;     // the packed bytes written
    };
    std::vector<Frame> mFrames;
};
