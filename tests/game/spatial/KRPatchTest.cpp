// Background patches: the record with its picture and checked indices, the
// applied and unapplied states with the effect's transition, the swapped
// background and view, the doors, the occupants and the saved state.
#include "game/spatial/KRPatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../engine/DrawTestSupport.h"
#include "../PlacedElement.h"
#include "GridTestSupport.h"
#include "LevelDescription.h"
#include "LevelPatchWriter.h"
#include "LogCapture.h"
#include "StubEngine.h"
#include "engine/QLFile.h"
#include "engine/QLFileField.h"
#include "engine/QLRecordReader.h"
#include "game/actors/KRElementActor.h"
#include "game/level/KRElementFXInterface.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRGridHunks.h"
#include "game/spatial/KRLine.h"
#include "game/spatial/KRLinePatch.h"
#include "game/spatial/KRMask.h"
#include "game/spatial/KRSectorMotionArea.h"
#include "game/spatial/KRSectorPatch.h"
#include "game/spatial/KRSightObstacle.h"
#include "platform/zarsdlfw.h"

namespace {

// An effect that notes what the patch asks of it; its saved part is its
// shown byte.
class PatchTestEffect : public Placed<KRElement>, public KRElementFXInterface {
public:
    PatchTestEffect() : Placed<KRElement>(0) {}
    void BlitToBackground(uint32_t, float, const QLGeoBoundingBox2D&, uint32_t) override {}
    // Only notes the pointer. A null here after a refused record shows that the loader never
    // reached the element.
    void LinkPatch(KRPatch* patch) override { mpLinked = patch; }
    // Nothing is played: the call is noted and the transition stays open until a test ends it.
    // `fromLast` asks for the animation backwards.
    void ShowPatchAnimation(uint32_t animation, bool fromLast) override {
        mbVisible = true;
        mulPlaying = animation;
        mbFromLast = fromLast;
    }
    // Leaves mulPlaying alone, so the last animation asked for can still be read.
    void HidePatchEffect() override { mbVisible = false; }
    void RestoreBackground() override { ++miRestored; }
    // Serves saving and loading alike: the byte is filled from the flag before the call and the
    // flag from the byte after it, which changes nothing when saving. A failed read returns before
    // the flag is touched.
    bool SerializePatchEffect(QLFile& file) override {
        uint8_t visible = mbVisible ? 1 : 0;
        if (QLSerializeField(file, visible) < 0) return false;
        mbVisible = visible != 0;
        return true;
    }

    KRPatch* mpLinked = nullptr;
    bool mbVisible = true;
    uint32_t mulPlaying = 0;
    bool mbFromLast = false;
    int miRestored = 0;
};

class PatchTest : public DrawTest {
protected:
    // Sets up what a record refers to (grid, masks, obstacles, effect, background) and then fills
    // the record without loading it. A test alters `record` first and calls Load itself.
    void SetUp() override {
        DrawTest::SetUp();
        // The saves are read back from the working folder.
        QLFile::AddAlternatePath("");
        // Eight blocks of 64 pixels each way match the background of 512 x 512 made below.
        GridTest::Prepare(grid, 8, 8, 2);
        // Two masks on layer 0, two sight obstacles.
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(grid.AddMask(new KRMask, 0, true));
            grid.marrayLoadedSightObstacles.InsertLast(new KRSightObstacle);
        }
        // The effect takes slot 0 of the engine's elements, the index `record.element` names.
        engine.mvectorElements.push_back(&effect);
        // A background of stripes, a view of 200 x 150 at (0, 0).
        std::vector<uint16_t> stripes(512 * 512);
        // The value changes from pixel to pixel and from row to row, so a copy off by a pixel or a
        // row does not compare equal. Pixel (70, 70) is number 35910: 0x1000 + 70 * 7 + 35910 % 13
        // = 4096 + 490 + 4.
        for (size_t i = 0; i < stripes.size(); ++i) stripes[i] = static_cast<uint16_t>(0x1000 + (i / 512) * 7 + i % 13);
        engine.mulBackground = mManager.CreateSurface(512, 512, 16);
        Write(engine.mulBackground, stripes);
        // Starts black rather than as a copy of the background, so a pixel that changes was drawn
        // by the patch. The patch, 64 to 192 by 64 to 128, lies wholly inside the view.
        engine.mulView = Solid(200, 150, 0);
        engine.mfViewWidth = 200.0f;
        engine.mfViewHeight = 150.0f;

