// The draw manager: every picture buffer the game draws into is a numbered
// 16-bit RGB565 surface held as a texture, with a CPU copy while code locks
// it for pixel work. Surface 1 is the screen; created surfaces count up from
// 2 and numbers are never reused; 0 stands for the screen almost everywhere.
// Blits, fills, lines and polygons run on the GPU through the platform
// shell; thick anti-aliased lines are drawn on the CPU copy.
//
// Operations that take plane points or boxes accept any point with float
// `x` and `y` and any box with GetMin()/GetMax() (the geometry library's,
// or QLDrawBox), since the engine sits below the geometry.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/QLDrawBox.h"
#include "engine/QLDrawPolygonEdge.h"
#include "engine/QLDrawRect.h"
#include "engine/QLDrawSurfaceInfo.h"
#include "engine/QLDrawViewport.h"
#include "engine/QLList.h"

enum class QLDrawState : uint32_t { Normal = 0 };

// The window procedure the constructor accepts and ignores.
using QLDrawWindowProcedure = intptr_t (*)(void*, uint32_t, uintptr_t, intptr_t);

class QLDrawManager {
public:
    // Blit flag bits.
    static constexpr uint32_t kBlitColorKey = 0x1;
    static constexpr uint32_t kBlitAlphaRed = 0x100;
    static constexpr uint32_t kBlitAlphaOther = 0x200;
    static constexpr uint32_t kBlitAlphaBlue = 0x400;
    static constexpr uint32_t kBlitSkipUnscaled = 0x800;
    static constexpr uint32_t kBlitInvertAlpha = 0x1000;
    static constexpr uint32_t kBlitBlack = 0x2000;
    static constexpr uint32_t kBlitAlphaOther2 = 0x4000;
    static constexpr uint32_t kBlitScaled = 0x8000;
    static constexpr uint32_t kBlitScreenOpen = 0x20000;
    static constexpr uint32_t kBlitAlphaKey = 0x100000;
    // Viewport lock flags: read and write pixel access.
    static constexpr uint32_t kLockRead = 0x40000;
    static constexpr uint32_t kLockWrite = 0x80000;
    static constexpr uint16_t kDefaultColorKey = 0x07C0;
    // Plain opaque unscaled blits of at least this many pixels go as a GPU
    // copy without shading. Smaller ones are shaded: a software driver
    // finishes the drawing queued for the destination before each copy,
    // which costs more than shading a small rectangle (measured on Mesa's
    // llvmpipe: 64 x 64 copies between keyed blits take twice as long; the
    // two break even near 256 x 256).
    static constexpr uint32_t kPlainCopyArea = 256 * 256;

    static QLDrawManager* mpDrawManager;

    // Every argument is ignored.
    QLDrawManager(void* instance = nullptr, void* window = nullptr, uint32_t options = 0, bool fullscreen = false,
                  QLDrawWindowProcedure procedure = nullptr, void* user = nullptr);
    // Frees the CPU copies and the map; textures and render targets stay
    // with the GL context, which may already be gone.
    ~QLDrawManager();
    QLDrawManager(const QLDrawManager&) = delete;
    QLDrawManager& operator=(const QLDrawManager&) = delete;

    int OpenScreen(uint16_t width, uint16_t height, uint32_t options);
    // 0 when the size is unchanged; else the screen is made again (black).
    int SwitchScreen(uint16_t width, uint16_t height);
    int CloseScreen() { return 1; }
    int Restore() { return 1; }
    int SetTitle(const std::string&) { return 1; }
    int IsSurfaceReady(uint32_t) { return 1; }
    int SetState(QLDrawState state);
    bool SetGlobalFlag(uint32_t flag);
    uint32_t GetGlobalFlag() const { return mulGlobalFlag; }

    // Surfaces. The depth arguments are ignored: every surface is 16-bit.
    uint32_t CreateSurface(uint16_t width, uint16_t height, uint32_t depth);
    // A surface holding the given width x height pixels (moved in as its CPU
    // copy and uploaded once, with no blank upload first); 0 when they do
    // not fill it.
    uint32_t CreateSurfaceFromPixels(uint16_t width, uint16_t height, QLSurfacePixels&& pixels);
    int InternalCreateSurface(uint32_t number, uint16_t width, uint16_t height, uint32_t depth);
    void CreateTextureGL(QLDrawSurfaceInfo& info, bool linear);
    int DeleteSurface(uint32_t number);
    int DeleteSurface(QLDrawViewport& viewport);
    uint16_t GetWidth(uint32_t number);
    uint16_t GetHeight(uint32_t number);
    bool SetColorKeyingForSurface(uint32_t number, uint16_t key);
    uint16_t GetColorKeyingForSurface(uint32_t number);
    static uint16_t CreateColor(uint8_t red, uint8_t green, uint8_t blue);

