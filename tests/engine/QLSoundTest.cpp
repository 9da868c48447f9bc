#include "geometry/QLSound.h"

#include <gtest/gtest.h>

namespace {

QLSoundSample2D Sample(float x, float y) {
    QLSoundSample2D sample;
    sample.mPosition = QLGeoPoint2D(x, y);
    sample.musScale = 100;
    sample.musNearDistance = 100;
    sample.musNearLevel = 100;
    sample.musFarDistance = 300;
    sample.musFarLevel = 20;
    return sample;
}

TEST(QLSoundTest, VolumeFallsOffBetweenTheNearAndTheFarDistance) {
    QLSound sound;
    struct Case {
        float x, y;
        int64_t volume;
    };
    const Case cases[] = {
        {0, 0, 0},          // at the listener: the near level
        {60, 80, 0},        // exactly the near distance
        {200, 0, -4000},    // halfway: halfway between 100 and 20
        {0, -250, -6000},   // a quarter of the way from the far end
        {180, 240, -8000},  // exactly the far distance
        {5000, 0, -8000},   // beyond it
    };
    for (const Case& c : cases) EXPECT_EQ(sound.CalculateVolume(Sample(c.x, c.y)), c.volume) << c.x << "," << c.y;

    // Truncated toward zero, not rounded: 250 away is (20 + 0.25 * 80) * 3.
    QLSoundSample2D odd = Sample(250, 0);
    odd.musScale = 3;
    EXPECT_EQ(sound.CalculateVolume(odd), 120 - 10000);

    // The largest levels and scales do not wrap.
    QLSoundSample2D loud = Sample(0, 0);
    loud.musNearLevel = 65535;
    loud.musScale = 65535;
    EXPECT_EQ(sound.CalculateVolume(loud), int64_t{65535} * 65535 - 10000);

    // Near and far at the same distance: a step, no division by zero.
    QLSoundSample2D step = Sample(100.5f, 0);
    step.musFarDistance = 100;
    EXPECT_EQ(sound.CalculateVolume(step), 20 * 100 - 10000);
}

TEST(QLSoundTest, EverythingButTheVolumeIsAStub) {
    QLSound sound;
    EXPECT_EQ(sound.AddMidiTheme("a.mid"), 0u);
    EXPECT_EQ(sound.AddSegmentTheme("b.sgt"), 1u);
    EXPECT_EQ(sound.AddBand("c.bnd"), 0u);
    EXPECT_EQ(sound.AddBand("d.bnd"), 1u);
    EXPECT_EQ(sound.DeleteTheme(0), 1);
    EXPECT_EQ(sound.PlayTheme(0), 0);
    EXPECT_EQ(sound.DeleteSoundSample(3), 1);
    EXPECT_EQ(sound.IsSoundSamplePlaying(3), 0);
    EXPECT_EQ(sound.PlaySoundSample(3), 1);
    EXPECT_EQ(sound.PlayLocalizedSoundSample2D(3, 100, QLGeoPoint2D(1, 2), 10, 100, 20, 0), 1);
    EXPECT_EQ(sound.CalculatePan(QLGeoPoint2D(50, 0)), 0);

    int32_t value = 77;
    EXPECT_EQ(sound.GetSoundProperty(3, QLSoundProperty{}, value), 0);
    EXPECT_EQ(value, 77);
    EXPECT_EQ(sound.mlLastError, -20);
    sound.mlLastError = 0;
    EXPECT_EQ(sound.SetSoundProperty(3, QLSoundProperty{}, 5), 0);
    EXPECT_EQ(sound.mlLastError, -20);

    EXPECT_EQ(sound.SetPositionEnvironment2D(7), 1);
    EXPECT_EQ(sound.musPositionEnvironment, 3);

    // The listener stays where it was built.
    EXPECT_EQ(sound.SetListenerPosition2D(QLGeoPoint2D(500, 500)), 1);
    EXPECT_EQ(sound.mListener, QLGeoPoint2D(0, 0));
    EXPECT_TRUE(sound.mlistSamples.IsEmpty());
}

}  // namespace
