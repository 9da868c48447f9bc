// The grid's saved state (doors, script zones, door, building and lift
// sectors, shadow zones) and its references, the shadow-zone timer, the
// script zones' first occupants, and the conversions of map points to
// points in space.
#include "PlacedElement.h"
#include "game/spatial/KRFastFindGrid.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "DataFolderTest.h"
#include "GridTestSupport.h"
#include "LevelDescription.h"
#include "LogCapture.h"
#include "TwoLayerGridLevel.h"
#include "engine/QLFile.h"
#include "engine/QLRecordReader.h"
#include "game/actors/KRElementActor.h"
#include "game/level/KREngine.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRGridHunks.h"
#include "game/spatial/KRPathFinder.h"
#include "game/spatial/KRSectorDoor.h"
#include "game/spatial/KRSectorLift.h"
#include "game/spatial/KRSectorScript.h"
#include "game/spatial/KRSightObstacle.h"
#include "game/spatial/KRposition.h"
#include "game/sprite/KRSprite.h"

namespace {

// Roof over area 0: sight obstacle 1, a projection area 30 high; door
// sectors 11 and 13.
const std::string kLevel = kTwoLayerGridLevel;

using TestActor = Placed<KRElementActor>;
using TestObject = Placed<KRElement>;

// Fixture with a real engine and a grid filled from the text level and finalized before a test
// body runs. The tests change the grid's public state directly, send it through Save and Restore,
// and compare either the raw bytes or the text from Dump.
class GridState : public DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        grid.SizeMap(8, 8);
        Bytes bytes;
        std::string error;
        ASSERT_TRUE(LevelDescription::Parse(kLevel, bytes, &error)) << error;
        QLRecordReader file(bytes.data(), bytes.size(), "fixture.krd", "level");
        ASSERT_TRUE(KRGridHunks::ReadHunks(file, grid, engine.marrayElements));
        // A script zone on layer 0, in area 2.
        zone = GridTest::Rect<KRSectorScript>(8, 320, 20, 380, 80);
        // AddSector files the zone among the sectors; the list of script objects is filled
        // separately, because this zone is made by hand and not read from the level. Both steps
        // come before Finalize, which ends loading.
        ASSERT_TRUE(grid.AddSector(zone, 0, true));
        grid.mArrayScriptObjects.InsertLast(zone);
        ASSERT_TRUE(grid.Finalize());
        roof = grid.FindSightObstacle(1);
        wall = grid.FindSightObstacle(2);
        ASSERT_NE(roof, nullptr);
        ASSERT_NE(wall, nullptr);
    }

    // An element's place is whatever its sprite says: a map position, and the layer in muwLevel.
    // The engine's list receives the raw pointer and the tests do not delete it.
    template <class Element>
    Element* Add(uint32_t type, float x, float y, uint16_t layer = 0) {
        auto* element = new Element(type);
        element->mpSprite->mPositionMap = QLGeoPoint2D(x, y);
        element->mpSprite->muwLevel = layer;
        engine.marrayElements.InsertLast(element);
        return element;
    }

    // The version is set on the open file by hand, before Serialize, because it decides which
    // parts are written. Closing comes before ReadFile so that the finished file is what gets
    // compared.
    std::string Save(int32_t version = 295) {
        QLFile file;
        EXPECT_EQ(file.Open("grid.sav", QLFile::kWriteNew), QLFile::kNoError);
        file.mlVersion = version;
        EXPECT_TRUE(grid.Serialize(file));
        file.Close();
        return ReadFile("grid.sav");
    }
    // Calls the same Serialize as Save; the mode of the file picks the direction. The result is
    // returned unchecked because damaged input is expected to give false.
    bool Restore(const std::string& bytes, int32_t version = 295) {
        WriteFile("grid.sav", bytes);
        QLFile file("grid.sav", QLFile::kRead);
        file.mlVersion = version;
        return grid.Serialize(file);
    }

    // What the section carries, as text.
    std::string Dump() {
        std::ostringstream out;
        for (KRDoor* door : grid.mArrayDoors)
            out << "door " << int(door->mbLockedForSquad) << int(door->mbLockPickable) << ' '
                << door->muwSpecialAutorisationsIn << '\n';
        // The sector table may hold null entries for unused numbers; dynamic_cast turns those into
        // null too, so they print nothing.
        for (KRSector* sector : grid.mArraySectors) {
            if (auto* door = dynamic_cast<KRSectorDoor*>(sector)) out << "door sector " << int(door->mbActive) << '\n';
            if (auto* lift = dynamic_cast<KRSectorLift*>(sector))
                out << "lift " << lift->muwOccupants << ' ' << int(lift->mbGoingUp) << ' ' << lift->mslWait << '\n';
        }
        out << "zone " << zone->mlistOccupants.Count() << '\n';
        out << "shadows " << int(grid.mbShadowZonesChanged);
        for (const KRdisabledShadowZone& record : grid.mListDisabledShadowZones)
            out << ' ' << record.mpZone->mulNumber << '/' << record.mulRemaining << '/' << int(record.mpZone->mbActive);
        return out.str();
    }

    KREngine engine;  // first: it restarts the serial numbers
    KRPathFinder pathFinder;
    // Members are destroyed in reverse order, so the grid goes before the path finder and the
    // engine.
    KRFastFindGrid grid;
    KRSectorScript* zone = nullptr;
    KRSightObstacle* roof = nullptr;
    KRSightObstacle* wall = nullptr;
};

