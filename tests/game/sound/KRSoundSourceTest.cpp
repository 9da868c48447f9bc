// Positional sources: the level's "SND " records, the saved record by
// version, the repeating delay, noise covering, the source manager's slots
// and the clock's envelope.
#include "game/sound/KRSoundSource.h"

#include <gtest/gtest.h>

#include "SoundTestSupport.h"
#include "engine/QLFile.h"
#include "game/sound/KRSoundCache.h"
#include "game/sound/KRSoundSourceClock.h"
#include "game/sound/KRSoundSourceManager.h"
#include "geometry/QLGeoPoint3D.h"

namespace {

using soundtest::SoundTest;

// Takes sound sources through their two stored forms and through the rules they follow while they
// live. Records such as the one Repeating() fills are built into a hunk, and LoadSources hands its
// bytes to a manager, which must take the whole hunk or none of it. SourceTest saves a source
// through a file at a chosen save version and reads the bytes back into another source. The other
// tests set fields directly and check the drawn delay, the noise covered, the manager's slots and
// the clock's fall in volume.
SoundSourceRecord Repeating() {
    SoundSourceRecord record;
    record.sample = 201;
    record.kind = 2;
    record.shortestDelay = 50;
    record.longestDelay = 150;
    record.delayStep = 1;
    record.points = {{640, 400}, {700, 420}};
    record.nearVolume = 300;  // more than full
    record.farVolume = 12;
    record.noiseCovering = 600;
    record.altitude = 1;
    return record;
}

// Returns the number of bytes read, or -1 when the hunk is refused. The two names given to the
// reader turn up in the log message of a cut hunk, which the tests count.
int LoadSources(KRSoundSourceManager& manager, const Bytes& body) {
    QLRecordReader hunk(body.data(), body.size(), "level.krd", "SND ");
    return manager.LoadSoundSources(hunk);
}

class SourceTest : public SoundTest {
protected:
    // Writes the source's saved record at a save version and reads it back
    // into a fresh source.
    Bytes Saved(KRSoundSource& source, int32_t version) {
        QLFile out;
        EXPECT_EQ(out.Open("source.sav", QLFile::kWriteNew), QLFile::kNoError);
        // The version decides whether the altitude is written, so it must be set before Serialize.
        out.mlVersion = version;
        EXPECT_TRUE(source.Serialize(out));
        // Closed before it is read back, so that the bytes are in the file.
        out.Close();
        Bytes bytes;
        EXPECT_TRUE(ReadFileBytes("source.sav", bytes));
        return bytes;
    }
    static bool ReadSaved(KRSoundSource& source, const Bytes& bytes, int32_t version) {
        QLRecordReader reader(bytes.data(), bytes.size(), "save", "sound source");
        return source.Read(reader, version);
    }

