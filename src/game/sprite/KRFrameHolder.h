// The frame store of a level: one table of every frame that a sprite,
// marker or icon of the level can show, named by its 16-bit frame id.
// Frames of sprite animation files are paged: their packed rows wait in
// the 64 MiB sprite bank, filled while the level loads, and a frame in use
// gets a resident copy from the frame memory manager until its sprite
// drops it. Frames cut from resource pictures are resident for good.
//
// Pixels are RGB565; 0x07C0 is transparent and 0x001F the shadow key,
// which the loaders turn into the level's shadow colour. Every frame is
// checked row by row when it is added, and unpacking writes only inside
// its viewport.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/QLArray.h"
#include "game/sprite/KRFrameMemoryManager.h"
#include "game/sprite/KRframeCacheInfo.h"
#include "game/sprite/KRpackedSprite.h"
#include "geometry/QLGeoVector2D.h"

class QLDrawManager;
class QLDrawViewport;
class QLFile;
class QLRecordReader;
class QLResourceManager;

class KRFrameHolder {
public:
    static constexpr uint32_t kBankSize = 64 * 1024 * 1024;
    static constexpr uint32_t kScratchSize = 0x20000;
    // A frame must fit in one heap of the memory manager.
    static constexpr uint32_t kMaxFrameSize = KRFrameMemoryManager::kHeapSize;
    // Ids 0 to 0xFFFE; 0xFFFF is the answer of a load that failed.
    static constexpr uint32_t kMaxFrames = 0xFFFF;
    static constexpr uint16_t kNoFrame = 0xFFFF;
    static constexpr uint16_t kTransparent = 0x07C0;
    static constexpr uint16_t kShadowKey = 0x001F;
    static constexpr uint16_t kNoPixel = 0xFFFF;
    static constexpr uint16_t kDefaultShadowColour = 0x03FF;
    static constexpr uint16_t kDefaultQuickActionStrength = 40;

    // The store of the running level.
    static KRFrameHolder* mpFrameHolder;
    // The alpha-key strength an element's blit uses: its own store's, else
    // the running level's, else the default.
    static uint16_t QuickActionStrengthOf(const KRFrameHolder* holder) {
        if (holder == nullptr) holder = mpFrameHolder;
        return holder != nullptr ? holder->muwQuickActionStrength : kDefaultQuickActionStrength;
    }

    KRFrameHolder();
    virtual ~KRFrameHolder();
    KRFrameHolder(const KRFrameHolder&) = delete;
    KRFrameHolder& operator=(const KRFrameHolder&) = delete;

    // Forgets every frame and shared name: resident copies go back to
    // where they came from. The bank, its fill and the counters stay.
    void Empty();

    // Makes the bank exactly 64 MiB, empty and not full (the arguments are
    // not read). Returns the full flag: false.
    bool InitializeSpriteBank(std::string& levelName, QLFile& file);
    // Reads `frameCount` frame records (u32 size, u16 width, u16 height, an
    // unread u16, the packed frame) from the stream's position. A name
    // loaded before shares the frames of its first load: the records are
    // skipped and the first id is the same. Returns the first id, or
    // kNoFrame after a report naming the file; a refused file adds nothing.
    uint16_t AddRowFromKRFStream(QLFile& file, uint16_t frameCount, std::string& name, bool nonPaged, bool noNight);
    // One resident frame per picture of a resource collection, trimmed to
    // its visible pixels; `offsets` receives each trimmed frame's place in
    // its picture. A picture that cannot be had becomes an empty 1 x 1
    // frame. Returns the first id, or kNoFrame (count 0) after a report.
    uint16_t AddRowFromResource(QLResourceManager* resources, unsigned collection, uint16_t& count,
                                QLArray<QLGeoVector2D>& offsets);
    // A u16 frame count, then per frame u32 size, u16 width, u16 height and
    // the packed frame; every frame resident. As AddRowFromKRFStream for
    // the result; count is 0 after a failure.
    uint16_t AddRowFromStream(QLFile& file, uint16_t& count, bool noNight);
    // The visible pixels of a surface (those other than 0x07C0) packed, in
    // a buffer the caller owns (delete[]), with the trimmed size and the
    // place of its top-left corner. A surface with no visible pixel gives
    // an empty 1 x 1 frame at (0, 0). None when the surface cannot be
    // locked; the outputs are then left alone.
    uint16_t* CreatePackedSpriteFromSurface(unsigned surface, uint32_t& size, uint16_t& width, uint16_t& height,
                                            int& offsetX, int& offsetY);

    uint16_t GetSpriteWidth(unsigned id) const;
    uint16_t GetSpriteHeight(unsigned id) const;

