/*
 * Stores sprite frames as packed rows of 16-bit pixels and unpacks them into viewports. Loaders
 * read or build the words, apply the night and shadow rules in place and append the frames, whose
 * position in the array is their id. A paged frame keeps its words in the sprite bank and borrows
 * a block from the memory manager while in use; other frames own their words. Drawing goes through
 * UseFrame, which pages a frame in when needed, and the block stays until it is dropped, the frame
 * is made resident or the store is emptied.
 */
#include "game/sprite/KRFrameHolder.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/QLColor.h"
#include "engine/QLDrawManager.h"
#include "engine/QLDrawViewport.h"
#include "engine/QLError.h"
#include "engine/QLFile.h"
#include "engine/QLRecordReader.h"
#include "engine/QLResourceManager.h"
#include "game/spatial/KREngineInterface.h"

namespace {

const char* const kSource = "game/sprite/KRFrameHolder";

// Calls `visit` on every stored pixel of a packed frame of `words` words,
// row by row until the words run out. Rows whose last is 0xFFFF, or whose
// first is beyond their last, store none; a row that claims more pixels
// than are left is cut at the end of the data.
template <class Visit>
void ForEachPixel(uint16_t* data, uint32_t words, Visit visit) {
    // A row is its first column, its last column and the pixels between them, both ends included:
    // 3, 5 is followed by three pixels. Clamping the count keeps i from passing words, so the
    // unsigned subtraction cannot wrap. A single word left at the end is ignored.
    uint32_t i = 0;
    while (words - i >= 2) {
        const uint16_t first = data[i];
        const uint16_t last = data[i + 1];
        i += 2;
        if (last == KRFrameHolder::kNoPixel || first > last) continue;
        const uint32_t count = std::min<uint32_t>(last - first + 1u, words - i);
        for (uint32_t j = 0; j < count; ++j) visit(data[i + j]);
        i += count;
    }
}

// Packed words are little-endian in files; the store keeps them in the
// host's order.
void WordsFromLittleEndian(uint16_t* words, uint32_t count) {
    if constexpr (std::endian::native == std::endian::big) {
        for (uint32_t i = 0; i < count; ++i) words[i] = static_cast<uint16_t>((words[i] >> 8) | (words[i] << 8));
    }
}

// Rounds up, so 5 bytes take 3 words. ReadFrames reads a frame before its odd size is refused, and
// the buffer must hold that last byte.
uint32_t WordCount(uint32_t bytes) { return (bytes + 1) / 2; }

// A resident copy the frame owns; at least one word, so that it exists.
uint16_t* NewWords(uint32_t bytes) { return new (std::nothrow) uint16_t[std::max<uint32_t>(WordCount(bytes), 1)]; }

}  // namespace

KRFrameHolder* KRFrameHolder::mpFrameHolder = nullptr;

// The newest holder becomes the running one. The draw manager may still be null here;
// CreatePackedSpriteFromSurface then looks it up again.
KRFrameHolder::KRFrameHolder() : mpDrawManager(QLDrawManager::mpDrawManager) { mpFrameHolder = this; }

KRFrameHolder::~KRFrameHolder() {
    Empty();
    // A holder constructed later may have taken the pointer, which must then stay.
    if (mpFrameHolder == this) mpFrameHolder = nullptr;
}

// Frees each frame's words the way they were obtained, then the frame. The sharing map has to go
// too, since its first ids name frames that no longer exist. The bank keeps its block and fill
// mark until InitializeSpriteBank rewinds it.
void KRFrameHolder::Empty() {
    for (int i = 0; i < marrayFrames.Count(); ++i) {
        KRpackedSprite* frame = marrayFrames[i];
        // Paged frames borrow theirs from the memory manager's heaps.
        if (!frame->mbPaged)
            delete[] frame->mpuwData;
        else if (frame->mpuwData != nullptr)
            mMemoryManager.FreeMem(frame->mpuwData);
        delete frame;
    }
    marrayFrames.Resize(0);
    mmapSharedFiles.clear();
}

bool KRFrameHolder::InitializeSpriteBank(std::string& levelName, QLFile& file) {
    // Rewinds the bank so that the next paged frame is written at offset 0. Paged frames of an
    // earlier fill must be gone by then, as their offsets would point at overwritten bytes. The
    // block is allocated once and reused, without clearing.
    mbBankFull = false;
    mulBankFill = 0;
    if (mpubSpriteBank == nullptr) mpubSpriteBank = std::make_unique_for_overwrite<uint8_t[]>(kBankSize);
    return mbBankFull;
}

// ---------------------------------------------------------------- loading

