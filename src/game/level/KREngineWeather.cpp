// Thunderstorm weather over the level view: the lightning flash that
// replaces a frame with a grey picture of the scene, the lighter storm
// frame laid over a zoom transition, and the rain tiles.
#include <algorithm>
#include <cmath>

#include "engine/QLDrawManager.h"
#include "engine/QLResourceManager.h"
#include "game/level/KREngine.h"
#include "platform/zarsdlfw.h"

namespace {
constexpr uint32_t kRainResource = 200;
constexpr uint16_t kRainPictures = 5;
constexpr int kRainTile = 64;

// The runs of a rain tile's rows that are not its key: for row y, the
// [begin, end) pairs from starts[y] to starts[y + 1] in `runs`.
// A row holds at most kRainTile / 2 runs (every other texel the key).
struct RainTileRuns {
    uint8_t runs[kRainTile * kRainTile];
    uint16_t starts[kRainTile + 1];
};

void FindRainTileRuns(const QLDrawViewport& tile, RainTileRuns& out) {
    uint16_t count = 0;
    for (int y = 0; y < kRainTile; ++y) {
        out.starts[y] = count;
        const uint16_t* row = tile.mpPixels + static_cast<size_t>(y) * (tile.mulPitch / 2);
        for (int x = 0; x < kRainTile;) {
            if (row[x] == tile.musColorKey) {
                ++x;
                continue;
            }
            const int begin = x;
            while (x < kRainTile && row[x] != tile.musColorKey) ++x;
            out.runs[count++] = static_cast<uint8_t>(begin);
            out.runs[count++] = static_cast<uint8_t>(x);
        }
    }
    out.starts[kRainTile] = count;
}

// The rain covers a few hundredths of the screen, yet a keyed blit shades
// every pixel under its tiles; a software renderer spends a tenth of the
// frame on it. Laid on the screen's pixels instead, each tile gives the
// screen what its keyed blit would: every texel but the picture's key, at
// the same place, clipped the same way; only the runs of texels that are
// not the key are copied. False when the pictures are not all 64 x 64 or
// a lock fails: nothing is drawn then.
bool OverlayRainTiles(QLDrawManager& draw, const QLArray<uint16_t>& indices, int cols, int rows, int offset,
                      const uint32_t* pictures) {
    QLDrawViewport tiles[kRainPictures];
    bool read[kRainPictures] = {};
    bool usable = true;
    for (uint16_t i = 0; i < kRainPictures && usable; ++i) {
        if (pictures[i] == 0) continue;
        read[i] = draw.GetSurfaceViewport(pictures[i], tiles[i], QLDrawManager::kLockRead);
        usable = read[i] && tiles[i].musWidth == kRainTile && tiles[i].musHeight == kRainTile;
    }
    QLDrawViewport screen;
    if (usable) usable = draw.GetSurfaceViewport(0, screen, QLDrawManager::kLockRead | QLDrawManager::kLockWrite);
    if (usable) {
        RainTileRuns runs[kRainPictures];
        for (uint16_t i = 0; i < kRainPictures; ++i)
            if (read[i]) FindRainTileRuns(tiles[i], runs[i]);
        const int width = screen.musWidth, height = screen.musHeight;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                const int index = std::min<uint16_t>(indices[r * cols + c], kRainPictures - 1);
                if (pictures[index] == 0) continue;
                const QLDrawViewport& tile = tiles[index];
                const RainTileRuns& tileRuns = runs[index];
                const int left = kRainTile * c, top = kRainTile * r - offset;
                const int x0 = std::max(left, 0), x1 = std::min(left + kRainTile, width);
                for (int y = std::max(top, 0); y < std::min(top + kRainTile, height); ++y) {
                    const uint16_t* from = tile.mpPixels + static_cast<size_t>(y - top) * (tile.mulPitch / 2);
                    uint16_t* to = screen.mpPixels + static_cast<size_t>(y) * (screen.mulPitch / 2);
                    for (int k = tileRuns.starts[y - top]; k < tileRuns.starts[y - top + 1]; k += 2) {
                        const int begin = std::max(left + tileRuns.runs[k], x0);
                        const int end = std::min(left + tileRuns.runs[k + 1], x1);
                        if (begin < end) std::copy(from + (begin - left), from + (end - left), to + begin);
                    }
                }
            }
        draw.ReleaseSurfaceViewport(screen);
    }
    for (uint16_t i = 0; i < kRainPictures; ++i)
        if (read[i]) draw.ReleaseSurfaceViewport(tiles[i]);
    return usable;
}
}  // namespace