        // A wall patch of 2 x 1 blocks at block (1, 1): its picture red.
        record.x = 1;
        record.y = 1;
        record.width = 2;
        record.height = 1;
        // Exactly the patch's size, 2 x 1 blocks of 64 pixels.
        record.picture = LevelWriter::JpegPlain(128, 64, 255, 0, 0);
        record.hasElement = true;
        record.element = 0;
        record.showUnapplied = 1;
        // With a transition, Apply only starts the change. Tests that want it done at once set
        // this to 0.
        record.animate = 1;
        record.showApplied = 1;
        record.masksUnapplied = {{0, 0}};
        // Mask 1 and obstacle 1 belong to the applied state, mask 0 and obstacle 0 to the
        // unapplied one, so each state switches on its own and the other's off.
        record.masksApplied = {{0, 1}};
        record.obstaclesUnapplied = {0};
        record.obstaclesApplied = {1};
        record.walkableUnapplied = {{64, 64}, {64, 128}, {192, 128}, {192, 64}};
        // Starts at y 80 instead of 64, so the two states have different ground. There is no
        // applied obstacle polygon, so the obstacle area exists only while the patch is unapplied.
        record.walkableApplied = {{64, 80}, {64, 128}, {192, 128}, {192, 80}};
        record.obstacleUnapplied = {{70, 70}, {70, 90}, {180, 90}, {180, 70}};
        record.trigger = {{64, 130}, {64, 190}, {192, 190}, {192, 130}};
        record.referenceX = 100;
        record.referenceY = 150;
    }

    void TearDown() override {
        // The path list is static and would carry the working folder into later tests.
        QLFile::mvectorAlternatePath.clear();
        DrawTest::TearDown();
    }

    // Reads the record into a new patch, filed in the grid; null when refused.
    KRPatch* Load(const LevelWriter::Patch& patch) { return Load(LevelWriter::PatchRecord(patch)); }
    // Takes raw bytes so that damaged records can be passed as they are. The reader's two names
    // are what the reports must quote.
    KRPatch* Load(const Bytes& bytes) {
        QLRecordReader hunk(bytes.data(), bytes.size(), "level.krd", "hunk PAT ");
        auto* patch = new KRPatch;
        const int read = patch->LoadFromFile(hunk, &grid);
        if (read < 0) {
            // A refused patch was never filed, so it still belongs to this function.
            delete patch;
            return nullptr;
        }
        // The loader has to use up the whole hunk, neither stopping short nor leaving a tail.
        EXPECT_EQ(static_cast<size_t>(read), bytes.size());
        EXPECT_TRUE(grid.AddPatch(patch, patch->muwLayer, true));
        return patch;
    }

    // A free door between two grounds beside the patch, locked for the
    // squad, whose record names the last patch filed as the one switching
    // its locks to `alternative`; read as the level file's hunk.
    KRDoor* SwitchedDoor(const std::string& alternative) {
        // The grounds are made on the first call and kept, so a test can ask for a second door
        // without filing the same sectors again.
        if (mpGround[0] == nullptr) {
            for (int i = 0; i < 2; ++i) {
                // The two squares meet at x = 300, where the door's middle point stands; its first
                // point at 290 lies in one and its second at 310 in the other.
                mpGround[i] = GridTest::Rect<KRSectorMotionArea>(GridTest::kMotionArea, 200.0f + 100 * i, 300, 300.0f + 100 * i, 400);
                EXPECT_TRUE(grid.AddSector(mpGround[i], 0, true));
            }
        }
        // Read only after AddSector, since the door's text names the grounds by the numbers they
        // have in the grid.
        const std::string first = std::to_string(mpGround[0]->mswNumber), second = std::to_string(mpGround[1]->mswNumber);
        // The patch is named by its index, the last one filed, so the door has to be asked for
        // right after the Load it belongs to.
        const std::string text = "hunk BUIL\nfree\ndoor 0 first=290,350," + first + ",0 middle=300,350," + first +
                                 ",0 second=310,350," + second + ",0 squad patch=" +
                                 std::to_string(grid.mArrayPatches.Count() - 1) + ",0,1 alternative=" + alternative +
                                 "\n";
        Bytes bytes;
        std::string error;
        // The text becomes level file bytes, and the door then comes in through the same hunk
        // reader as a level's, which is also what ties it to the patch.
        EXPECT_TRUE(LevelDescription::Parse(text.c_str(), bytes, &error)) << error;
        QLRecordReader file(bytes.data(), bytes.size(), "level.krd", "level");
        uint32_t tag = 0;
        int consumed = 0;
        EXPECT_EQ(KRGridHunks::ReadHunk(file, grid, mElements, tag, consumed), KRGridHunks::kRead);
        return grid.mArrayDoors.Count() > 0 ? grid.mArrayDoors[grid.mArrayDoors.Count() - 1] : nullptr;
    }

