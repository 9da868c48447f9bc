// Frame capture: samples a draw surface, frame after frame, into a reduced
// 15-bit buffer (every factor-th pixel of every factor-th row, bottom row
// first, as a bottom-up video frame). Nothing encodes or writes the samples;
// each one overwrites the buffer.
#pragma once

#include <cstdint>
#include <string>

#include "engine/QLFile.h"

enum class QLVideoCompressionMode : uint32_t { Default = 0 };

class QLVideo {
public:
    QLVideo();
    virtual ~QLVideo();
    QLVideo(const QLVideo&) = delete;
    QLVideo& operator=(const QLVideo&) = delete;

    // Takes the surface's size (0 is the screen) and allocates the buffer of
    // (width / factor) x (height / factor) values; a factor of 0 counts as 1.
    // The name and the mode are not used.
    int InitializeVideoStream(const std::string& name, QLVideoCompressionMode mode, uint32_t surface,
                              uint16_t factor);
    int EndVideoStream();
    // One plain sample of the surface.
    int CompressFrame();
    // One sample in which each value averages a 2 x 2 block: the pixel, its
    // right neighbour and the two above them (the edge pixel itself where a
    // neighbour lies outside).
    int FilterAndCompressFrame();

    uint16_t GetBufferWidth() const { return musBufferWidth; }
    uint16_t GetBufferHeight() const { return musBufferHeight; }

    QLFile mFile;  // never opened
    int32_t mlUnused = 0;
    uint32_t mulSurface = 0;
    uint16_t* mpBuffer = nullptr;  // owned while a stream runs
    uint16_t musFactor = 1;

private:
    int Sample(bool filter);

    // Buffer size in values per row and rows, fixed at the stream's start.
    uint16_t musBufferWidth = 0;
    uint16_t musBufferHeight = 0;
};

// The program's frame capture, which the game loop drives while the
// capture option is on.
extern QLVideo* gpVideo;