bool KREngine::DrawThunder(KRrawInput& input) {
    PerformRefreshAllElements(mulViewSurface, input);
    // The view surface now holds elements too.
    mbViewValid = 0;
    // Without a view surface of its own there is nothing to read from.
    if (mpDrawManager == nullptr || mulViewSurface == 0) return false;
    QLDrawViewport view, screen;
    if (!mpDrawManager->GetSurfaceViewport(mulViewSurface, view, QLDrawManager::kLockRead)) return false;
    if (!mpDrawManager->GetSurfaceViewport(0, screen, QLDrawManager::kLockWrite)) {
        mpDrawManager->ReleaseSurfaceViewport(view);
        return false;
    }
    const int width = std::min(view.musWidth, screen.musWidth);
    const int height = std::min(view.musHeight, screen.musHeight);
    for (int y = 0; y < height; ++y) {
        const uint16_t* from = view.mpPixels + static_cast<size_t>(y) * (view.mulPitch / 2);
        uint16_t* to = screen.mpPixels + static_cast<size_t>(y) * (screen.mulPitch / 2);
        for (int x = 0; x < width; x += 2) {
            const uint16_t v = static_cast<uint16_t>(std::min(2 * (from[x] & 0x1F) + 8, 31));
            const uint16_t grey = static_cast<uint16_t>((v << 11) | (v << 6) | v);
            to[x] = grey;
            if (x + 1 < width) to[x + 1] = grey;
        }
    }
    mpDrawManager->ReleaseSurfaceViewport(screen);
    mpDrawManager->ReleaseSurfaceViewport(view);
    return true;
}

void KREngine::DisplayStormFrame() {
    if (mpDrawManager == nullptr) return;
    QLDrawViewport screen;
    if (!mpDrawManager->GetSurfaceViewport(0, screen, QLDrawManager::kLockRead | QLDrawManager::kLockWrite)) return;
    for (int y = 0; y < screen.musHeight; ++y) {
        uint16_t* row = screen.mpPixels + static_cast<size_t>(y) * (screen.mulPitch / 2);
        for (int x = y & 1; x < screen.musWidth; x += 2) row[x] = 0xFFFF;
    }
    mpDrawManager->ReleaseSurfaceViewport(screen);
}

bool KREngine::DrawRain() {
    const int cols = static_cast<int>(std::floor(mvViewSize.x / kRainTile + 1.0f));
    const int rows = static_cast<int>(std::floor(mvViewSize.y / kRainTile + 1.0f));
    const int count = cols * rows;
    bool renew = (mulTick & 1) == 0;
    if (marrayRainTiles.Count() < count) {
        const int old = marrayRainTiles.Count();
        marrayRainTiles.Resize(count);
        for (int i = old; i < count; ++i) marrayRainTiles[i] = 0;
        renew = true;
    }
    if (renew) {
        muwRainOffset = static_cast<uint16_t>(vardrand() % 16);
        for (int i = 0; i < count; ++i) {
            uint16_t index;
            do {
                index = static_cast<uint16_t>(std::min(4, 5 * vardrand() / 32767));
            } while (index == marrayRainTiles[i]);
            marrayRainTiles[i] = index;
        }
    }
    QLResourceManager* resources = mpLevelResources;
    if (mpDrawManager == nullptr || resources == nullptr) return true;
    uint32_t pictures[kRainPictures] = {};
    for (uint16_t i = 0; i < kRainPictures; ++i)
        if (!resources->GetSurfaceForResource(kRainResource, static_cast<uint32_t>(i), pictures[i])) pictures[i] = 0;
    if (OverlayRainTiles(*mpDrawManager, marrayRainTiles, cols, rows, muwRainOffset, pictures)) return true;
    // Else the layer, composed for this frame: an earlier one may hold
    // tiles renewed since.
    ComposeRainLayer(cols, rows, pictures);
    if (mulRainLayerSurface != 0) {
        // One keyed blit of the layer: every screen pixel takes the texel
        // its tile's blit gave it.
        const float y = -static_cast<float>(muwRainOffset);
        QLDrawBox destination(0.0f, y, static_cast<float>(kRainTile * cols), y + static_cast<float>(kRainTile * rows));
        QLDrawBox source(0.0f, 0.0f, static_cast<float>(kRainTile * cols), static_cast<float>(kRainTile * rows));
        mpDrawManager->ClipForBlit(destination, source);
        mpDrawManager->Blit(mulRainLayerSurface, &source, 0, &destination, QLDrawManager::kBlitColorKey);
        return true;
    }
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const uint32_t picture = pictures[std::min<uint16_t>(marrayRainTiles[r * cols + c], kRainPictures - 1)];
            if (picture == 0) continue;
            const float x = static_cast<float>(kRainTile * c);
            const float y = static_cast<float>(kRainTile * r - muwRainOffset);
            QLDrawBox destination(x, y, x + kRainTile, y + kRainTile);
            QLDrawBox source(0.0f, 0.0f, kRainTile, kRainTile);
            mpDrawManager->ClipForBlit(destination, source);
            mpDrawManager->Blit(picture, &source, 0, &destination, QLDrawManager::kBlitColorKey);
        }
    }
    return true;
}