    KRSoundCache mCache;
};

TEST_F(SourceTest, TheLevelsRecordsAndTheirSizes) {
    SoundSourceHunk hunk;
    SoundSourceRecord ambient;
    ambient.sample = 200;
    ambient.ambient = 1;
    ambient.switchedOn = 0;
    hunk.sources = {ambient, Repeating()};
    KRSoundSourceManager manager(&mCache);
    // The hunk's head takes 6 bytes and the ambient record 8. The repeating one adds to its 8
    // three 16-bit delays, 12 bytes for radii, volumes and the like, and 4 bytes for each of its
    // two points, 34 in all, which makes 48.
    EXPECT_EQ(LoadSources(manager, hunk.Build()), 6 + 8 + (8 + 6 + 12 + 4 * 2));
    ASSERT_EQ(manager.GetCount(), 2);
    const KRSoundSource& first = *manager.GetSoundSource(0);
    EXPECT_TRUE(first.mbAmbient && !first.mbSwitchedOn && !first.mbActive);
    const KRSoundSource& second = *manager.GetSoundSource(1);
    EXPECT_EQ(second.mulKind, KRsoundSourceRepeating);
    EXPECT_EQ(second.muwLongestDelay, 150);
    ASSERT_EQ(second.mvectorPoints.size(), 2u);
    EXPECT_EQ(second.mvectorPoints[1], QLGeoPoint2D(700, 420));
    EXPECT_EQ(second.muwNearVolume, 255) << "held to full volume";
    EXPECT_EQ(second.muwFarVolume, 12);
    EXPECT_EQ(second.mulAltitude, 1u);
    EXPECT_EQ(second.mpCacheEntry, nullptr) << "201 is not in the level's sound list";
}

TEST_F(SourceTest, AHunkOfAnotherVersionOrCutShortIsRefusedWhole) {
    SoundSourceHunk hunk;
    hunk.sources = {Repeating(), Repeating()};
    const Bytes body = hunk.Build();
    // Each length gets a fresh manager, so a count of 0 proves that nothing was kept. The whole
    // body has 6 + 34 + 34 = 74 bytes: cut to 73, the first record is complete and must still be
    // dropped with the second.
    for (size_t length = 0; length < body.size(); ++length) {
        KRSoundSourceManager manager(&mCache);
        mLog.Clear();
        EXPECT_EQ(LoadSources(manager, Bytes(body.begin(), body.begin() + length)), -1) << length;
        EXPECT_EQ(manager.GetCount(), 0) << length;
        EXPECT_EQ(mLog.Count("level.krd, SND "), 1u) << length;
    }
    hunk.version = 6;
    KRSoundSourceManager manager(&mCache);
    EXPECT_EQ(LoadSources(manager, hunk.Build()), -1);
    EXPECT_EQ(manager.GetCount(), 0);
    EXPECT_EQ(mLog.Count("Invalid sound hunk version 6."), 1u);
}

// The argument is a random draw from 0 to 32767, spread evenly over the range: 50 + 100 * 16384 /
// 32767 is 100. A delay step of 0 switches the waiting off, whatever the two delays say.
TEST(SoundSourceDelay, ARepeatingSourceWaitsBetweenItsDelays) {
    KRSoundSource source;
    source.muwShortestDelay = 50;
    source.muwLongestDelay = 150;
    EXPECT_EQ(source.DrawDelay(0), 50);
    EXPECT_EQ(source.DrawDelay(32767), 150);
    EXPECT_EQ(source.DrawDelay(16384), 100);
    source.muwDelayStep = 0;
    EXPECT_EQ(source.DrawDelay(32767), 0);
}

TEST_F(SourceTest, SavedRecordsHaveTheirAltitudeFromVersion273) {
    KRSoundSource source;
    source.mulKind = 3;
    source.mulAltitude = 2;
    source.muwCountdown = 17;
    source.mbSwitchedOn = 1;
    source.mvectorPoints = {QLGeoPoint2D(1.5f, 2.5f)};
    const Bytes with = Saved(source, 295);
    const Bytes without = Saved(source, 270);
    // The altitude takes one byte, and the older version leaves it out. A reader given the wrong
    // version would take each later field from the wrong place.
    EXPECT_EQ(with.size(), without.size() + 1);
    EXPECT_EQ(with.size(), 1u + 1 + 4 + 1 + 2 * 9 + 3 + 2 + 8 + 2);

    KRSoundSource back;
    ASSERT_TRUE(ReadSaved(back, with, 295));
    EXPECT_EQ(back.mulAltitude, 2u);
    EXPECT_EQ(back.mulKind, 3u);
    EXPECT_EQ(back.muwCountdown, 17);
    EXPECT_EQ(back.mvectorPoints, source.mvectorPoints);
    KRSoundSource old;
    ASSERT_TRUE(ReadSaved(old, without, 270));
    EXPECT_EQ(old.mulAltitude, 0u) << "none stored";
    EXPECT_EQ(old.mbSwitchedOn, 1);

    Bytes shifted = with;
    // Changes the last byte of the closing marker. The length is right and the fields can be read,
    // so the marker alone tells that the record does not fit.
    shifted.back() = 0x76;
    KRSoundSource wrong;
    EXPECT_FALSE(ReadSaved(wrong, shifted, 295));
    EXPECT_EQ(mLog.Count("Read error: File has shifted."), 1u);
    for (size_t length = 0; length < with.size(); ++length) {
        KRSoundSource cut;
        EXPECT_FALSE(ReadSaved(cut, Bytes(with.begin(), with.begin() + length), 295)) << length;
    }
}

TEST(SoundSourceCovering, ASourceCoversNoisesNearIt) {
    KRSoundSource source;
    source.mbActive = 1;
    source.muwNoiseCovering = 600;
    source.mvectorPoints = {QLGeoPoint2D(0, 0)};
    // What is covered falls by 1 for each unit of distance: 600 - 500 = 100. At 700 the difference
    // would be negative and is held at 0.
    EXPECT_EQ(source.GetNoiseCoveringVolumeFor(QLGeoPoint3D(500, 0, 0)), 100);
    EXPECT_EQ(source.GetNoiseCoveringVolumeFor(QLGeoPoint3D(700, 0, 0)), 0);
    // A point at height 100 is drawn 100 higher on the map: 100 stretched.
    EXPECT_EQ(source.GetNoiseCoveringVolumeFor(QLGeoPoint3D(0, 0, -100)), 600 - 175);
    // Two points make a segment. From (500, 100) its foot at (500, 0) is 174.34 away after
    // stretching, which leaves 425. Measured to either end, about 529.5 away, it would leave 70.
    source.mvectorPoints.push_back(QLGeoPoint2D(1000, 0));
    EXPECT_EQ(source.GetNoiseCoveringVolumeFor(QLGeoPoint3D(500, 100, 0)), 600 - 175) << "the segment's foot";
    source.mbActive = 0;
    EXPECT_EQ(source.GetNoiseCoveringVolumeFor(QLGeoPoint3D(0, 0, 0)), 0) << "inactive";

    KRSoundSource ambient;
    ambient.mbActive = ambient.mbAmbient = 1;
    ambient.muwNoiseCovering = 600;
    EXPECT_EQ(ambient.GetNoiseCoveringVolumeFor(QLGeoPoint3D(0, 0, 0)), 0) << "no points";
    // An ambient source needs some point before it covers anything, but where the point lies does
    // not matter: the full 600 holds at a distance of thousands.
    ambient.mvectorPoints = {QLGeoPoint2D(5000, 5000)};
    EXPECT_EQ(ambient.GetNoiseCoveringVolumeFor(QLGeoPoint3D(0, 0, 0)), 600);
}

// A source's ID is its slot, so a deletion may not close the gap: source 4 would become 3, and
// whoever kept its ID would get another source. The count therefore stays 5, and slot 3 answers
// null without the message an ID past the end brings.
TEST_F(SourceTest, ADeletedSourceLeavesItsSlotEmpty) {
    KRSoundSourceManager manager(&mCache);
    KRSoundSource* sources[5];
    for (KRSoundSource*& source : sources) {
        source = new KRSoundSource;
        source->mbActive = source->mbSwitchedOn = 1;
        ASSERT_TRUE(manager.AddSoundSource(source));
        EXPECT_FALSE(source->mbActive || source->mbSwitchedOn) << "taken in inactive";
        EXPECT_TRUE(source->mbChanged);
    }
    EXPECT_FALSE(manager.AddSoundSource(sources[1]));
    EXPECT_EQ(mLog.Count("Sound source already managed"), 1u);
    ASSERT_TRUE(manager.DeleteSoundSource(sources[3]));
    EXPECT_EQ(manager.GetCount(), 5);
    EXPECT_EQ(manager.GetSoundSource(3), nullptr);
    EXPECT_EQ(manager.GetSoundSource(4), sources[4]);
    EXPECT_EQ(manager.GetIDForSoundSource(sources[4]), 4);
    EXPECT_EQ(manager.GetIDForSoundSource(sources[3]), -1);
    // The pointer leads to no source, so the manager may compare its address with those it holds
    // but must not read through it.
    EXPECT_FALSE(manager.DeleteSoundSource(reinterpret_cast<KRSoundSource*>(&manager)));
    EXPECT_TRUE(manager.DeleteSoundSource(nullptr));
    EXPECT_EQ(manager.GetSoundSource(5), nullptr);
    EXPECT_EQ(mLog.Count("Invalid sound source ID !"), 1u);
}

// The fall has four stretches of about 93 frames with straight lines between their ends: 255 until
// frame 92, then down to 229, 178 and 0. Frame 138 lies halfway along the second stretch, hence
// 242, the middle of 255 and 229.
TEST(SoundSourceClock, TheEnvelopeFallsFromFullToNothingIn371Frames) {
    KRSoundSourceClock clock;
    EXPECT_TRUE(clock.IsClockSoundSource());
    EXPECT_EQ(clock.mulSampleID, 113u);
    clock.Start(QLGeoPoint2D(10, 20));
    EXPECT_EQ(clock.mvectorPoints[0], QLGeoPoint2D(10, 20));
    std::map<int, uint16_t> seen;
    // The limit of 400 ends the test should the clock fail to stop by itself.
    for (int frame = 1; frame <= 400 && clock.mbRunning; ++frame) {
        clock.Hourglass();
        seen[clock.muwElapsed] = clock.muwNearVolume;
    }
    EXPECT_EQ(seen[1], 255);
    EXPECT_EQ(seen[92], 255);
    EXPECT_EQ(seen[138], 242);
    EXPECT_EQ(seen[185], 229);
    EXPECT_EQ(seen[278], 178);
    EXPECT_EQ(seen[371], 0);
    EXPECT_FALSE(clock.mbRunning);
    EXPECT_EQ(clock.muwElapsed, 371);
    // The map is ordered by elapsed frames, so its last key shows that the count did not run past
    // 371.
    EXPECT_EQ(seen.rbegin()->first, 371);
}

}  // namespace