    // Locks. kLockRead fetches what the GPU drew; kLockWrite marks the CPU
    // copy newer (uploaded at the surface's next GPU use). Without either
    // the viewport carries sizes and key but no pixels.
    bool GetSurfaceViewport(uint32_t number, QLDrawViewport& viewport, uint32_t flags);
    bool ReleaseSurfaceViewport(QLDrawViewport& viewport);
    bool ReleaseSurfaceViewport(uint32_t number);

    // Presents the screen surface through the shell's frame step.
    int Flip();
    // Presents the screen surface again at once, between two frame steps
    // (no events pumped, no waiting).
    int FlipAgain();

    // Console storage; the console of the game layer draws it.
    bool InitConsole(const QLDrawBox& box);
    template <QLDrawBoxLike Box>
    bool InitConsole(const Box& box) {
        return InitConsole(QLDrawBox(box));
    }
    int DisplayConsole(bool show);
    int Print(const char* format, ...) __attribute__((format(printf, 2, 3))) { return 1; }
    int Print(const std::string&) { return 1; }
    int PrintNice(const char* format, ...) __attribute__((format(printf, 2, 3))) { return 1; }
    int PrintNiceColored(uint16_t colour, const char* format, ...) __attribute__((format(printf, 3, 4))) {
        return 1;
    }
    int DisplayEditLineConsole(const char* format, ...) __attribute__((format(printf, 2, 3))) { return 1; }
    int PrintConsole(const char* format, ...) __attribute__((format(printf, 2, 3))) { return 1; }
    int PrintConsole(const std::string&) { return 1; }

    // Blits. Boxes are pointers or null (the whole surface). BlitGL takes
    // surface numbers that exist (0 draws nothing there); the others read 0
    // as the screen.
    void BlitGL(uint32_t source, uint32_t alphaSurface, const QLDrawRect* sourceRect, uint32_t destination,
                const QLDrawRect* destinationRect, uint32_t flags, uint16_t colorKey, uint16_t alphaKey, float alpha,
                float value);

    int Blit(uint32_t source, const QLDrawBox* sourceBox, uint32_t destination, const QLDrawBox* destinationBox,
             uint32_t flags);
    template <QLDrawBoxArgument S, QLDrawBoxArgument D>
    int Blit(uint32_t source, S sourceBox, uint32_t destination, D destinationBox, uint32_t flags) {
        const std::optional<QLDrawBox> s = QLDrawBoxFrom(sourceBox);
        const std::optional<QLDrawBox> d = QLDrawBoxFrom(destinationBox);
        return Blit(source, QLDrawBoxPointer(s), destination, QLDrawBoxPointer(d), flags);
    }

    bool BlitAlpha(uint32_t source, const QLDrawBox* sourceBox, uint32_t destination, const QLDrawBox* destinationBox,
                   uint32_t alphaSurface, uint32_t flags);
    template <QLDrawBoxArgument S, QLDrawBoxArgument D>
    bool BlitAlpha(uint32_t source, S sourceBox, uint32_t destination, D destinationBox, uint32_t alphaSurface,
                   uint32_t flags) {
        const std::optional<QLDrawBox> s = QLDrawBoxFrom(sourceBox);
        const std::optional<QLDrawBox> d = QLDrawBoxFrom(destinationBox);
        return BlitAlpha(source, QLDrawBoxPointer(s), destination, QLDrawBoxPointer(d), alphaSurface, flags);
    }

    bool BlitAlphaConstant(uint32_t source, const QLDrawBox* sourceBox, uint32_t destination,
                           const QLDrawBox* destinationBox, uint16_t percent, uint32_t flags);
    template <QLDrawBoxArgument S, QLDrawBoxArgument D>
    bool BlitAlphaConstant(uint32_t source, S sourceBox, uint32_t destination, D destinationBox, uint16_t percent,
                           uint32_t flags) {
        const std::optional<QLDrawBox> s = QLDrawBoxFrom(sourceBox);
        const std::optional<QLDrawBox> d = QLDrawBoxFrom(destinationBox);
        return BlitAlphaConstant(source, QLDrawBoxPointer(s), destination, QLDrawBoxPointer(d), percent, flags);
    }

