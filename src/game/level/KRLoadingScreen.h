// The loading screen shown while a level is read: a first picture that a
// second one replaces in a sand-like pattern as the load advances, a
// caption naming the part being read and a version label. The level
// reader, the element factory and the sound cache drive the one instance,
// gLoadingScreen: Initialize with the total weight, then per part set the
// caption, add to the progress and Refresh, and Close at the end.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/QLDefaultInitAllocator.h"
#include "game/sound/KRLoadingScreenInterface.h"
#include "ui/fonts/QLFont.h"

class QLDrawManager;
class QLDrawViewport;
class QLFile;
class QLFontRenderer;

class KRLoadingScreen : public KRLoadingScreenInterface {
public:
    static constexpr uint32_t kNoSurface = 0xFFFFFFFF;
    // The resource string table of the captions.
    static constexpr uint32_t kCaptionTable = 202;

    KRLoadingScreen();
    virtual ~KRLoadingScreen();
    KRLoadingScreen(const KRLoadingScreen&) = delete;
    KRLoadingScreen& operator=(const KRLoadingScreen&) = delete;

    // Blacks the screen, loads the fonts and "Data\Interface\Loading.pak"
    // (first picture, second picture, sand picture); returns 1.
    int Initialize(float total);
    // Draws the reveal for the current progress, the caption and the label,
    // and presents; while the window is in the background it only waits for
    // the focus. Returns 1.
    int Refresh() override;
    void AddProgress(float amount) override { mfProgress += amount; }
    // Frees what Initialize made; the fonts stay. Returns 1.
    int Close();
    // The next picture of the file in a new screen-sized surface, cut around
    // its centre when larger than the screen; kNoSurface when unreadable.
    uint32_t CreateSurfaceForPicture(QLFile& file);
    // The next picture of the file as the height field, stretched to 0-255
    // (all 0 for a picture of one colour). Returns 1.
    int GenerateSand(QLFile& file);
    // The reveal at `level` (256 only the first picture, 0 the second) into
    // the screen surface; nothing when a surface cannot be locked.
    void RenderSand(uint32_t level);

    // 256 x (1 - progress / total)^2, progress taken within 0 to total; a
    // total of 0 or less is a load with nothing left to do.
    static uint32_t SandLevel(float progress, float total);

    float mfTotal;
    float mfProgress;
    QLFontRenderer* mpCaptionRenderer;
    QLFont mfontCaption;
    QLFontRenderer* mpTipsRenderer;
    QLFont mfontTips;
    QLDrawManager* mpManager;
    uint32_t mulWidth;
    uint32_t mulHeight;
    uint32_t mulSurfaceFirst;
    uint32_t mulSurfaceSecond;
    uint32_t mulCaption;  // entry of string table 202

    // What a load made of the pictures file, kept for the next load: every
    // load reads the same file, and its bzip2 pictures cost more than the
    // rest of the level's reading. Taken again only for the same file bytes
    // on a screen of the same size and depth, and kept only when all three
    // pictures read, so a bad file is read (and reported) at every load.
    struct DecodedPictures {
        std::vector<uint8_t> mvectorFile;
        uint32_t mulWidth = 0;
        uint32_t mulHeight = 0;
        uint16_t musDepth = 0;
        QLSurfacePixels mvectorFirst;
        QLSurfacePixels mvectorSecond;
        std::vector<uint8_t> mvectorHeightField;
    };

    std::unique_ptr<DecodedPictures> mpDecoded;

private:
    // The last reveal drawn, with copies of what it was drawn from: a load
    // refreshes the screen at every element, and between two refreshes
    // the level moves by a step or not at all, so only the pixels whose
    // height lies near the two levels change. Taken again only when the
    // pictures, the sand and the depths are those it was drawn from.
    struct KeptReveal {
        uint32_t mulWidth = 0;
        uint32_t mulHeight = 0;
        uint16_t musFirstDepth = 0;
        uint16_t musSecondDepth = 0;
        uint16_t musScreenDepth = 0;
        std::vector<uint16_t> mvectorFirst;
        std::vector<uint16_t> mvectorSecond;
        std::vector<uint8_t> mvectorField;
        // Pixel indices grouped by height: those of height h from
        // mvectorStart[h] to mvectorStart[h + 1].
        std::vector<uint32_t> mvectorByHeight;
        std::vector<uint32_t> mvectorStart;
        std::vector<uint16_t> mvectorShown;
        uint32_t mulLevel = 0;
    };
    // The reveal at `level` of the region `width` x `height` of the
    // pictures into the kept one, drawn again whole or in part.
    const std::vector<uint16_t>& Reveal(const QLDrawViewport& first, const QLDrawViewport& second,
                                        uint16_t screenDepth, uint32_t width, uint32_t height, uint32_t level);
    std::unique_ptr<KeptReveal> mpReveal;

    void ReleaseLoad();
    // The surfaces and the height field from the kept pictures when `file`
    // holds the bytes they were made from; false, with nothing made, when not.
    bool ReuseDecodedPictures(const std::vector<uint8_t>& file);
    // Keeps what this load made of `file`.
    void KeepDecodedPictures(std::vector<uint8_t>&& file);
    QLSurfacePixels SurfacePixels(uint32_t surface);
    uint32_t SurfaceFromPixels(const QLSurfacePixels& pixels);

    bool mbSandRead = false;
};

// One sand height (0-255) per screen pixel, row by row; null between loads.
extern uint8_t* gpHeightField;

extern KRLoadingScreen gLoadingScreen;
