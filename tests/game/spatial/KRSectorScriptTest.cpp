// Script zones: the record with and without level scripts, the zone's
// events around entering and leaving actors, the inside test and the saved
// section with its occupants.
#include "game/spatial/KRSectorScript.h"

#include <gtest/gtest.h>

#include <string>

#include "LevelWriter.h"
#include "LittleEndianWriter.h"
#include "PlacedElement.h"
#include "ScriptFixture.h"
#include "engine/QLFile.h"
#include "engine/QLRecordReader.h"
#include "game/KRglobalOptions.h"
#include "game/actors/KRElementActor.h"
#include "game/actors/KRElementActorHuman.h"
#include "game/characters/KRBrannock.h"
#include "game/level/KREngine.h"
#include "game/scripting/KRScript.h"
#include "game/sprite/KRSprite.h"
#include "script/VMHandleRegistry.h"

namespace {

using TestActor = Placed<KRElementActor>;
using TestObject = Placed<KRElement>;

// Counts the script events run since SetUp. It is global because a native is a plain function and
// has no fixture to reach.
int gEvents = 0;
// Reports the element the script sees as This at the moment of the call, so that EnterZone and
// ExitZone can store it for a check after the event is over.
int32_t NativeThis(VMNativeStack*) { return KRScript::ElementWord(KRScript::pScriptThis, "This"); }
int32_t NativeCount(VMNativeStack*) { return ++gEvents; }

// EnterZone and ExitZone keep their argument and the handle of This;
// every event counts itself.
const char* const kZoneScript = R"(
.class Zone size 8
.function Initialize retval 4 temp 4
    begin 0 4
    nativecall 124
    nativegetreturn T0
    retval T0
.function EnterZone params 1 retval 4 temp 4
    begin 0 4
    nativecall 124
    getparam T0 0
    mov H0 T0
    nativecall 123
    nativegetreturn T0
    mov H4 T0
    retval T0
.function ExitZone params 1 retval 4 temp 4
    begin 0 4
    nativecall 124
    getparam T0 0
    mov H0 T0
    nativecall 123
    nativegetreturn T0
    mov H4 T0
    retval T0
.function Argument retval 4
    begin 0 0
    retval H0
.function This retval 4
    begin 0 0
    retval H4
)";

// Gives each test level scripts, an engine and the loaded zone class. A test loads a zone, then
// calls SetNatives, then lets actors enter and leave; what the script saw is read back through
// Member and gEvents.
class KRSectorScriptTest : public ScriptFixture {
protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        ASSERT_TRUE(Load(kZoneScript));
        // The option is a global that some tests switch off, so its value is kept here and put
        // back in TearDown.
        mSavedOption = gGlobalOptions.mbScriptOption;
        gGlobalOptions.mbScriptOption = 1;
        mpEngine = new KREngine;
        gEvents = 0;
    }
    void TearDown() override {
        delete mpEngine;
        gGlobalOptions.mbScriptOption = mSavedOption;
        // A test may leave this global pointing at one of its own elements, so it is cleared
        // before the next test runs.
        KRScript::pScriptThis = nullptr;
        ScriptFixture::TearDown();
    }

    // The natives take their places once the zone's machine made the table.
    void SetNatives() {
        // A fatal assertion returns from this helper only, which is enough to keep the two writes
        // below off a null table.
        ASSERT_NE(VMCore::mparrayNativeFunctions, nullptr);
        // Slots 123 and 124 are the numbers kZoneScript uses in its nativecall lines; both sides
        // must change together.
        VMCore::mparrayNativeFunctions[123] = NativeThis;
        VMCore::mparrayNativeFunctions[124] = NativeCount;
    }

    // The polygon is a 2-byte count and four 4-byte points, 18 bytes. The rest takes 5 bytes
    // without a script, and 7 plus the length of the name with one, so "Zone" gives 18 + 7 + 4 =
    // 29.
    Bytes ZoneRecord(bool hasScript, const std::string& name = "Zone") {
        LevelWriter::ScriptZone zone;
        zone.polygon = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
        zone.level = 2;
        zone.sector = 7;
        zone.hasScript = hasScript;
        zone.className = name;
        return LevelWriter::Zone(zone);
    }

    int LoadZone(KRSectorScript& zone, const Bytes& bytes) {
        QLRecordReader reader(bytes.data(), bytes.size(), "level.krd", "SCRP");
        return zone.LoadFromFile(reader);
    }

    template <class T>
    T* Make(uint32_t type) {
        auto* element = new T(type);
        mpEngine->marrayElements.InsertLast(element);
        return element;
    }

    // Argument and This return the words at H0 and H4 that the last EnterZone or ExitZone stored.
    // Neither calls native 124, so reading them leaves gEvents alone.
    int32_t Member(KRSectorScript& zone, const char* function) {
        int32_t value = 0;
        zone.VMCore::Call(function);
        zone.GetReturnValue(value);
        return value;
    }

    // Serialize both writes and reads, going by the mode the file was opened in: kWriteNew here,
    // kRead in Restore.
    Bytes Save(KRSectorScript& zone) {
        QLFile file;
        EXPECT_EQ(file.Open("zone.sav", QLFile::kWriteNew), QLFile::kNoError);
        EXPECT_TRUE(zone.Serialize(file));
        file.Close();
        const std::string text = ReadFile("zone.sav");
        return Bytes(text.begin(), text.end());
    }

    bool Restore(KRSectorScript& zone, const Bytes& bytes) {
        WriteFile("zone.sav", std::string(bytes.begin(), bytes.end()));
        QLFile file("zone.sav", QLFile::kRead);
        return zone.Serialize(file);
    }

    KREngine* mpEngine = nullptr;
    uint8_t mSavedOption = 0;
};

