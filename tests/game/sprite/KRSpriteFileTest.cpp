// Sprite files and the element record's sprite part: profiles, rows and
// their tables, the position part of each kind, the saved section, and
// damaged files and records refused with the file named.
#include <gtest/gtest.h>

#include <string>

#include "DataFolderTest.h"
#include "LogCapture.h"
#include "SpriteWriter.h"
#include "engine/QLFile.h"
#include "game/KRglobalOptions.h"
#include "game/level/KREngine.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRPathFinder.h"
#include "game/spatial/KRSectorMotionArea.h"
#include "game/sprite/KRFrameHolder.h"
#include "game/sprite/KRSprite.h"
#include "game/sprite/KRspriteScript.h"

namespace {

using Row = SpriteWriter::Row;
using Use = SpriteWriter::FrameUse;

// A test writes a .krf file with PutKrf, joins a record from a file part and a position part, and
// passes it to Load, which has KRSprite read both back from disk. SetUp prepares what such a load
// consults: the sprite bank, the two folder options and the list of half diagonals.
class KRSpriteFileTest : public DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        std::string level = "level";
        QLFile none;
        holder.InitializeSpriteBank(level, none);
        gGlobalOptions.mstrCharactersFolder = "Data\\Characters";
        gGlobalOptions.mstrAnimationsFolder = "Data\\Animations";
        // The list is static, so it is emptied before it is filled; entries left from elsewhere
        // would shift the indices that the records use.
        KRPathFinder::mListHalfDiagonals.Destroy();
        // The order matters: index 0 is (4, 2) and index 1 is (6, 3). The test of an unknown index
        // uses 2, the first one past the end, so a third entry here would break it.
        KRPathFinder::mListHalfDiagonals.InsertLast(QLGeoVector2D(4, 2));
        KRPathFinder::mListHalfDiagonals.InsertLast(QLGeoVector2D(6, 3));
    }
    void TearDown() override {
        KRPathFinder::mListHalfDiagonals.Destroy();
        DataFolderTest::TearDown();
    }

    // Three frames; profile "walk": animation 3 in two directions, then
    // animation 7 again; profile "ride" with animation 9.
    static SpriteWriter Hero() {
        SpriteWriter w;
        // The frames are 4, 5 and 6 wide and all 6 high, so a width tells which frame a row refers
        // to, and 6 is the largest width a sprite of this file can report.
        for (int i = 0; i < 3; ++i) w.AddFrame(SpriteWriter::Picture(static_cast<uint16_t>(4 + i), 6, 0x1234));
        SpriteWriter::Profile walk;
        walk.name = "walk";
        walk.hotX = 2;
        walk.hotY = 5;
        // Row 0 has two uses with steps 4 and 2 and durations 1 and 0, and its second use carries
        // sound 17. Row 2, for animation 7, has no frames at all. Row 3 is animation 3 once more,
        // but cut off from rows 0 and 1 by row 2, so it does not count as a further direction of
        // that animation.
        walk.rows = {Row{3, 1, 1, -7, {Use{0, 1, 4, -2, -5, 0}, Use{1, 0, 2, -2, -5, 17}}},
                     Row{3, 0, 0, 0, {Use{2, 3, 8, 0, 0, 0}}}, Row{7, 0, 0, 0, {}}, Row{3, 0, 0, 0, {Use{0}}}};
        SpriteWriter::Profile ride;
        ride.name = "ride";
        ride.rows = {Row{9, 0, 0, 0, {Use{1, 0, 6}, Use{2, 0, 6}}}};
        w.mProfiles = {walk, ride};
        return w;
    }

    // The folder is written in lower case with forward slashes, while the options say
    // Data\Characters, so a load succeeds only if both spellings lead to the same folder.
    void PutKrf(const std::string& name, const Bytes& bytes, const char* folder = "data/characters/") {
        WriteFile(folder + name + ".krf", std::string(bytes.begin(), bytes.end()));
    }

    // Loads a record; the bytes read (or -1) and how many were offered.
    int Load(KRSprite& sprite, const Bytes& record, KRframeKind kind) {
        // The same record.bin is overwritten by each call, which is fine because the file is
        // opened, read and closed within the call. The sprite keeps what it loaded; the record
        // does not have to outlive Load.
        WriteFile("record.bin", std::string(record.begin(), record.end()));
        QLFile file("record.bin", QLFile::kRead);
        return sprite.LoadSpriteFromFile(file, kind);
    }

    // The first part is taken by value, so it can be extended in place without changing the
    // caller's bytes.
    static Bytes Join(Bytes a, const Bytes& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    KREngine engine;
    KRFrameHolder holder;
};