std::string KRFrameHolder::CheckPackedFrame(const uint16_t* words, uint32_t size, uint16_t width, uint16_t height) {
    // Walks the rows as the unpacker does and returns the first problem, or an empty string when
    // the words fit the frame exactly. Since each step is checked before i advances, i stays
    // within count and the subtractions cannot wrap.
    char problem[160];
    if (size % 2 != 0) {
        std::snprintf(problem, sizeof problem, "a packed frame of %u bytes, an odd size", size);
        return problem;
    }
    const uint32_t count = size / 2;
    uint32_t i = 0;
    for (uint32_t row = 0; row < height; ++row) {
        if (count - i < 2) {
            std::snprintf(problem, sizeof problem, "%u bytes of packed frame end in row %u of %u", size, row, height);
            return problem;
        }
        const uint16_t first = words[i];
        const uint16_t last = words[i + 1];
        i += 2;
        if (last == kNoPixel) continue;
        // A first column equal to the width is still accepted: in a row 10 wide, the pair 10, 4 is
        // a fully transparent row, while 11, 4 is refused.
        if (first > last) {
            // Stores nothing; its transparent run must stay inside the row.
            if (first <= width) continue;
            std::snprintf(problem, sizeof problem, "row %u starts at column %u, beyond the width %u", row, first,
                          width);
            return problem;
        }
        if (last >= width) {
            std::snprintf(problem, sizeof problem, "row %u ends at column %u, outside the width %u", row, last, width);
            return problem;
        }
        // Both ends count, so columns 3 to 5 are 3 pixels and the row takes 5 words with its pair.
        const uint32_t pixels = last - first + 1u;
        if (count - i < pixels) {
            std::snprintf(problem, sizeof problem, "row %u of %u pixels runs past the %u bytes of packed frame", row,
                          pixels, size);
            return problem;
        }
        i += pixels;
    }
    // Leftover words mean that height and data disagree. Two empty rows take 8 bytes; a frame of
    // height 2 with 10 such bytes is refused.
    if (i != count) {
        std::snprintf(problem, sizeof problem, "%u bytes of packed frame hold %u rows in %u bytes", size, height,
                      2 * i);
        return problem;
    }
    return {};
}

// Night comes first because it skips the shadow key; after the shadow rule those pixels would hold
// an ordinary colour and be darkened as well. The words are changed in place before they are
// stored, so a later change of night or shadow colour does not reach frames already loaded.
// Without an engine there is no night and the default shadow colour applies.
void KRFrameHolder::ApplyLevelRules(uint16_t* words, uint32_t size, bool noNight) {
    const KREngineInterface* engine = KREngineInterface::mpEngineInterface;
    if (engine != nullptr && engine->IsNight() && !noNight) ApplyNightEffect(words, size, engine->GetNightBrightness());
    ApplyShadowRule(words, size, engine != nullptr ? engine->GetShadowColour() : kDefaultShadowColour);
}

// Copies the words into the bank, or into a block the frame owns when the bank cannot take them.
// The first frame that does not fit closes the bank for later ones, even smaller ones: with 100
// bytes left, a 120-byte frame stays resident and so does a 40-byte frame after it.
bool KRFrameHolder::StoreInBank(KRpackedSprite& frame, const uint16_t* words, const std::string& file, int index) {
    const bool empty = frame.mulSize == 0;  // nothing to page: kept resident
    // Comparing with the room left, rather than adding the size to the fill mark, avoids an
    // overflowing sum.
    if (!empty && !mbBankFull && frame.mulSize <= SpriteBankSize() - mulBankFill) {
        std::memcpy(mpubSpriteBank.get() + mulBankFill, words, frame.mulSize);
        frame.mbPaged = true;
        frame.mulBankOffset = mulBankFill;
        mulBankFill += frame.mulSize;
        return true;
    }
    if (!empty && !mbBankFull) {
        // Setting the flag also limits the message to once per fill of the bank.
        mbBankFull = true;
        QLError(false, kSource, __LINE__,
                "%s, frame %d: the sprite bank's %zu bytes are full; this frame and the later ones stay resident",
                file.c_str(), index, SpriteBankSize());
    }
    // Kept resident, so it still draws.
    uint16_t* copy = NewWords(frame.mulSize);
    if (copy == nullptr) {
        QLError(false, kSource, __LINE__, "%s, frame %d: no memory for its %u bytes", file.c_str(), index,
                frame.mulSize);
        return false;
    }
    // For an empty frame this copies nothing, but its one-word block gives it a non-null pointer,
    // so it counts as being in memory.
    std::memcpy(copy, words, frame.mulSize);
    frame.mbPaged = false;
    frame.mpuwData = copy;
    return true;
}

