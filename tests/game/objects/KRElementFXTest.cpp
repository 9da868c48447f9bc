// Effects without a display: the level record with its restore box and
// damaged records, the drawing condition, the sound a frame starts, the
// restore boxes on screen at each zoom, and the saved layer by version.
#include "game/objects/KRElementFX.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DataFolderTest.h"
#include "EffectTestSupport.h"
#include "LogCapture.h"
#include "game/level/KRrawInput.h"
#include "game/level/KRElementFactory.h"
#include "game/level/KREngine.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRPatch.h"
#include "game/sprite/KRSprite.h"

namespace {

using namespace EffectTest;

// The frame input no effect reads.
const KRrawInput& NoInput() {
    static const KRrawInput input{};
    return input;
}

// The report for a ground effect that gets no restore surface. Tests count it, so both a missing
// and a repeated report are noticed.
constexpr const char* kLeftContinuum = "DAS GEHT NICHT ! KRElementFX has left time-space continuum !";

class KRElementFXTest : public DataFolderTest {
protected:
    // The base comes first because it provides the data folder that WriteAnimationFile fills. The
    // map must have its size before an effect is loaded, as the restore box is cut to the map's
    // edges.
    void SetUp() override {
        DataFolderTest::SetUp();
        std::string level = "level";
        QLFile none;
        engine.mFrameHolder.InitializeSpriteBank(level, none);
        grid.SizeMap(2, 2);  // the map box is (0, 0) to (127, 127)
        WriteAnimationFile();
    }

    // Load returns the number of bytes it consumed, or -1 on failure, so a positive result means
    // the record was accepted. The effect is held by pointer and its reference survives later
    // calls.
    KRElementFX& Loaded(const LevelWriter::Effect& record) {
        effects.push_back(std::make_unique<KRElementFX>());
        EXPECT_GT(Load(*effects.back(), LevelWriter::EffectRecord(record)), 0);
        return *effects.back();
    }

    // Declared before the effects and therefore destroyed after them, so no effect outlives its
    // engine.
    KREngine engine;
    KRFastFindGrid grid;
    std::vector<std::unique_ptr<KRElementFX>> effects;
};

TEST_F(KRElementFXTest, TheFactoryBuildsEffectsForKind0x1001) {
    // Without this call the factory has nothing to build for the kind, so it must come before
    // Create. The checks below describe an effect that has not read a record: blend mode 1, in
    // play and without a saved background.
    KRElementFX::RegisterCreator();
    std::unique_ptr<KRElement> element(KRElementFactory::Create(engine, 0x1001));
    auto* effect = dynamic_cast<KRElementFX*>(element.get());
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->mulType, 0u);
    EXPECT_EQ(effect->mulBlendMode, 1u);
    EXPECT_EQ(effect->mbInPlay, 1);
    EXPECT_EQ(effect->mulRestoreSurface, KRElementFX::kNoRestoreSurface);
    EXPECT_FALSE(effect->IsFocusable(QLGeoPoint2D(0, 0), nullptr, KRfocus{}));
}

TEST_F(KRElementFXTest, TheRecordIsTheSpritePartAndThreeBytes) {
    LevelWriter::Effect record = Effect("water", 10, 20);
    // Blend and active are set to the opposite of the constructor's values, so finding them
    // afterwards proves that they came from the record.
    record.blend = 0;
    record.active = 0;
    record.alwaysDrawn = 1;
    const Bytes bytes = LevelWriter::EffectRecord(record);
    KRElementFX effect;
    EXPECT_EQ(Load(effect, bytes), static_cast<int>(bytes.size()));
    // The 5 is the length of "water" and the 3 the bytes for blend, active and always drawn, 20 in
    // all. Load must consume exactly that many, or the next element in a level would start at the
    // wrong byte.
    EXPECT_EQ(bytes.size(), 2 + 2 + 2 + 5 + 6 + 3u);
    EXPECT_EQ(effect.mulBlendMode, 0u);
    EXPECT_EQ(effect.mbInPlay, 0);
    EXPECT_EQ(effect.mbAlwaysDrawn, 1);
    EXPECT_EQ(effect.mpSprite->mPositionSprite.x, 10.0f);
    EXPECT_EQ(effect.mpSprite->mPositionSprite.y, 20.0f);
}