// The count returned must equal the record's length for each kind. A load that read too little or
// too much would leave the file at the wrong place for whatever follows the record.
TEST_F(KRSpriteFileTest, RecordSizesByKind) {
    PutKrf("hero", Hero().File());
    // This file exists only in the animations folder, so the effect case can pass only if the load
    // looks there instead of in the characters folder.
    PutKrf("spark", Hero().File(), "data/animations/");
    SpriteWriter::ActorPlace place;
    place.index = 1;
    place.altIndex = 0;
    place.x = 40;
    place.y = 60;
    struct Case {
        const char* name;
        Bytes record;
        KRframeKind kind;
    };
    const Case cases[] = {
        {"actor", Join(SpriteWriter::FilePart("hero", "walk", false), SpriteWriter::ActorPart(place)), KRframeKindActor},
        {"actor with alternate",
         Join(SpriteWriter::FilePart("hero", "walk", false, "hero", "ride"), SpriteWriter::ActorPart(place)),
         KRframeKindActor},
        {"effect", Join(SpriteWriter::FilePart("spark", "walk", true), SpriteWriter::EffectPart(5, 6, 7)),
         KRframeKindEffect},
        {"unplaced object", Join(SpriteWriter::FilePart("hero", "walk", false), SpriteWriter::ObjectPart(false, 9)),
         KRframeKindObject},
        {"placed object",
         Join(SpriteWriter::FilePart("hero", "walk", false), SpriteWriter::ObjectPart(true, 9, 10, 20, 0, 0xFFFF, 0, 2, 3)),
         KRframeKindObject},
    };
    for (const Case& c : cases) {
        KRSprite sprite;
        EXPECT_EQ(Load(sprite, c.record, c.kind), static_cast<int>(c.record.size())) << c.name;
    }
    // Index 3 is the unplaced object, so the order of the table above matters here. Its value is
    // still read from the record, while its position stays at (0, 0).
    KRSprite object;
    Load(object, cases[3].record, KRframeKindObject);
    EXPECT_FALSE(object.mbPlaced);
    EXPECT_EQ(object.muwObjectValue, 9);
    EXPECT_EQ(object.mPositionSprite, QLGeoPoint2D(0, 0));
}

// The actor's main box is 8 by 4 and its alternate box 12 by 6. The two differ in size so that the
// checks can tell which of them a result came from.
TEST_F(KRSpriteFileTest, RowsTablesAndTheActorsPlace) {
    PutKrf("hero", Hero().File());
    SpriteWriter::ActorPlace place;
    place.index = 1;
    place.box[0] = 10, place.box[1] = 20, place.box[2] = 18, place.box[3] = 24;
    place.altIndex = 0;
    place.altBox[0] = 0, place.altBox[1] = 0, place.altBox[2] = 12, place.altBox[3] = 6;
    place.x = 40;
    place.y = 60;
    place.direction = 0x11;  // direction 1, row 17: no such row
    KRSprite sprite;
    LogCapture log;
    const Bytes record =
        Join(SpriteWriter::FilePart("hero", "walk", false, "hero", "ride"), SpriteWriter::ActorPart(place));
    // This has to be fatal, as does the row count below: the later checks index into the rows and
    // would reach past an empty array.
    ASSERT_EQ(Load(sprite, record, KRframeKindActor), static_cast<int>(record.size()));
    ASSERT_EQ(sprite.marrayRows.Count(), 4);
    EXPECT_EQ(sprite.marrayRowOfAnimation[3], 0) << "two rows of one animation keep the first";
    EXPECT_EQ(sprite.marrayRowOfAnimation[7], 2);
    // Animation 9 belongs to the alternate profile "ride", so it is missing from the current table
    // and found, on row 0, in the other one. A switch of profile exchanges the two tables.
    EXPECT_EQ(sprite.marrayRowOfAnimation[9], KRSprite::kNoRow);
    EXPECT_EQ(sprite.marrayRowOfAnimationOther[9], 0);
    EXPECT_FLOAT_EQ(sprite.marrayRows[0]->mfAverageSpeed, 3.0f) << "6 over 1 + 1: a duration of 0 counts as 1";
    EXPECT_EQ(sprite.marrayRows[2]->mfAverageSpeed, 0.0f) << "no frames: speed 0";
    EXPECT_EQ(sprite.GetSoundID(0, 1), 17);
    // Row 0 uses file frames 0 and 1, and frames that are neighbours in the file get neighbouring
    // ids in the bank.
    EXPECT_EQ(sprite.GetBankIDFor(0, 1), sprite.GetBankIDFor(0, 0) + 1);
    EXPECT_EQ(sprite.GetSpriteWidth(1, 0), 6);
    // The 3 is an animation, not a row: row 3 has the point (0, 0), while (1, -7) is stored with
    // row 0, the first row of animation 3.
    EXPECT_EQ(sprite.GetPoint(3, 0), QLGeoPoint2D(1, -7));
    EXPECT_EQ(sprite.muwMaxWidth, 6);

    EXPECT_EQ(sprite.muwPathFinderIndex, 1);
    // (-4, -2) is minus half of the main box, which runs from 10 to 18 and from 20 to 24. It is
    // not taken from entry 1 of the half diagonals, which would give (-6, -3).
    EXPECT_EQ(sprite.mMoveBox.GetMin(), QLGeoPoint2D(-4, -2));
    EXPECT_EQ(sprite.mHotSpot, QLGeoVector2D(6, 3)) << "the alternate box's centre";
    // The place (40, 60) plus the hot spot (6, 3). The display order below is the y of this sum.
    EXPECT_EQ(sprite.mPositionMap, QLGeoPoint2D(46, 63));
    EXPECT_EQ(sprite.mfDisplayOrder, 63.0f);
    // The record's 0x11 is used twice: its low four bits give direction 17 & 15 = 1, and the whole
    // value 17 is tried as a row. The profile has 4 rows, so this is logged once and row 0 is
    // taken.
    EXPECT_EQ(sprite.muwDirection, 1);
    EXPECT_EQ(sprite.muwRow, 0) << "a row the profile lacks";
    EXPECT_EQ(log.Count("row 17 of 4 rows"), 1u);
}

