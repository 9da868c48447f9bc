// What the engine answers the lower folders: the frame store darkens and
// shades the frames it loads by the running engine's night settings and
// shadow colour.
#include "game/level/KREngine.h"

#include <gtest/gtest.h>

#include <string>

#include "DataFolderTest.h"
#include "SpriteWriter.h"
#include "engine/QLFile.h"
#include "game/sprite/KRFrameHolder.h"

namespace {

class KREngineTest : public DataFolderTest {
protected:
    // One resident frame of one row of these pixels, loaded; its row back.
    std::vector<uint16_t> LoadedRow(const std::vector<uint16_t>& pixels) {
        SpriteWriter writer;
        SpriteWriter::Picture picture(static_cast<uint16_t>(pixels.size()), 1);
        picture.pixels = pixels;
        writer.AddFrame(picture);
        const Bytes bytes = writer.Stream();
        WriteFile("row.bin", std::string(bytes.begin(), bytes.end()));
        QLFile file("row.bin", QLFile::kRead);
        uint16_t count = 0;
        const uint16_t id = mHolder.AddRowFromStream(file, count, false);
        const uint16_t* data = mHolder.GetPackedData(id);
        return data == nullptr ? std::vector<uint16_t>() : std::vector<uint16_t>(data + 2, data + 2 + pixels.size());
    }

    KRFrameHolder mHolder;
};

TEST_F(KREngineTest, TheFrameStoreReadsTheNightAndTheShadowColourOfTheRunningEngine) {
    KREngine engine;
    EXPECT_EQ(KREngineInterface::mpEngineInterface, &engine);
    engine.mubNightBrightness = 50;
    engine.muwKeyColour = 0x2222;
    EXPECT_EQ(engine.StateGet(KRstateNight), 50u);
    EXPECT_EQ(LoadedRow({0xFFFF, 0x001F}), (std::vector<uint16_t>{0xFFFF, 0x2222})) << "a day level";
    engine.mbNight = 1;
    EXPECT_EQ(LoadedRow({0xFFFF, 0x001F}), (std::vector<uint16_t>{0x7BCF, 0x2222})) << "a night level";
}

TEST_F(KREngineTest, WithoutAnEngineFramesTakeTheDefaultShadowColour) {
    { KREngine gone; }
    EXPECT_EQ(KREngineInterface::mpEngineInterface, nullptr);
    EXPECT_EQ(LoadedRow({0x001F}), std::vector<uint16_t>{KREngine::kDefaultKeyColour});
}

}  // namespace