    // Unpack a frame into the top-left of a locked viewport, transparent
    // columns included; the part outside the viewport is not written.
    // 0, or -1 when the frame could not be had (reported; nothing drawn).
    // The shadow-wiping form writes the shadow key as black; the silhouette
    // form writes every stored pixel other than 0x07C0 and the shadow key
    // as `colour`.
    int UnCompressFrame(QLDrawViewport& viewport, unsigned id);
    int UnCompressFrameWipeShadow(QLDrawViewport& viewport, unsigned id);
    int UnCompressFrameIntoTheShadow(QLDrawViewport& viewport, unsigned id, uint16_t colour);

    // The frame's resident packed data after the use step, or null.
    uint16_t* GetPackedData(unsigned id);
    // Gives a frame a resident copy, counting nothing: 1, or 0 when it
    // could not.
    int LoadPagedFrame(unsigned id);
    // Gives a paged frame's resident copy back: 1.
    int DropPagedFrame(unsigned id);
    // Makes a frame resident for good: 1, or 0 when it could not.
    int SetNonPageable(unsigned id);
    // Once the bank is complete: the bank address of every paged frame.
    int InitializeCache();
    // Ages every paged frame in use by one.
    int RefreshCache();

    // The night, shadow and 15-bit rules, in place, on every stored pixel
    // of a packed frame of `bytes` bytes. Night: each channel scaled by
    // `percent` (green on its 6-bit value with the lowest bit cleared),
    // 0x07C0 and the shadow key untouched. Shadow: `colour` becomes
    // colour + 1, then the shadow key becomes `colour`.
    static void ApplyNightEffect(uint16_t* data, uint32_t bytes, uint16_t percent);
    static void ApplyShadowRule(uint16_t* data, uint32_t bytes, uint16_t colour);
    static void ConvertToFifteen(uint16_t* data, uint32_t bytes);

    // Empty when `words` (of `size` bytes) are exactly `height` valid rows
    // of a frame `width` wide; otherwise what is wrong. A row is valid with
    // last 0xFFFF, or width >= first > last (both store no pixel), or
    // first <= last < width.
    static std::string CheckPackedFrame(const uint16_t* words, uint32_t size, uint16_t width, uint16_t height);

    int GetFrameCacheInformation(KRframeCacheInfo& info);
    // Appends "paged-out frames;their bytes;resident frames;their bytes\n".
    int RecordFrameCacheInformation(QLFile& file);

    QLDrawManager* mpDrawManager = nullptr;
    // Only what was stored is ever read, so the 64 MiB are left
    // uninitialised: a level load then touches only the pages its frames
    // fill, instead of zeroing the whole bank. A plain array, as no byte
    // needs constructing or destroying: in an instrumented build a loop
    // over 64 Mi bytes at each level load and engine end.
    std::unique_ptr<uint8_t[]> mpubSpriteBank;
    // Its size: none until the first level load.
    size_t SpriteBankSize() const { return mpubSpriteBank != nullptr ? kBankSize : 0; }
    QLArray<KRpackedSprite*> marrayFrames;
    uint32_t mulPageIns = 0;
    uint32_t mulCacheHits = 0;
    uint32_t mulBankFill = 0;
    bool mbBankFull = false;
    KRFrameMemoryManager mMemoryManager;
    // The blend strength of alpha-keyed blits (quick-action icons, the
    // beacon, elements); the level's miscellaneous hunk may set it.
    uint16_t muwQuickActionStrength = kDefaultQuickActionStrength;
    std::map<std::string, uint16_t> mmapSharedFiles;

private:
    enum class Unpack { Plain, WipeShadow, Silhouette };

    // Reads frame records into new entries appended to `added`; false
    // after the reader reported the problem.
    bool ReadFrames(QLRecordReader& reader, uint16_t frameCount, bool paged, bool withPad, bool noNight,
                    std::vector<KRpackedSprite*>& added);
    // Skips the records of a file loaded before, checking them against
    // the frames of its first load.
    bool SkipSharedFrames(QLRecordReader& reader, uint16_t first, uint16_t frameCount);
    // Puts a loaded frame's words into the bank (or, once it is full,
    // into a resident copy).
    bool StoreInBank(KRpackedSprite& frame, const uint16_t* words, const std::string& file, int index);
    // Appends the entries of a load that succeeded; the first id.
    uint16_t Commit(std::vector<KRpackedSprite*>& added);
    void Discard(std::vector<KRpackedSprite*>& added);
    // The use step: the resident data of a frame, paged in when needed.
    const uint16_t* UseFrame(unsigned id);
    bool PageIn(KRpackedSprite& frame, unsigned id);
    int UnCompress(QLDrawViewport& viewport, unsigned id, Unpack mode, uint16_t colour);
    // The night and shadow rules of the running level on a loaded frame.
    static void ApplyLevelRules(uint16_t* words, uint32_t size, bool noNight);
    static KRpackedSprite* NewEmptyFrame();
};
