// Shared pieces of the frame store tests: a level engine that answers the
// night and shadow settings, and frames unpacked into memory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/QLDrawViewport.h"
#include "game/spatial/KREngineInterface.h"
#include "game/sprite/KRFrameHolder.h"

// Stands for the level engine while a test runs.
class TestEngine : public KREngineInterface {
public:
    bool IsNight() const override { return mbNight; }
    uint8_t GetNightBrightness() const override { return mubNightBrightness; }
    uint16_t GetShadowColour() const override { return muwShadowColour; }
    uint32_t GetTick() const override { return 0; }
    bool WriteActorReference(QLFile&, KRElementActor*) override { return false; }
    bool ReadActorReference(QLRecordReader&, KRElementActor*&) override { return false; }
    bool WriteProjectileReference(QLFile&, KRElementProjectile*) override { return false; }
    bool ReadProjectileReference(QLRecordReader&, KRElementProjectile*&) override { return false; }
    bool WriteElementReference(QLFile&, KRElement*) override { return false; }
    bool ReadElementReference(QLRecordReader&, KRElement*&) override { return false; }
    int GetNumberOfElements() const override { return 0; }
    KRElement* GetElement(int) const override { return nullptr; }
    int GetNumberOfActors() const override { return 0; }
    KRElementActor* GetActor(int) const override { return nullptr; }
    int GetNumberOfMobiles() const override { return 0; }
    KRMobileInterface* GetMobile(int) const override { return nullptr; }
    bool GetFirstCharacterMoveBoxes(QLGeoBoundingBox2D&, QLGeoBoundingBox2D&) const override { return false; }
    uint16_t GetNumberOfPathFinderIndices() const override { return 0; }

    bool mbNight = false;
    uint8_t mubNightBrightness = 0;
    uint16_t muwShadowColour = 0x03FF;
};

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