    bool BlitAlphaKeying(uint32_t source, const QLDrawBox* sourceBox, uint32_t destination,
                         const QLDrawBox* destinationBox, uint16_t alphaKey, uint16_t percent, uint32_t flags);
    template <QLDrawBoxArgument S, QLDrawBoxArgument D>
    bool BlitAlphaKeying(uint32_t source, S sourceBox, uint32_t destination, D destinationBox, uint16_t alphaKey,
                         uint16_t percent, uint32_t flags) {
        const std::optional<QLDrawBox> s = QLDrawBoxFrom(sourceBox);
        const std::optional<QLDrawBox> d = QLDrawBoxFrom(destinationBox);
        return BlitAlphaKeying(source, QLDrawBoxPointer(s), destination, QLDrawBoxPointer(d), alphaKey, percent,
                               flags);
    }

    bool BlitClippedAlpha(uint32_t source, const QLDrawBox* sourceBox, uint32_t destination,
                          const QLDrawBox* destinationBox, uint32_t alphaSurface, uint16_t opacity, uint32_t flags);
    template <QLDrawBoxArgument S, QLDrawBoxArgument D>
    bool BlitClippedAlpha(uint32_t source, S sourceBox, uint32_t destination, D destinationBox,
                          uint32_t alphaSurface, uint16_t opacity, uint32_t flags) {
        const std::optional<QLDrawBox> s = QLDrawBoxFrom(sourceBox);
        const std::optional<QLDrawBox> d = QLDrawBoxFrom(destinationBox);
        return BlitClippedAlpha(source, QLDrawBoxPointer(s), destination, QLDrawBoxPointer(d), alphaSurface,
                                opacity, flags);
    }

    int Fill(uint32_t surface, const QLDrawBox* box, uint16_t colour, uint32_t unused);
    template <QLDrawBoxArgument B>
    int Fill(uint32_t surface, B box, uint16_t colour, uint32_t unused) {
        const std::optional<QLDrawBox> b = QLDrawBoxFrom(box);
        return Fill(surface, QLDrawBoxPointer(b), colour, unused);
    }

    // Trims both boxes by what the destination sticks out of the screen, so
    // an unscaled blit keeps its pixel correspondence.
    int ClipForBlit(QLDrawBox& destinationBox, QLDrawBox& sourceBox);
    template <QLDrawBoxLike Box>
        requires std::constructible_from<Box, float, float, float, float> && std::is_copy_assignable_v<Box>
    int ClipForBlit(Box& destinationBox, Box& sourceBox) {
        QLDrawBox d(destinationBox);
        QLDrawBox s(sourceBox);
        ClipForBlit(d, s);
        destinationBox = Box(d.mMin.x, d.mMin.y, d.mMax.x, d.mMax.y);
        sourceBox = Box(s.mMin.x, s.mMin.y, s.mMax.x, s.mMax.y);
        return 1;
    }

    // Lines, boxes and polygons on the GPU.
    int DrawLine(uint32_t surface, float fromX, float fromY, float toX, float toY, uint16_t colour);
    template <QLDrawPointLike Point>
    int DrawLine(uint32_t surface, const Point& from, const Point& to, uint16_t colour) {
        return DrawLine(surface, static_cast<float>(from.x), static_cast<float>(from.y), static_cast<float>(to.x),
                        static_cast<float>(to.y), colour);
    }
    int DrawBoundingBox(uint32_t surface, const QLDrawBox& box, uint16_t colour, uint32_t unused);
    template <QLDrawBoxLike Box>
    int DrawBoundingBox(uint32_t surface, const Box& box, uint16_t colour, uint32_t unused) {
        return DrawBoundingBox(surface, QLDrawBox(box), colour, unused);
    }
    // `vertices` holds `count` pairs already scaled into surface pixels.
    int FillAlphaConstantPolygonVertices(uint32_t surface, const float* vertices, int32_t count, uint32_t colour,
                                         uint32_t opacity);
    // Each point becomes ((x - offsetX) * scale / 2, (y - offsetY) * scale / 2);
    // the points are drawn as one triangle strip, in list order.
    template <QLDrawPointLike Point>
    int FillAlphaConstantPolygon(void* unused, uint32_t surface, const QLList<Point>& points, uint32_t scale,
                                 uint32_t offsetX, uint32_t offsetY, uint32_t colour, uint32_t opacity) {
        std::vector<float> vertices;
        vertices.reserve(2 * static_cast<size_t>(points.Count()));
        const float half = static_cast<float>(scale) * 0.5f;
        for (const Point& p : points) {
            vertices.push_back((static_cast<float>(p.x) - static_cast<float>(offsetX)) * half);
            vertices.push_back((static_cast<float>(p.y) - static_cast<float>(offsetY)) * half);
        }
        return FillAlphaConstantPolygonVertices(surface, vertices.data(), points.Count(), colour, opacity);
    }