TEST_F(GridState, TheSectionRoundTripsAndFollowsTheVersion) {
    grid.mArrayDoors[0]->mbLockedForSquad = 1;
    grid.mArrayDoors[1]->muwSpecialAutorisationsIn = 3;
    auto* lift = dynamic_cast<KRSectorLift*>(grid.GetSector(3));
    ASSERT_NE(lift, nullptr);
    lift->muwOccupants = 2;
    lift->mslWait = 40;
    auto* doorSector = dynamic_cast<KRSectorDoor*>(grid.GetSector(13));
    ASSERT_NE(doorSector, nullptr);
    doorSector->mbActive = 0;
    zone->mlistOccupants.InsertLast(Add<TestActor>(3, 350, 50));
    // The two counts differ so that records swapped or mixed up in the file would show in the
    // dump.
    grid.DisableShadowZone(2, 4);
    grid.DisableShadowZone(1, 7);
    const std::string dump = Dump();
    const std::string saved = Save();

    // Everything put back to other values, then read.
    grid.mArrayDoors[0]->mbLockedForSquad = 0;
    grid.mArrayDoors[1]->muwSpecialAutorisationsIn = 0;
    lift->muwOccupants = 0;
    lift->mslWait = 0;
    doorSector->mbActive = 1;
    zone->mlistOccupants.Destroy();
    // This update reports the two zones just switched off. A count of 0 then brings zone 2 back at
    // the next update, which leaves one record, for zone 1, with less than its saved 7. Restore
    // therefore has to rebuild both records, their counts and the change flag.
    EXPECT_TRUE(grid.UpdateShadowZones());
    grid.DisableShadowZone(2, 0);
    EXPECT_TRUE(grid.UpdateShadowZones()) << "zone 2 comes back";
    EXPECT_EQ(grid.mListDisabledShadowZones.Count(), 1);
    ASSERT_TRUE(Restore(saved));
    EXPECT_EQ(Dump(), dump);
    EXPECT_EQ(Save(), saved);
    // The wall had been switched on again before reading, so a restored record must also switch
    // its obstacle off, not merely be listed.
    EXPECT_EQ(wall->mbActive, 0);

    // 290: no shadow zones (a byte, a count and 6 bytes a zone).
    const std::string old = Save(290);
    EXPECT_EQ(old.size() + 1 + 2 + 2 * 6, saved.size());
    EXPECT_EQ(old.substr(old.size() - 2), "\x77\x77");
    EXPECT_TRUE(Restore(old, 290));
    // 260 has no door-sector part; 265 a byte for each of the two door sectors.
    EXPECT_EQ(Save(265).size(), Save(260).size() + 2);
    LogCapture log;
    // Read as 260, the two door-sector bytes are not expected, so the reader runs two bytes out of
    // step and notices it by the marker.
    EXPECT_FALSE(Restore(Save(265), 260)) << "read as the wrong version";
    EXPECT_EQ(log.Count("Read error: File has shifted."), 1u);
}