TEST_F(KRSpriteFileTest, ProfilesFactorsAndFindProfile) {
    SpriteWriter w = Hero();
    w.mProfiles[0].factorA = 2;
    // The row count is the product of the two factors cut to 16 bits: 2 * 32770 = 65540, and 65540
    // - 65536 = 4, which is the number of rows the profile really has.
    w.mProfiles[0].factorB = 32770;  // 65,540 rows: 4
    PutKrf("hero", w.File());
    KRSprite sprite;
    const Bytes record = Join(SpriteWriter::FilePart("hero", "walk", false), SpriteWriter::ObjectPart(false, 0));
    ASSERT_GT(Load(sprite, record, KRframeKindObject), 0);
    EXPECT_EQ(sprite.marrayRows.Count(), 4);
    // The full product is 4294836225, beyond the range of a signed 32-bit int, so the
    // multiplication has to be unsigned. Its low 16 bits are 1, and the load then takes one row
    // although the file holds four.
    w.mProfiles[0].factorA = w.mProfiles[0].factorB = 65535;  // 65535 squared: 1 row
    PutKrf("hero", w.File());
    KRSprite big;
    ASSERT_GT(Load(big, record, KRframeKindObject), 0);
    EXPECT_EQ(big.marrayRows.Count(), 1);

    const Bytes bytes = Hero().File();
    WriteFile("find.krf", std::string(bytes.begin(), bytes.end()));
    // The profile count stands after the header and the frames.
    const size_t profiles = bytes.size() - 2 - 2 * 116 - 4 * 54 - 4 * 14 - 54 - 2 * 14;
    for (const char* name : {"walk", "ride"}) {
        // FindProfile moves the file along, so each search starts from a newly opened file set to
        // the profile count. Finding "ride" also requires stepping over all rows and uses of
        // "walk".
        QLFile file("find.krf", QLFile::kRead);
        file.Skip(static_cast<int>(profiles), 0);
        ASSERT_TRUE(KRSprite::FindProfile(file, name)) << name;
        // One byte more than is read, and zeroed, so that the four letters end as a string.
        // Reading the name here shows that a successful search leaves the file at the start of the
        // profile.
        char first[5] = {};
        file.Serialize(first, 4);
        EXPECT_STREQ(first, name);
    }
    QLFile file("find.krf", QLFile::kRead);
    file.Skip(static_cast<int>(profiles), 0);
    EXPECT_FALSE(KRSprite::FindProfile(file, "swim"));
}