    // A band of `thickness` pixels around the segment, blended by exact area
    // coverage into the surface's CPU copy, clipped to the surface.
    bool DrawThickAntiAliasedLine(uint32_t surface, float fromX, float fromY, float toX, float toY, float thickness,
                                  uint16_t colour);
    template <QLDrawPointLike Point>
    bool DrawThickAntiAliasedLine(uint32_t surface, const Point& from, const Point& to, float thickness,
                                  uint16_t colour) {
        return DrawThickAntiAliasedLine(surface, static_cast<float>(from.x), static_cast<float>(from.y),
                                        static_cast<float>(to.x), static_cast<float>(to.y), thickness, colour);
    }

    // The scanline edge table of a polygon; `points` holds `count` pairs.
    bool InitializePolygonBlit(const float* points, int32_t count, float offsetX, float offsetY);
    template <QLDrawPointLike Point, QLDrawPointLike Vector>
    bool InitializePolygonBlit(const QLList<Point>& points, const Vector& offset) {
        std::vector<float> plain;
        plain.reserve(2 * static_cast<size_t>(points.Count()));
        for (const Point& p : points) {
            plain.push_back(static_cast<float>(p.x));
            plain.push_back(static_cast<float>(p.y));
        }
        return InitializePolygonBlit(plain.data(), points.Count(), static_cast<float>(offset.x),
                                     static_cast<float>(offset.y));
    }

    // The surface under a number as given (0 is the placeholder entry), or
    // null.
    QLDrawSurfaceInfo* FindSurface(uint32_t number);

    QLList<std::string> mlistConsoleLines;
    std::string mstrConsoleEditLine;
    uint32_t mulNextSurface = 2;
    std::map<uint32_t, QLDrawSurfaceInfo> mmapSurfaces;
    uint32_t mulGlobalFlag = 0;
    uint32_t mulPlainCopyArea = kPlainCopyArea;  // benchmarks move it to compare the two paths
    // Alpha blits through the packed picture and alpha (QLDrawSurfaceInfo::
    // PackedAlpha) where they can; tests and benchmarks clear it to compare
    // with the two-texture path.
    bool mbPackAlpha = true;
    uint32_t mulScreenOptions = 0;
    uint32_t mulConsoleSurface = 0;
    uint16_t musDepth = 16;
    uint16_t musScreenWidth = 0;
    uint16_t musScreenHeight = 0;
    uint8_t mbConsoleShown = 0;
    uint8_t mbConsoleCreated = 0;
    QLDrawBox mboxConsole;
    uint16_t musConsoleValue = 0;  // read by nothing

    // Polygon edge table of InitializePolygonBlit.
    std::vector<QLDrawPolygonEdge> mvectorEdges;
    std::vector<uint32_t> mvectorEdgeIndices;
    uint32_t mulEdgeCount = 0;
    uint32_t mulEdgeIndexCount = 0;
    int32_t mlEdgeSmallestY = 0;
    int32_t mlEdgeLargestY = 0;

private:
    // Destination rectangle of an alpha blit; false when it is empty.
    static bool DestinationGeometry(const QLDrawViewport& destination, const QLDrawBox* box, QLDrawRect& rect);
    // Source origin and size: the box's, or the whole source.
    static void SourceOrigin(const QLDrawViewport& source, const QLDrawBox* box, int32_t& x, int32_t& y,
                             int32_t& width, int32_t& height);
    static QLDrawRect DownscaleOrStretch(int32_t sx, int32_t sy, int32_t sw, int32_t sh, int32_t w, int32_t h);
    // An alpha-masked blit at an opacity: the source rectangle is the whole
    // source box, or scaled to the destination's size.
    bool BlitMasked(uint32_t source, const QLDrawBox* sourceBox, uint32_t destination, const QLDrawBox* destinationBox,
                    uint32_t alphaSurface, uint32_t flags, float opacity, bool wholeSourceBox);
    // The packed texture of `from` with the given channel of `mask` (number
    // `maskNumber`) and, when `keyed`, alpha 0 on texels of `key`; drawn now
    // if all is as the last call left it. 0 when the blit is to read the two
    // textures.
    static uint32_t PackedAlphaTexture(QLDrawSurfaceInfo& from, QLDrawSurfaceInfo& mask, uint32_t maskNumber,
                                       bool red, bool keyed, uint16_t key);
    void BlendPixel(QLDrawViewport& view, int64_t x, int64_t y, double coverage, int red, int green, int blue);
};