// Reads frameCount frames into added without touching the store, so that the caller can take them
// all with Commit or drop them all with Discard. After a failure added may still hold the frames
// read so far, and the caller has to discard them. Paged frames all pass through one scratch
// block; for the others the buffer read into becomes the frame's own.
bool KRFrameHolder::ReadFrames(QLRecordReader& reader, uint16_t frameCount, bool paged, bool withPad, bool noNight,
                               std::vector<KRpackedSprite*>& added) {
    // Paged frames pass through a scratch block on their way to the bank;
    // it grows to the largest frame of the file.
    uint16_t* scratch = nullptr;
    uint32_t scratchSize = 0;
    if (paged) {
        scratch = mMemoryManager.AllocMem(kScratchSize);
        if (scratch == nullptr) return reader.Fail("no memory for the loader's %u-byte scratch buffer", kScratchSize);
        scratchSize = kScratchSize;
    }
    bool ok = true;
    for (uint32_t k = 0; ok && k < frameCount; ++k) {
        const std::string name = "frame " + std::to_string(k);
        reader.SetRecordName(name);
        uint32_t size = 0;
        if (!reader.Read(size)) {
            ok = false;
            break;
        }
        // The size comes from the file, so it is bounded before anything is allocated by it.
        if (size > kMaxFrameSize) {
            ok = reader.Fail("%u bytes of packed frame, above the %u bytes a frame may take", size, kMaxFrameSize);
            break;
        }
        // The record covers width, height, the optional pad word and the pixels, but not the size
        // field already read: 100 bytes of frame make a record of 106 with the pad and 104
        // without.
        QLRecordReader record(reader, name, (withPad ? 6u : 4u) + static_cast<uint64_t>(size));
        uint16_t width = 0, height = 0, unused = 0;
        ok = record.Read(width) && record.Read(height) && (!withPad || record.Read(unused));
        uint16_t* words = nullptr;
        if (ok && paged) {
            if (size > scratchSize) {
                // The old block goes back before the larger one is asked for, so both are not held
                // at once. If the request fails, scratch is null and the release after the loop is
                // skipped.
                mMemoryManager.FreeMem(scratch);
                scratch = mMemoryManager.AllocMem(size);
                scratchSize = scratch != nullptr ? size : 0;
                if (scratch == nullptr) ok = record.Fail("no memory for a scratch buffer of %u bytes", size);
            }
            words = scratch;
        } else if (ok) {
            words = NewWords(size);
            if (words == nullptr) ok = record.Fail("no memory for %u bytes of packed frame", size);
        }
        if (ok) ok = record.ReadBytes(words, size);
        if (ok) {
            // The byte order must be right before the check, which reads the columns as numbers.
            WordsFromLittleEndian(words, WordCount(size));
            const std::string problem = CheckPackedFrame(words, size, width, height);
            if (!problem.empty()) ok = record.Fail("%s", problem.c_str());
        }
        // Finish stands first so that it runs even when an earlier step failed.
        ok = record.Finish() && ok;
        if (!ok) {
            // Paged words are the scratch block, which is released once after the loop; freeing
            // them here would free them twice.
            if (!paged) delete[] words;
            break;
        }
        ApplyLevelRules(words, size, noNight);
        auto* frame = new KRpackedSprite;
        frame->muwWidth = width;
        frame->muwHeight = height;
        frame->mulSize = size;
        // Listed before it is stored, so that a frame whose storing fails is still released by
        // Discard.
        added.push_back(frame);
        if (paged) {
            ok = StoreInBank(*frame, words, reader.FileName(), static_cast<int>(k));
        } else {
            // From here the frame owns the buffer.
            frame->mpuwData = words;
        }
    }
    if (scratch != nullptr) mMemoryManager.FreeMem(scratch);
    return ok;
}

// Moves the stream past a file whose frames are already in the store, checking each size against
// the first load. Width and height are read but not compared.
bool KRFrameHolder::SkipSharedFrames(QLRecordReader& reader, uint16_t first, uint16_t frameCount) {
    for (uint32_t k = 0; k < frameCount; ++k) {
        const std::string name = "frame " + std::to_string(k);
        reader.SetRecordName(name);
        if (first + k >= static_cast<uint32_t>(marrayFrames.Count()))
            return reader.Fail("the file holds more frames than when it was first loaded");
        const uint32_t known = marrayFrames[static_cast<int>(first + k)]->mulSize;
        // Ten bytes of fields, namely the size, width, height and pad word, come before the
        // pixels: a frame known to have 100 bytes is a record of 110.
        QLRecordReader record(reader, name, 10u + static_cast<uint64_t>(known));
        uint32_t size = 0;
        uint16_t width = 0, height = 0, unused = 0;
        bool ok = record.Read(size) && record.Read(width) && record.Read(height) && record.Read(unused);
        if (ok && size != known)
            ok = record.Fail("%u bytes of packed frame where its first load had %u", size, known);
        ok = ok && record.Skip(known);
        // Finish is called before ok is looked at, so it runs after a failure too.
        if (!record.Finish() || !ok) return false;
    }
    return true;
}

