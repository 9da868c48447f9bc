// The engine's lifetime: what it publishes and forgets, its tables, the
// statistics file, the characters present and taking elements out of
// play; its managers from the folders above it and its path finder's
// worker; and what it answers the lower folders: the frame store darkens
// and shades the frames it loads by the running engine's night settings
// and shadow colour.
#include "game/level/KREngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "DataFolderTest.h"
#include "SpriteWriter.h"
#include "LogCapture.h"
#include "TestElement.h"
#include "engine/QLFile.h"
#include "game/KRglobalOptions.h"
#include "game/VardelloWinMain.h"
#include "game/actors/KRElementActorAnimal.h"
#include "game/actors/KRSequenceManager.h"
#include "game/characters/KRElementActorPC.h"
#include "game/characters/KRPsychoanalyst.h"
#include "game/level/KRGraphicConfig.h"
#include "game/level/KRElementFactory.h"
#include "game/objects/KRArmsTrader.h"
#include "game/objects/KRElementObject.h"
#include "game/objects/KRElementMobile.h"
#include "game/objects/KRElementProjectile.h"
#include "game/objects/KRPowderMark.h"
#include "game/sound/KRPlayerProfileManagerInterface.h"
#include "game/spatial/KRPathFinder.h"
#include "game/sprite/KRFrameHolder.h"
#include "game/viewcone/KRShadowPolygon.h"
#include "script/VMHandleRegistry.h"