TEST_F(GridState, DamagedSectionsReadAsFalseOrNone) {
    grid.DisableShadowZone(1, 3);
    const std::string saved = Save();
    LogCapture log;
    // Covers the empty file (length 0) up to a file one byte short. The grid is reused between
    // cuts, whatever a failed read has left in it, because the input comes from the saved string.
    for (size_t length = 0; length < saved.size(); ++length)
        EXPECT_FALSE(Restore(saved.substr(0, length))) << "cut at " << length;
    std::string shifted = saved;
    shifted[0] = 0x76;
    EXPECT_FALSE(Restore(shifted));
    // The zone reference is the last record before the count and marker:
    // 2-byte reference, 4-byte count, 2-byte marker.
    std::string unknown = saved;
    // References are stored low byte first, so 0x34 followed by 0x12 is number 0x1234. The record
    // starts 2 + 4 + 2 = 8 bytes from the end.
    unknown[unknown.size() - 8] = 0x34;
    unknown[unknown.size() - 7] = 0x12;
    // Zone 2 is off but absent from the saved bytes, so reading has to release it and not just add
    // records to the present list.
    grid.DisableShadowZone(2, 3);
    ASSERT_TRUE(Restore(unknown));
    EXPECT_TRUE(grid.mListDisabledShadowZones.IsEmpty()) << "a zone that names no obstacle is dropped";
    EXPECT_EQ(roof->mbActive, 1);
    EXPECT_EQ(wall->mbActive, 1) << "zones switched off before reading are back on";
}

TEST_F(GridState, ReferencesWriteNoneAndReadUnknownAsNone) {
    KRSector* sector = grid.GetSector(2);
    KRDoor* door = grid.mArrayDoors[1];
    KRSightObstacle* area = roof;
    KRSightObstacle* obstacle = wall;
    KRSector* noSector = nullptr;
    KRDoor* noDoor = nullptr;
    KRSightObstacle* noArea = nullptr;
    KRSightObstacle* noObstacle = nullptr;
    {
        QLFile file;
        ASSERT_EQ(file.Open("refs.sav", QLFile::kWriteNew), QLFile::kNoError);
        // Pass 0 writes four real references and pass 1 four nulls. The calls take the address of
        // the pointer because the same methods also read into it.
        for (int i = 0; i < 2; ++i) {
            EXPECT_TRUE(grid.SerializeSectorPointer(file, i == 0 ? &sector : &noSector));
            EXPECT_TRUE(grid.SerializeDoorPointer(file, i == 0 ? &door : &noDoor));
            EXPECT_TRUE(grid.SerializeProjectionAreaPointer(file, i == 0 ? &area : &noArea));
            EXPECT_TRUE(grid.SerializeSightObstaclePointer(file, i == 0 ? &obstacle : &noObstacle));
        }
        uint16_t beyond = 0x1234;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(file.Serialize(&beyond, 2), QLFile::kNoError);
        file.Close();
    }
    const std::string bytes = ReadFile("refs.sav");
    // The same two bytes mean different obstacles in the two obstacle methods: 1 is the roof as a
    // projection area but the wall as a sight obstacle, although the wall was found by number 2.
    // The explicit length 8 keeps the zero bytes in the string.
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x02\x00\x01\x00\x01\x00\x01\x00", 8));
    EXPECT_EQ(bytes.substr(8, 8), std::string(8, '\xFF'));

    QLFile file("refs.sav", QLFile::kRead);
    LogCapture log;
    KRSector* s = nullptr;
    KRDoor* d = nullptr;
    KRSightObstacle* a = nullptr;
    KRSightObstacle* o = nullptr;
    auto read = [&] {
        // The targets start as non-null, so a null afterwards must come from the call. The reads
        // must follow the order of the writes, as they share one file position.
        s = grid.GetSector(0), d = door, a = roof, o = roof;
        return grid.SerializeSectorPointer(file, &s) && grid.SerializeDoorPointer(file, &d) &&
               grid.SerializeProjectionAreaPointer(file, &a) && grid.SerializeSightObstaclePointer(file, &o);
    };
    ASSERT_TRUE(read());
    EXPECT_EQ(s, sector);
    EXPECT_EQ(d, door);
    EXPECT_EQ(a, roof);
    EXPECT_EQ(o, wall);
    // The first round reads the 0xFFFF references, the second the 0x1234 ones. Both succeed with
    // null, so an unknown reference does not end the loading.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(read()) << i;
        EXPECT_EQ(s, nullptr);
        EXPECT_EQ(d, nullptr);
        EXPECT_EQ(a, nullptr);
        EXPECT_EQ(o, nullptr);
    }
    // One message for two null sectors: 0xFFFF is a regular "none" and stays silent, while 0x1234
    // is reported.
    EXPECT_EQ(log.Count("VERBOTEN : Serializing unknown sector."), 1u);
    EXPECT_FALSE(grid.SerializeSectorPointer(file, &s)) << "nothing left";
}