// Appends the frames in order, so frame k of the file gets the id first + k. Clearing the list
// hands ownership to the store. Callers check the total against kMaxFrames beforehand; nothing is
// checked here.
uint16_t KRFrameHolder::Commit(std::vector<KRpackedSprite*>& added) {
    const auto first = static_cast<uint16_t>(marrayFrames.Count());
    for (KRpackedSprite* frame : added) marrayFrames.InsertLast(frame);
    added.clear();
    return first;
}

// Releases frames that never reached the store. A paged one has no words of its own to free; its
// bank bytes are given back by the caller, which restores the fill mark.
void KRFrameHolder::Discard(std::vector<KRpackedSprite*>& added) {
    for (KRpackedSprite* frame : added) {
        if (!frame->mbPaged) delete[] frame->mpuwData;
        delete frame;
    }
    added.clear();
}

// Loads a named file once. A later call with the same name adds nothing and returns the first id
// of the earlier load; it still reads past the frames, so the stream ends up behind them. The
// paging and night arguments of that later call have no effect.
uint16_t KRFrameHolder::AddRowFromKRFStream(QLFile& file, uint16_t frameCount, std::string& name, bool nonPaged,
                                            bool noNight) {
    QLRecordReader reader(file, "frames", file.mstrName.empty() ? name : std::string());
    const auto shared = mmapSharedFiles.find(name);
    if (shared != mmapSharedFiles.end())
        return SkipSharedFrames(reader, shared->second, frameCount) ? shared->second : kNoFrame;
    // The sum is formed in 32 bits, since two 16-bit counts could wrap.
    if (static_cast<uint32_t>(marrayFrames.Count()) + frameCount > kMaxFrames) {
        reader.Fail("%u more frames would take the frame store past its %u frames", frameCount, kMaxFrames);
        return kNoFrame;
    }
    // A refused file leaves the bank as it found it.
    const uint32_t bankFill = mulBankFill;
    const bool bankFull = mbBankFull;
    std::vector<KRpackedSprite*> added;
    if (!ReadFrames(reader, frameCount, !nonPaged, true, noNight, added)) {
        Discard(added);
        mulBankFill = bankFill;
        mbBankFull = bankFull;
        return kNoFrame;
    }
    const uint16_t first = Commit(added);
    // Entered after Commit, so a refused file leaves no entry and can be loaded again.
    mmapSharedFiles[name] = first;
    return first;
}

// Here the stream itself gives the number of frames, and the records have no pad word. The frames
// stay resident and are not shared by name, so a second load adds a second set. On failure count
// is 0.
uint16_t KRFrameHolder::AddRowFromStream(QLFile& file, uint16_t& count, bool noNight) {
    count = 0;
    QLRecordReader reader(file, "frames");
    uint16_t frameCount = 0;
    if (!reader.Read(frameCount)) return kNoFrame;
    if (static_cast<uint32_t>(marrayFrames.Count()) + frameCount > kMaxFrames) {
        reader.Fail("%u more frames would take the frame store past its %u frames", frameCount, kMaxFrames);
        return kNoFrame;
    }
    std::vector<KRpackedSprite*> added;
    if (!ReadFrames(reader, frameCount, false, false, noNight, added)) {
        Discard(added);
        return kNoFrame;
    }
    count = frameCount;
    return Commit(added);
}

// Takes the place of a picture that could not be read, so that the ids of the pictures after it do
// not shift. The caller must put it in the store or delete it with its words.
KRpackedSprite* KRFrameHolder::NewEmptyFrame() {
    // 1 x 1 of transparent: one row that stores no pixel.
    auto* frame = new KRpackedSprite;
    frame->muwWidth = 1;
    frame->muwHeight = 1;
    frame->mulSize = 4;
    frame->mpuwData = new uint16_t[2]{kNoPixel, kNoPixel};
    return frame;
}