    // In the shell's preferences folder, the program's own: never the data
    // folder the tests read.
    static std::string SavePath() { return zarsdlfw_get_pref_path() + "patch_test.sav"; }
    // Saves one patch, or the grid when `patch` is null, and returns the file's raw bytes, so two
    // saved states can be compared as strings.
    std::string Save(KRPatch* patch, int32_t version = 295) {
        const std::string path = SavePath();
        QLFile file;
        EXPECT_EQ(file.Open(path, QLFile::kWriteNew), QLFile::kNoError);
        // The version is set on the file object and decides which fields are written and in what
        // order. Restore has to be given the same one.
        file.mlVersion = version;
        EXPECT_TRUE(patch != nullptr ? patch->Serialize(file) : grid.Serialize(file));
        // Closed before the file is opened again below, so that all the bytes written are there to
        // read.
        file.Close();
        QLFile in(path, QLFile::kRead);
        std::string bytes(in.mulSize, '\0');
        if (!bytes.empty()) { EXPECT_EQ(in.Serialize(bytes.data(), static_cast<int>(bytes.size())), QLFile::kNoError); }
        return bytes;
    }
    // The counterpart of Save: puts the bytes in the same file and reads them through the same
    // Serialize. The result is returned, not expected to be true, because damaged saves must come
    // back false.
    bool Restore(KRPatch* patch, const std::string& bytes, int32_t version = 295) {
        const std::string path = SavePath();
        {
            QLFile out;
            EXPECT_EQ(out.Open(path, QLFile::kWriteNew), QLFile::kNoError);
            // Serialize also reads into its buffer and so wants a pointer it may write through.
            std::string copy = bytes;
            if (!copy.empty()) {
                EXPECT_EQ(out.Serialize(copy.data(), static_cast<int>(copy.size())), QLFile::kNoError);
            }
            out.Close();
        }
        QLFile file(path, QLFile::kRead);
        // The open mode decides whether Serialize reads or writes; without this a failed open
        // would be taken for a refused save.
        EXPECT_TRUE(file.mbRead);
        file.mlVersion = version;
        return patch != nullptr ? patch->Serialize(file) : grid.Serialize(file);
    }

    // Members are destroyed from the last to the first, so the engine is still there when the grid
    // goes.
    StubEngine engine;
    KRFastFindGrid grid;
    QLArray<KRElement*> mElements;
    KRSector* mpGround[2] = {nullptr, nullptr};
    PatchTestEffect effect;
    LevelWriter::Patch record;
};