TEST_F(KRSectorScriptTest, TheRecordBindsItsClassOnlyWithLevelScriptsOn) {
    KRSectorScript bound;
    EXPECT_EQ(LoadZone(bound, ZoneRecord(true)), 18 + 7 + 4);
    EXPECT_STREQ(bound.mpszScriptName, "Zone");
    EXPECT_TRUE(bound.HasRunningScript());
    EXPECT_EQ(bound.muwLevel, 2);
    EXPECT_EQ(bound.mswSectorNumber, 7);

    KRSectorScript plain;
    EXPECT_EQ(LoadZone(plain, ZoneRecord(false)), 18 + 5);
    EXPECT_FALSE(plain.HasRunningScript());

    gGlobalOptions.mbScriptOption = 0;
    KRSectorScript off;
    // The record still says it has a script. With the option off the zone must read past the name
    // all the same, or whatever follows it would be read from the wrong place.
    const Bytes named = ZoneRecord(true);
    QLRecordReader reader(named.data(), named.size(), "level.krd", "SCRP");
    EXPECT_EQ(off.LoadFromFile(reader), 29);
    EXPECT_EQ(reader.Left(), 0u) << "the name is consumed";
    EXPECT_EQ(off.mbHasScript, 0);
    EXPECT_EQ(off.mpszScriptName, nullptr);
}

TEST_F(KRSectorScriptTest, EventsSeeTheActorAsThisAndRestoreIt) {
    KRSectorScript zone;
    ASSERT_EQ(LoadZone(zone, ZoneRecord(true)), 29);
    SetNatives();
    TestActor* actor = Make<TestActor>(KRelementTypeActor);
    TestObject* outer = Make<TestObject>(KRelementTypeObject);
    const int32_t handle = KRScript::ElementWord(actor, "test");
    // A handle of 0 could match script memory that was never written, and the checks below would
    // then prove nothing.
    ASSERT_NE(handle, 0);
    // This is already set before the event, so that putting it back can be told from merely
    // clearing it.
    KRScript::pScriptThis = outer;

    zone.Enter(actor);
    EXPECT_EQ(Member(zone, "Argument"), handle);
    EXPECT_EQ(Member(zone, "This"), handle);
    EXPECT_EQ(KRScript::pScriptThis, outer);
    ASSERT_EQ(zone.mlistOccupants.Count(), 1);
    EXPECT_EQ(zone.mlistOccupants[0], actor);

    zone.Leave(actor);
    EXPECT_EQ(Member(zone, "This"), handle);
    EXPECT_EQ(KRScript::pScriptThis, outer);
    EXPECT_TRUE(zone.mlistOccupants.IsEmpty());
    // One event for Enter and one for Leave. Initialize calls native 124 as well, so a run of it
    // after SetNatives would make this 3.
    EXPECT_EQ(gEvents, 2);
}

