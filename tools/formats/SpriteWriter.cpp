#include "SpriteWriter.h"

#include "LittleEndianWriter.h"

std::vector<uint16_t> SpriteWriter::Pack(const Picture& picture) {
    std::vector<uint16_t> words;
    for (int y = 0; y < picture.height; ++y) {
        const uint16_t* row = picture.pixels.data() + static_cast<size_t>(y) * picture.width;
        int first = -1, last = -1;
        for (int x = 0; x < picture.width; ++x) {
            if (row[x] == kTransparent) continue;
            if (first < 0) first = x;
            last = x;
        }
        if (first < 0) {
            words.push_back(kNoPixel);
            words.push_back(kNoPixel);
            continue;
        }
        words.push_back(static_cast<uint16_t>(first));
        words.push_back(static_cast<uint16_t>(last));
        words.insert(words.end(), row + first, row + last + 1);
    }
    return words;
}

void SpriteWriter::AddFrame(const Picture& picture, Damage damage) {
    AddPacked(picture.width, picture.height, Pack(picture), damage);
}

void SpriteWriter::AddPacked(uint16_t width, uint16_t height, const std::vector<uint16_t>& packed, Damage damage) {
    std::vector<uint16_t> words = packed;
    if (damage == Damage::LastAtWidth) {
        // Keep the row's pixel count in step with its new end, so the end
        // is the only fault.
        size_t i = 0;
        for (int row = 0; row < height && i + 1 < words.size(); ++row) {
            const uint16_t first = words[i], last = words[i + 1];
            if (last == kNoPixel || first > last) {
                i += 2;
                continue;
            }
            words[i + 1] = width;
            words.insert(words.begin() + static_cast<std::ptrdiff_t>(i + 2 + last - first + 1),
                         static_cast<size_t>(width - last), kTransparent);
            break;
        }
    }
    if (damage == Damage::SizeNotRows) words.push_back(0);
    LittleEndianWriter data;
    for (uint16_t w : words) data.U16(w);
    Frame frame{width, height, static_cast<uint32_t>(data.Size()), data.bytes()};
    if (damage == Damage::AboveTwoMiB) {
        frame.size = 2 * 1024 * 1024 + 2;
        frame.data.clear();
    }
    if (damage == Damage::Truncated) frame.data.resize(frame.data.size() / 2);
    mFrames.push_back(std::move(frame));
}

Bytes SpriteWriter::Records() const {
    LittleEndianWriter out;
    for (const Frame& frame : mFrames) out.U32(frame.size).U16(frame.width).U16(frame.height).U16(0).Raw(frame.data);
    return out.bytes();
}

Bytes SpriteWriter::Stream() const {
    LittleEndianWriter out;
    out.U16(static_cast<uint16_t>(mFrames.size()));
    for (const Frame& frame : mFrames) out.U32(frame.size).U16(frame.width).U16(frame.height).Raw(frame.data);
    return out.bytes();
}