// Adds one frame and one offset for each picture, even where the picture is missing, so picture k
// has the id first + k and the offset at index k. The offset tells where the cropped frame lay in
// its picture.
uint16_t KRFrameHolder::AddRowFromResource(QLResourceManager* resources, unsigned collection, uint16_t& count,
                                           QLArray<QLGeoVector2D>& offsets) {
    offsets.Resize(0);
    count = 0;
    if (resources == nullptr) {
        QLError(false, kSource, __LINE__, "No resource manager to take the frames of collection %u from", collection);
        return kNoFrame;
    }
    const uint32_t pictures = resources->GetNumberOfPictureOfCollection(collection);
    if (static_cast<uint32_t>(marrayFrames.Count()) + pictures > kMaxFrames) {
        QLError(false, kSource, __LINE__, "Collection %u: %u more frames would take the frame store past its %u frames",
                collection, pictures, kMaxFrames);
        return kNoFrame;
    }
    std::vector<KRpackedSprite*> added;
    for (uint32_t k = 0; k < pictures; ++k) {
        uint32_t surface = 0;
        uint16_t* words = nullptr;
        uint32_t size = 0;
        uint16_t width = 0, height = 0;
        int offsetX = 0, offsetY = 0;
        // An empty entry of the set (surface 0) would name the screen.
        if (!resources->GetSurfaceForResource(collection, k, surface) || surface == 0)
            QLError(false, kSource, __LINE__, "Unable to retrieve surface from resource");
        else
            words = CreatePackedSpriteFromSurface(surface, size, width, height, offsetX, offsetY);
        KRpackedSprite* frame = nullptr;
        if (words == nullptr) {
            frame = NewEmptyFrame();
            // An empty frame was not cropped from anything, so it has no offset.
            offsetX = offsetY = 0;
        } else {
            frame = new KRpackedSprite;
            frame->muwWidth = width;
            frame->muwHeight = height;
            frame->mulSize = size;
            frame->mpuwData = words;
        }
        // Resource frames never get the night rule.
        ApplyLevelRules(frame->mpuwData, frame->mulSize, true);
        added.push_back(frame);
        offsets.InsertLast(QLGeoVector2D(static_cast<float>(offsetX), static_cast<float>(offsetY)));
    }
    count = static_cast<uint16_t>(pictures);
    // With no picture, the current number of frames.
    return pictures == 0 ? static_cast<uint16_t>(marrayFrames.Count()) : Commit(added);
}

// Crops a surface to its visible pixels and packs the rows. Visible pixels in columns 10 to 12 and
// rows 4 to 5 give a 3 x 2 frame with offset 10, 4; a row with only column 11 visible becomes 1, 1
// and that pixel. The caller owns the returned array. Null means that the surface could not be
// read, and the outputs are then untouched.
uint16_t* KRFrameHolder::CreatePackedSpriteFromSurface(unsigned surface, uint32_t& size, uint16_t& width,
                                                       uint16_t& height, int& offsetX, int& offsetY) {
    QLDrawManager* draw = mpDrawManager != nullptr ? mpDrawManager : QLDrawManager::mpDrawManager;
    if (draw == nullptr) return nullptr;
    QLDrawViewport view;
    if (!draw->GetSurfaceViewport(surface, view, QLDrawManager::kLockRead)) return nullptr;
    if (view.mpPixels == nullptr) {
        // The viewport was obtained, so it is released on this path as well.
        draw->ReleaseSurfaceViewport(view);
        return nullptr;
    }
    // The pitch is in bytes and a pixel takes two, so a pitch of 1280 steps 640 pixels; it may be
    // more than the visible width.
    const uint32_t stride = view.mulPitch / 2;
    auto pixel = [&](uint32_t x, uint32_t y) { return view.mpPixels[y * stride + x]; };
    // The box of the visible pixels.
    int minX = view.musWidth, minY = view.musHeight, maxX = -1, maxY = -1;
    for (uint32_t y = 0; y < view.musHeight; ++y) {
        for (uint32_t x = 0; x < view.musWidth; ++x) {
            if (pixel(x, y) == kTransparent) continue;
            minX = std::min<int>(minX, x);
            maxX = std::max<int>(maxX, x);
            minY = std::min<int>(minY, y);
            maxY = std::max<int>(maxY, y);
        }
    }
    std::vector<uint16_t> packed;
    if (maxX < 0) {
        // Nothing visible: one empty row of a 1 x 1 frame.
        minX = minY = maxX = maxY = 0;
        packed = {kNoPixel, kNoPixel};
    } else {
        for (int y = minY; y <= maxY; ++y) {
            int first = -1, last = -1;
            for (int x = minX; x <= maxX; ++x) {
                if (pixel(x, y) == kTransparent) continue;
                if (first < 0) first = x;
                last = x;
            }
            if (first < 0) {
                packed.push_back(kNoPixel);
                packed.push_back(kNoPixel);
                continue;
            }
            packed.push_back(static_cast<uint16_t>(first - minX));
            packed.push_back(static_cast<uint16_t>(last - minX));
            // Transparent pixels between the first and the last visible one are stored as they
            // are, since a row has just one run.
            for (int x = first; x <= last; ++x) packed.push_back(pixel(x, y));
        }
    }
    draw->ReleaseSurfaceViewport(view);
    auto* words = new uint16_t[packed.size()];
    std::copy(packed.begin(), packed.end(), words);
    size = static_cast<uint32_t>(2 * packed.size());
    width = static_cast<uint16_t>(maxX - minX + 1);
    height = static_cast<uint16_t>(maxY - minY + 1);
    offsetX = minX;
    offsetY = minY;
    return words;
}