TEST_F(PatchTest, ARecordBuildsThePatchAndTheGridFilesItsAreas) {
    KRPatch* patch = Load(record);
    ASSERT_NE(patch, nullptr);
    // Block (1, 1) times 64 pixels.
    EXPECT_EQ(patch->mPosition, QLGeoPoint2D(64, 64));
    EXPECT_EQ(patch->muwWidth, 128);
    EXPECT_EQ(patch->mReferencePoint, QLGeoPoint2D(100, 150));
    EXPECT_EQ(patch->mbIrreversible, 0) << "reversible byte 1";
    EXPECT_EQ(effect.mpLinked, patch);
    EXPECT_TRUE(effect.mbVisible);
    EXPECT_EQ(effect.mulPlaying, KRPatch::kAnimationUnapplied);
    EXPECT_TRUE(Near565(Pixel(patch->mulSurface, 10, 10), 31, 0, 0, 2)) << "the picture in the patch surface";

    // Unapplied: the walkable area and the obstacle with one copy a layer.
    ASSERT_NE(patch->mpSectorUnapplied, nullptr);
    EXPECT_EQ(patch->mpSectorUnapplied->mulType, 0x44u);
    // The order is fixed: the walkable area first, then the obstacle, then its two copies. The
    // loop below relies on it, taking entry i for layer i - 1.
    EXPECT_EQ(patch->mlistSectorsUnapplied.Count(), 1 + 1 + 2);
    EXPECT_EQ(patch->mlistSectorsApplied.Count(), 1);
    EXPECT_EQ(patch->mpSectorApplied->mbActive, 0);
    EXPECT_EQ(patch->mpSecondTriggerSector, nullptr) << "an empty polygon gives no sector";
    EXPECT_EQ(patch->mpTriggerSector->mulType, 0x184u);
    // Loading already puts the masks and obstacles in the unapplied state, before any Apply.
    EXPECT_EQ(grid.mArrayLayerTemp[0].arrayMasks[0]->mbActive, 1);
    EXPECT_EQ(grid.mArrayLayerTemp[0].arrayMasks[1]->mbActive, 0);
    EXPECT_EQ(grid.marrayLoadedSightObstacles[1]->mbActive, 0);
    // The obstacle and its copies stand on layers 0, 1 and 2.
    for (int i = 1; i < 4; ++i) {
        KRSector* obstacle = patch->mlistSectorsUnapplied[i];
        EXPECT_EQ(obstacle->mulType, 0x42u);
        EXPECT_EQ(static_cast<KRSectorPatch*>(obstacle)->mpPatch, patch);
        // Find gives the index, negative when the sector is not in the layer.
        EXPECT_EQ(grid.mArrayLayerTemp[i - 1].arraySectors.Find(obstacle) >= 0, true) << i;
    }
    // The trigger area's four border lines are patch lines.
    int lines = 0;
    // Layer 0 also holds the border lines of the obstacle area; the cast picks out those tied to a
    // patch.
    for (KRLine* line : grid.mArrayLayerTemp[0].arrayLines)
        if (auto* border = dynamic_cast<KRLinePatch*>(line)) {
            EXPECT_EQ(border->mulType, 0x48u);
            EXPECT_EQ(border->mpPatch, patch);
            ++lines;
        }
    EXPECT_EQ(lines, 4);

    // Without trigger lines the area gets none; reversible byte 0.
    LevelWriter::Patch plain = record;
    // Without an element this patch leaves the effect linked to the first one.
    plain.hasElement = false;
    plain.noTriggerLines = 1;
    plain.reversible = 0;
    plain.secondTrigger = plain.trigger;
    KRPatch* other = Load(plain);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->mbIrreversible, 1);
    // The mask 0x184 less 0x80, the bit that goes with trigger lines.
    EXPECT_EQ(other->mpTriggerSector->mulType, 0x104u);
    EXPECT_EQ(other->mpSecondTriggerSector->mulType, 0x4u);
    EXPECT_EQ(other->mbAnimateTransition, 0);
    EXPECT_EQ(lines, 4);

    // Only the byte's lowest bit is inverted: 3 is an irreversible patch.
    plain.reversible = 3;
    KRPatch* third = Load(plain);
    ASSERT_NE(third, nullptr);
    // 3 with its lowest bit turned over is 2, still not zero, so the flag has to be tested for
    // nonzero and not compared with 1.
    EXPECT_EQ(third->mbIrreversible, 2);
}