// A placed object starts on its animation's row for the record's direction
// (its high bits dropped); a direction past the animation's own rows keeps
// its first row, and an animation the profile lacks falls back to 7, else
// to the lowest the profile has, or to none in a profile without rows. An
// object out of the level, whose record gives no animation, takes the
// same fallback: put in play, it has an animation to play.
TEST_F(KRSpriteFileTest, ObjectsFaceTheirDirectionOrFallBackToAnimationSevenOrNone) {
    SpriteWriter w = Hero();
    SpriteWriter::Profile empty;
    empty.name = "empty";
    w.mProfiles.push_back(empty);
    PutKrf("hero", w.File());
    struct Case {
        const char* profile;
        uint16_t direction;
        uint16_t animation;
        uint32_t plays;
        uint16_t row;
    };
    // 0x11 gives direction 1 and so row 1. 0x13 gives direction 3, and row 0 + 3 is animation 3
    // again, but it is not adjacent to rows 0 and 1, so the first row is kept. Animation 50 is in
    // no profile: "walk" plays 7, "ride" its lowest, 9, and "empty" gets 185, one past the highest
    // valid animation. The row stays 0 in these fallbacks, even though animation 7 stands on row 2
    // of "walk".
    const Case cases[] = {{"walk", 0x11, 3, 3, 1},
                          {"walk", 0x13, 3, 3, 0},
                          {"walk", 0x13, 50, 7, 0},
                          {"ride", 0x13, 50, 9, 0},
                          {"empty", 0x13, 50, 185, 0}};
    for (const Case& c : cases) {
        KRSprite sprite;
        const Bytes record = Join(SpriteWriter::FilePart("hero", c.profile, false),
                                  SpriteWriter::ObjectPart(true, 1, 10, 20, 0, 0xFFFF, 0, c.direction, c.animation));
        ASSERT_EQ(Load(sprite, record, KRframeKindObject), static_cast<int>(record.size())) << c.profile;
        EXPECT_TRUE(sprite.mbPlaced);
        EXPECT_EQ(sprite.mulAnimation, c.plays) << c.profile << " " << c.animation;
        EXPECT_EQ(sprite.muwRow, c.row) << c.profile << " " << c.direction;
        EXPECT_EQ(sprite.muwDirection, c.direction & 15);
        EXPECT_EQ(sprite.mMoveBox.GetMax(), QLGeoPoint2D(2, 2));
    }
    // The last three cases again, with a record that is not placed and so gives no direction or
    // animation. Only the profile and the expected animation of each case are used here.
    for (const Case& c : {cases[2], cases[3], cases[4]}) {
        KRSprite sprite;
        const Bytes record = Join(SpriteWriter::FilePart("hero", c.profile, false), SpriteWriter::ObjectPart(false, 1));
        ASSERT_EQ(Load(sprite, record, KRframeKindObject), static_cast<int>(record.size())) << c.profile;
        EXPECT_FALSE(sprite.mbPlaced);
        EXPECT_EQ(sprite.mulAnimation, c.plays) << "out of the level, " << c.profile;
        EXPECT_EQ(sprite.muwRow, 0) << "out of the level, " << c.profile;
    }
}