// The box is measured from the sprite point, so the same profile gives the same box wherever it
// lies fully inside the map. At x = 125 the map ends at 127, which leaves 127 - 125 = 2 as the
// right edge; at x = -2 the part left of the map is lost and the box begins at 2.
TEST_F(KRElementFXTest, TheRestoreBoxLiesInTheMapRelativeToTheSpritePoint) {
    struct Case {
        const char* profile;
        int16_t x, y;
        uint16_t height;
        bool somewhere;
        float minX, minY, maxX, maxY;
    };
    const Case cases[] = {
        {"water", 10, 20, 0, true, 0, 0, 4, 3},    // every frame's box
        {"flag", 10, 20, 0, true, 0, 0, 4, 3},     // the larger of two frames
        {"water", 125, 20, 0, true, 0, 0, 2, 3},   // cut by the map's right edge
        {"water", -2, 20, 0, true, 2, 0, 4, 3},    // cut by its left edge
        {"water", 10, 20, 5, false, 0, 0, 0, 0},   // above the ground: none
    };
    for (const Case& c : cases) {
        LogCapture log;
        const KRElementFX& effect = Loaded(Effect(c.profile, c.x, c.y, c.height));
        const QLGeoBoundingBox2D& box = effect.mboxRestore;
        ASSERT_EQ(box.IsSomewhere(), c.somewhere) << c.profile << " at " << c.x;
        // An effect above the ground has a box that is nowhere, whose corners have no meaning, so
        // they are compared only for the others.
        if (c.somewhere) {
            EXPECT_EQ(box.GetMin().x, c.minX) << c.x;
            EXPECT_EQ(box.GetMin().y, c.minY) << c.x;
            EXPECT_EQ(box.GetMax().x, c.maxX) << c.x;
            EXPECT_EQ(box.GetMax().y, c.maxY) << c.x;
        }
        EXPECT_EQ(log.Count(kLeftContinuum), 0u) << c.x;
    }
}

TEST_F(KRElementFXTest, AGroundEffectOutsideTheMapOrBeforeItsPointIsReportedOnce) {
    // Two different reasons for the same report: x = 500 lies outside a map that ends at 127, and
    // the wide frame begins before its sprite point. The effect is still loaded, since Loaded
    // expects success; it only lacks a restore surface.
    for (const LevelWriter::Effect& record : {Effect("water", 500, 20), Effect("wide", 10, 20)}) {
        LogCapture log;
        const KRElementFX& effect = Loaded(record);
        EXPECT_EQ(log.Count(kLeftContinuum), 1u) << record.profile;
        EXPECT_EQ(effect.mulRestoreSurface, KRElementFX::kNoRestoreSurface);
    }
    LogCapture log;
    Loaded(Effect("wide", 10, 20, 3));
    EXPECT_EQ(log.Count(kLeftContinuum), 0u) << "above the ground nothing is saved";
}

TEST_F(KRElementFXTest, DamagedRecordsFailNamingTheFile) {
    using D = LevelWriter::EffectDamage;
    const LevelWriter::Effect record = Effect("water", 10, 20);
    struct Case {
        const char* name;
        Bytes bytes;
        const char* message;
    };
    // The first four break the record itself and must name the record's file. The last two are
    // complete records whose animation file or profile cannot be found, and the report names that
    // instead.
    const Case cases[] = {
        {"cut in the name", LevelWriter::DamagedEffectRecord(record, D::CutInName), "record.bin"},
        {"cut in the sprite point", LevelWriter::DamagedEffectRecord(record, D::CutInPosition), "record.bin"},
        {"cut before always drawn", LevelWriter::DamagedEffectRecord(record, D::CutInTail), "record.bin"},
        {"a name longer than the record", LevelWriter::DamagedEffectRecord(record, D::LongName), "record.bin"},
        {"no such animation file", LevelWriter::EffectRecord(Effect("water", 0, 0)), "fx.krf"},
        {"no such profile", LevelWriter::EffectRecord(Effect("smoke", 0, 0)), "smoke"},
    };
    for (const Case& c : cases) {
        // Removed for this one case only. The file is written again at the end of each pass,
        // because the case after it must get as far as looking for the profile.
        if (std::string(c.name) == "no such animation file") std::filesystem::remove("data/animations/fx.krf");
        LogCapture log;
        KRElementFX effect;
        EXPECT_EQ(Load(effect, c.bytes), -1) << c.name;
        EXPECT_GE(log.Count(c.message), 1u) << c.name;
        WriteAnimationFile();
    }
}

