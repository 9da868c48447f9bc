// Shared pieces of the frame store tests: a level engine that answers the
// night and shadow settings, and frames unpacked into memory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "StubEngine.h"
#include "engine/QLDrawViewport.h"
#include "game/sprite/KRFrameHolder.h"

// Stands for the level engine while a test runs.
using TestEngine = StubEngine;

// A viewport over memory filled with `background`, for unpacking.
struct MemoryViewport {
    MemoryViewport(uint16_t width, uint16_t height, uint16_t background = 0xDEAD)
        : pixels(static_cast<size_t>(width) * height, background) {
        view.musWidth = width;
        view.musHeight = height;
        view.mulPitch = 2u * width;
        view.mpPixels = pixels.data();
    }
    uint16_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * view.musWidth + x]; }
    std::vector<uint16_t> Row(int y, int width) const {
        const auto begin = pixels.begin() + static_cast<std::ptrdiff_t>(y) * view.musWidth;
        return std::vector<uint16_t>(begin, begin + width);
    }

    std::vector<uint16_t> pixels;
    QLDrawViewport view;
};
