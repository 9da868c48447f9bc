// Reading a level file: the container's two passes and its checks, the
// engine's own hunks (background, misc), the element factory with its
// arrays and links, and the vehicle hunk. Levels are written from
// descriptions into "Data\Levels" of a fresh folder and read on a screen.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CampaignTestSupport.h"
#include "ActorWalkLevel.h"
#include "CatalogWriter.h"
#include "LevelDescription.h"
#include "LevelWriter.h"
#include "LittleEndianWriter.h"
#include "PictureSixteenWriter.h"
#include "SlideShowWriter.h"
#include "engine/QLFile.h"
#include "engine/QLRecordReader.h"
#include "game/KRglobalOptions.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/VardelloWinMain.h"
#include "game/characters/KRBrannock.h"
#include "game/characters/KRCharacterProfile.h"
#include "game/characters/KRElementActorPC.h"
#include "game/characters/KRPsychoanalyst.h"
#include "game/level/KRElementFactory.h"
#include "game/level/KREngine.h"
#include "game/level/KRManagerFactory.h"
#include "game/level/KRLoadingScreen.h"
#include "game/npc/KRArtificialIntelligence.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/objects/KRArmsTrader.h"
#include "game/objects/KRFirearm.h"
#include "game/objects/KRElementObject.h"
#include "game/objects/KRElementProjectile.h"
#include "game/scripting/KRScript.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRGridHunks.h"
#include "game/spatial/KRMask.h"
#include "game/spatial/KRPatch.h"
#include "game/spatial/KRSectorPatch.h"
#include "game/spatial/KRSightObstacle.h"
#include "game/sprite/KRSprite.h"
#include "game/spatial/KRLineDisplayOrder.h"

namespace {

// An item whose record is: in-play byte, owner index (i16), count (u16).
class TestItem : public KRElementObject {
public:
    // Returns the bytes consumed, 1 + 2 + 2 = 5, or -1 when the record ends early. The record
    // "0100" of the cut-element case holds two bytes, so the second read fails and the loader
    // refuses element 0.
    int LoadStateFromFile(QLRecordReader& record) override {
        uint8_t inPlay = 0;
        if (!record.Read(inPlay) || !record.Read(mwOwnerIndex) || !record.Read(muwCount)) return -1;
        // Stored only after the three reads succeeded, so a short record leaves the in-play flag
        // as it was.
        mbInPlay = inPlay;
        return 5;
    }
};

// A character with an empty record.
class TestPC : public KRElementActorPC {
public:
    // The type is passed in so that one class can play Tobin, Quintaro, a villain or a civilian;
    // the creators registered below differ only in this value.
    explicit TestPC(uint32_t type) { mulType = type; }
    const KRChange* MouseFocus(KRElement*) override { return nullptr; }
    const KRChange* MouseClicked(KRrawInput&, const QLGeoPoint2D&, uint16_t, KRElement*) override { return nullptr; }
    bool IsFocusable(const QLGeoPoint2D&, KRElement*, KRfocus) const override { return false; }
    const KRChange* Refresh(uint32_t, float, const QLGeoBoundingBox2D&, const KRrawInput&, uint32_t) override {
        return nullptr;
    }
    bool Hourglass() override { return true; }
    // Zero is a byte count here, not a failure: "element 0x0003" carries no record bytes, and the
    // return value has to agree with that.
    int LoadStateFromFile(QLRecordReader&) override { return 0; }
    uint16_t MyNumberIs() const override { return 0; }
};

// Brannock as the level builds him, made drawable.
class TestBrannock : public KRBrannock {
public:
    // The mouse, focus and refresh calls are stubbed, but LoadStateFromFile stays the inherited
    // one. The character record, the profile lookup and the work surfaces are therefore handled by
    // the game's own code.
    const KRChange* MouseFocus(KRElement*) override { return nullptr; }
    const KRChange* MouseClicked(KRrawInput&, const QLGeoPoint2D&, uint16_t, KRElement*) override { return nullptr; }
    bool IsFocusable(const QLGeoPoint2D&, KRElement*, KRfocus) const override { return false; }
    const KRChange* Refresh(uint32_t, float, const QLGeoBoundingBox2D&, const KRrawInput&, uint32_t) override {
        return nullptr;
    }
};

// Item record bytes as the description writes them.
std::string Item(bool inPlay, int16_t owner, uint16_t count) {
    // The longest text is "01 FFFF FFFF", 12 characters and the terminator, so 16 bytes are
    // enough.
    char text[16];
    // Both 16-bit values are written low byte first, as the record reader expects them.
    // Item(false, -1, 4) gives "00 FFFF 0400": not in play, no owner, count 4.
    std::snprintf(text, sizeof(text), "%02X %02X%02X %02X%02X", inPlay ? 1 : 0, owner & 0xFF, (owner >> 8) & 0xFF,
                  count & 0xFF, count >> 8);
    return text;
}

// Holds one engine, a log capture and a copy of the global options. The factories, the options and
// the loading screen are process-wide, so whatever SetUp or a test changes in them has to be
// undone in TearDown.
class KREngineLevelFileTest : public ScreenFolderTest {
protected:
    void SetUp() override {
        ScreenFolderTest::SetUp();
        // Copied before the first change, because TearDown puts this copy back and tests go on to
        // change folders, the level name and the nuke option.
        mSavedOptions = gGlobalOptions;
        gGlobalOptions.mstrLevelsFolder = "Data\\Levels";
        // The engine's managers as at start-up (the preview projectile too);
        // the test's own kinds replace the registered ones.
        VardelloRegisterEngineCreators();
        KRElementFactory::Register(0x0003, [](KREngine&, uint16_t) -> KRElement* { return new TestPC(KRelementTypeTobin); });
        KRElementFactory::Register(0x0005,
                                   [](KREngine&, uint16_t) -> KRElement* { return new TestPC(KRelementTypeQuintaro); });
        KRElementFactory::RegisterRange(0x1101, 0x1117, [](KREngine&, uint16_t) -> KRElement* { return new TestItem; });
        NewEngine();
    }
    void TearDown() override {
        // The engine goes first: it was built on a pointer to mManager, so it must be gone before
        // the base class tears the screen down.
        mEngine.reset();
        KRManagerFactory::UnregisterAll();
        // Kinds 0x0001, 0x0101 and 0x0102 are given creators inside single tests. They are dropped
        // after every test along with the others, so a new kind registered in a test must be added
        // here.
        for (uint16_t kind : {0x0001, 0x0003, 0x0005, 0x0101, 0x0102, 0x0301}) KRElementFactory::Unregister(kind);
        for (uint32_t kind = 0x1101; kind <= 0x1117; ++kind) KRElementFactory::Unregister(static_cast<uint16_t>(kind));
        gGlobalOptions = mSavedOptions;
        gLoadingScreen.Close();
        ScreenFolderTest::TearDown();
    }