// ---------------------------------------------------------------- use

uint16_t KRFrameHolder::GetSpriteWidth(unsigned id) const {
    // An unknown id gives 0 without an error message, unlike UseFrame. The size is kept with the
    // frame, so asking for it pages nothing in.
    return id < static_cast<unsigned>(marrayFrames.Count()) ? marrayFrames[static_cast<int>(id)]->muwWidth : 0;
}

uint16_t KRFrameHolder::GetSpriteHeight(unsigned id) const {
    return id < static_cast<unsigned>(marrayFrames.Count()) ? marrayFrames[static_cast<int>(id)]->muwHeight : 0;
}

// Copies the frame from the bank into a block of the memory manager. The frame must not hold a
// block already, because its pointer is overwritten. The bank copy stays, so the block can be
// dropped and fetched again.
bool KRFrameHolder::PageIn(KRpackedSprite& frame, unsigned id) {
    uint16_t* block = mMemoryManager.AllocMem(frame.mulSize);
    if (block == nullptr) {
        QLError(false, kSource, __LINE__, "No memory to page frame %u in (%u bytes)", id, frame.mulSize);
        return false;
    }
    const uint8_t* bank =
        frame.mpubBank != nullptr ? frame.mpubBank : mpubSpriteBank.get() + frame.mulBankOffset;
    std::memcpy(block, bank, frame.mulSize);
    frame.mpuwData = block;
    return true;
}

// Gives the words of a frame, paging it in when it is not in memory, and marks it as just used.
// Null means an unknown id or no memory. The pointer to a paged frame ends with DropPagedFrame,
// SetNonPageable or Empty, so it should not be kept across them.
const uint16_t* KRFrameHolder::UseFrame(unsigned id) {
    if (id >= static_cast<unsigned>(marrayFrames.Count())) {
        QLError(false, kSource, __LINE__, "Frame %u asked of a frame store of %d frames", id, marrayFrames.Count());
        return nullptr;
    }
    KRpackedSprite& frame = *marrayFrames[static_cast<int>(id)];
    if (!frame.mbPaged || frame.mpuwData != nullptr) {
        ++mulCacheHits;
    } else {
        if (!PageIn(frame, id)) return nullptr;
        ++mulPageIns;
    }
    frame.mulAge = 0;
    return frame.mpuwData;
}

// The words are writable, but changes to a paged frame reach its block and not the bank, so they
// are lost when it is dropped.
uint16_t* KRFrameHolder::GetPackedData(unsigned id) { return const_cast<uint16_t*>(UseFrame(id)); }

// Brings a frame in ahead of its use; it neither counts as a hit or page-in nor resets the age.
int KRFrameHolder::LoadPagedFrame(unsigned id) {
    if (id >= static_cast<unsigned>(marrayFrames.Count())) return 0;
    KRpackedSprite& frame = *marrayFrames[static_cast<int>(id)];
    if (frame.mpuwData != nullptr) return 1;
    return PageIn(frame, id) ? 1 : 0;
}

int KRFrameHolder::DropPagedFrame(unsigned id) {
    if (id >= static_cast<unsigned>(marrayFrames.Count())) return 1;
    KRpackedSprite& frame = *marrayFrames[static_cast<int>(id)];
    // A non-paged frame owns its copy for good.
    if (frame.mbPaged && frame.mpuwData != nullptr) {
        mMemoryManager.FreeMem(frame.mpuwData);
        // The null pointer tells UseFrame to page the frame in again.
        frame.mpuwData = nullptr;
    }
    return 1;
}

