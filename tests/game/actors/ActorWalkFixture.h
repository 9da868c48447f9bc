// The walking actors' level: the walk level loaded into the engine's grid,
// a script zone across the corridor whose class counts its events, and an
// actor sprite file with standing, walking and running rows in 16
// directions.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "ActorWalkLevel.h"
#include "LevelDescription.h"
#include "LevelWriter.h"
#include "MotionTestSupport.h"
#include "ScriptFixture.h"
#include "SpriteWriter.h"
#include "engine/QLFile.h"
#include "engine/QLRecordReader.h"
#include "game/KRglobalOptions.h"
#include "game/spatial/KRGridHunks.h"
#include "game/spatial/KRPathFinder.h"
#include "game/spatial/KRSectorScript.h"
#include "game/sprite/KRFrameHolder.h"

// EnterZone and ExitZone count their calls (H0, H8) and keep the handle
// they were given (H4, H12).
inline constexpr char kCountingZone[] = R"(
.class Counter size 16
.function Initialize retval 4
    begin 0 0
    retval H0
.function EnterZone params 1 retval 4 temp 8
    begin 0 8
    seti T4 1
    add H0 H0 T4
    getparam T0 0
    mov H4 T0
    retval H0
.function ExitZone params 1 retval 4 temp 8
    begin 0 8
    seti T4 1
    add H8 H8 T4
    getparam T0 0
    mov H12 T0
    retval H8
.function Entered retval 4
    begin 0 0
    retval H0
.function EnteredBy retval 4
    begin 0 0
    retval H4
.function Exited retval 4
    begin 0 0
    retval H8
.function ExitedBy retval 4
    begin 0 0
    retval H12
)";

class ActorWalkFixture : public ScriptFixture {
protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        ASSERT_TRUE(Load(kCountingZone));
        mSavedOption = gGlobalOptions.mbScriptOption;
        gGlobalOptions.mbScriptOption = 1;
        gGlobalOptions.mstrCharactersFolder = "Data\\Characters";
        KRPathFinder::mListHalfDiagonals.Destroy();
        KRPathFinder::mListHalfDiagonals.InsertLast(QLGeoVector2D(4, 2));
        std::string level = "level";
        QLFile none;
        mHolder.InitializeSpriteBank(level, none);
        mpEngine = new KREngine;
        mpManager = new KRSequenceManager;
        mpGrid = new KRFastFindGrid;
        mpEngine->mpFastFindGrid = mpGrid;
        mpGrid->SizeMap(10, 4);
        Bytes bytes;
        std::string error;
        ASSERT_TRUE(LevelDescription::Parse(kActorWalkLevel, bytes, &error)) << error;
        QLRecordReader file(bytes.data(), bytes.size(), "walk.krd", "level");
        ASSERT_TRUE(KRGridHunks::ReadHunks(file, *mpGrid, mpEngine->marrayElements));
        // The zone across the corridor, bound to its class.
        LevelWriter::ScriptZone record;
        record.polygon = {{280, 60}, {280, 140}, {320, 140}, {320, 60}};
        record.sector = 1;
        record.hasScript = true;
        record.className = "Counter";
        const Bytes zoneBytes = LevelWriter::Zone(record);
        QLRecordReader zoneReader(zoneBytes.data(), zoneBytes.size(), "walk.krd", "SCRP");
        mpZone = new KRSectorScript;
        ASSERT_GT(mpZone->LoadFromFile(zoneReader), 0);
        ASSERT_TRUE(mpZone->HasRunningScript());
        ASSERT_TRUE(mpGrid->AddSector(mpZone, 0, true));
        ASSERT_TRUE(mpGrid->AddSectorLines(mpZone, 0, true));
        mpGrid->mArrayScriptObjects.InsertLast(mpZone);
        ASSERT_TRUE(mpGrid->Finalize());
        ASSERT_EQ(mpGrid->mArrayDoors.Count(), 2);
        const Bytes walker = ActorWalkerSprite();
        WriteFile("data/characters/walker.krf", std::string(walker.begin(), walker.end()));
    }
    void TearDown() override {
        delete mpManager;
        delete mpEngine;
        delete mpGrid;
        KRPathFinder::mListHalfDiagonals.Destroy();
        gGlobalOptions.mbScriptOption = mSavedOption;
        ScriptFixture::TearDown();
    }

    // A walker of type 0x17 standing at the point in the sector.
    MotionActor* Walker(int16_t x, int16_t y, uint16_t sector) { return Place(new MotionActor, x, y, sector); }

    // Puts the actor in the engine, standing at the point in the sector with
    // the walker's rows.
    template <class Actor>
    Actor* Place(Actor* actor, int16_t x, int16_t y, uint16_t sector) {
        mpEngine->marrayElements.InsertLast(actor);
        SpriteWriter::ActorPlace place;
        place.x = x;
        place.y = y;
        place.sector = sector;
        Bytes record = SpriteWriter::FilePart("walker", "walk", false);
        const Bytes part = SpriteWriter::ActorPart(place);
        record.insert(record.end(), part.begin(), part.end());
        WriteFile("walker.bin", std::string(record.begin(), record.end()));
        QLFile file("walker.bin", QLFile::kRead);
        EXPECT_EQ(actor->mpSprite->LoadSpriteFromFile(file, KRframeKindActor), static_cast<int>(record.size()));
        actor->mpSprite->ComputePositionAll();
        return actor;
    }

    int32_t ZoneMember(const char* function) {
        int32_t value = 0;
        mpZone->VMCore::Call(function);
        mpZone->GetReturnValue(value);
        return value;
    }

    KRFrameHolder mHolder;
    KREngine* mpEngine = nullptr;
    KRSequenceManager* mpManager = nullptr;
    KRFastFindGrid* mpGrid = nullptr;
    KRSectorScript* mpZone = nullptr;
    uint8_t mSavedOption = 0;
};