TEST_F(PatchTest, DamagedRecordsAreRefusedNamingFileAndHunk) {
    using LevelWriter::PatchDamage;
    const PatchDamage damages[] = {PatchDamage::CutInPicture,      PatchDamage::ElementBeyond, PatchDamage::MaskBeyond,
                                   PatchDamage::ObstacleBeyond,    PatchDamage::OutsideBackground,
                                   PatchDamage::ZeroWidth,         PatchDamage::LayerBeyond};
    for (PatchDamage damage : damages) {
        LogCapture log;
        // Taken before the load and compared after it: all checks have to come before the first
        // sector is filed, or a refused patch would leave areas behind that belong to nothing.
        const int sectors = grid.mArraySectors.Count();
        EXPECT_EQ(Load(LevelWriter::DamagedPatchRecord(record, damage)), nullptr) << static_cast<int>(damage);
        EXPECT_EQ(log.Count("level.krd", "hunk PAT "), 1u) << static_cast<int>(damage);
        EXPECT_EQ(grid.mArraySectors.Count(), sectors) << "nothing filed";
        // No sound record was loaded in this test, so a link found here could only come from a
        // refused one.
        EXPECT_EQ(effect.mpLinked, nullptr) << "the element is left alone";
    }
    // A picture wider than the whole background (512 pixels): a damaged
    // header, refused before its pixels are made.
    {
        LevelWriter::Patch wide = record;
        // Only the width is over the limit; 16 rows would fit, so height alone cannot cause the
        // refusal.
        wide.picture = LevelWriter::JpegPlain(1024, 16, 0, 0, 255);
        LogCapture log;
        EXPECT_EQ(Load(wide), nullptr);
        EXPECT_EQ(log.Count("a JPEG of 1024 x 16 pixels, larger than the 512 x 512"), 1u);
    }
    // An element that is no effect.
    Placed<KRElement> plain(1);
    // Slot 0 is still filled, so the index itself is valid and the refusal has to come from the
    // element's kind: it has no KRElementFXInterface.
    engine.mvectorElements[0] = &plain;
    EXPECT_EQ(Load(record), nullptr);
}

TEST_F(PatchTest, APictureOfAnotherSizeIsReportedAndDrawnInsideThePatch) {
    // Wider than the patch and lower than it, so one picture shows both the cut at 128 and the
    // rows left over below 32.
    record.picture = LevelWriter::JpegPlain(200, 32, 0, 0, 255);
    LogCapture log;
    KRPatch* patch = Load(record);
    ASSERT_NE(patch, nullptr);
    EXPECT_EQ(log.Count("the patch picture is 200 x 32"), 1u);
    EXPECT_EQ(mManager.GetWidth(patch->mulSurface), 128);
    EXPECT_TRUE(Near565(Pixel(patch->mulSurface, 120, 10), 0, 0, 31, 2)) << "the picture, cut at the patch";
    // Row 50 is below the picture's 32 rows. The patch surface must hold the background from the
    // patch's own place there, (184, 114), so that a swap changes nothing in that part.
    EXPECT_EQ(Pixel(patch->mulSurface, 120, 50), Pixel(engine.mulBackground, 64 + 120, 64 + 50))
        << "below the picture the background shows";
}

TEST_F(PatchTest, SwappingTwiceGivesBothPicturesBackAndTheViewFollows) {
    KRPatch* patch = Load(record);
    ASSERT_NE(patch, nullptr);
    const std::vector<uint16_t> background = Read(engine.mulBackground);
    const std::vector<uint16_t> picture = Read(patch->mulSurface);
    patch->SwapBackground();
    // Background (70, 70) is pixel (6, 6) of the patch, which starts at (64, 64); its rows are 128
    // pixels wide.
    EXPECT_EQ(Pixel(engine.mulBackground, 70, 70), picture[6 * 128 + 6]);
    EXPECT_EQ(Pixel(patch->mulSurface, 6, 6), background[70 * 512 + 70]);
    EXPECT_EQ(Pixel(engine.mulView, 70, 70), picture[6 * 128 + 6]) << "the view shows the change";
    // Still black although the background there is striped: only the patch's rectangle is drawn
    // again, not the whole view.
    EXPECT_EQ(Pixel(engine.mulView, 30, 30), 0) << "outside the patch the view is untouched";
    // The swap undoes itself. The surface holds whichever picture is not shown, so there is no
    // third copy, and an odd number of swaps means the patch's picture stands in the background.
    patch->SwapBackground();
    EXPECT_EQ(Read(engine.mulBackground), background);
    EXPECT_EQ(Read(patch->mulSurface), picture);

    // A view away from the patch is left alone.
    engine.mfViewX = 300.0f;
    engine.mfViewY = 300.0f;
    const std::vector<uint16_t> view = Read(engine.mulView);
    patch->SwapBackground();
    EXPECT_EQ(Read(engine.mulView), view);
    // The background changes all the same; only the drawing to the view is left out.
    EXPECT_NE(Read(engine.mulBackground), background);
}