// Turns a paged frame into one that owns its words and can no longer be dropped. Its bytes in the
// bank are not reused. The old state is left alone until the copy is allocated, so a failure
// changes nothing.
int KRFrameHolder::SetNonPageable(unsigned id) {
    if (id >= static_cast<unsigned>(marrayFrames.Count())) return 0;
    KRpackedSprite& frame = *marrayFrames[static_cast<int>(id)];
    if (!frame.mbPaged) return 1;
    // A resident frame owns its words, so they leave the manager's heaps.
    uint16_t* copy = NewWords(frame.mulSize);
    if (copy == nullptr) {
        QLError(false, kSource, __LINE__, "No memory to keep frame %u resident (%u bytes)", id, frame.mulSize);
        return 0;
    }
    if (frame.mpuwData != nullptr) {
        // The block is preferred to the bank because it may have been changed through
        // GetPackedData.
        std::memcpy(copy, frame.mpuwData, frame.mulSize);
        mMemoryManager.FreeMem(frame.mpuwData);
    } else {
        const uint8_t* bank =
            frame.mpubBank != nullptr ? frame.mpubBank : mpubSpriteBank.get() + frame.mulBankOffset;
        std::memcpy(copy, bank, frame.mulSize);
    }
    frame.mpuwData = copy;
    frame.mbPaged = false;
    return 1;
}

int KRFrameHolder::InitializeCache() {
    for (int i = 0; i < marrayFrames.Count(); ++i) {
        KRpackedSprite& frame = *marrayFrames[i];
        // Frames added to the bank later have no direct address until this runs again; paging then
        // uses their offset.
        if (frame.mbPaged) frame.mpubBank = mpubSpriteBank.get() + frame.mulBankOffset;
    }
    return 1;
}

// Ages the paged frames now in memory by one; UseFrame sets the age back to 0. The age thus counts
// the refreshes since the last use. Nothing is dropped here.
int KRFrameHolder::RefreshCache() {
    for (int i = 0; i < marrayFrames.Count(); ++i) {
        KRpackedSprite& frame = *marrayFrames[i];
        if (frame.mbPaged && frame.mpuwData != nullptr) ++frame.mulAge;
    }
    return 1;
}

// ---------------------------------------------------------------- unpacking

int KRFrameHolder::UnCompress(QLDrawViewport& viewport, unsigned id, Unpack mode, uint16_t colour) {
    // The frame is paged in before the viewport is looked at. The result is -1 for an unknown id,
    // missing memory or a viewport without pixels, and 0 otherwise, including a frame of height 0.
    const uint16_t* data = UseFrame(id);
    if (data == nullptr) return -1;
    const KRpackedSprite& frame = *marrayFrames[static_cast<int>(id)];
    if (frame.muwHeight == 0) return 0;
    if (viewport.mpPixels == nullptr) return -1;
    // Only the part of the frame inside the viewport is written.
    const uint32_t stride = viewport.mulPitch / 2;
    // The stride is a limit too, so that a row cannot run into the next one.
    const uint32_t columns = std::min<uint32_t>({frame.muwWidth, viewport.musWidth, stride});
    const uint32_t rows = std::min<uint32_t>(frame.muwHeight, viewport.musHeight);
    const uint32_t words = frame.mulSize / 2;
    auto shade = [mode, colour](uint16_t v) -> uint16_t {
        switch (mode) {
            case Unpack::Plain: return v;
            case Unpack::WipeShadow: return v == kShadowKey ? 0x0000 : v;
            // Shadow and transparent pixels keep their values, so the shape stays while the body
            // takes one colour.
            case Unpack::Silhouette: return v == kTransparent || v == kShadowKey ? v : colour;
        }
        return v;
    };
    uint32_t i = 0;
    // If the words run out early, the remaining rows of the viewport are left as they were.
    for (uint32_t row = 0; row < rows && words - i >= 2; ++row) {
        uint16_t* out = viewport.mpPixels + static_cast<size_t>(row) * stride;
        const uint16_t first = data[i];
        const uint16_t last = data[i + 1];
        i += 2;
        if (last == kNoPixel || first > last) {
            // Transparent pixels are written, not skipped, so they replace what the viewport held.
            std::fill_n(out, columns, kTransparent);
            continue;
        }
        const uint32_t stored = std::min<uint32_t>(last - first + 1u, words - i);
        // Both ends are cut to the visible columns. With 5 columns and a row from 3 to 7, stored
        // is 5, begin 3 and end 5: two pixels are drawn after three transparent ones.
        const uint32_t begin = std::min<uint32_t>(first, columns);
        const uint32_t end = std::min<uint32_t>(first + stored, columns);
        std::fill_n(out, begin, kTransparent);
        const uint16_t* in = data + i;
        if (mode == Unpack::Plain) {
            std::copy(in, in + (end - begin), out + begin);
        } else {
            for (uint32_t x = begin; x < end; ++x) out[x] = shade(in[x - begin]);
        }
        std::fill(out + end, out + columns, kTransparent);
        // Moves on by the pixels stored, not by those drawn; otherwise clipped pixels would be
        // read as the next row's columns.
        i += stored;
    }
    return 0;
}