TEST_F(KRElementFXTest, ThePlainGroundEffectAloneFollowsTheFirstDisplayFlag) {
    Profiles profiles;
    struct Case {
        bool effectsOn;
        bool active;
        bool alwaysDrawn;
        uint16_t height;
        bool shown;
    };
    // The option hides an effect only if it lies on the ground and is not always drawn. An
    // inactive effect is hidden whatever else is set, as the last case shows with the option on,
    // always drawn set and a height of 4.
    const Case cases[] = {
        {true, true, false, 0, true},   {false, true, false, 0, false}, {false, true, true, 0, true},
        {false, true, false, 4, true},  {true, false, false, 0, false}, {true, false, true, 4, false},
    };
    for (const Case& c : cases) {
        profiles.mConfig.mbEffectsOption = c.effectsOn;
        LevelWriter::Effect record = Effect("water", 10, 20, c.height);
        record.active = c.active;
        record.alwaysDrawn = c.alwaysDrawn;
        KRElementFX& effect = Loaded(record);
        EXPECT_EQ(effect.IsToBeDisplayed(), c.shown)
            << c.effectsOn << c.active << c.alwaysDrawn << " height " << c.height;
    }
}

// A patch's effect plays the change forwards, completes the patch at the
// row's end, plays it backwards to undo it, and is hidden between changes.
TEST_F(KRElementFXTest, APatchEffectPlaysTheChangeAndCompletesThePatch) {
    KRElementFX& effect = Loaded(Effect("wall", 10, 20, 4));
    KRPatch patch;
    // The link runs both ways: the patch drives the effect through mpElement, and the effect
    // reports the end of its row through LinkPatch. With only one of them the change would either
    // not start or not complete.
    patch.mpElement = &effect;
    patch.mbHasElement = 1;
    patch.mbAnimateTransition = 1;
    patch.mbUsable = patch.mbUsableAtStart = 1;
    effect.LinkPatch(&patch);
    effect.HidePatchEffect();
    EXPECT_FALSE(effect.IsToBeDisplayed()) << "hidden until the change";

    // Ticks the effect until the patch reaches the wanted state. The limit of 50 ends the loop if
    // the change never completes, and the callers' check for fewer than 50 then fails instead of
    // the test hanging.
    const auto ticksUntil = [&](uint8_t applied) {
        int ticks = 0;
        while (patch.mbApplied != applied && ticks < 50) {
            effect.Hourglass();
            ++ticks;
        }
        return ticks;
    };
    // Applying only starts the animation. mbApplied stays 0 while the row plays, and it is the
    // effect's own ticking that completes the patch at the last frame.
    patch.Apply();
    EXPECT_TRUE(effect.IsToBeDisplayed());
    EXPECT_EQ(effect.mpSprite->mulAnimation, KRPatch::kAnimationTransition);
    EXPECT_EQ(effect.mpSprite->muwFrame, 0);
    const int forwards = ticksUntil(1);
    EXPECT_GT(forwards, 2);
    EXPECT_LT(forwards, 50);
    EXPECT_EQ(patch.mbTransitionPending, 0);
    EXPECT_FALSE(effect.IsToBeDisplayed()) << "no applied look to show";

    // Applying an applied patch undoes it. The same row is used, starting from frame 2 and running
    // down, and mbApplied changes only when it arrives at the beginning.
    patch.Apply();
    EXPECT_EQ(patch.mbApplied, 1) << "applied until the row has run back";
    EXPECT_EQ(effect.mpSprite->muwFrame, 2) << "from its last frame";
    // A frame lasts longer than one tick: after three ticks the row has gone from 2 to 1 only.
    for (int i = 0; i < 3; ++i) effect.Hourglass();
    EXPECT_EQ(effect.mpSprite->muwFrame, 1) << "backwards";
    EXPECT_LT(ticksUntil(0), 50);
    EXPECT_EQ(patch.mbTransitionPending, 0);

    // A reset wipes what the effect painted and shows the unapplied look.
    patch.mbShowUnapplied = 1;
    patch.ForceReset();
    EXPECT_TRUE(effect.IsToBeDisplayed());
    EXPECT_EQ(effect.mpSprite->mulAnimation, KRPatch::kAnimationUnapplied);
}