TEST_F(PatchTest, ApplyingRunsThroughTheEffectsTransition) {
    KRPatch* patch = Load(record);
    ASSERT_NE(patch, nullptr);
    // The alternative locks open the door for the squad and close it for others, so both flags
    // show when the switch happens.
    KRDoor* door = SwitchedDoor("0,0,0,1");
    ASSERT_NE(door, nullptr);
    ASSERT_EQ(patch->mpSwitchedDoor, door) << "the door's record names the patch";
    ASSERT_EQ(door->mbLockedForSquad, 1);

    // With a transition, Apply switches the door and starts the animation; mbApplied, areas and
    // picture wait for ApplyFinal.
    patch->Apply();
    EXPECT_EQ(patch->mbTransitionPending, 1);
    EXPECT_EQ(patch->mbApplied, 0) << "the change waits for the effect";
    EXPECT_EQ(effect.mulPlaying, KRPatch::kAnimationTransition);
    EXPECT_FALSE(effect.mbFromLast);
    EXPECT_EQ(door->mbLockedForSquad, 0) << "the door switches at once";
    EXPECT_EQ(door->mbLockedForOthers, 1);

    // Apply again mid-transition: completed, then undone backwards.
    patch->Apply();
    EXPECT_EQ(patch->mbApplied, 1);
    // This is the flag of the new, backward transition; the first one was completed within the
    // same call.
    EXPECT_EQ(patch->mbTransitionPending, 1);
    EXPECT_TRUE(effect.mbFromLast);
    // The locks have now been switched twice, which brings back the ones the door was loaded with.
    EXPECT_EQ(door->mbLockedForSquad, 1);
    EXPECT_EQ(patch->mpSectorApplied->mbActive, 1);
    // The test plays the effect's part: it clears the flag and calls ApplyFinal, as
    // PatchTestEffect never brings an animation to its end.
    patch->mbTransitionPending = 0;
    patch->ApplyFinal();
    // ApplyFinal turns the state over, here from 1 back to 0. An extra call would apply the patch
    // again.
    EXPECT_EQ(patch->mbApplied, 0);
    EXPECT_EQ(patch->mpSectorApplied->mbActive, 0);
    EXPECT_EQ(patch->mpSectorUnapplied->mbActive, 1);
    EXPECT_EQ(effect.mulPlaying, KRPatch::kAnimationUnapplied);
}

TEST_F(PatchTest, AnIrreversiblePatchStaysAppliedUntilReset) {
    record.reversible = 0;
    // Without a transition the one call to Apply carries the change through to the picture.
    record.animate = 0;
    KRPatch* patch = Load(record);
    ASSERT_NE(patch, nullptr);
    const std::vector<uint16_t> background = Read(engine.mulBackground);
    patch->Apply();
    EXPECT_EQ(patch->mbApplied, 1);
    // An irreversible patch is used up by its first change. The Apply further down finds it so and
    // leaves both state and background alone.
    EXPECT_EQ(patch->mbUsable, 0);
    EXPECT_EQ(effect.mulPlaying, KRPatch::kAnimationApplied);
    const std::vector<uint16_t> applied = Read(engine.mulBackground);
    EXPECT_NE(applied, background);
    patch->Apply();
    EXPECT_EQ(patch->mbApplied, 1) << "a second Apply is ignored";
    EXPECT_EQ(Read(engine.mulBackground), applied);

    // A reset undoes even an irreversible patch: the picture is swapped back, the patch can be
    // used again and the effect is told once to restore its background.
    patch->ForceReset();
    EXPECT_EQ(patch->mbApplied, 0);
    EXPECT_EQ(patch->mbUsable, 1) << "usable as loaded";
    EXPECT_EQ(effect.miRestored, 1);
    EXPECT_EQ(Read(engine.mulBackground), background);
    patch->Apply();
    EXPECT_EQ(patch->mbApplied, 1) << "usable again";
}