namespace {

// The frame store is a member, so it outlives any engine a test makes in its body. Night and
// shadow colour are applied while a frame is loaded, which is why the tests load a new row after
// each change of the engine's settings instead of reading an earlier one again.
class KREngineTest : public DataFolderTest {
protected:
    // One resident frame of one row of these pixels, loaded; its row back.
    std::vector<uint16_t> LoadedRow(const std::vector<uint16_t>& pixels) {
        // The pixels take the whole way through a sprite stream on disk and back, so the store's
        // own loading code does the colouring. Each call overwrites row.bin and adds another row
        // to the same store.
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
        // Two words stand before the pixels in the packed data and are skipped. A frame without
        // data gives an empty vector, so the caller's comparison fails instead of reading through
        // null.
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
    // The brightness is already answered as 50 while mbNight is still 0, yet the next row loads
    // undarkened. Darkening needs the night flag as well.
    EXPECT_EQ(engine.StateGet(KRstateNight), 50u);
    EXPECT_EQ(LoadedRow({0xFFFF, 0x001F}), (std::vector<uint16_t>{0xFFFF, 0x2222})) << "a day level";
    engine.mbNight = 1;
    // Read as 5-6-5 bits, 0xFFFF holds 31, 63, 31 and 0x7BCF holds 15, 30, 15, about the 50
    // percent asked for. The shadow pixel 0x001F becomes the key colour 0x2222 by day and by night
    // and is not darkened.
    EXPECT_EQ(LoadedRow({0xFFFF, 0x001F}), (std::vector<uint16_t>{0x7BCF, 0x2222})) << "a night level";
}

TEST_F(KREngineTest, WithoutAnEngineFramesTakeTheDefaultShadowColour) {
    { KREngine gone; }
    // An engine has existed and is gone again, so this also shows that its destructor withdrew the
    // pointer through which the frame store finds its settings.
    EXPECT_EQ(KREngineInterface::mpEngineInterface, nullptr);
    EXPECT_EQ(LoadedRow({0x001F}), std::vector<uint16_t>{KREngine::kDefaultKeyColour});
}

// A character that counts its last step before the first frame.
class TestPC : public KRElementActorPC {
public:
    // The overrides give neutral answers and do nothing; LastMinuteInitialization is the one that
    // leaves a trace, in mSteps.
    const KRChange* MouseFocus(KRElement*) override { return nullptr; }
    const KRChange* MouseClicked(KRrawInput&, const QLGeoPoint2D&, uint16_t, KRElement*) override { return nullptr; }
    bool IsFocusable(const QLGeoPoint2D&, KRElement*, KRfocus) const override { return false; }
    const KRChange* Refresh(uint32_t, float, const QLGeoBoundingBox2D&, const KRrawInput&, uint32_t) override {
        return nullptr;
    }
    bool Hourglass() override { return true; }
    int LoadStateFromFile(QLRecordReader&) override { return 0; }
    void Kill() override {}
    void LastMinuteInitialization() override { ++mSteps; }
    int mSteps = 0;
    uint16_t MyNumberIs() const override { return 0; }
};

TEST_F(KREngineTest, TheEnginePublishesItselfAndItsTickCounterAndForgetsThem) {
    {
        // The capture has to exist before the engine, because the message about the startup script
        // counted below is logged during construction.
        LogCapture log;
        KREngine engine;
        EXPECT_EQ(KREngine::mpEngine, &engine);
        EXPECT_EQ(KRScript::mpEngine, &engine);
        EXPECT_EQ(engine.mpVirtualMachine, &engine) << "the engine raises its own script events";
        // This static points into the engine object itself. If it were not cleared on destruction,
        // animals would read a counter in freed memory.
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
    // The same object seen as the whole engine again, since its members cannot be reached through
    // the script pointer. Once script is deleted, this pointer is dangling too.
    auto* engine = static_cast<KREngine*>(static_cast<VMCoreCustom*>(script));
    engine->marrayElements.InsertLast(new TestElement);
    engine->marrayElements.InsertLast(new TestElement);
    // At least two, for the two elements; the bound leaves room for handles of the engine's own.
    EXPECT_GE(VMHandleRegistry::Count(), 2);
    // Deleting through the script base has to run the whole engine destructor, which also disposes
    // of the elements in marrayElements. Otherwise their handles would stay in the registry and
    // the count would not reach 0.
    delete script;
    EXPECT_EQ(VMHandleRegistry::Count(), 0);
    EXPECT_EQ(KREngine::mpEngine, nullptr);
}

TEST_F(KREngineTest, TheScrollSpeedsRiseFromSixToThirtyTwo) {
    LogCapture log;
    KREngine engine;
    // Index 0 stands still, indexes 1 to 4 give 6, and index 21 is the first to reach 32, which
    // then holds to the end. If kScrollSpeeds grew, the missing values here would be filled with 0
    // and the comparison would fail.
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
    // The option is a global that outlives the engine, so it has to be set before the engine is
    // built. With it off, an existing file keeps its content and a missing one is not created.
    gGlobalOptions.mbFrameCacheStatistics = 0;
    { KREngine engine; }
    EXPECT_EQ(ReadFile("cache.csv"), "kept");
    std::filesystem::remove("cache.csv");
    { KREngine engine; }
    EXPECT_FALSE(std::filesystem::exists("cache.csv"));

    WriteFile("cache.csv", "old");
    gGlobalOptions.mbFrameCacheStatistics = 1;
    { KREngine engine; }
    // Switched off again at once, so that engines built by later tests do not write the file.
    gGlobalOptions.mbFrameCacheStatistics = 0;
    const std::string header = ReadFile("cache.csv");
    // 63 characters and the line feed make 64. The old content must be gone, and a terminating
    // zero written with the text would make it 65.
    EXPECT_EQ(header.size(), 64u);
    EXPECT_EQ(header, "# Paged frames;Paged Memory;# Non Paged frames;Non Paged Memory\n");
}

TEST_F(KREngineTest, TheCharactersPresentAreListedInTheirFixedOrder) {
    LogCapture log;
    KREngine engine;
    // With no character present, both calls must cope with null pointers and an empty list.
    engine.GetActorsPC();
    EXPECT_EQ(engine.mlistPC.Count(), 0);
    EXPECT_EQ(engine.mpBrannock, nullptr);
    engine.LastMinuteInitializationsPC();

    // These are locals that die before the engine. They are handed over only through the character
    // pointers and not put into marrayElements, whose contents the engine deletes.
    TestPC brannock, pellam, lirae;
    // Assigned in an order other than the expected one, so the list's order has to come from
    // GetActorsPC itself.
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

TEST_F(KREngineTest, RemovingAnElementTakesItOutOfPlayKeepsItAndForgetsItAsDragOrRememberedTarget) {
    LogCapture log;
    KREngine engine;
    auto* element = new TestElement;
    auto* other = new TestElement;
    engine.marrayElements.InsertLast(element);
    engine.marrayElements.InsertLast(other);
    engine.mpDragTarget = element;
    engine.mpRememberedTarget = element;
    // The other element goes first, to show that the two remembered pointers are cleared only when
    // they aim at the element being removed.
    EXPECT_TRUE(engine.RemoveElement(other));
    EXPECT_EQ(engine.mpDragTarget, element) << "another element leaves the press alone";
    EXPECT_EQ(engine.mpRememberedTarget, element);
    EXPECT_TRUE(engine.RemoveElement(element));
    EXPECT_EQ(engine.mpDragTarget, nullptr) << "no press aims at a removed element";
    EXPECT_EQ(engine.mpRememberedTarget, nullptr) << "nor a recorded double click";
    // Removing an element twice is allowed and succeeds again. Removal clears mbInPlay but leaves
    // the element in the array at its index, so the engine still deletes it at its end.
    EXPECT_TRUE(engine.RemoveElement(element));
    EXPECT_EQ(element->mbInPlay, 0);
    ASSERT_EQ(engine.marrayElements.Count(), 2);
    EXPECT_EQ(engine.marrayElements[0], element);
    EXPECT_FALSE(engine.ForgetDisplay());
}

// ---------------------------------------------------------------- managers

// The engine with the managers whose folders lie above it, registered as
// at start-up.
class KREngineManagersTest : public KREngineTest {
protected:
    void SetUp() override {
        KREngineTest::SetUp();
        // The engine asks for these creators while it is being constructed, so they have to be
        // registered before a test builds one.
        VardelloRegisterEngineCreators();
    }
    void TearDown() override {
        // The registrations are static and would otherwise last into tests that expect an engine
        // without these managers.
        KRManagerFactory::UnregisterAll();
        KREngineTest::TearDown();
    }
};

TEST_F(KREngineManagersTest, TheManagersAreMadeBeforeTheElementsAndGoWithTheEngine) {
    LogCapture log;
    {
        KREngine engine;
        ASSERT_NE(engine.mpSequenceManager.get(), nullptr);
        // Each manager is owned by the engine and also reachable through a static pointer. The
        // checks compare the two, so a manager that was made but not published, or published by
        // someone else, would fail.
        EXPECT_EQ(KRSequenceManagerInterface::mpSequenceManagerInterface, engine.mpSequenceManager.get());
        EXPECT_EQ(KRArmsTrader::mpTheOnlyArmstraderInTown, engine.mpArmsTrader.get());
        EXPECT_EQ(KRPsychoanalyst::mpTheOnlyPsychoanalistInTown, engine.mpPsychoanalyst.get());
        // The static pointer is converted to the interface type first, so that both sides of the
        // comparison point at the same base part.
        EXPECT_EQ(static_cast<KRPowderMarkInterface*>(KRPowderMark::mpPowderMark), engine.mpPowderMark.get());
        EXPECT_EQ(KRParkingAttendant::mpInstance, &engine.mParkingAttendant);
        EXPECT_EQ(KRHikingGuide::mpInstance, &engine.mHikingGuide);
        EXPECT_NE(dynamic_cast<KRShadowPolygon*>(engine.mpShadowPolygon.get()), nullptr);
        EXPECT_NE(engine.mpPathFinder, nullptr);

        // The preview projectile: an element of this engine, made once the
        // counters restarted, kept out of the level.
        ASSERT_NE(engine.mpPreviewProjectile.get(), nullptr);
        const KRElementProjectile& preview = *engine.mpPreviewProjectile;
        // Creation numbers restart with each engine, and the preview projectile takes 0. The first
        // element made afterwards therefore gets 1.
        EXPECT_EQ(preview.mulCreationID, 0u);
        EXPECT_EQ(preview.mulType, static_cast<uint32_t>(KRelementTypeProjectile));
        EXPECT_EQ(preview.mpSequenceManager, engine.mpSequenceManager.get());
        // The preview is held by its own pointer, not by the element array, so code that walks the
        // level's elements does not meet it.
        EXPECT_TRUE(engine.marrayElements.IsEmpty());
        EXPECT_EQ(log.Count("built without a level engine"), 0u);

        // Made after the engine on purpose: the element has to find the sequence manager and the
        // running creation counter of this engine.
        auto* element = new TestElement;
        engine.marrayElements.InsertLast(element);
        EXPECT_EQ(element->mulCreationID, 1u);
        EXPECT_EQ(element->mpSequenceManager, engine.mpSequenceManager.get()) << "elements find the manager";
        EXPECT_TRUE(engine.LoadStaticElementFromResource(nullptr));
    }
    // The statics must not outlast the objects they point at; an element built later without an
    // engine would otherwise reach a destroyed manager.
    EXPECT_EQ(KRSequenceManagerInterface::mpSequenceManagerInterface, nullptr);
    EXPECT_EQ(KRArmsTrader::mpTheOnlyArmstraderInTown, nullptr);
    EXPECT_EQ(KRPsychoanalyst::mpTheOnlyPsychoanalistInTown, nullptr);
    EXPECT_EQ(KRPowderMark::mpPowderMark, nullptr);
    EXPECT_EQ(KRParkingAttendant::mpInstance, nullptr);
    EXPECT_EQ(KRHikingGuide::mpInstance, nullptr);
    EXPECT_EQ(VMHandleRegistry::Count(), 0) << "the preview projectile's handle went with it";
}

TEST_F(KREngineManagersTest, WithoutRegistrationsTheEngineGoesWithoutTheHigherManagers) {
    LogCapture log;
    // Takes back what SetUp registered before the engine is built. TearDown will call it a second
    // time, on an empty registry.
    KRManagerFactory::UnregisterAll();
    KREngine engine;
    EXPECT_EQ(engine.mpSequenceManager.get(), nullptr);
    EXPECT_EQ(engine.mpPowderMark.get(), nullptr);
    EXPECT_EQ(engine.mpShadowPolygon.get(), nullptr);
    EXPECT_EQ(engine.mpPreviewProjectile.get(), nullptr);
    EXPECT_NE(engine.mpPathFinder, nullptr) << "the path finder lies below the engine";
    auto* element = new TestElement;
    engine.marrayElements.InsertLast(element);
    EXPECT_EQ(element->mulCreationID, 0u) << "no preview projectile took a number";
    EXPECT_TRUE(engine.LoadStaticElementFromResource(nullptr));
    // There is no shadow polygon here, so both calls have to get by without one and still report
    // success.
    EXPECT_TRUE(engine.Resize());
    EXPECT_TRUE(engine.ChangeDetailLevel());
}

TEST_F(KREngineManagersTest, AnEngineDeletedWithItsWorkerRunningEndsWithoutAHang) {
    LogCapture log;
    {
        KREngine engine;
        EXPECT_TRUE(engine.TurnPathFinderOn());
        // The second start is refused and logged, and the first worker goes on running.
        EXPECT_FALSE(engine.TurnPathFinderOn()) << "one worker";
        EXPECT_EQ(log.Count("already running"), 1u);
        engine.TurnPathFinderOff();
        EXPECT_EQ(engine.mpPathFinder->GetStatus(), KRPathFinder::kOff);
        // The worker is left running on purpose, so that the end of the scope tests whether the
        // engine's destructor stops it. A worker that outlived the engine would go on using
        // destroyed data.
        EXPECT_TRUE(engine.TurnPathFinderOn()) << "on again after off";
    }
    // The status is a static atomic, so it can still be read after the engine and its path finder
    // are gone.
    EXPECT_EQ(KRPathFinder::mubStatus.load(), KRPathFinder::kOff);
    auto* engine = new KREngine;
    ASSERT_TRUE(engine->TurnPathFinderOn());
    // The same ending through the script base, which must stop the worker just as the ordinary
    // destruction does.
    delete static_cast<KRScript*>(engine);
    EXPECT_EQ(KRPathFinder::mubStatus.load(), KRPathFinder::kOff);
}

// The active profile's graphic settings while it lives.
class GraphicProfile : public KRPlayerProfileManagerInterface {
public:
    const KRSoundConfig* GetActiveSoundConfig() const override { return nullptr; }
    // Hands out the address of its own settings, so a test can change mConfig at any time and the
    // next call of the engine sees the new values.
    const KRGraphicConfig* GetActiveGraphicConfig() const override { return &mConfig; }
    bool GetTitbitOption() const override { return mConfig.mbTitbitOption; }
    KRGraphicConfig mConfig;
};

TEST_F(KREngineManagersTest, TheDetailLevelAndTheConesStencilFollowTheActiveProfile) {
    LogCapture log;
    KREngine engine;
    auto* cones = dynamic_cast<KRShadowPolygon*>(engine.mpShadowPolygon.get());
    ASSERT_NE(cones, nullptr);
    auto* element = new TestElement;
    engine.marrayElements.InsertLast(element);
    // The element array may hold null entries, and ChangeDetailLevel has to step over them.
    engine.marrayElements.InsertLast(nullptr);
    EXPECT_TRUE(engine.ChangeDetailLevel()) << "no profile: nothing changed";
    EXPECT_EQ(element->mbAlphaKeying, 1);
    EXPECT_EQ(cones->mbPattern, 0);

    // Declared after the engine, so it is destroyed first. The calls above ran without a profile
    // and left alpha keying at 1 and the pattern at 0; the options below are the opposite of both,
    // so each change shows.
    GraphicProfile profile;
    profile.mConfig.mbViewConeOption = true;
    profile.mConfig.mbAlphaKeyingOption = false;
    profile.mConfig.SetScreenResolution(QLGeoVector2D(1024.0f, 576.0f));
    EXPECT_TRUE(engine.ChangeDetailLevel());
    EXPECT_EQ(cones->mbPattern, 1);
    EXPECT_EQ(element->mbAlphaKeying, 0);

    // The stencil takes the size of the profile's resolution, one byte per pixel: a pitch of 1024
    // and 1024 * 576 = 589824 bytes, each starting at 255.
    EXPECT_TRUE(engine.Resize());
    ASSERT_NE(cones->mpubStencil, nullptr);
    EXPECT_EQ(cones->mulStencilPitch, 1024u);
    const uint8_t* stencil = cones->mpubStencil;
    EXPECT_TRUE(std::all_of(stencil, stencil + 1024 * 576, [](uint8_t byte) { return byte == 255; })) << "all free";

    // The pattern switch sets the renderer up afresh: a clear stencil,
    // white, the apex weight of the level's night.
    cones->mpubStencil[5] = 0;
    // One stencil byte and two colour parts are spoilt first, so that the values found after the
    // switch can only come from a fresh set-up.
    cones->muwRed = cones->muwGreen = 0;
    // Set before the switch, because the apex weight of 120 is chosen from the night flag during
    // the set-up.
    engine.mbNight = 1;
    engine.SetShadowPolygonPattern(false);
    EXPECT_EQ(cones->mbPattern, 0);
    EXPECT_EQ(cones->mulStencilPitch, 1024u);
    // Read through the renderer again and not through the local stencil pointer, since the set-up
    // may have replaced the buffer.
    EXPECT_EQ(cones->mpubStencil[5], 255);
    EXPECT_EQ(cones->muwRed, 255);
    EXPECT_EQ(cones->muwGreen, 255);
    EXPECT_EQ(cones->muwApexWeight, 120);
}

// A vehicle that counts its sound set-ups.
class CountingMobile : public KRElementMobile {
public:
    void InitializeSound() override { ++mSoundSetUps; }
    int mSoundSetUps = 0;
};

TEST_F(KREngineTest, EveryVehicleSetsUpItsSoundOnce) {
    LogCapture log;
    KREngine engine;
    // Called once with no vehicle in the list, which must be harmless; it cannot add to the counts
    // below.
    engine.InitializeElementSoundSources();
    CountingMobile first, second;
    engine.marrayMobiles.InsertLast(&first);
    engine.marrayMobiles.InsertLast(&second);
    engine.InitializeElementSoundSources();
    EXPECT_EQ(first.mSoundSetUps, 1);
    EXPECT_EQ(second.mSoundSetUps, 1);
    // The vehicles are locals and are destroyed before the engine, so the engine's list must be
    // emptied before that.
    engine.marrayMobiles.Destroy();
}

// ------------------------------------------------------------ element kinds

// Every kind the level file's element list and the saved games use, with
// the type its element carries and, for items, its object type.
struct KnownElementKind {
    // An objectType of 0 means that the kind is not an item, and the test then skips the object
    // check. Several kinds may share one type, as the animals from 0x0210 to 0x0215 do.
    uint16_t kind;
    uint32_t type;
    uint16_t objectType;  // items only
};
constexpr KnownElementKind kKnownElementKinds[] = {
    {0x0001, KRelementTypeBrannock, 0},     {0x0002, KRelementTypePellam, 0},
    {0x0003, KRelementTypeTobin, 0},        {0x0004, KRelementTypeYsolde, 0},
    {0x0005, KRelementTypeQuintaro, 0},     {0x0006, KRelementTypeLirae, 0},
    {0x0007, KRelementTypeLiraeAnimal, 0},  {0x0101, KRelementTypeVillain, 0},
    {0x0102, KRelementTypeCivilian, 0},     {0x0201, KRelementTypeHorse, 0},
    {0x0210, KRelementTypeAnimal, 0},       {0x0211, KRelementTypeAnimal, 0},
    {0x0212, KRelementTypeAnimal, 0},       {0x0213, KRelementTypeAnimal, 0},
    {0x0214, KRelementTypeAnimal, 0},       {0x0215, KRelementTypeAnimal, 0},
    {0x0301, KRelementTypeObject, 0},       {0x0800, KRelementTypeTarget, 0},
    {0x1001, KRelementTypeFX, 0},           {0x1101, KRelementTypeProjectile, 6},
    {0x1102, KRelementTypeObject, 3},       {0x1103, KRelementTypeObject, 1},
    {0x1104, KRelementTypeObject, 7},       {0x1105, KRelementTypeObject, 2},
    {0x1106, KRelementTypeProjectile, 4},   {0x1107, KRelementTypeProjectile, 8},
    {0x1108, KRelementTypeObject, 5},       {0x1109, KRelementTypeProjectile, 9},
    {0x110A, KRelementTypeProjectile, 13},  {0x110B, KRelementTypeObject, 11},
    {0x110C, KRelementTypeObject, 12},      {0x110D, KRelementTypeProjectile, 15},
    {0x110E, KRelementTypeProjectile, 14},  {0x1110, KRelementTypeObject, 17},
    {0x1111, KRelementTypeObject, 16},      {0x1112, KRelementTypeObject, 19},
    {0x1113, KRelementTypeObject, 20},      {0x1114, KRelementTypeObject, 21},
    {0x1115, KRelementTypeObject, 22},      {0x1116, KRelementTypeObject, 23},
    {0x1117, KRelementTypeObject, 18},
};

TEST_F(KREngineManagersTest, EveryElementKindOfTheLevelFileHasItsClassRegistered) {
    KREngine engine;
    for (const KnownElementKind& known : kKnownElementKinds) {
        SCOPED_TRACE(::testing::Message() << "kind 0x" << std::hex << known.kind);
        // Looked up before creating, so that a kind nobody registered is told apart from a creator
        // that returns null.
        ASSERT_NE(KRElementFactory::Find(known.kind), nullptr) << "refused as unknown";
        KRElement* element = KRElementFactory::Create(engine, known.kind);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->mulType, known.type);
        if (known.type == KRelementTypeAnimal) {
            // The six animal kinds carry one type and differ by species: 0x0210 - 0x020F gives 1,
            // and 0x0215 gives 6. The cast to a reference throws if the class is not an animal,
            // which fails the test.
            EXPECT_EQ(dynamic_cast<KRElementActorAnimal&>(*element).GetSpecies(), known.kind - 0x020Fu);
        }
        if (known.objectType != 0) {
            auto* object = dynamic_cast<KRElementObject*>(element);
            ASSERT_NE(object, nullptr);
            EXPECT_EQ(object->GetObjectType(), known.objectType);
        }
        // Create does not put the element into the engine's array, so the test has to delete it.
        // This happens while the engine still lives.
        delete element;
    }
}

TEST_F(KREngineManagersTest, KindsThatBuildNoElementStayUnknown) {
    KREngine engine;
    // Most of these lie just beyond a known range, such as 0x0008 after 0x0007 and 0x1118 after
    // 0x1117, and 0x110F is a hole inside one. Create answers an unknown kind with null, so a
    // caller has to check the result before using it.
    for (const uint16_t kind : {uint16_t{0x0000}, uint16_t{0x0008}, uint16_t{0x0216}, uint16_t{0x0302},
                                uint16_t{0x1002}, uint16_t{0x110F}, uint16_t{0x1118}, uint16_t{0x2001},
                                uint16_t{0x2002}}) {
        SCOPED_TRACE(::testing::Message() << "kind 0x" << std::hex << kind);
        EXPECT_EQ(KRElementFactory::Create(engine, kind), nullptr);
    }
}

}  // namespace