// The row alternates between frame 0, which carries the sound, and the empty frame, so six ticks
// meet frame 0 three times. Sounds are returned by Refresh, not by Hourglass, and a second refresh
// on the same frame returns null, so redrawing does not start the sound again.
TEST_F(KRElementFXTest, AFrameThatStartsASoundReturnsASoundChangeOnce) {
    KRElementFX& effect = Loaded(Effect("water", 10, 20));
    const QLGeoBoundingBox2D view(0, 0, 100, 100);
    const KRrawInput& input = NoInput();
    int sounds = 0;
    for (int tick = 0; tick < 6; ++tick) {
        effect.Hourglass();
        const KRChange* change = effect.Refresh(0, 1.0f, view, input, 0);
        // The row loops over the sounding frame and the empty one.
        ASSERT_EQ(change != nullptr, effect.mpSprite->muwFrame == 0) << "tick " << tick;
        if (change == nullptr) continue;
        ++sounds;
        // The result points at a member of the effect and is not a new object: the caller must not
        // delete it, and it is valid only as long as the effect.
        ASSERT_EQ(change, &effect.mChange);
        EXPECT_EQ(change->mulKind, KRChange::kKindSoundStart);
        EXPECT_EQ(change->muwSound, kSound);
        EXPECT_EQ(change->mpointSound.x, effect.mpSprite->mPositionMap.x);
        EXPECT_EQ(change->mpointSound.y, effect.mpSprite->mPositionMap.y);
        EXPECT_EQ(effect.Refresh(0, 1.0f, view, input, 0), nullptr) << "once per frame";
    }
    EXPECT_EQ(sounds, 3);

    effect.mbInPlay = 0;
    const uint16_t frame = effect.mpSprite->muwFrame;
    effect.Hourglass();
    EXPECT_EQ(effect.mpSprite->muwFrame, frame) << "an inactive effect stands still";
    EXPECT_EQ(effect.Refresh(0, 1.0f, view, input, 0), nullptr);
}

TEST_F(KRElementFXTest, RestoreBoxesOnScreenAtEachZoom) {
    // Restore box (0, 0)-(4, 3) at the sprite point (10, 20).
    KRElementFX& effect = Loaded(Effect("water", 10, 20));
    // The source box is measured inside the saved background, the destination in screen pixels
    // from the view's corner. At zoom 1 a view starting at (12, 21) cuts two columns and one row,
    // so the source starts at (2, 1) and the destination at (0, 0). At zoom 2 from (5, 10) the
    // start is ((10 - 5) * 2, (20 - 10) * 2) = (10, 20), and 4 by 3 becomes 8 by 6.
    struct Case {
        float zoom;
        QLGeoBoundingBox2D view;
        bool ok;
        QLGeoBoundingBox2D source, destination;
    };
    const Case cases[] = {
        {1.0f, {0, 0, 100, 100}, true, {0, 0, 4, 3}, {10, 20, 14, 23}},
        {1.0f, {12, 21, 100, 100}, true, {2, 1, 4, 3}, {0, 0, 2, 2}},
        {2.0f, {5, 10, 100, 100}, true, {0, 0, 4, 3}, {10, 20, 18, 26}},
        // An even start halves as it is.
        {0.5f, {0, 0, 100, 100}, true, {0, 0, 2, 2}, {5, 10, 6, 11}},
        // An odd start (11 from the view's corner) moves in to the next
        // whole half pixel and the source one pixel on.
        {0.5f, {-1, -1, 100, 100}, true, {1, 1, 3, 1}, {6, 11, 7, 11}},
        {1.0f, {50, 50, 100, 100}, false, {}, {}},
    };
    for (const Case& c : cases) {
        QLGeoBoundingBox2D source, destination;
        ASSERT_EQ(effect.GenerateRestoreBlitBox(c.view, c.zoom, source, destination), c.ok)
            << c.zoom << " " << c.view.GetMin().x;
        // When nothing of the box is in view the function returns false, and the two output boxes
        // are not to be used.
        if (!c.ok) continue;
        const auto same = [](const QLGeoBoundingBox2D& a, const QLGeoBoundingBox2D& b) {
            return a.GetMin().x == b.GetMin().x && a.GetMin().y == b.GetMin().y && a.GetMax().x == b.GetMax().x &&
                   a.GetMax().y == b.GetMax().y;
        };
        EXPECT_TRUE(same(source, c.source))
            << c.zoom << " " << c.view.GetMin().x << ": source " << source.GetMin().x << "," << source.GetMin().y
            << "-" << source.GetMax().x << "," << source.GetMax().y;
        EXPECT_TRUE(same(destination, c.destination))
            << c.zoom << " " << c.view.GetMin().x << ": destination " << destination.GetMin().x << ","
            << destination.GetMin().y << "-" << destination.GetMax().x << "," << destination.GetMax().y;
    }
}