// The obstacle area's border stops walkers (motion lines on every layer it
// stands on) while the patch is unapplied, and lets them by once applied,
// after a reset and after a saved applied patch is read back alike.
TEST_F(PatchTest, TheObstacleAreaStopsWalkersUntilThePatchIsApplied) {
    record.reversible = 0;
    record.animate = 0;
    KRPatch* patch = Load(record);
    ASSERT_NE(patch, nullptr);
    // Counts the motion lines of the three layers whose active byte is the one given. Asking for 1
    // and for 0 tells lines switched off from lines that are missing.
    const auto motionLines = [&](uint8_t active) {
        int count = 0;
        for (int layer = 0; layer < 3; ++layer)
            for (KRLine* line : grid.mArrayLayerTemp[layer].arrayLines)
                if ((line->mulType & kLineMotion) != 0 && line->mbActive == active) ++count;
        return count;
    };
    // Four edges on each of the three layers.
    EXPECT_EQ(patch->mlistLinesUnapplied.Count(), 12);
    EXPECT_TRUE(patch->mlistLinesApplied.IsEmpty()) << "no obstacle area once applied";
    // The trigger area's border lines are not in this list; it holds just the obstacle's.
    for (KRLine* line : patch->mlistLinesUnapplied) EXPECT_NE(line->mulType & kLineMotion, 0u);
    EXPECT_EQ(motionLines(1), 12);
    EXPECT_EQ(motionLines(0), 0);

    patch->Apply();
    ASSERT_EQ(patch->mbApplied, 1);
    EXPECT_EQ(motionLines(1), 0) << "the way is open";
    const std::string saved = Save(patch);

    // Goes back to unapplied first, so that Restore has to make the change itself and cannot find
    // it already done.
    patch->ForceReset();
    EXPECT_EQ(motionLines(1), 12) << "walled up again";
    ASSERT_TRUE(Restore(patch, saved));
    EXPECT_EQ(patch->mbApplied, 1);
    EXPECT_EQ(motionLines(1), 0) << "open as saved";
}

TEST_F(PatchTest, OccupantsEnterOnceAndLeaveOnce) {
    KRPatch* patch = Load(record);
    ASSERT_NE(patch, nullptr);
    Placed<KRElementActor> walker(KRelementTypeActor);
    KRElementActor* actor = &walker;
    LogCapture log;
    patch->Enter(actor);
    // The second entry is reported and not added, so one Leave is enough to empty the list.
    patch->Enter(actor);
    EXPECT_EQ(patch->mlistOccupants.Count(), 1);
    EXPECT_EQ(log.Count("VERBOTEN : Actor entering a patch sector twice !"), 1u);
    patch->Leave(actor);
    // By now the list is empty; the call must report it and leave the count at 0.
    patch->Leave(actor);
    EXPECT_EQ(patch->mlistOccupants.Count(), 0);
    EXPECT_EQ(log.Count("VERBOTEN : Actor leaving a script sector he hadn't entered !"), 1u);
}