TEST_F(KRSpriteFileTest, DamagedFilesAndRecordsAreRefusedByName) {
    PutKrf("hero", Hero().File());
    PutKrf("old", Hero().File(SpriteWriter::FileDamage::Version));
    PutKrf("cut", Hero().File(SpriteWriter::FileDamage::Truncated));
    SpriteWriter high = Hero();
    // Animations run from 0 to 184, so 185 is the first value refused.
    high.mProfiles[0].rows[1].animation = 185;
    PutKrf("high", high.File());
    SpriteWriter beyond = Hero();
    // The file has frames 0 to 2, so 3 is the first index past them.
    beyond.mProfiles[0].rows[0].frames[1].index = 3;
    PutKrf("beyond", beyond.File());
    // Both names are one byte over their limits, 60 against 59 and 64 against 63, which pins the
    // limits exactly.
    const std::string longName(60, 'n');
    const std::string longProfile(64, 'p');
    struct Case {
        const char* name;
        std::string file, profile;
        const char* message;
    };
    // Each message is a part of the logged text that is enough to recognise the error. For the
    // truncated file that is just the file's name.
    const Case cases[] = {
        {"missing file", "gone", "walk", "Unable to read KRF file gone.krf in directory Data\\Characters"},
        {"leaves the data folder", "..\\..\\x", "walk", "Unable to read KRF file ..\\..\\x.krf"},
        {"wrong version", "old", "walk", "Incompatible krf version please check, error on old.krf"},
        {"missing profile", "hero", "swim", "Unable to read profile named swim from the krf file"},
        {"truncated", "cut", "ride", "cut.krf"},
        {"animation 185", "high", "walk", "animation 185 is not below 185"},
        {"frame beyond the file", "beyond", "walk", "names frame 3 of a file of 3 frames"},
        {"long file name", longName, "walk", "is 60 bytes, more than the 59 allowed"},
        {"long profile name", "hero", longProfile, "is 64 bytes, more than the 63 allowed"},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so the count of 1 cannot include a message from the case
        // before.
        LogCapture log;
        KRSprite sprite;
        const Bytes record =
            Join(SpriteWriter::FilePart(c.file, c.profile, false), SpriteWriter::ObjectPart(false, 0));
        EXPECT_EQ(Load(sprite, record, KRframeKindObject), -1) << c.name;
        EXPECT_EQ(log.Count(c.message), 1u) << c.name;
    }
    // A path-finder index the graph lacks is reported and stored as 0.
    LogCapture log;
    SpriteWriter::ActorPlace place;
    // The list from SetUp has entries 0 and 1. Unlike the damaged files above, this does not fail
    // the load: the whole record is still consumed.
    place.index = 2;
    KRSprite sprite;
    const Bytes record = Join(SpriteWriter::FilePart("hero", "walk", false), SpriteWriter::ActorPart(place));
    EXPECT_EQ(Load(sprite, record, KRframeKindActor), static_cast<int>(record.size()));
    EXPECT_EQ(log.Count("VERBOTEN : Pathfinder graph does not contain the index 2 corresponding to box ((0,0),(8,4)) !"),
              1u);
    EXPECT_EQ(sprite.muwPathFinderIndex, 0);
}

TEST_F(KRSpriteFileTest, TheSavedSectionKeepsTheAlternateProfile) {
    PutKrf("hero", Hero().File());
    KRSprite sprite;
    const Bytes record = Join(SpriteWriter::FilePart("hero", "walk", false, "hero", "ride"),
                              SpriteWriter::ObjectPart(true, 1, 10, 20, 0, 0xFFFF, 0, 0, 3));
    ASSERT_GT(Load(sprite, record, KRframeKindObject), 0);
    // After the switch "ride" is current, so animation 9 has a row and animation 3 has none. The
    // save below is made in this state.
    sprite.SwitchAlternateProfile();
    EXPECT_EQ(sprite.marrayRowOfAnimation[9], 0);
    // The two lists are parallel: entry 0 of one and entry 0 of the other together say that
    // animation 3 is played as 9.
    sprite.mlistReplacedAnimations.InsertLast(3);
    sprite.mlistReplacingAnimations.InsertLast(9);
    {
        QLFile file("sprite.sav", QLFile::kWriteNew);
        ASSERT_TRUE(sprite.Serialize(file));
    }
    const std::string bytes = ReadFile("sprite.sav");
    // The marker is the part of 2 bytes and stands after 37 + 16 + 4 + 8 = 65 bytes. A change in
    // any part's size moves it, and the offset used below must move with it.
    EXPECT_EQ(bytes.size(), 37u + 16u + 4u + 8u + 2u + 217u);

    KRSprite restored;
    // The saved section is read into a sprite that has already loaded its record, because it is
    // from the record that both profiles' tables come. They are still in their original order at
    // this point.
    ASSERT_GT(Load(restored, record, KRframeKindObject), 0);
    {
        QLFile file("sprite.sav", QLFile::kRead);
        // The same method saves and restores; the mode in which the file was opened decides which.
        ASSERT_TRUE(restored.Serialize(file));
    }
    EXPECT_TRUE(restored.mbAltProfile);
    EXPECT_EQ(restored.marrayRowOfAnimation[9], 0) << "the tables swapped once";
    EXPECT_EQ(restored.marrayRowOfAnimation[3], KRSprite::kNoRow);
    EXPECT_EQ(restored.mlistReplacingAnimations[0], 9u);
    restored.SwitchAlternateProfile();
    restored.SwitchAlternateProfile();
    EXPECT_EQ(restored.marrayRowOfAnimation[9], 0) << "twice: as before";

    LogCapture log;
    std::string shifted = bytes;
    // Offset 65 is the first byte of the marker. The case depends on that byte being other than 0
    // in a good save.
    shifted[65] = 0;  // the marker
    WriteFile("shifted.sav", shifted);
    QLFile file("shifted.sav", QLFile::kRead);
    KRSprite other;
    EXPECT_FALSE(other.Serialize(file)) << "a wrong marker is no success";
    EXPECT_EQ(log.Count("Read error: File has shifted."), 1u);
}

