// How a sprite renders its current frame into its target surface.
#pragma once

#include <cstdint>

struct KRspriteRenderingInfo {
    // mulFlags bits.
    static constexpr uint32_t kNextFrame = 0x1;   // the frame after the current one (KRSprite::CreateTargetSprite)
    static constexpr uint32_t kWipeShadow = 0x2;  // shadow pixels become black
    static constexpr uint32_t kEdgeMap = 0x4;     // record the frame's edges
    static constexpr uint32_t kSilhouette = 0x8;  // one colour (without kWipeShadow)
    // mulMaskQuery values.
    static constexpr uint32_t kMasksOfCharacter = 0;
    static constexpr uint32_t kMasksOfPoint = 1;
    static constexpr uint32_t kNoMasks = 2;

    uint32_t mulSurface = 0;
    uint8_t mubJumping = 0;     // the character jumps; the sprite does not read it
    uint8_t mbHiddenMasks = 0;  // masks erase instead of leaving a line
    uint32_t mulFlags = 0;
    uint32_t mulMaskQuery = kMasksOfCharacter;
    uint8_t mbApplyMasks = 0;
    uint16_t muwMaskColour = 0;
    uint16_t muwSilhouetteColour = 0;
};