TEST_F(PatchTest, ASavedAppliedPatchComesBackApplied) {
    for (uint8_t reversible : {1, 0}) {
        SCOPED_TRACE(reversible);
        record.reversible = reversible;
        // With no transition the save holds a finished change, not one still waiting for the
        // effect.
        record.animate = 0;
        KRPatch* patch = Load(record);
        ASSERT_NE(patch, nullptr);
        // These locks turn on mbLockPickable, which is off in the door's own record, so the flag
        // tells whether the patch's state has reached the door.
        KRDoor* door = SwitchedDoor("0,1,0,0");
        ASSERT_NE(door, nullptr);
        ASSERT_EQ(patch->mpSwitchedDoor, door);
        const std::vector<uint16_t> background = Read(engine.mulBackground);
        patch->Apply();
        patch->mbHighlight = 1;
        const std::vector<uint16_t> applied = Read(engine.mulBackground);
        const std::string saved = Save(patch);

        patch->ForceReset();
        EXPECT_EQ(Read(engine.mulBackground), background);
        EXPECT_EQ(door->mbLockPickable, 0);
        ASSERT_TRUE(Restore(patch, saved));
        EXPECT_EQ(patch->mbApplied, 1);
        // A reversible patch can still be used once applied, an irreversible one cannot, so the
        // expected flag equals the record's byte.
        EXPECT_EQ(patch->mbUsable, reversible) << "1, or 0 for an irreversible patch";
        EXPECT_EQ(door->mbLockPickable, 1);
        EXPECT_EQ(patch->mbHighlight, 1);
        EXPECT_EQ(Read(engine.mulBackground), applied);
        // Saving again right after reading has to give the same bytes, which also covers saved
        // fields that have no expectation of their own.
        EXPECT_EQ(Save(patch), saved);
        // Puts the stripes back for the next round, which loads a new patch on the same blocks and
        // takes its own copy of the background.
        patch->ForceReset();
    }
}

TEST_F(PatchTest, DamagedSavesAreRefused) {
    KRPatch* patch = Load(record);
    ASSERT_NE(patch, nullptr);
    std::string saved = Save(patch);
    LogCapture log;
    // The save ends with a marker byte. Only that byte is changed, so the fields before it read
    // well and the refusal comes at the very end.
    saved[saved.size() - 1] = 0x12;
    EXPECT_FALSE(Restore(patch, saved)) << "a wrong marker";
    EXPECT_EQ(log.Count("Read error: File has shifted."), 1u);
    // Each prefix is read into the same patch, from an empty file up to two bytes short of the
    // whole.
    for (size_t length = 0; length + 1 < saved.size(); ++length)
        EXPECT_FALSE(Restore(patch, saved.substr(0, length))) << length;
    // Version 260 has no highlight byte.
    EXPECT_EQ(Save(patch, 260).size() + 1, Save(patch).size());
}

TEST_F(PatchTest, TheGridsPatchPartReadsBackAlikeInBothOrders) {
    record.animate = 0;
    KRPatch* first = Load(record);
    LevelWriter::Patch second = record;
    second.hasElement = false;
    // Blocks 4 and 5, clear of the first patch on 1 and 2, so swapping one picture never touches
    // the other's pixels.
    second.x = 4;
    second.picture = LevelWriter::JpegPlain(128, 64, 0, 255, 0);
    KRPatch* other = Load(second);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(other, nullptr);
    // Saved from the compact lists, as in play.
    ASSERT_TRUE(grid.Finalize());
    // One patch is applied and the other highlighted. The two states differ in both fields, so a
    // state read into the wrong patch shows.
    other->Apply();
    first->mbHighlight = 1;
    // The two versions store the patches in opposite orders, and each save is read back under the
    // version it was written with.
    for (int32_t version : {294, 295}) {
        SCOPED_TRACE(version);
        const std::vector<uint16_t> background = Read(engine.mulBackground);
        const std::string saved = Save(nullptr, version);
        // Turns both patches over, the first to applied and the other back, so the read has to
        // change each of them.
        first->Apply();
        other->Apply();
        first->mbHighlight = 0;
        ASSERT_TRUE(Restore(nullptr, saved, version));
        EXPECT_EQ(first->mbApplied, 0);
        EXPECT_EQ(other->mbApplied, 1);
        EXPECT_EQ(first->mbHighlight, 1);
        // Compared over the whole background, so both pictures must be swapped back, each in its
        // own place.
        EXPECT_EQ(Read(engine.mulBackground), background);
        grid.mbShadowZonesChanged = 0;  // set by every read
        EXPECT_EQ(Save(nullptr, version), saved);
    }
    // The orders differ: read in the other order, the patches swap states.
    const std::string forwards = Save(nullptr, 295);
    EXPECT_NE(forwards, Save(nullptr, 294));
}

}  // namespace