TEST_F(KRSectorScriptTest, EnteringTwiceAndLeavingUnenteredAreReportedAndKeepTheList) {
    KRSectorScript zone;
    ASSERT_EQ(LoadZone(zone, ZoneRecord(true)), 29);
    SetNatives();
    TestActor* actor = Make<TestActor>(KRelementTypeHuman);
    TestActor* other = Make<TestActor>(KRelementTypeHorse);
    actor->mpSprite->mPositionMap = QLGeoPoint2D(12.5f, 30.25f);
    zone.Enter(actor);
    zone.Enter(actor);
    EXPECT_TRUE(Logged("VERBOTEN : Actor entering a script sector twice (12.50,30.25) !"));
    EXPECT_EQ(zone.mlistOccupants.Count(), 1);
    zone.Leave(other);
    EXPECT_TRUE(Logged("VERBOTEN : Actor leaving a script sector he hadn't entered"));
    EXPECT_EQ(zone.mlistOccupants.Count(), 1);
    EXPECT_EQ(zone.mlistOccupants[0], actor);
    // The zone's script runs in both cases all the same.
    EXPECT_EQ(gEvents, 3);
}

TEST_F(KRSectorScriptTest, BrannocksCarriedBodyEntersAndLeavesWithHim) {
    KRSectorScript zone;
    ASSERT_EQ(LoadZone(zone, ZoneRecord(true)), 29);
    SetNatives();
    auto* brannock = new Concrete<KRBrannock>;
    mpEngine->marrayElements.InsertLast(brannock);
    auto* body = Make<Placed<KRElementActorHuman>>(KRelementTypeCivilian);
    brannock->mpCarriedBody = body;
    zone.Enter(brannock);
    ASSERT_EQ(zone.mlistOccupants.Count(), 2);
    EXPECT_EQ(zone.mlistOccupants[0], brannock);
    EXPECT_EQ(zone.mlistOccupants[1], body);
    // Brannock and the body each run EnterZone, so one Enter gives two events, and the Leave below
    // brings the total to four.
    EXPECT_EQ(gEvents, 2);
    zone.Leave(brannock);
    EXPECT_TRUE(zone.mlistOccupants.IsEmpty());
    EXPECT_EQ(gEvents, 4);
    // Carrying nobody, or anybody else carrying: only the actor crosses.
    brannock->mpCarriedBody = nullptr;
    zone.Enter(brannock);
    EXPECT_EQ(zone.mlistOccupants.Count(), 1);
    zone.Leave(brannock);
    zone.Enter(body);
    EXPECT_EQ(zone.mlistOccupants.Count(), 1);
}

TEST_F(KRSectorScriptTest, AZoneWhoseBindFailedMakesNoScriptCall) {
    KRSectorScript zone;
    // A class that isn't found does not fail the load: the whole record, name included, is read
    // and counted, 18 + 7 + 7 = 32.
    EXPECT_EQ(LoadZone(zone, ZoneRecord(true, "Nowhere")), 18 + 7 + 7);
    EXPECT_TRUE(Logged("Structural error in KRD, a Sector has got a script reference that does not exist !"));
    EXPECT_EQ(zone.mbHasScript, 1) << "the zone keeps its flag";
    SetNatives();
    // Drops the bind error, so the empty log below speaks for Enter and Leave alone.
    ClearLog();
    TestActor* actor = Make<TestActor>(KRelementTypeActor);
    zone.Enter(actor);
    zone.Leave(actor);
    EXPECT_EQ(gEvents, 0);
    EXPECT_TRUE(mLog.empty()) << mLog.front();
}