TEST_F(GridState, PatchReferencesAreIndicesInThePatchList) {
    // Patches are only named here: any two addresses stand for two.
    int first = 0, second = 0, stranger = 0;
    auto* patchA = reinterpret_cast<KRPatch*>(&first);
    auto* patchB = reinterpret_cast<KRPatch*>(&second);
    grid.mArrayPatches.InsertLast(patchA);
    grid.mArrayPatches.InsertLast(patchB);
    {
        QLFile file;
        ASSERT_EQ(file.Open("patches.sav", QLFile::kWriteNew), QLFile::kNoError);
        // The list is A at 0 and B at 1, so this order writes 1, 0xFFFF, 0xFFFF and 0: a patch
        // missing from the list is written just like null. The 2 added below is the first index
        // past the end.
        for (KRPatch* patch : {patchB, static_cast<KRPatch*>(nullptr), reinterpret_cast<KRPatch*>(&stranger), patchA})
            EXPECT_TRUE(grid.SerializePatchPointer(file, patch));
        uint16_t beyond = 2;
        EXPECT_EQ(file.Serialize(&beyond, 2), QLFile::kNoError);
        file.Close();
    }
    EXPECT_EQ(ReadFile("patches.sav"), std::string("\x01\x00\xFF\xFF\xFF\xFF\x00\x00\x02\x00", 10));

    QLFile file("patches.sav", QLFile::kRead);
    for (KRPatch* expected : {patchB, static_cast<KRPatch*>(nullptr), static_cast<KRPatch*>(nullptr), patchA,
                              static_cast<KRPatch*>(nullptr)}) {
        KRPatch* read = patchA;
        ASSERT_TRUE(grid.SerializePatchPointer(file, read));
        EXPECT_EQ(read, expected) << "an index past the list reads as none";
    }
    LogCapture log;
    KRPatch* kept = patchB;
    // A failed read leaves the caller's pointer as it was, unlike an unknown index, which sets it
    // to null.
    EXPECT_FALSE(grid.SerializePatchPointer(file, kept)) << "nothing left";
    EXPECT_EQ(kept, patchB);
    // The entries are addresses of local integers, so they are taken out before the grid is
    // destroyed.
    grid.mArrayPatches.Destroy();
}

TEST_F(GridState, ShadowZonesTimeOut) {
    EXPECT_FALSE(grid.UpdateShadowZones());
    grid.DisableShadowZone(2, 2);
    EXPECT_EQ(wall->mbActive, 0);
    EXPECT_TRUE(grid.UpdateShadowZones()) << "first switched off";
    EXPECT_FALSE(grid.UpdateShadowZones());
    // The first count of 2 has been through two updates and would end at the next one. Starting
    // again at 2 gives two more quiet updates and the return at the third: a count of n lasts
    // until update n + 1.
    grid.DisableShadowZone(2, 2);
    EXPECT_FALSE(grid.UpdateShadowZones()) << "a new count restarts it without a change";
    EXPECT_FALSE(grid.UpdateShadowZones());
    EXPECT_EQ(wall->mbActive, 0);
    EXPECT_TRUE(grid.UpdateShadowZones()) << "back on at the third update";
    EXPECT_EQ(wall->mbActive, 1);

    grid.DisableShadowZone(1, 0);
    EXPECT_TRUE(grid.UpdateShadowZones());
    EXPECT_EQ(roof->mbActive, 1) << "with no refresh to wait, the next update switches it on";
    for (uint32_t number : {0u, 3u, 999u}) grid.DisableShadowZone(number, 5);
    EXPECT_TRUE(grid.mListDisabledShadowZones.IsEmpty()) << "numbers that name no obstacle";
    EXPECT_FALSE(grid.UpdateShadowZones());
}

