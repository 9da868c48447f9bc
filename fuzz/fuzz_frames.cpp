// Frame records: the input is a u16 frame count followed by frame records,
// read as a sprite animation file's frames (paged, at night, then again
// under the same name, which skips them) and, from its first byte, as a
// counted stream of resident frames. Every frame the store kept must be
// sound, and is unpacked in its three forms into memory viewports, one of
// its own size and one smaller.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzFolder.h"
#include "engine/QLDrawViewport.h"
#include "engine/QLFile.h"
#include "StubEngine.h"
#include "game/sprite/KRFrameHolder.h"

namespace {

// A night level: the night rule runs on every frame.
StubEngine& FuzzEngine() {
    static StubEngine engine;
    engine.mbNight = true;
    engine.mubNightBrightness = 60;
    return engine;
}

void Unpack(KRFrameHolder& holder, unsigned id, uint16_t width, uint16_t height) {
    std::vector<uint16_t> pixels(static_cast<size_t>(width) * height + 1);
    QLDrawViewport view;
    view.musWidth = width;
    view.musHeight = height;
    view.mulPitch = 2u * width;
    view.mpPixels = pixels.data();
    holder.UnCompressFrame(view, id);
    holder.UnCompressFrameWipeShadow(view, id);
    holder.UnCompressFrameIntoTheShadow(view, id, 0x1234);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFolder::Enter();
    static StubEngine& engine = FuzzEngine();
    (void)engine;
    // One store for the run (its 64 MiB bank and first heap are made
    // once), emptied after each input.
    static KRFrameHolder holder;
    FuzzFolder::Write("frames.krf", data, size);

    std::string level = "fuzz";
    QLFile none;
    holder.InitializeSpriteBank(level, none);
    std::string name = "Data\\Characters\\fuzz.krf";
    for (int pass = 0; pass < 2; ++pass) {
        QLFile file("frames.krf", QLFile::kRead);
        uint16_t count = 0;
        if (file.Serialize(&count, 2) != QLFile::kNoError) break;
        holder.AddRowFromKRFStream(file, count, name, false, false);
    }
    {
        QLFile file("frames.krf", QLFile::kRead);
        uint16_t count = 0;
        holder.AddRowFromStream(file, count, true);
    }
    holder.InitializeCache();

    for (int id = 0; id < holder.marrayFrames.Count(); ++id) {
        const KRpackedSprite& frame = *holder.marrayFrames[id];
        const uint16_t* words = holder.GetPackedData(static_cast<unsigned>(id));
        if (words == nullptr ||
            !KRFrameHolder::CheckPackedFrame(words, frame.mulSize, frame.muwWidth, frame.muwHeight).empty())
            std::abort();
        const uint16_t width = frame.muwWidth, height = frame.muwHeight;
        if (static_cast<size_t>(width) * height <= (1u << 16)) Unpack(holder, static_cast<unsigned>(id), width, height);
        Unpack(holder, static_cast<unsigned>(id), std::min<uint16_t>(width, 7), std::min<uint16_t>(height, 5));
        holder.DropPagedFrame(static_cast<unsigned>(id));
    }
    // Every block back: one heap, one free block over all of it.
    holder.Empty();
    const KRFrameMemoryManager& memory = holder.mMemoryManager;
    if (!memory.mlistUsedBlocks.IsEmpty() || memory.marrayHeaps.Count() != 1 || memory.mlistFreeBlocks.Count() != 1 ||
        memory.mlistFreeBlocks[0].mulSize != KRFrameMemoryManager::kHeapSize)
        std::abort();
    return 0;
}