TEST_F(KRSectorScriptTest, IsReallyInsideTestsLevelSectorAndPolygon) {
    KRSectorScript zone;
    ASSERT_EQ(LoadZone(zone, ZoneRecord(false)), 23);
    KRSector area;
    area.mswNumber = 7;
    TestActor* actor = Make<TestActor>(KRelementTypeActor);
    KRSprite& sprite = *actor->mpSprite;
    struct Case {
        const char* name;
        uint16_t level;
        KRSector* sector;
        QLGeoPoint2D at;
        bool inside;
    };
    // Each row after the first two breaks one condition of the passing case. The polygon reaches
    // from 0 to 100 on both axes and its border belongs to it: x = 100 is inside, 101 is not.
    const Case cases[] = {
        {"inside", 2, &area, {50, 50}, true},
        {"on the edge", 2, &area, {100, 50}, true},
        {"outside the polygon", 2, &area, {101, 50}, false},
        {"another level", 1, &area, {50, 50}, false},
        {"no sector", 2, nullptr, {50, 50}, false},
    };
    for (const Case& c : cases) {
        sprite.muwLevel = c.level;
        sprite.mpSector = c.sector;
        sprite.mPositionMap = c.at;
        EXPECT_EQ(zone.IsReallyInside(actor), c.inside) << c.name;
    }
}

TEST_F(KRSectorScriptTest, OccupantsRoundTripAsElementReferences) {
    KRSectorScript zone;
    ASSERT_EQ(LoadZone(zone, ZoneRecord(true)), 29);
    SetNatives();
    TestActor* first = Make<TestActor>(KRelementTypeHuman);
    TestActor* second = Make<TestActor>(KRelementTypeHorse);
    zone.Enter(first);
    zone.Enter(second);
    const Bytes saved = Save(zone);

    KRSectorScript restored;
    ASSERT_EQ(LoadZone(restored, ZoneRecord(true)), 29);
    restored.Enter(second);  // emptied first
    ASSERT_TRUE(Restore(restored, saved));
    ASSERT_EQ(restored.mlistOccupants.Count(), 2);
    EXPECT_EQ(restored.mlistOccupants[0], first);
    EXPECT_EQ(restored.mlistOccupants[1], second);
    EXPECT_EQ(Save(restored), saved);

    // Without level scripts: the count, the references and the marker.
    gGlobalOptions.mbScriptOption = 0;
    LittleEndianWriter plain;
    plain.U16(2).U32(first->mulCreationID).U32(second->mulCreationID).U16(0x7777);
    EXPECT_EQ(Save(zone), plain.bytes());
}

TEST_F(KRSectorScriptTest, ADamagedSectionIsRefused) {
    // With scripts off the section is just count, references and marker, so it can be written by
    // hand below.
    gGlobalOptions.mbScriptOption = 0;
    TestObject* object = Make<TestObject>(KRelementTypeObject);
    TestActor* actor = Make<TestActor>(KRelementTypeActor);
    KRSectorScript zone;
    {
        LittleEndianWriter bytes;
        // Only actors end up as occupants: the reference to the object is read, so the marker
        // still lines up, but it isn't added, and a count of 2 leaves a list of 1.
        bytes.U16(2).U32(object->mulCreationID).U32(actor->mulCreationID).U16(0x7777);
        ASSERT_TRUE(Restore(zone, bytes.bytes()));
        ASSERT_EQ(zone.mlistOccupants.Count(), 1) << "an object reads as none";
        EXPECT_EQ(zone.mlistOccupants[0], actor);
    }
    {
        LittleEndianWriter bytes;
        bytes.U16(0).U16(0x7776);
        EXPECT_FALSE(Restore(zone, bytes.bytes()));
        EXPECT_TRUE(Logged("Read error: File has shifted."));
    }
    {
        LittleEndianWriter bytes;
        // 65535 references of 4 bytes would need 262140 bytes and only 6 follow, so the count
        // itself is reported as too large.
        bytes.U16(0xFFFF).U32(actor->mulCreationID).U16(0x7777);
        EXPECT_FALSE(Restore(zone, bytes.bytes()));
        EXPECT_TRUE(Logged("occupants: 65535 items of 4 bytes exceed"));
    }
    LittleEndianWriter whole;
    whole.U16(1).U32(actor->mulCreationID).U16(0x7777);
    // The whole section is 2 + 4 + 2 = 8 bytes, and each length from 0 to 7 must fail; at 6 the
    // marker is absent and at 7 it is half there.
    for (size_t cut = 0; cut < whole.Size(); ++cut)
        EXPECT_FALSE(Restore(zone, Bytes(whole.bytes().begin(), whole.bytes().begin() + static_cast<long>(cut))))
            << cut;
}

}  // namespace