class KRElementFXSaveTest : public KRElementFXTest {
protected:
    Bytes Write(KRElementFX& effect, int32_t version) {
        {
            // The inner block closes the file before it is read back, so that all bytes have
            // reached the disk. The version is set before Serialize, which decides by it which
            // bytes belong to the layer.
            QLFile file("save.bin", QLFile::kWrite);
            file.mlVersion = version;
            EXPECT_TRUE(effect.Serialize(file));
        }
        const std::string text = ReadFile("save.bin");
        return Bytes(text.begin(), text.end());
    }
    bool Read(KRElementFX& effect, const Bytes& bytes, int32_t version) {
        WriteFile("save.bin", std::string(bytes.begin(), bytes.end()));
        // Serialize serves both directions; the mode the file was opened with decides whether it
        // stores or loads the fields.
        QLFile file("save.bin", QLFile::kRead);
        file.mlVersion = version;
        return effect.Serialize(file);
    }
};

TEST_F(KRElementFXSaveTest, TheLayerHoldsItsBytesByVersion) {
    struct Case {
        int32_t version;
        bool alwaysDrawn;
        bool painted;
    };
    // Which bytes exist does not simply grow with the version: 255 has both flags, 266 neither,
    // 267 and 270 only the painted one, and 284 and 295 both again.
    for (const Case& c : {Case{266, false, false}, Case{267, false, true}, Case{270, false, true},
                          Case{284, true, true}, Case{295, true, true}, Case{255, true, true}}) {
        KRElementFX& effect = Loaded(Effect("water", 10, 20));
        effect.mbAlwaysDrawn = 1;
        effect.mbPainted = 1;
        const Bytes bytes = Write(effect, c.version);
        // Walks through the layer as the version lays it out: two bytes for the patch, 0xFFFF
        // meaning none, then the flags that exist, then the marker 0x7777. The marker therefore
        // lies at offset 2, 3 or 4, and finding it there shows that no flag was added or left out.
        size_t at = 0;
        ASSERT_GE(bytes.size(), 6u);
        EXPECT_EQ(bytes[0] | bytes[1] << 8, 0xFFFF) << "no patch";
        at = 2;
        if (c.alwaysDrawn) {
            EXPECT_EQ(bytes[at++], 1) << c.version;
        }
        if (c.painted) {
            EXPECT_EQ(bytes[at++], 1) << c.version;
        }
        EXPECT_EQ(bytes[at] | bytes[at + 1] << 8, 0x7777) << c.version;

        // Reading takes back exactly what the version holds.
        effect.mbAlwaysDrawn = 0;
        effect.mbPainted = 0;
        ASSERT_TRUE(Read(effect, bytes, c.version)) << c.version;
        EXPECT_EQ(effect.mbAlwaysDrawn, c.alwaysDrawn ? 1 : 0) << c.version;
        EXPECT_EQ(effect.mbPainted, c.painted ? 1 : 0) << c.version;
        EXPECT_EQ(effect.mpPatch, nullptr);
    }
}

TEST_F(KRElementFXSaveTest, AShiftedOrCutLayerReadsAsFalse) {
    KRElementFX& effect = Loaded(Effect("water", 10, 20));
    const Bytes good = Write(effect, 295);
    Bytes shifted = good;
    // In version 295 the patch takes bytes 0 and 1 and the two flags bytes 2 and 3, so byte 4 is
    // the first half of the marker. Changing it alone leaves the length right and makes the marker
    // check the only thing that can fail.
    shifted[4] = 0x76;
    LogCapture log;
    EXPECT_FALSE(Read(effect, shifted, 295));
    EXPECT_EQ(log.Count("Read error: File has shifted."), 1u);
    // The cuts fall inside the patch number, between the two flags, inside the marker, and one
    // byte before the end, so each stage of reading meets an end of file once. Each must return
    // false and leave a report.
    for (size_t cut : {size_t{1}, size_t{3}, size_t{5}, good.size() - 1}) {
        LogCapture cutLog;
        EXPECT_FALSE(Read(effect, Bytes(good.begin(), good.begin() + static_cast<long>(cut)), 295)) << cut;
        EXPECT_GE(cutLog.Size(), 1u) << cut;
    }
    // The same effect took all the failed reads, so this also shows that a broken file does not
    // keep it from loading a good one afterwards.
    EXPECT_TRUE(Read(effect, good, 295));
}

}  // namespace
