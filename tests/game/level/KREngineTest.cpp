// The engine's lifetime: what it publishes and forgets, its tables, the
// statistics file, the characters present and taking elements out of
// play; and what it answers the lower folders: the frame store darkens and
// shades the frames it loads by the running engine's night settings and
// shadow colour.
#include "game/level/KREngine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "DataFolderTest.h"
#include "SpriteWriter.h"
#include "LogCapture.h"
#include "TestElement.h"
#include "engine/QLFile.h"
#include "game/KRglobalOptions.h"
#include "game/actors/KRElementActorAnimal.h"
#include "game/characters/KRElementActorPC.h"
#include "game/sprite/KRFrameHolder.h"
#include "script/VMHandleRegistry.h"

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
    LogCapture log;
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

// A character that counts its last step before the first frame.
class TestPC : public KRElementActorPC {
public:
    const KRChange* MouseFocus(KRElement*) override { return nullptr; }
    const KRChange* MouseClicked(KRrawInput&, const QLGeoPoint2D&, uint16_t, KRElement*) override { return nullptr; }
    bool IsFocusable(const QLGeoPoint2D&, KRElement*, KRfocus) const override { return false; }
    const KRChange* Refresh(uint32_t, float, const QLGeoBoundingBox2D&, const KRrawInput&, uint32_t) override {
        return nullptr;
    }
    bool Hourglass() override { return true; }
    int LoadStateFromFile(QLFile&) override { return 0; }
    void Kill() override {}
    void LastMinuteInitialization() override { ++mSteps; }
    int mSteps = 0;
};

TEST_F(KREngineTest, TheEnginePublishesItselfAndItsTickCounterAndForgetsThem) {
    {
        LogCapture log;
        KREngine engine;
        EXPECT_EQ(KREngine::mpEngine, &engine);
        EXPECT_EQ(KRScript::mpEngine, &engine);
        EXPECT_EQ(engine.mpVirtualMachine, &engine) << "the engine raises its own script events";
        EXPECT_EQ(KRElementActorAnimal::mpUniversalFrameCounter, &engine.mulTick);
        EXPECT_EQ(log.Count("Structural error in KRD, a Level is missing its startup script."), 1u);
        EXPECT_EQ(engine.mpointView.x, 800.0f);
        EXPECT_EQ(engine.mpointCameraTarget.x, -1.0f);
        EXPECT_EQ(engine.muwMousePointer, 110);
        EXPECT_EQ(engine.mubScrollState, 2);
    }
    EXPECT_EQ(KREngine::mpEngine, nullptr);
    EXPECT_EQ(KRScript::mpEngine, nullptr);
    EXPECT_EQ(KRElementActorAnimal::mpUniversalFrameCounter, nullptr);
}

TEST_F(KREngineTest, DeletedThroughItsScriptPartTheEngineLeavesNoHandle) {
    LogCapture log;
    KRScript* script = new KREngine;
    auto* engine = static_cast<KREngine*>(static_cast<VMCoreCustom*>(script));
    engine->marrayElements.InsertLast(new TestElement);
    engine->marrayElements.InsertLast(new TestElement);
    EXPECT_GE(VMHandleRegistry::Count(), 2);
    delete script;
    EXPECT_EQ(VMHandleRegistry::Count(), 0);
    EXPECT_EQ(KREngine::mpEngine, nullptr);
}

TEST_F(KREngineTest, TheScrollSpeedsRiseFromSixToThirtyTwo) {
    LogCapture log;
    KREngine engine;
    const float expected[KREngine::kScrollSpeeds] = {0,  6,  6,  6,  6,  8,  8,  10, 10, 12, 12, 14, 16, 16, 18, 20,
                                                     22, 24, 26, 28, 30, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32};
    for (int i = 0; i < KREngine::kScrollSpeeds; ++i) {
        EXPECT_EQ(engine.marrayScrollSpeedX[i], expected[i]) << i;
        EXPECT_EQ(engine.marrayScrollSpeedY[i], expected[i]) << i;
    }
}

TEST_F(KREngineTest, TheStatisticsFileIsTouchedOnlyUnderItsOption) {
    LogCapture log;
    WriteFile("cache.csv", "kept");
    gGlobalOptions.mbFrameCacheStatistics = 0;
    { KREngine engine; }
    EXPECT_EQ(ReadFile("cache.csv"), "kept");
    std::filesystem::remove("cache.csv");
    { KREngine engine; }
    EXPECT_FALSE(std::filesystem::exists("cache.csv"));

    WriteFile("cache.csv", "old");
    gGlobalOptions.mbFrameCacheStatistics = 1;
    { KREngine engine; }
    gGlobalOptions.mbFrameCacheStatistics = 0;
    const std::string header = ReadFile("cache.csv");
    EXPECT_EQ(header.size(), 64u);
    EXPECT_EQ(header, "# Paged frames;Paged Memory;# Non Paged frames;Non Paged Memory\n");
}

TEST_F(KREngineTest, TheCharactersPresentAreListedInTheirFixedOrder) {
    LogCapture log;
    KREngine engine;
    engine.GetActorsPC();
    EXPECT_EQ(engine.mlistPC.Count(), 0);
    EXPECT_EQ(engine.mpBrannock, nullptr);
    engine.LastMinuteInitializationsPC();

    TestPC brannock, pellam, lirae;
    engine.mpPellam = &pellam;
    engine.mpLirae = &lirae;
    engine.mpBrannock = &brannock;
    engine.GetActorsPC();
    ASSERT_EQ(engine.mlistPC.Count(), 3);
    EXPECT_EQ(engine.mlistPC[0], &brannock);
    EXPECT_EQ(engine.mlistPC[1], &lirae);
    EXPECT_EQ(engine.mlistPC[2], &pellam) << "Pellam comes last";
    engine.LastMinuteInitializationsPC();
    EXPECT_EQ(brannock.mSteps + pellam.mSteps + lirae.mSteps, 3);
}

TEST_F(KREngineTest, RemovingAnElementTakesItOutOfPlayAndKeepsIt) {
    LogCapture log;
    KREngine engine;
    auto* element = new TestElement;
    engine.marrayElements.InsertLast(element);
    EXPECT_TRUE(engine.RemoveElement(element));
    EXPECT_TRUE(engine.RemoveElement(element));
    EXPECT_EQ(element->mbInPlay, 0);
    ASSERT_EQ(engine.marrayElements.Count(), 1);
    EXPECT_EQ(engine.marrayElements[0], element);
    EXPECT_FALSE(engine.ForgetDisplay());
}

}  // namespace