void KREngine::ComposeRainLayer(int cols, int rows, const uint32_t* pictures) {
    // The layer stands for the tiles only when they all are 64 x 64 and
    // share one key, which then marks where no tile is drawn.
    bool any = false;
    uint16_t key = 0;
    for (uint16_t i = 0; i < kRainPictures; ++i) {
        if (pictures[i] == 0) continue;
        const uint16_t own = mpDrawManager->GetColorKeyingForSurface(pictures[i]);
        if (mpDrawManager->GetWidth(pictures[i]) != kRainTile || mpDrawManager->GetHeight(pictures[i]) != kRainTile ||
            (any && own != key)) {
            any = false;
            break;
        }
        key = own;
        any = true;
    }
    const int width = kRainTile * cols, height = kRainTile * rows;
    if (mulRainLayerSurface != 0 && (!any || mpDrawManager->GetWidth(mulRainLayerSurface) != width ||
                                     mpDrawManager->GetHeight(mulRainLayerSurface) != height)) {
        mpDrawManager->DeleteSurface(mulRainLayerSurface);
        mulRainLayerSurface = 0;
    }
    if (!any || width > 0xFFFF || height > 0xFFFF) return;
    if (mulRainLayerSurface == 0) {
        mulRainLayerSurface = mpDrawManager->CreateSurface(static_cast<uint16_t>(width), static_cast<uint16_t>(height), 0);
        if (mulRainLayerSurface == 0) return;
    }
    mpDrawManager->SetColorKeyingForSurface(mulRainLayerSurface, key);
    QLDrawViewport tiles[kRainPictures];
    bool read[kRainPictures] = {};
    for (uint16_t i = 0; i < kRainPictures; ++i)
        read[i] = pictures[i] != 0 && mpDrawManager->GetSurfaceViewport(pictures[i], tiles[i], QLDrawManager::kLockRead);
    QLDrawViewport layer;
    if (mpDrawManager->GetSurfaceViewport(mulRainLayerSurface, layer, QLDrawManager::kLockWrite)) {
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                const int index = std::min<uint16_t>(marrayRainTiles[r * cols + c], kRainPictures - 1);
                for (int y = 0; y < kRainTile; ++y) {
                    uint16_t* to = layer.mpPixels + static_cast<size_t>(kRainTile * r + y) * (layer.mulPitch / 2) +
                                   kRainTile * c;
                    if (read[index])
                        std::copy_n(tiles[index].mpPixels + static_cast<size_t>(y) * (tiles[index].mulPitch / 2),
                                    kRainTile, to);
                    else
                        std::fill_n(to, kRainTile, key);
                }
            }
        mpDrawManager->ReleaseSurfaceViewport(layer);
    }
    for (uint16_t i = 0; i < kRainPictures; ++i)
        if (read[i]) mpDrawManager->ReleaseSurfaceViewport(tiles[i]);
}
