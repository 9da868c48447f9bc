/*
 * Keeps a surface's CPU pixels and its texture in step through two flags, and answers whether a
 * colour can occur in it. Pending CPU edits go up before the GPU draws or copies. SetRenderTarget
 * then marks the CPU copy stale and raises the version, which retires the remembered scans.
 */
#include "engine/QLDrawSurfaceInfo.h"

#include <algorithm>

#include "platform/zarsdlfw.h"

namespace {

zarsdlfw_render_target_t TargetOf(const QLDrawSurfaceInfo& info) {
    return {info.mulRenderTarget, info.mulTexture, info.musWidth, info.musHeight};
}

// Widened before multiplying: 65535 x 65535 would overflow the int that both factors promote to.
size_t PixelCount(const QLDrawSurfaceInfo& info) { return static_cast<size_t>(info.musWidth) * info.musHeight; }

void MakeRenderTarget(QLDrawSurfaceInfo& info) {
    if (info.mulRenderTarget == 0)
        info.mulRenderTarget = zarsdlfw_create_render_target(info.musWidth, info.musHeight, info.mulTexture).framebuffer;
}

}  // namespace

uint32_t QLDrawSurfaceInfo::get_texture() {
    if (mbCpuDirty) Upload();
    return mulTexture;
}

void QLDrawSurfaceInfo::Upload() {
    // A surface never locked has no CPU pixels, so nothing goes up and its texture stays; the flag
    // is cleared either way.
    if (mvectorPixels.size() == PixelCount(*this))
        zarsdlfw_upload_texture_565(mulTexture, musWidth, musHeight, mvectorPixels.data());
    mbCpuDirty = 0;
}

void QLDrawSurfaceInfo::ReadBack() {
    if (mulRenderTarget == 0) return;
    // Read back whole: nothing to clear first.
    mvectorPixels.resize(PixelCount(*this));
    zarsdlfw_set_render_target(TargetOf(*this));
    zarsdlfw_read_pixels_565(0, 0, musWidth, musHeight, mvectorPixels.data());
    mbGpuNewer = 0;
}

bool QLDrawSurfaceInfo::MayHoldTexel(uint16_t colour) {
    if (mbGpuNewer) return true;
    // A scan counts only while its version is the current one. The starting 0xFFFFFFFF keeps
    // unused entries from matching a new surface at version 0.
    for (const TexelScan& scan : mScans)
        if (scan.version == mulVersion && scan.colour == colour) return scan.found;
    bool found = false;
    if (mvectorPixels.size() == PixelCount(*this))
        found = std::find(mvectorPixels.begin(), mvectorPixels.end(), colour) != mvectorPixels.end();
    else
        found = colour == 0 && PixelCount(*this) != 0;
    // The older entry gives way.
    mScans[mubNextScan] = {mulVersion, colour, found};
    mubNextScan ^= 1;
    return found;
}

void SetRenderTarget(QLDrawSurfaceInfo& info) {
    MakeRenderTarget(info);
    if (info.mbCpuDirty) info.Upload();
    zarsdlfw_set_render_target(TargetOf(info));
    info.mbGpuNewer = 1;
    ++info.mulVersion;
}

void CopyRenderTarget(QLDrawSurfaceInfo& from, int32_t sx, int32_t sy, QLDrawSurfaceInfo& to, int32_t x, int32_t y,
                      int32_t w, int32_t h) {
    // The copy reads through a framebuffer on the source's texture.
    MakeRenderTarget(from);
    // Called for its upload alone; the copy takes the texture from TargetOf.
    from.get_texture();
    SetRenderTarget(to);
    zarsdlfw_copy_rect(TargetOf(from), sx, sy, TargetOf(to), x, y, w, h);
}
