// One draw surface: its texture (and render target once drawn into) and its
// CPU copy, kept coherent by two flags. Pixels move between the two only
// when a lock or a GPU operation needs the other copy.
#pragma once

#include <cstdint>

#include "engine/QLDefaultInitAllocator.h"


class QLDrawSurfaceInfo {
public:
    // Uploads the CPU copy when it holds changes the texture lacks, then
    // returns the texture.
    uint32_t get_texture();
    // Replaces the texture's image with the CPU copy and clears mbCpuDirty.
    void Upload();
    // Replaces the CPU copy with the render target's image and clears
    // mbGpuNewer. The surface must have a render target.
    void ReadBack();
    // Whether the pixels may hold a texel of the RGB565 colour: true when
    // the GPU copy is newer (unknown), otherwise from a scan of the CPU copy
    // (a surface never locked holds its zeroed texture), kept until the
    // pixels change.
    bool MayHoldTexel(uint16_t colour);

    uint16_t musWidth = 0;
    uint16_t musHeight = 0;
    uint16_t musColorKey = 0;
    uint8_t mbLocked = 0;  // informative: nothing refuses a second lock
    QLSurfacePixels mvectorPixels;  // rows top to bottom; empty until a pixel lock
    uint32_t mulTexture = 0;
    uint32_t mulRenderTarget = 0;  // framebuffer; 0 until first drawn into
    uint8_t mbGpuNewer = 0;        // the GPU copy holds drawing the CPU copy lacks
    uint8_t mbCpuDirty = 0;        // the CPU copy holds changes the texture lacks
    uint32_t mulVersion = 0;       // counts the pixels' changes: write locks and GPU drawing

    // The picture with one channel of an alpha surface as its alpha (0 on
    // texels of the colour key when keyed), in one 8-bit RGBA texture of
    // the surface's size, for the alpha blits: each fragment then fetches
    // once. It stands for the pair while both versions, the channel and the
    // key are those recorded; it is drawn only when a blit finds them as
    // the blit before left them, so an alpha surface redrawn between blits
    // never pays for the packing. Eight bits a channel carry every level of
    // the RGB565 texels; the draw tests hold the packed blits to the
    // two-texture pixels for every colour and alpha level.
    struct PackedAlpha {
        uint32_t mulMask = 0;  // the alpha surface's number (never reused); 0: none recorded
        uint32_t mulMaskVersion = 0;
        uint32_t mulVersion = 0;
        uint8_t mbRed = 0;     // the red channel, else the blue one
        uint8_t mbKeyed = 0;   // texels of musKey carry alpha 0
        uint16_t musKey = 0;
        uint8_t mbDrawn = 0;   // the texture holds the recorded pair
        uint32_t mulTexture = 0;       // made at the first packing, kept for later ones
        uint32_t mulRenderTarget = 0;
    };
    PackedAlpha mPackedAlpha;

private:
    // The last scans of MayHoldTexel, for the colour and alpha keys.
    struct TexelScan {
        uint32_t version = 0xFFFFFFFFu;
        uint16_t colour = 0;
        bool found = false;
    };
    TexelScan mScans[2];
    uint8_t mubNextScan = 0;
};

// Makes the surface the target of GPU drawing: creates its render target on
// first use, uploads pending CPU edits so later drawing cannot lose them,
// binds it, and marks the GPU copy newer.
void SetRenderTarget(QLDrawSurfaceInfo& info);

// Copies the w x h rectangle at (sx, sy) of `from` to (x, y) of `to` on the
// GPU, texel for texel, without shading: pending CPU edits of both go up
// first and `to` becomes the render target. The rectangle must lie inside
// `from`, and `from` must not be `to`.
void CopyRenderTarget(QLDrawSurfaceInfo& from, int32_t sx, int32_t sy, QLDrawSurfaceInfo& to, int32_t x, int32_t y,
                      int32_t w, int32_t h);
