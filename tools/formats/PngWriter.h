// PNG pictures for the boot menu and tests: 8-bit RGB or RGBA, top row first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PngImage {
    int width = 0;
    int height = 0;
    int channels = 4;             // 3 RGB or 4 RGBA
    std::vector<uint8_t> pixels;  // width * height * channels bytes

    PngImage() = default;
    PngImage(int w, int h, int c) : width(w), height(h), channels(c), pixels(static_cast<size_t>(w) * h * c, 0) {}
};

// A picture of one colour.
PngImage SolidPng(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255);

// Encodes and writes through a temporary file; creates missing folders.
bool WritePng(const std::string& path, const PngImage& image, std::string* error = nullptr);