    // One engine at a time: the path finder's tables are the process's.
    void NewEngine() {
        // The explicit reset matters: a plain assignment would build the new engine while the old
        // one still lived, and the two would share the path finder's tables for a moment.
        mEngine.reset();
        mEngine = std::make_unique<KREngine>(&mManager);
    }
    // Writes the level "Test" from a description; its bytes.
    Bytes Level(const std::string& description, const std::string& name = "test") {
        LevelDescription::Files files;
        std::string error;
        // EXPECT rather than ASSERT, since a fatal assertion needs a function returning void and
        // this one returns the level's bytes.
        EXPECT_TRUE(LevelDescription::Make(description, "", files, &error)) << error;
        Put("data/levels/" + name + ".krd", files.level);
        // The background is stored under its lower-case name: "picture Test" ends up in
        // data/levels/test.krm, while the level file keeps the spelling of the description. A
        // level without a background writes no picture.
        std::string picture = files.backgroundName;
        // The cast to unsigned char keeps tolower defined for characters with a negative value.
        for (char& c : picture) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (!picture.empty()) Put("data/levels/" + picture + ".krm", files.background);
        return files.level;
    }
    // Loads the level "test"; false with the log's lines as a failure.
    testing::AssertionResult Load(const std::string& description) {
        // The file is written anew on every call. A test that damages or removes a file after
        // writing it must call LoadStateFromFile itself, or this line would restore what it took
        // away.
        Level(description);
        // Cleared after the writing and before the load, so the log counts in the tests concern
        // this load alone.
        mLog.Clear();
        if (mEngine->LoadStateFromFile("test")) return testing::AssertionSuccess();
        return testing::AssertionFailure() << testing::PrintToString(mLog.Lines());
    }
    // One hunk's body read by an engine reader through a sub-reader.
    template <class Reader>
    int ReadBody(const Bytes& body, Reader reader) {
        // The body begins with the hunk's version. Callers strip the 8 bytes before it, the
        // four-letter tag and the 32-bit length, and the length does not count those 8 bytes.
        QLRecordReader hunk(body.data(), body.size(), "test.krd", "hunk");
        // Calls the engine's member function on the sub-reader and passes on its result, the
        // number of bytes it processed, which the tests compare with the body's size.
        return (mEngine.get()->*reader)(hunk);
    }