TEST_F(KRSpriteFileTest, ClonesAndRowsFromStoredFrames) {
    PutKrf("hero", Hero().File());
    KRSprite sprite;
    const Bytes record = Join(SpriteWriter::FilePart("hero", "walk", false), SpriteWriter::ObjectPart(false, 0));
    ASSERT_GT(Load(sprite, record, KRframeKindObject), 0);
    KRSprite copy;
    EXPECT_EQ(copy.CloneSpriteScriptFrom(sprite), 1);
    ASSERT_EQ(copy.marrayRows.Count(), 4);
    // The clone has row objects of its own, but their frame ids are equal, so both sprites show
    // the same stored frames and no pictures are copied.
    EXPECT_NE(copy.marrayRows[0], sprite.marrayRows[0]);
    EXPECT_EQ(copy.marrayRows[0]->marrayFrameIDs[1], sprite.marrayRows[0]->marrayFrameIDs[1]);
    EXPECT_EQ(copy.marrayRowOfAnimation[7], 2);
    EXPECT_EQ(copy.mstrFileName, "hero");
    EXPECT_EQ(copy.mHotSpot, QLGeoVector2D(2, 5));

    KRSprite marks;
    QLArray<QLGeoVector2D> offsets;
    offsets.InsertLast(QLGeoVector2D(1, 2));
    offsets.InsertLast(QLGeoVector2D(3, 4));
    // Builds a single row without any file. Row 1 of "walk" uses file frame 2, which is 6 wide,
    // hence the maximum width below. The row gets two frames, and the offsets list has one entry
    // for each.
    EXPECT_EQ(marks.InitializeScriptFromLoadedFrame(sprite.GetBankIDFor(1, 0), 2, 2, 0, offsets), 1);
    ASSERT_EQ(marks.marrayRows.Count(), 1);
    EXPECT_EQ(marks.GetNumberOfFrameForSprite(0), 2);
    EXPECT_EQ(marks.GetOffset(0, 1), QLGeoVector2D(3, 4));
    EXPECT_EQ(marks.muwMaxWidth, 6);
}

}  // namespace

namespace {

// Painted frames of a description: palette characters row by row, '.'
// transparent; a row of the wrong width, a character without a colour and
// a frame short of rows are refused with their line.
TEST(SpriteDescription, PaintedFramesArePaletteRows) {
    SpriteWriter painted;
    std::string error;
    // The palette maps r to 0xF800 and s to 0x001F. "r.s" therefore sets columns 0 and 2 of the
    // first row, and ".rr" sets columns 1 and 2 of the second; the dots leave the picture's
    // initial pixels alone.
    ASSERT_TRUE(SpriteWriter::FromDescription("palette r 0xF800\npalette s 0x001F\nframe 3 2 painted\n"
                                              "pixels r.s\npixels .rr\nprofile play\nrow 0\nuse 0 1 0\n",
                                              painted, error))
        << error;
    SpriteWriter expected;
    SpriteWriter::Picture picture(3, 2);
    picture.At(0, 0) = 0xF800;
    picture.At(2, 0) = 0x001F;
    picture.At(1, 1) = picture.At(2, 1) = 0xF800;
    expected.AddFrame(picture);
    expected.mProfiles = {SpriteWriter::Profile{"play", 0, 0, 0, 0, {SpriteWriter::Row{0, 0, 0, 0, {{0, 1, 0}}}}}};
    // Comparing the finished files covers the frames, the profile, its row and its use in one
    // check.
    EXPECT_EQ(painted.File(), expected.File());

    struct Case {
        const char* text;
        const char* error;
    };
    // In order: two characters for a width of 3, a letter that has no palette entry, one pixel row
    // where two are due, and a palette key of two characters.
    for (const Case& c : {Case{"frame 3 1 painted\npixels ..\n", "line 2"},
                          Case{"frame 2 1 painted\npixels .x\n", "line 2: no palette colour for x"},
                          Case{"frame 2 2 painted\npixels ..\n", "lacks 1 rows"},
                          Case{"palette rr 0xF800\n", "line 1: palette"}}) {
        SpriteWriter out;
        std::string message;
        EXPECT_FALSE(SpriteWriter::FromDescription(c.text, out, message)) << c.text;
        EXPECT_NE(message.find(c.error), std::string::npos) << message;
    }
}

}  // namespace
