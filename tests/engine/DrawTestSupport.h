// A draw manager on a started shell for the surface tests, with helpers
// that move pixels through the locks.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/QLDrawManager.h"
#include "ZarsdlfwTestSupport.h"

// The smallest point a plane-point operation takes.
struct PlainPoint {
    float x;
    float y;
};

class DrawTest : public ::testing::Test {
protected:
    void SetUp() override { mManager.OpenScreen(640, 480, 1); }

    void TearDown() override {
        // Textures belong to the shell's context, which outlives the test.
        std::vector<uint32_t> numbers;
        for (const auto& entry : mManager.mmapSurfaces) numbers.push_back(entry.first);
        for (uint32_t number : numbers)
            if (number != 0) mManager.DeleteSurface(number);
    }

    // The whole surface as the CPU sees it after a read lock.
    std::vector<uint16_t> Read(uint32_t surface) {
        QLDrawViewport view;
        EXPECT_TRUE(mManager.GetSurfaceViewport(surface, view, QLDrawManager::kLockRead));
        std::vector<uint16_t> pixels(view.mpPixels, view.mpPixels + static_cast<size_t>(view.musWidth) * view.musHeight);
        mManager.ReleaseSurfaceViewport(view);
        return pixels;
    }

    uint16_t Pixel(uint32_t surface, int x, int y) {
        const std::vector<uint16_t> pixels = Read(surface);
        return pixels[static_cast<size_t>(y) * mManager.GetWidth(surface) + static_cast<size_t>(x)];
    }

    // Replaces every pixel through a write lock.
    void Write(uint32_t surface, const std::vector<uint16_t>& pixels) {
        QLDrawViewport view;
        ASSERT_TRUE(mManager.GetSurfaceViewport(surface, view, QLDrawManager::kLockWrite));
        ASSERT_EQ(pixels.size(), static_cast<size_t>(view.musWidth) * view.musHeight);
        std::copy(pixels.begin(), pixels.end(), view.mpPixels);
        mManager.ReleaseSurfaceViewport(view);
    }

    // A surface of one colour, filled on the CPU.
    uint32_t Solid(uint16_t width, uint16_t height, uint16_t colour) {
        const uint32_t surface = mManager.CreateSurface(width, height, 16);
        Write(surface, std::vector<uint16_t>(static_cast<size_t>(width) * height, colour));
        return surface;
    }

    QLDrawManager mManager;
};

// RGB565 channels of a pixel, each within `levels` of the expected 5-6-5 values.
inline ::testing::AssertionResult Near565(uint16_t pixel, int red, int green, int blue, int levels = 1) {
    const int r = pixel >> 11;
    const int g = (pixel >> 5) & 0x3F;
    const int b = pixel & 0x1F;
    if (std::abs(r - red) <= levels && std::abs(g - green) <= levels && std::abs(b - blue) <= levels)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << r << ", " << g << ", " << b << ") is not near (" << red
                                         << ", " << green << ", " << blue << ")";
}