int KRFrameHolder::UnCompressFrame(QLDrawViewport& viewport, unsigned id) {
    return UnCompress(viewport, id, Unpack::Plain, 0);
}

int KRFrameHolder::UnCompressFrameWipeShadow(QLDrawViewport& viewport, unsigned id) {
    return UnCompress(viewport, id, Unpack::WipeShadow, 0);
}

int KRFrameHolder::UnCompressFrameIntoTheShadow(QLDrawViewport& viewport, unsigned id, uint16_t colour) {
    return UnCompress(viewport, id, Unpack::Silhouette, colour);
}

// ---------------------------------------------------------------- pixel rules

void KRFrameHolder::ApplyNightEffect(uint16_t* data, uint32_t bytes, uint16_t percent) {
    // Scales each colour part by percent, rounding down; at 50, a red of 31 becomes 15. Shadow key
    // and transparent pixels are left alone because their values are markers, not colours.
    ForEachPixel(data, bytes / 2, [percent](uint16_t& v) {
        if (v == kShadowKey || v == kTransparent) return;
        // Green keeps five bits like the others: its lowest bit is cleared.
        const unsigned red = QLColor::Red565(v) * percent / 100u;
        // The bit is cleared before and after scaling: at 50 percent a green of 47 becomes 46,
        // then 23, then 22.
        const unsigned green = ((QLColor::Green565(v) & 0x3Eu) * percent / 100u) & 0x3Eu;
        const unsigned blue = QLColor::Blue565(v) * percent / 100u;
        v = QLColor::Join565(red, green, blue);
    });
}

void KRFrameHolder::ApplyShadowRule(uint16_t* data, uint32_t bytes, uint16_t colour) {
    // Pixels of the shadow colour move off it before the shadow key takes it.
    ForEachPixel(data, bytes / 2, [colour](uint16_t& v) {
        // With colour 5 and a key that is neither 5 nor 6, a picture pixel of 5 becomes 6 and a
        // key pixel becomes 5. In the other order the new shadow pixels would be moved to 6 as
        // well.
        if (v == colour) v = static_cast<uint16_t>(colour + 1);
        if (v == kShadowKey) v = colour;
    });
}

void KRFrameHolder::ConvertToFifteen(uint16_t* data, uint32_t bytes) {
    // Turns 5-6-5 pixels into 5-5-5: blue stays, while red and green move down one bit and green
    // loses its lowest. 0xFFFF becomes 0x7FFF and pure green 0x07E0 becomes 0x03E0. The column
    // words are not visited. It must run once per frame, since a second pass would shift the
    // colours again.
    ForEachPixel(data, bytes / 2, [](uint16_t& v) { v = static_cast<uint16_t>((v & 0x001F) | ((v >> 1) & 0x7FE0)); });
}

// ---------------------------------------------------------------- statistics

int KRFrameHolder::GetFrameCacheInformation(KRframeCacheInfo& info) {
    info = KRframeCacheInfo();
    for (int i = 0; i < marrayFrames.Count(); ++i) {
        const KRpackedSprite& frame = *marrayFrames[i];
        // Each frame is either in memory or paged out, so the two counts add up to the whole
        // store; the non-paged ones are a part of those in memory.
        if (frame.mpuwData != nullptr) {
            ++info.mulResidentFrames;
            info.mulResidentBytes += frame.mulSize;
            if (!frame.mbPaged) ++info.mulNonPagedFrames;
        } else {
            ++info.mulPagedOutFrames;
            info.mulPagedOutBytes += frame.mulSize;
        }
    }
    return 1;
}

int KRFrameHolder::RecordFrameCacheInformation(QLFile& file) {
    KRframeCacheInfo info;
    GetFrameCacheInformation(info);
    // Four 32-bit numbers of at most ten digits with their separators take 44 characters, so the
    // line fits.
    char line[64];
    const int length = std::snprintf(line, sizeof line, "%u;%u;%u;%u\n", info.mulPagedOutFrames,
                                     info.mulPagedOutBytes, info.mulResidentFrames, info.mulResidentBytes);
    // A file that is not open takes nothing.
    if (file.mpFile != nullptr) file.Serialize(line, length);
    return 1;
}