// The zone spans x 320 to 380 and y 20 to 80 on layer 0. Left out are the plain object, the actor
// at x = 200, the one on layer 1 and the one off the map; types 3 and 7 both count, in the order
// they were added.
TEST_F(GridState, OnlyActorsBecomeOccupants) {
    TestActor* inside = Add<TestActor>(3, 350, 50);
    Add<TestObject>(1, 350, 50);
    Add<TestActor>(3, 200, 50);
    Add<TestActor>(3, 350, 50, 1);
    Add<TestActor>(3, -20, 50);
    TestActor* human = Add<TestActor>(7, 330, 30);
    grid.InitializeScriptSectorOccupants();
    ASSERT_EQ(zone->mlistOccupants.Count(), 2);
    EXPECT_EQ(zone->mlistOccupants[0], inside);
    EXPECT_EQ(zone->mlistOccupants[1], human);
}

TEST_F(GridState, MapPointsInSpace) {
    QLGeoPoint3D point;
    grid.Convert2DTo3D(point, QLGeoPoint2D(200, 200), 1);
    EXPECT_TRUE(point.x == 200 && point.y == 200 && point.z == 0) << "open ground";
    // Height moves a point up the map: map y = y - z. The roof is 30 high, so map point (40, 10)
    // is (40, 40, 30) in space, as 40 - 30 = 10.
    grid.Convert2DTo3D(point, QLGeoPoint2D(40, 10), 1);
    EXPECT_NEAR(point.y, 40.0f, 1e-3f) << "the roof, seen at (40, 10)";
    EXPECT_NEAR(point.z, 30.0f, 1e-3f);

    // Starting from -1 shows that GetPlane writes the height even when it returns null; it is then
    // 0.
    float height = -1;
    EXPECT_EQ(grid.GetPlane(QLGeoPoint2D(40, 10), height), &roof->mTopPlane);
    EXPECT_FLOAT_EQ(height, 30.0f);
    EXPECT_EQ(grid.GetPlane(QLGeoPoint2D(200, 200), height), nullptr);
    EXPECT_EQ(height, 0.0f);
    height = -1;
    EXPECT_EQ(grid.GetPlane(QLGeoPoint2D(-5, 600), height), nullptr) << "off the map";
    EXPECT_EQ(height, 0.0f);

    KRposition position;
    position.mfX = 40;
    position.mfY = 10;
    point = grid.PositionToPoint3D(position);
    EXPECT_TRUE(point.x == 40 && point.y == 10 && point.z == 0) << "no sector";
    // The sector makes the difference: without one the point stays on the ground at y = 10, with
    // area 0 it is lifted onto the roof above that area.
    position.mpSector = grid.GetSector(0);
    point = grid.PositionToPoint3D(position);
    EXPECT_TRUE(point.x == 40 && point.y == 40 && point.z == 30) << "on the roof of area 0";

    QLGeoPoint3D onRoof(40, 40, 30);
    QLGeoBoundingBox2D unused;
    KRSector* sector = nullptr;
    uint16_t layer = 9;
    EXPECT_TRUE(grid.FindAutorizedPosition(onRoof, unused, sector, layer));
    EXPECT_EQ(layer, 0);
    EXPECT_EQ(sector, grid.GetSector(0));
    EXPECT_NEAR(onRoof.z, 30.0f, 1e-3f);
    // The search lifts the point by 5 before looking. On success z is set to the surface found,
    // here 30; on failure the lift stays, 100 + 5 = 105, so a caller needing the old height must
    // keep a copy.
    QLGeoPoint3D high(40, 40, 100);
    EXPECT_FALSE(grid.FindAutorizedPosition(high, unused, sector, layer)) << "nothing within reach";
    EXPECT_EQ(high.z, 105.0f) << "the point keeps its rise";
}

}  // namespace