    KRglobalOptions mSavedOptions;
    std::unique_ptr<KREngine> mEngine;
    LogCapture mLog;
};

// The drift is given in tenths: -25 and 14 are read as -2.5 and 1.4. The body comes to 35 bytes,
// the figure that the length checks below rely on.
const char* const kMisc = "hunk MISC\n colours 1 2 3\n radius 350\n hearing 0.5\n key 255 0 0\n blend 90\n drift -25 14\n";

// A level of only unknown hunks is an empty level; what a damaged container
// gives is false with the file's name and the problem.
TEST_F(KREngineLevelFileTest, TheContainerIsCheckedBeforeAndWhileItIsRead) {
    // A null message skips the check of the log's text, and the cut defaults to none so that just
    // the row needing it has to name it.
    struct Case {
        const char* name;
        std::string description;  // "" writes no file
        bool result;
        const char* message;
        size_t cut = 0;  // bytes cut from the file's end
    };
    const std::string elem = "hunk ELEM\n";
    // The rows pair a description with the exact complaint. In "a reader one byte short" the raw
    // byte makes the hunk 36 bytes long while the reader uses 35, hence "(36 != 35)". The three
    // element-order rows share one message, because the element hunk may come once and must
    // precede both the vehicles and the buildings.
    const Case cases[] = {
        {"only unknown hunks", "hunk ABCD\n raw 010203\nhunk XY\nhunk PAX\n raw 00\n", true, nullptr},
        {"a patch hunk of another version", "hunk MOVE\n layer\n area 0,0 0,512 512,512 512,0\nhunk PAT version=9\n",
         false, "Version Check Failed on Hunk Patch (file version 9, expected version 10)."},
        {"a patch outside the background",
         "hunk MOVE\n layer\n area 0,0 0,512 512,512 512,0\nhunk PAT\n patch 7,7 2,1\n", false,
         "the patch rectangle (7, 7) + (2, 1) leaves the background"},
        {"no file", "", false, "Unable to locate state file"},
        {"a cut header", "hunk ABCD\n raw 0102\nhunk EFGH\n", false, nullptr, 6},
        {"a length beyond the file", "hunk ABCD length=100\n raw 0102\n", false, "Inconsistent level file"},
        {"a length of 2^31 and more", "hunk ABCD length=0x80000000\n", false, "Inconsistent level file"},
        {"a wrong version", "hunk MISC version=5\n", false, "Version Check Failed on Hunk Misc (file version 5"},
        {"a reader one byte short", "hunk MISC\n raw 00\n", false,
         "Processed and expected length are not matching in hunk MISC.(36 != 35)"},
        {"a second element hunk", elem + elem, false, "the element hunk must come once"},
        {"elements after the vehicles", "hunk CART\n" + elem, false, "the element hunk must come once"},
        {"elements after the buildings", "hunk MOVE\n layer\nhunk BUIL\n" + elem, false, "the element hunk must come once"},
        {"an unknown kind", "hunk ELEM\n element 0x1102 " + Item(true, -1, 0) + "\n element 0x2001 00\n", false,
         "Unknow object in hunk elem index=1"},
        {"an element's record cut", "hunk ELEM\n element 0x1102 0100\n", false, "element 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh engine for each row, so that what an earlier row loaded, or loaded in part,
        // cannot influence the next.
        NewEngine();
        // The previous row left its file behind. Without this the "no file" row would load that
        // one and never reach the complaint it expects.
        std::filesystem::remove("data/levels/test.krd");
        if (!c.description.empty()) {
            Bytes bytes = Level(c.description);
            // Takes the cut from the end and writes the file again; with a cut of 0 the same bytes
            // go back.
            bytes.resize(bytes.size() - c.cut);
            Put("data/levels/test.krd", bytes);
        }
        mLog.Clear();
        EXPECT_EQ(mEngine->LoadStateFromFile("test"), c.result);
        if (c.message != nullptr) {
            // Exactly one line: a refused load must report its reason, and must not report it a
            // second time on the way out.
            EXPECT_EQ(mLog.Count(c.message), 1u) << testing::PrintToString(mLog.Lines());
        }
        // Every refusal names the file.
        if (!c.result) {
            EXPECT_GE(mLog.Count("test.krd"), 1u) << testing::PrintToString(mLog.Lines());
        }
    }
}

// A vehicle count that the bytes left cannot hold (found by fuzz_level: an
// empty hunk of 32768 vehicles once loaded them all).
TEST_F(KREngineLevelFileTest, AVehicleCountBeyondTheBytesIsRefused) {
    LittleEndianWriter w;
    // Built by hand: tag, length 6, version 5 and a count of 0x8000, which is 32768. The length
    // covers just the version and the count, so the hunk is well formed as a container and no
    // bytes remain for a single vehicle.
    w.Raw("CART", 4).U32(6).U32(5).U16(0x8000);
    Put("data/levels/test.krd", w.bytes());
    EXPECT_FALSE(mEngine->LoadStateFromFile("test"));
    EXPECT_EQ(mLog.Count("hunk CART", "vehicles"), 1u) << testing::PrintToString(mLog.Lines());
    // The refusal has to come before the first vehicle is built, not after part of the list has
    // been filled.
    EXPECT_TRUE(mEngine->marrayMobiles.IsEmpty());
}

// One pixel of a surface as the CPU sees it.
uint16_t SurfacePixel(QLDrawManager& manager, uint32_t surface, int x, int y) {
    QLDrawViewport view;
    EXPECT_TRUE(manager.GetSurfaceViewport(surface, view, QLDrawManager::kLockRead));
    // Pixels lie row after row, so the index is y times the view's width plus x. In a view 512
    // wide, (190, 90) is 90 * 512 + 190 = 46270.
    const uint16_t pixel = view.mpPixels[static_cast<size_t>(y) * view.musWidth + static_cast<size_t>(x)];
    // The pixel is copied out before the release, because the view's memory may be used only while
    // the surface is locked.
    manager.ReleaseSurfaceViewport(view);
    return pixel;
}

// The patch hunk reads its patches into the grid; a blown wall's picture
// shows when it is applied.
TEST_F(KREngineLevelFileTest, APatchHunkFilesItsPatches) {
    // The patch rectangle is given in blocks of 64 pixels: position 2,1 and size 2,1 cover x 128
    // to 256 and y 64 to 128, the same area as the walkable polygon. The obstacle hunk precedes
    // the patch hunk, which refers to obstacle 0 by its index.
    ASSERT_TRUE(Load("hunk BGND\n picture yard\n size 512,512\n minimap 8,8\n"
                     "hunk MOVE\n layer\n area 0,0 0,512 512,512 512,0\n"
                     "hunk SGHT\n obstacle 140,70,0,40 140,110,0,40 250,110,0,40 250,70,0,40\n"
                     "hunk PAT\n patch 2,1 2,1 irreversible blown=0\n obstacles unapplied 0\n"
                     " walkable applied 128,64 128,128 256,128 256,64\n"
                     " trigger 128,130 128,190 256,190 256,130\n"));
    EXPECT_EQ(gLoadingScreen.mulCaption, 170u) << "the patch hunk's caption";
    KRFastFindGrid* grid = mEngine->mpFastFindGrid;
    ASSERT_EQ(grid->mArrayPatches.Count(), 1);
    KRPatch* patch = grid->mArrayPatches[0];
    ASSERT_NE(patch->mulSurface, 0u);
    ASSERT_NE(patch->mpSectorApplied, nullptr);
    // The sector for the applied state exists from the load on but stays inactive until the patch
    // is applied.
    EXPECT_EQ(patch->mpSectorApplied->mbActive, 0);
    ASSERT_EQ(patch->mlistObstaclesUnapplied.Count(), 1);
    const uint32_t background = mEngine->mulLevelPictureSurface;
    const uint16_t before = SurfacePixel(mManager, background, 190, 90);
    // The same spot as the background pixel, in the patch's own coordinates: the patch starts at
    // (128, 64), and 190 - 128 = 62, 90 - 64 = 26.
    const uint16_t picture = SurfacePixel(mManager, patch->mulSurface, 62, 26);
    // The two pixels must differ beforehand, or the comparison after Apply would hold even if
    // nothing had been drawn.
    EXPECT_NE(before, picture) << "the wall, and the ground where it stood";
    // One call does three things that the next lines check: it draws the picture into the
    // background surface, activates the applied sector and switches off the obstacle of the
    // unapplied state.
    patch->Apply();
    EXPECT_EQ(SurfacePixel(mManager, background, 190, 90), picture);
    EXPECT_EQ(patch->mpSectorApplied->mbActive, 1);
    EXPECT_EQ(patch->mlistObstaclesUnapplied[0]->mbActive, 0) << "the wall no longer stops sight";
}

// Two yards joined by doors that name the patch: the first is switched by
// it (locked for everyone but for villains while the patch is off, open to
// all but villains while it is on) and passing it does not apply the
// patch; the second is only linked. Applying and undoing switch the first
// door's locks; a game saved with the patch applied reads back with them.
const char* const kSwitchedDoorLevel =
    "hunk BGND\n picture yard\n size 512,512\n minimap 8,8\n"
    "hunk MOVE\n layer\n area 0,0 0,512 256,512 256,0\n area 256,0 256,512 512,512 512,0\n"
    "hunk PAT\n patch 1,1 1,1\n walkable applied 64,64 64,128 128,128 128,64\n"
    "hunk BUIL\n free\n"
    " door 0 first=240,100,0,0 middle=256,100,0,0 second=272,100,1,0 squad pickable others "
    "alternative=0,0,1,0 patch=0,0,1\n"
    " door 0 first=240,300,0,0 middle=256,300,0,0 second=272,300,1,0 patch=0,1,0\n";

TEST_F(KREngineLevelFileTest, ADoorNamingItsPatchIsSwitchedByIt) {
    ASSERT_TRUE(Load(kSwitchedDoorLevel));
    KRFastFindGrid* grid = mEngine->mpFastFindGrid;
    ASSERT_EQ(grid->mArrayPatches.Count(), 1);
    ASSERT_EQ(grid->mArrayDoors.Count(), 2);
    KRPatch* patch = grid->mArrayPatches[0];
    KRDoor* switched = grid->mArrayDoors[0];
    KRDoor* linked = grid->mArrayDoors[1];
    // Of the three numbers after "patch=", the first is the patch's index, the second makes the
    // link active and the third makes the patch switch the door. The first door has 0,0,1 and the
    // second 0,1,0, so each shows one of the two relations without the other.
    EXPECT_EQ(patch->mpSwitchedDoor, switched);
    EXPECT_EQ(switched->mpPatch, nullptr) << "its link is not active";
    EXPECT_EQ(linked->mpPatch, patch);
    using Locks = std::array<uint8_t, 4>;  // squad, lock-pickable, villains, others
    const auto locks = [](const KRDoor* door) {
        return Locks{door->mbLockedForSquad, door->mbLockPickable, door->mbLockedForVillains, door->mbLockedForOthers};
    };
    // The words "squad pickable others" give 1,1,0,1 in the order of Locks, and
    // "alternative=0,0,1,0" gives the second set. They differ in all four places, so a lock that
    // failed to switch would show.
    const Locks loaded{1, 1, 0, 1}, alternative{0, 0, 1, 0};
    EXPECT_EQ(locks(switched), loaded);
    EXPECT_EQ(locks(linked), (Locks{0, 0, 0, 0}));

    patch->Apply();
    ASSERT_EQ(patch->mbApplied, 1);
    EXPECT_EQ(locks(switched), alternative);
    EXPECT_EQ(locks(linked), (Locks{0, 0, 0, 0})) << "only the switched door changes";
    // This patch is not marked irreversible, so a second Apply undoes the first and the door gets
    // its loaded locks back.
    patch->Apply();
    ASSERT_EQ(patch->mbApplied, 0);
    EXPECT_EQ(locks(switched), loaded);

    // Saved applied, read into the level loaded afresh.
    patch->Apply();
    {
        // The inner block closes the file when it ends, so the save is complete before it is
        // opened for reading further down.
        QLFile file;
        ASSERT_EQ(file.Open("switched.sav", QLFile::kWriteNew), QLFile::kNoError);
        // Writer and reader are given the same version, so that the one Serialize function, used
        // in both directions, reads the layout it wrote.
        file.mlVersion = 295;
        ASSERT_TRUE(grid->Serialize(file));
    }
    // The new engine brings a new grid. The old grid, patch and door pointers are dead from here
    // on, which is why they are fetched again; the pointer to the linked door is not, and must not
    // be used below.
    NewEngine();
    ASSERT_TRUE(Load(kSwitchedDoorLevel));
    grid = mEngine->mpFastFindGrid;
    patch = grid->mArrayPatches[0];
    switched = grid->mArrayDoors[0];
    // The fresh level starts with the loaded locks, so the alternative ones seen after the read
    // can only come from the save.
    EXPECT_EQ(locks(switched), loaded);
    {
        QLFile file("switched.sav", QLFile::kRead);
        file.mlVersion = 295;
        ASSERT_TRUE(grid->Serialize(file));
    }
    EXPECT_EQ(patch->mbApplied, 1);
    EXPECT_EQ(locks(switched), alternative);
    // Undoing after the read shows that the restored state still knows both lock sets, not just
    // the one in force when the game was saved.
    patch->Apply();
    EXPECT_EQ(locks(switched), loaded) << "undone, the loaded locks come back";
}

TEST_F(KREngineLevelFileTest, HunksAreWeighedForTheLoadingScreen) {
    EXPECT_EQ(KREngine::GetHunkWeight(KRGridHunks::Tag("ELEM")), 10);
    EXPECT_EQ(KREngine::GetHunkWeight(KRGridHunks::Tag("FXBK")), 5);
    // One ELEM, one FXBK (skipped without sound) and three others.
    ASSERT_TRUE(Load("hunk ELEM\nhunk FXBK\n raw 00\nhunk ABCD\nhunk DLGS\nhunk MISC\n"));
    // 10 for ELEM, 5 for FXBK and 1 for each of the three others make 18. The values are small
    // whole numbers, so comparing floats exactly is fine.
    EXPECT_EQ(gLoadingScreen.mfTotal, 18.0f);
    // Progress reaches the total although two of the hunks are not processed: a skipped hunk must
    // still add its weight, or the bar would stop short.
    EXPECT_EQ(gLoadingScreen.mfProgress, 18.0f);
    EXPECT_EQ(gLoadingScreen.mulCaption, 175u) << "the last hunk's caption";
}

TEST_F(KREngineLevelFileTest, TheAlternateBodyPointsFollowTheLevelName) {
    // The match is narrower than ignoring case: "level_25" and "Level_25" count, "LEVEL_25" does
    // not. "Level_250" guards against comparing just the beginning of the name.
    for (const auto& [name, flag] : std::vector<std::pair<std::string, bool>>{
             {"level_25", true}, {"Level_25", true}, {"LEVEL_25", false}, {"Level_250", false}, {"test", false}}) {
        NewEngine();
        // Set to the opposite of what is expected, so that the load has to write the flag in both
        // directions and a leftover value cannot pass.
        mEngine->mbAlternateBodyPoints = !flag;
        Level("hunk ABCD\n", name);
        mEngine->LoadStateFromFile(name);
        EXPECT_EQ(mEngine->mbAlternateBodyPoints != 0, flag) << name;
    }
}

TEST_F(KREngineLevelFileTest, TheMiscHunkSetsTheLevelsPropertiesAndWhatOthersRead) {
    Bytes file;
    ASSERT_TRUE(LevelDescription::Parse(kMisc, file));
    // Drops the tag and the length, 4 bytes each, because the reader under test starts at the
    // hunk's version.
    const Bytes body(file.begin() + 8, file.end());
    ASSERT_EQ(body.size(), 35u);
    EXPECT_EQ(ReadBody(body, &KREngine::LoadMiscFromFile), 35);
    EXPECT_EQ(mEngine->mFrameHolder.muwQuickActionStrength, 90);
    EXPECT_EQ(mEngine->mvBalloonDrift.x, -2.5f);
    EXPECT_EQ(mEngine->mvBalloonDrift.y, 1.4f);
    ASSERT_NE(mEngine->mpPreviewProjectile.get(), nullptr);
    // The drift goes to two places, the engine and the preview projectile it owns, and both must
    // agree.
    EXPECT_EQ(mEngine->mpPreviewProjectile->mvDrift.x, -2.5f);
    EXPECT_EQ(mEngine->mpPreviewProjectile->mvDrift.y, 1.4f);
    // The view radius, the hearing factor and the colours are static members. They belong to no
    // engine and keep their values until another misc hunk overwrites them.
    EXPECT_EQ(KRArtificialIntelligence::muwStandardViewPolygonRadius, 350);
    EXPECT_EQ(KRElementActorNPC::mfHearingFactor, 0.5f);
    EXPECT_EQ(KRElementActorNPC::mulColors[0], 1u);
    // The description gives three colours; index 3 lies past them, and its value does not come
    // from the description.
    EXPECT_EQ(KRElementActorNPC::mulColors[3], 0xFFA0FFu);
    EXPECT_EQ(KRElementActorNPC::mulCivilianColors[2], 0x618EFFu);
    // Red 255 with no green or blue fills the top five bits of the 16-bit colour, 0xF800.
    EXPECT_EQ(mEngine->muwKeyColour, 0xF800);
    EXPECT_EQ(mEngine->mbNight, 0);
    EXPECT_EQ(mEngine->mbThunderStorm, 0);

    // Night and storm make the body 4 bytes longer than the first one, 39 instead of 35. The
    // reader's return value must follow that, since the container compares it with the hunk's
    // length.
    ASSERT_TRUE(LevelDescription::Parse("hunk MISC\n hearing 0\n night 40\n storm 100 300\n", file));
    const Bytes storm(file.begin() + 8, file.end());
    ASSERT_EQ(storm.size(), 39u);
    mLog.Clear();
    EXPECT_EQ(ReadBody(storm, &KREngine::LoadMiscFromFile), 39);
    // A hearing factor of 0 is not kept: it is replaced by 0.75 and the replacement is logged. The
    // log was cleared above, so the line belongs to this read.
    EXPECT_EQ(mLog.Count("Hearing coeff imported as 0, forced to 0.75"), 1u);
    EXPECT_EQ(KRElementActorNPC::mfHearingFactor, 0.75f);
    EXPECT_EQ(mEngine->mbNight, 1);
    EXPECT_EQ(mEngine->mubNightBrightness, 40);
    EXPECT_EQ(mEngine->mbThunderStorm, 1);
    EXPECT_EQ(mEngine->muwStormMinTicks, 100);
    EXPECT_EQ(mEngine->muwStormMaxTicks, 300);

    // The low byte is red and goes to the top 5 bits, green keeps 6 bits in the middle, and blue
    // ends in the low 5. In 0xFF070307 the bytes 07, 03 and 07 lose their last 3, 2 and 3 bits and
    // become 0, and the top byte is ignored.
    for (const auto& [colour, packed] : std::vector<std::pair<uint32_t, uint16_t>>{
             {0xFFFFFF, 0xFFFF}, {0x0000FF, 0xF800}, {0x00FF00, 0x07E0}, {0xFF0000, 0x001F}, {0xFF070307, 0x0000}})
        EXPECT_EQ(KREngine::ConvertKeyColour(colour), packed) << std::hex << colour;
}

TEST_F(KREngineLevelFileTest, TheBackgroundSizesTheMapAndTheGridAndMakesBothSurfaces) {
    ASSERT_TRUE(Load("hunk BGND\n picture Test\n size 200,130\n minimap 50,32\n"));
    EXPECT_EQ(mEngine->mvMapSize.x, 200.0f);
    EXPECT_EQ(mEngine->mvMapSize.y, 130.0f);
    // The counts fit blocks of 64 pixels with the remainder dropped: 200 / 64 gives 3 and 130 / 64
    // gives 2.
    EXPECT_EQ(mEngine->mpFastFindGrid->muwWidthInBlocks, 3);
    EXPECT_EQ(mEngine->mpFastFindGrid->muwHeightInBlocks, 2);
    ASSERT_NE(mEngine->mulLevelPictureSurface, 0u);
    ASSERT_NE(mEngine->mulMinimapSurface, 0u);
    EXPECT_EQ(mManager.GetWidth(mEngine->mulLevelPictureSurface), 200u);
    EXPECT_EQ(mManager.GetHeight(mEngine->mulMinimapSurface), 32u);

    NewEngine();
    Level("hunk BGND\n picture Other\n size 64,64\n minimap 8,8\n");
    // The level file still names its picture, but the picture is gone. LoadStateFromFile is called
    // directly below because Load would write the picture again.
    std::filesystem::remove("data/levels/other.krm");
    mLog.Clear();
    EXPECT_FALSE(mEngine->LoadStateFromFile("test")) << "the picture file is missing";
    // The message keeps the spelling from the level file, "Other", although the file on disk had a
    // lower-case name.
    EXPECT_EQ(mLog.Count("Other.krm cannot be loaded"), 1u) << testing::PrintToString(mLog.Lines());
}

TEST_F(KREngineLevelFileTest, EmptyElementAndVehicleHunksStillRebuildTheirLists) {
    // A static left at a nonzero value on purpose, so that the 0 found after both reads shows a
    // reset and not an untouched counter.
    KRLineDisplayOrder::mulNumberOfZones = 7;
    Bytes file;
    ASSERT_TRUE(LevelDescription::Parse("hunk ELEM\nhunk CART\n", file));
    // Each empty hunk is 8 bytes of tag and length and a 6-byte body, version and zero count. The
    // first body is bytes 8 to 13, the second header 14 to 21, and the second body starts at 22.
    const Bytes elem(file.begin() + 8, file.begin() + 14);
    const Bytes cart(file.begin() + 22, file.end());
    auto* stale = new TestPC(KRelementTypeTobin);
    mEngine->mpTobin = stale;
    // Fills the list while mpTobin is set; afterwards the character is deleted and the list holds
    // a dead pointer. The element hunk must rebuild the list without looking through that pointer,
    // even with no element to read.
    mEngine->GetActorsPC();
    mEngine->mpTobin = nullptr;
    delete stale;
    EXPECT_EQ(ReadBody(elem, &KREngine::LoadElemFromFile), 6);
    EXPECT_TRUE(mEngine->mlistPC.IsEmpty());
    EXPECT_EQ(ReadBody(cart, &KREngine::LoadMobileElementsFromFile), 6);
    EXPECT_EQ(KRLineDisplayOrder::mulNumberOfZones, 0u);
    EXPECT_TRUE(mEngine->marrayElements.IsEmpty());
    EXPECT_TRUE(mEngine->marrayTemplates.IsEmpty());
}

// Each record builds its kind, registers with the script and goes to the
// elements or the templates; the characters' links skip absent characters.
TEST_F(KREngineLevelFileTest, TheElementFactoryPlacesAndLinksEveryRecord) {
    // Links are made as the records are read, so order matters. The first item precedes Tobin and
    // links to nobody, while the two after him compete for the same slot. Owner indices count the
    // placed elements, not the records: Tobin is record 1 but element 0, because record 0 became a
    // template.
    ASSERT_TRUE(Load("hunk ELEM\n"
                     " element 0x1101 " + Item(false, -1, 4) + "\n"  // Tobin absent: no link
                     " element 0x0003\n"                               // Tobin
                     " element 0x1101 " + Item(false, -1, 6) + "\n"  // linked
                     " element 0x1101 " + Item(false, -1, 9) + "\n"  // linked, wins
                     " element 0x1104 " + Item(false, -1, 0) + "\n"  // carried
                     " element 0x110B " + Item(true, 0, 0) + "\n"    // owner: Tobin, at elements 0
                     " element 0x110B " + Item(true, 40, 0) + "\n"   // owner not placed: ignored
                     " element 0x110D " + Item(true, -1, 3) + "\n"   // in play: elements, no link
                     " element 0x0005\n"                               // Quintaro
                     " element 0x110D " + Item(false, -1, 5) + "\n"  // carried: Quintaro's second
                     "hunk CART\n"));
    KREngine& e = *mEngine;
    ASSERT_EQ(KRScript::marrayElement.Count(), 10);
    // The script keeps the records in file order, templates included, so an index here is the
    // record's position in the hunk.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(KRScript::marrayElement[i]->mwScriptIndex, i);
    EXPECT_EQ(KRScript::marrayElement[4]->muwKind, 0x1104);

    auto* tobin = dynamic_cast<TestPC*>(KRScript::marrayElement[1]);
    auto* quintaro = dynamic_cast<TestPC*>(KRScript::marrayElement[8]);
    ASSERT_NE(tobin, nullptr);
    EXPECT_EQ(e.mpTobin, tobin);
    EXPECT_EQ(e.mpQuintaro, quintaro);
    EXPECT_EQ(e.mlistPC.Count(), 2);

    const std::vector<KRElement*> templates = {KRScript::marrayElement[0], KRScript::marrayElement[2],
                                               KRScript::marrayElement[3], KRScript::marrayElement[9]};
    // The templates are records 0, 2, 3 and 9, the items of kinds 0x1101 and 0x110D that are not
    // in play. Record 4 is not in play either, yet it goes to the elements, so the flag alone does
    // not decide the place.
    ASSERT_EQ(e.marrayTemplates.Count(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(e.marrayTemplates[i], templates[static_cast<size_t>(i)]) << i;
    ASSERT_EQ(e.marrayElements.Count(), 6);
    EXPECT_EQ(e.marrayElements[0], tobin);
    EXPECT_EQ(e.marrayElements[5], quintaro);

    EXPECT_EQ(tobin->mapItem[0], KRScript::marrayElement[3]) << "the later of two items wins";
    // The count is replaced and not summed: 9 from the last item, not 6 + 9.
    EXPECT_EQ(tobin->mauwItemCount[0], 9);
    // For the two kinds linked to Tobin here, the slot is the kind less 0x1101: 0x1101 goes to
    // slot 0 and 0x1104 to slot 3.
    EXPECT_EQ(tobin->mapItem[3], KRScript::marrayElement[4]);
    EXPECT_EQ(tobin->mabItemCarried[3], 1);
    EXPECT_EQ(tobin->mpCarriedObject, KRScript::marrayElement[5]);
    EXPECT_EQ(tobin->mbCarryingObject, 1);
    // Record 7 is of the same kind but in play, so it gave Quintaro nothing; his second item and
    // its count of 5 come from record 9.
    EXPECT_EQ(quintaro->mpSecondItem, KRScript::marrayElement[9]);
    EXPECT_EQ(quintaro->muwSecondCount, 5);
    EXPECT_EQ(dynamic_cast<KRElementObject*>(KRScript::marrayElement[7])->muwObjectType, 15);
    // Counts the six placed elements; the four templates are left out.
    EXPECT_EQ(e.mulLevelElementCount, 6u);
}

// A stick of dynamite is Tobin's template whether the level has it in play
// or not (unlike a stone): a later one, lying in the level, takes the
// template's place and gives its quantity as his count.
TEST_F(KREngineLevelFileTest, ADynamiteStickInPlayIsTobinsTemplateToo) {
    ASSERT_TRUE(Load("hunk ELEM\n"
                     " element 0x0003\n"
                     " element 0x1101 " + Item(false, -1, 6) + "\n"  // carried
                     " element 0x1101 " + Item(true, -1, 1) + "\n"   // in play
                     "hunk CART\n"));
    KREngine& e = *mEngine;
    auto* tobin = dynamic_cast<TestPC*>(KRScript::marrayElement[0]);
    ASSERT_NE(tobin, nullptr);
    ASSERT_EQ(e.marrayTemplates.Count(), 2);
    EXPECT_EQ(e.marrayTemplates[1], KRScript::marrayElement[2]);
    ASSERT_EQ(e.marrayElements.Count(), 1) << "neither is ticked nor drawn";
    // The slot points at record 2, the stick in play, though the carried one had filled it first.
    EXPECT_EQ(tobin->mapItem[0], KRScript::marrayElement[2]);
    // The later quantity replaces the earlier one, so the count is 1 and not 6 + 1.
    EXPECT_EQ(tobin->mauwItemCount[0], 1);
}

// The load reads the weapon catalogue and the psychology compendium before
// any hunk: the characters the element hunk builds find their profile and
// firearm. Without the files the catalogues are empty and the level loads.
TEST_F(KREngineLevelFileTest, TheCataloguesAreLoadedBeforeTheHunks) {
    gGlobalOptions.mstrConfigurationFolder = "Data\\Configuration";
    CatalogFile weapons;
    ASSERT_TRUE(CatalogFile::Parse("weapons\nfirearm 3 Revolver range=460\nfirearm -2 Rifle\n", weapons, nullptr));
    CatalogFile characters;
    ASSERT_TRUE(CatalogFile::Parse("characters\ncharacter -3 Tobin weapon=3\n", characters, nullptr));
    Put("data/configuration/weapons.dat", weapons.Build());
    Put("data/configuration/characters.dat", characters.Build());
    // Static, so that the creator can write to it without capturing anything. It outlives the
    // test, hence the reset on the next line, without which a repeated run could see the old 460.
    static int32_t sSeenRange;
    sSeenRange = 0;
    // Replaces the creator from SetUp for this test. It looks things up at the moment the element
    // hunk builds Tobin, which is what proves that the catalogues were there by then.
    KRElementFactory::Register(0x0003, [](KREngine&, uint16_t) -> KRElement* {
        // Catalogue numbers can be negative while the lookup takes an unsigned value, so -3 is
        // passed as 0xFFFFFFFD.
        const KRCharacterProfile* profile =
            KRPsychoanalyst::mpTheOnlyPsychoanalistInTown->GetCharacterFromCompendium(static_cast<uint32_t>(-3));
        if (profile != nullptr)
            sSeenRange = KRArmsTrader::mpTheOnlyArmstraderInTown
                             ->GetFirearmFromCatalog(static_cast<uint32_t>(profile->mlWeaponID))
                             ->mlRange;
        return new TestPC(KRelementTypeTobin);
    });
    ASSERT_TRUE(Load("hunk ELEM\n element 0x0003\nhunk CART\n"));
    EXPECT_EQ(sSeenRange, 460) << "Tobin's profile and firearm were there when he was built";
    // The rifle's line names no range, so 1500 is the value a firearm gets when the catalogue says
    // nothing.
    EXPECT_EQ(KRArmsTrader::mpTheOnlyArmstraderInTown->QuickGetSpecialFirearm(-2)->mlRange, 1500);
    EXPECT_EQ(mLog.Count("Unable to locate"), 0u) << testing::PrintToString(mLog.Lines());

    std::filesystem::remove_all("data/configuration");
    // The counts of 0 below show that the catalogues filled by the first load do not carry over to
    // the new engine.
    NewEngine();
    ASSERT_TRUE(Load("hunk ELEM\nhunk CART\n"));
    EXPECT_EQ(KRArmsTrader::mpTheOnlyArmstraderInTown->GetNumberOfFirearms(), 0);
    EXPECT_EQ(KRPsychoanalyst::mpTheOnlyPsychoanalistInTown->GetNumberOfProfiles(), 0);
    EXPECT_EQ(mLog.Count("Unable to locate weapon profile file"), 1u);
    EXPECT_EQ(mLog.Count("Unable to locate character profile file"), 1u);
}

// A character line writes its kind and the character's record; a kind
// outside 1 to 6, a missing point or an unknown option is refused.
TEST_F(KREngineLevelFileTest, CharacterLinesWriteCharacterRecords) {
    Bytes file;
    std::string error;
    ASSERT_TRUE(LevelDescription::Parse(
        "hunk ELEM\n character 4 hero walk 10,-20 level=1 sector=3 direction=5 skip=2 action=16\n", file, &error))
        << error;
    LevelWriter::Character character;
    character.file = "hero";
    character.profile = "walk";
    character.x = 10;
    character.y = -20;
    character.level = 1;
    character.sector = 3;
    character.direction = 5;
    character.skipped = {0xEE, 0xEE};
    character.action = 16;
    LittleEndianWriter body;
    // The expected body by hand: version 28, one element, kind 4, then the record. Kind and record
    // come from separate places, so a slip in either shows.
    body.U32(28).U16(1).U16(4).Raw(LevelWriter::CharacterRecord(character));
    // Checked first because the next line starts at byte 8, past the tag and the length, and would
    // run off a shorter file.
    ASSERT_GE(file.size(), 8u);
    EXPECT_EQ(Bytes(file.begin() + 8, file.end()), body.bytes());

    // 7 and 0 lie just outside the allowed kinds; the other lines lack the point, give skip a
    // value that is no number, or use an unknown word.
    for (const char* line : {"character 7 hero walk 1,2", "character 0 hero walk 1,2", "character 1 hero walk",
                             "character 1 hero walk 1,2 skip=x", "character 1 hero walk 1,2 mounted"}) {
        error.clear();
        EXPECT_FALSE(LevelDescription::Parse(std::string("hunk ELEM\n") + line + "\n", file, &error)) << line;
        EXPECT_EQ(error.rfind("line 2: character KIND FILE PROFILE", 0), 0u) << line << ": " << error;
    }
}

// A character of the level file takes its profile and firearm from the
// catalogues read first, its record (sprite, skipped bytes, start action)
// and two work surfaces, the second 4 pixels wider. Without its profile
// the level is refused, naming the character and the profile.
TEST_F(KREngineLevelFileTest, ACharacterIsBuiltWithItsProfileOrTheLevelIsRefused) {
    gGlobalOptions.mstrConfigurationFolder = "Data\\Configuration";
    gGlobalOptions.mstrCharactersFolder = "Data\\Characters";
    CatalogFile weapons;
    ASSERT_TRUE(CatalogFile::Parse("weapons\nfirearm 3 Revolver magazine=8\n", weapons, nullptr));
    Put("data/configuration/weapons.dat", weapons.Build());
    Put("data/characters/walker.krf", ActorWalkerSprite());
    // The real character class is needed here, because TestPC reads no record and so would never
    // ask for a profile.
    KRElementFactory::Register(0x0001, [](KREngine&, uint16_t) -> KRElement* { return new TestBrannock; });
    const char* const level = "hunk ELEM\n character 1 walker walk 120,90 skip=3 action=7\nhunk CART\n";

    CatalogFile characters;
    ASSERT_TRUE(CatalogFile::Parse("characters\ncharacter -2 Brannock weapon=3\n", characters, nullptr));
    Put("data/configuration/characters.dat", characters.Build());
    ASSERT_TRUE(Load(level));
    KRElementActorPC* brannock = mEngine->mpBrannock;
    ASSERT_NE(brannock, nullptr);
    // The 8 travels through both catalogues: profile -2 names weapon 3, and firearm 3 has a
    // magazine of 8.
    EXPECT_EQ(brannock->muwMagazineSize, 8);
    EXPECT_EQ(brannock->mulInitialAction, 7u);
    ASSERT_NE(brannock->mulDrawSurface, KRElement::kNoSurface);
    ASSERT_NE(brannock->mulDrawSurface2, KRElement::kNoSurface);
    EXPECT_EQ(mManager.GetWidth(brannock->mulDrawSurface), brannock->mpSprite->muwMaxWidth);
    EXPECT_EQ(mManager.GetHeight(brannock->mulDrawSurface), brannock->mpSprite->muwMaxHeight);
    EXPECT_EQ(mManager.GetWidth(brannock->mulDrawSurface2), brannock->mpSprite->muwMaxWidth + 4);
    EXPECT_EQ(mManager.GetHeight(brannock->mulDrawSurface2), brannock->mpSprite->muwMaxHeight);
    // The start action was stored by the load and takes effect on the sprite only in this call:
    // action 7 gives the lying posture and becomes the idle animation.
    mEngine->LastMinuteInitializationsPC();
    EXPECT_EQ(brannock->mpSprite->mulPosture, 2u) << "lying";
    EXPECT_EQ(brannock->meIdleAnimation, 7u);

    CatalogFile others;
    // This compendium is valid but holds just Tobin, number -3, so the lookup of Brannock's -2
    // fails while the files themselves load without trouble.
    ASSERT_TRUE(CatalogFile::Parse("characters\ncharacter -3 Tobin weapon=3\n", others, nullptr));
    Put("data/configuration/characters.dat", others.Build());
    NewEngine();
    EXPECT_FALSE(Load(level));
    EXPECT_EQ(mLog.Count("Brannock: the character compendium has no profile -2"), 1u)
        << testing::PrintToString(mLog.Lines());
}

// With the nuke option every NPC placed, villain or civilian, is handed a
// bullet command of its own; characters and items are spared.
TEST_F(KREngineLevelFileTest, TheNukeOptionShootsEveryNPCOnceLoaded) {
    KRElementFactory::Register(0x0101, [](KREngine&, uint16_t) -> KRElement* { return new TestPC(KRelementTypeVillain); });
    KRElementFactory::Register(0x0102,
                               [](KREngine&, uint16_t) -> KRElement* { return new TestPC(KRelementTypeCivilian); });
    // Records 0 and 3 are the villain and the civilian, with Tobin and an item between them. The
    // order shows that the choice goes by type and not by position.
    const std::string level = "hunk ELEM\n element 0x0101\n element 0x0003\n element 0x1104 " + Item(true, -1, 0) +
                              "\n element 0x0102\n";
    for (const bool nuke : {false, true}) {
        NewEngine();
        // Set before the load, since the commands are launched as part of it. TearDown restores
        // the option.
        gGlobalOptions.mbNukeOption = nuke;
        ASSERT_TRUE(Load(level)) << nuke;
        std::vector<KRSequenceElement*> launched;
        // Flattens the sequences into one list, because the test asks who is shot and in what
        // order, not how the commands are grouped.
        for (const KRSequence* sequence : mEngine->mpSequenceManager->mlstSequences)
            for (KRSequenceElement* element : sequence->mlstElements) launched.push_back(element);
        if (!nuke) {
            EXPECT_TRUE(launched.empty());
            continue;
        }
        // Fatal on a wrong size, because the loop below indexes two entries.
        ASSERT_EQ(launched.size(), 2u);
        const KRElement* npcs[] = {KRScript::marrayElement[0], KRScript::marrayElement[3]};
        for (size_t i = 0; i < 2; ++i) {
            const KRSequenceElement& shot = *launched[i];
            EXPECT_EQ(shot.mpSubject, npcs[i]) << i;
            EXPECT_EQ(shot.meCommand, KRcommandBullet);
            EXPECT_EQ(shot.muwStep, 1);
            EXPECT_EQ(shot.mPoint, QLGeoPoint2D(0, 0));
            EXPECT_EQ(shot.mpTarget, nullptr);
            EXPECT_EQ(shot.muwParameter1, 1000);
            EXPECT_EQ(shot.muwParameter2, 1000);
            EXPECT_EQ(shot.muwParameter3, 0);
            EXPECT_EQ(shot.muwParameter4, 0);
        }
    }
}

// An effect line writes kind 0x1001 and the effect's record; a line that
// misses its point or has an unknown option is refused with its number.
TEST_F(KREngineLevelFileTest, EffectLinesWriteEffectRecords) {
    Bytes file;
    std::string error;
    ASSERT_TRUE(LevelDescription::Parse("hunk ELEM\n effect fx_fire play 10,-20 height=5 blend=2 inactive always\n",
                                        file, &error))
        << error;
    LevelWriter::Effect effect;
    effect.file = "fx_fire";
    effect.profile = "play";
    effect.x = 10;
    effect.y = -20;
    effect.height = 5;
    effect.blend = 2;
    // The words "inactive" and "always" are flags without a value: the first clears active, the
    // second sets alwaysDrawn.
    effect.active = 0;
    effect.alwaysDrawn = 1;
    LittleEndianWriter body;
    body.U32(28).U16(1).U16(0x1001).Raw(LevelWriter::EffectRecord(effect));
    ASSERT_GE(file.size(), 8u);
    EXPECT_EQ(Bytes(file.begin() + 8, file.end()), body.bytes());

    // The lines break one rule each: no point, half a point, a height that is no number, a blend
    // out of range, an unknown word, and a flag given a value.
    for (const char* line : {"effect fx_fire play", "effect fx_fire play 1", "effect fx_fire play 1,2 height=x",
                             "effect fx_fire play 1,2 blend=300", "effect fx_fire play 1,2 lit",
                             "effect fx_fire play 1,2 always=1"}) {
        error.clear();
        EXPECT_FALSE(LevelDescription::Parse(std::string("hunk ELEM\n") + line + "\n", file, &error)) << line;
        EXPECT_EQ(error.rfind("line 2: effect FILE PROFILE", 0), 0u) << line << ": " << error;
    }
}

// The load reads the level's strings file after its hunks; without one the
// level still loads, and the report names what is missing.
TEST_F(KREngineLevelFileTest, TheLoadReadsTheLevelsScriptStrings) {
    // The strings file is chosen by this option and not by the name passed to the load. That is
    // why the second half can load the same level "test" and still find no strings.
    gGlobalOptions.mstrLevelName = "test";
    // Lines end at the newline alone. The carriage return before the second one stays in the
    // string, as the "two\r" below shows.
    Put("data/levels/test.stf", Bytes{'o', 'n', 'e', '\n', 't', 'w', 'o', '\r', '\n'});
    ASSERT_TRUE(Load("hunk MISC\n night 40\n"));
    ASSERT_EQ(KRScript::marrayString.Count(), 2);
    EXPECT_EQ(KRScript::marrayString[0], "one");
    EXPECT_EQ(KRScript::marrayString[1], "two\r");

    NewEngine();
    gGlobalOptions.mstrLevelName = "none";
    ASSERT_TRUE(Load("hunk MISC\n night 40\n"));
    // The string array is static, so 0 also shows that the two strings of the first load were
    // cleared although the new file could not be read.
    EXPECT_EQ(KRScript::marrayString.Count(), 0);
    EXPECT_EQ(mLog.Count("Unable to read string for the script"), 1u) << testing::PrintToString(mLog.Lines());
}

// What a level load gave: the background's and minimap's pixels and their
// surfaces' numbers counted from the load's start, the masks with their
// bytes and rows, and the elements' kinds.
struct LevelLoadResult {
    std::vector<uint16_t> background, minimap;
    // Stored relative to the start, because the draw manager keeps counting from load to load and
    // the absolute numbers would differ even when the loads behave alike.
    uint32_t backgroundNumber = 0, minimapNumber = 0;
    std::vector<std::vector<uint8_t>> masks;
    std::vector<uint16_t> kinds;
};

TEST_F(KREngineLevelFileTest, ALaterLoadOfALevelGivesWhatTheFirstGave) {
    // Loading pictures of the screen's size: the first load decodes them,
    // the later one takes what it kept.
    SlideShowWriter pak;
    for (int seed : {1, 2, 3}) {
        PictureSixteenWriter picture(640, 480);
        // The pattern depends on both coordinates and on the seed, so the three pictures differ
        // and a mix-up between them would change the pixels.
        for (uint16_t y = 0; y < 480; ++y)
            for (uint16_t x = 0; x < 640; ++x)
                picture.Set(x, y, static_cast<uint16_t>((x * 3 + y * 5 + seed) * 40503u >> 4));
        ASSERT_TRUE(pak.Add(picture));
    }
    Put("data/interface/loading.pak", pak.Build());
    // One mask of a scattered picture, the others full.
    std::vector<std::string> rows(20, std::string(33, '.'));
    // Two of any five neighbours in a row are set, because stepping x by 1 moves the remainder by
    // 2 and passes through all five values. Row 0 begins "#..#.".
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < 33; ++x)
            if ((x * 7 + y * 3) % 5 < 2) rows[y][x] = '#';
    std::string hex;
    // The description takes mask data as hexadecimal text, high digit first: the byte 0xA5 becomes
    // "A5".
    for (uint8_t byte : LevelWriter::MaskData(rows)) {
        static const char digits[] = "0123456789ABCDEF";
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    // Written once, so both loads read the same bytes. The third mask's box is 33 by 20, matching
    // the rows built above.
    Level(std::string(kMisc) + "hunk BGND\n picture Test\n size 256,192\n minimap 32,24\n"
          "hunk MOVE\n layer\n area 0,0 0,191 255,191 255,0\n"
          "hunk MASK\n layer\n mask 4 box=10,10,40,30\n mask 4 box=100,60,64,64\n mask 4 box=200,150,33,20 data=" + hex + "\n"
          "hunk ELEM\n element 0x0003\n element 0x1101 " + Item(false, -1, 2) + "\n");
    // Returns nothing and fills its argument, since ASSERT_TRUE needs a void function. The callers
    // wrap it in ASSERT_NO_FATAL_FAILURE, because a fatal failure in here would otherwise end just
    // this lambda.
    auto load = [&](LevelLoadResult& result) {
        NewEngine();
        // Read after NewEngine, so surfaces made while the engine was built do not count.
        const uint32_t start = mManager.mulNextSurface;
        mLog.Clear();
        ASSERT_TRUE(mEngine->LoadStateFromFile("test")) << testing::PrintToString(mLog.Lines());
        auto pixels = [&](uint32_t surface) {
            QLDrawViewport view;
            EXPECT_TRUE(mManager.GetSurfaceViewport(surface, view, QLDrawManager::kLockRead));
            // A full copy, because the view's pixels may not be used once it is released.
            std::vector<uint16_t> copy(view.mpPixels, view.mpPixels + size_t{view.musWidth} * view.musHeight);
            mManager.ReleaseSurfaceViewport(view);
            return copy;
        };
        result.background = pixels(mEngine->mulLevelPictureSurface);
        result.minimap = pixels(mEngine->mulMinimapSurface);
        result.backgroundNumber = mEngine->mulLevelPictureSurface - start;
        result.minimapNumber = mEngine->mulMinimapSurface - start;
        const KRgridList<KRMask>& masks = mEngine->mpFastFindGrid->mpLayers[0].mMasks;
        for (int i = 0; i < masks.muwCount; ++i) {
            const KRMask& mask = *masks.mpItems[i];
            // The declaration makes two vectors: bytes, which starts with the mask's stored data,
            // and the empty row used for decoding. The decoded rows are appended, so both the
            // stored form and what it unpacks to are compared.
            std::vector<uint8_t> bytes(mask.Data(), mask.Data() + mask.muwDataSize), row;
            // DecodeRow returns false past the last row, which ends the loop.
            for (uint32_t y = 0; mask.DecodeRow(y, row); ++y) bytes.insert(bytes.end(), row.begin(), row.end());
            result.masks.push_back(bytes);
        }
        for (const KRElement* element : mEngine->marrayElements) result.kinds.push_back(element->muwKind);
    };
    LevelLoadResult first, later;
    ASSERT_NO_FATAL_FAILURE(load(first));
    ASSERT_NE(gLoadingScreen.mpDecoded, nullptr);
    // The loading screen is global and outlives the engine, so an unchanged address after the
    // second load means the pictures were not decoded again.
    const auto* kept = gLoadingScreen.mpDecoded.get();
    ASSERT_NO_FATAL_FAILURE(load(later));
    EXPECT_EQ(gLoadingScreen.mpDecoded.get(), kept) << "the later load took the kept pictures";

    ASSERT_EQ(first.masks.size(), 3u);
    // 64 * 8 is the size of a 64 by 64 picture at one bit per pixel. This check and the next keep
    // the comparisons below from passing on empty results.
    EXPECT_GT(first.masks[1].size(), 64u * 8u) << "the masks hold pictures";
    EXPECT_FALSE(first.kinds.empty());
    // Compared with == inside EXPECT_TRUE so that a mismatch does not print 256 * 192 = 49152
    // pixels.
    EXPECT_TRUE(later.background == first.background);
    EXPECT_TRUE(later.minimap == first.minimap);
    EXPECT_EQ(later.backgroundNumber, first.backgroundNumber);
    EXPECT_EQ(later.minimapNumber, first.minimapNumber);
    EXPECT_TRUE(later.masks == first.masks);
    EXPECT_EQ(later.kinds, first.kinds);
}

// A level cut anywhere fails cleanly or loads what is whole.
TEST_F(KREngineLevelFileTest, ALevelCutAtEverySixteenthNeverCrashes) {
    const Bytes whole = Level(std::string(kMisc) + "hunk BGND\n picture Test\n size 128,128\n minimap 16,16\n"
                              "hunk ELEM\n element 0x0003\n element 0x1101 " + Item(false, -1, 2) +
                              "\nhunk DLGS\n tables 5 6\n dialogue\n line 1 2\n");
    for (size_t part = 0; part < 16; ++part) {
        NewEngine();
        // Multiplying before dividing spreads the cuts over the whole length. Part 0 gives an
        // empty file, and part 15 still lacks the last sixteenth, so the complete level is not
        // among them.
        Put("data/levels/cut.krd", Bytes(whole.begin(), whole.begin() + static_cast<long>(whole.size() * part / 16)));
        // The result is not checked: a cut that falls between two hunks may leave a level that
        // loads. The test asks that the call returns.
        mEngine->LoadStateFromFile("cut");
    }
    NewEngine();
    mLog.Clear();
    // The cut copies went to "cut.krd", so "test.krd" is still whole. Its load must succeed after
    // the sixteen attempts, which shows that they left no harmful state behind in the process.
    EXPECT_TRUE(mEngine->LoadStateFromFile("test")) << testing::PrintToString(mLog.Lines());
}

}  // namespace
