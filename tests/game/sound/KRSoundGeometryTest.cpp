// The sound geometry: effects and remarks by distance and zoom, sources of
// one and of several points, the altitude factors, the 8-bit forms and the
// music and dialogue volumes.
#include "game/sound/KRSoundGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "game/sound/KRSoundSettings.h"
#include "game/sound/KRSoundSource.h"

namespace {

// Checks the arithmetic that turns a position, a zoom and the volume factors into loudness,
// panning and fading. The fixture puts the listener at (1000, 1000) with the zoom and the factors
// at 1, so a test can work in offsets and change one thing. Effects and speech use distances set
// by the zoom, while sources bring radii of their own. Vertical map distances are stretched by
// kStretch, about 1.743, before they are compared. The tests of the 8-bit forms and of the music
// volume do without the fixture.
class GeometryTest : public ::testing::Test {
protected:
    void SetUp() override {
        mGeometry.mpointListen = QLGeoPoint2D(1000.0f, 1000.0f);
        mGeometry.SetZoomFactor(1.0f);
        mGeometry.mfSpeechFactor = mGeometry.mfEffectsFactor = mGeometry.mfMusicFactor = 1.0f;
        mGeometry.mfDialogueFactor = 1.0f;
    }
    // An effect at an offset from the listener.
    bool Effect(float dx, float dy, KRSoundSettings& settings) {
        settings.mType = KRSSTypeEffect;
        return mGeometry.GetSettingsForLocation(QLGeoPoint2D(1000.0f + dx, 1000.0f + dy), settings);
    }
    // A positional source with its points at offsets from the listener.
    static void Shape(KRSoundSource& source, std::initializer_list<QLGeoPoint2D> offsets, uint16_t nearRadius,
                      uint16_t farRadius) {
        source.mvectorPoints.clear();
        for (const QLGeoPoint2D& p : offsets) source.mvectorPoints.emplace_back(1000.0f + p.x, 1000.0f + p.y);
        source.muwNearRadius = nearRadius;
        source.muwFarRadius = farRadius;
        source.muwNearVolume = 255;
        // A test that wants another far volume has to set it after each call of Shape, which puts
        // it back to 0.
        source.muwFarVolume = 0;
        source.mulAltitude = KRsoundSourceAltitudeAnywhere;
    }

    KRSoundGeometry mGeometry;
};

TEST_F(GeometryTest, EffectsFadeAndPanWithTheirDistance) {
    struct Case {
        float dx, dy;
        bool audible;
        float volume, panning, fading;
    } cases[] = {
        {240, 0, true, 0.5f, 0.0f, 0.0f},
        {520, 0, true, 0.25f, 0.5f, 0.0f},
        {-520, 0, true, 0.25f, -0.5f, 0.0f},
        {800, 0, false, 0, 0, 0},
        {0, -100, true, 0.5f, 0.0f, 0.0f},  // 174 on the ground: inside the near distance
        {0, 300, true, 0.5f - 0.5f * (300 * KRSoundGeometry::kStretch - 240) / 560, 0.0f,
         (300 * KRSoundGeometry::kStretch - 240) / 560},
    };
    for (const Case& c : cases) {
        KRSoundSettings settings;
        ASSERT_EQ(Effect(c.dx, c.dy, settings), c.audible) << c.dx << ", " << c.dy;
        if (!c.audible) continue;
        EXPECT_NEAR(settings.mfVolume, c.volume, 1e-5) << c.dx << ", " << c.dy;
        EXPECT_NEAR(settings.mfPanning, c.panning, 1e-5) << c.dx << ", " << c.dy;
        EXPECT_NEAR(settings.mfFading, c.fading, 1e-5) << c.dx << ", " << c.dy;
    }
    EXPECT_NEAR(mGeometry.Relative(QLGeoPoint2D(1000, 900)).y, -174.34468f, 1e-3);

    mGeometry.mfEffectsFactor = 0.0f;
    KRSoundSettings silent;
    EXPECT_FALSE(Effect(0, 0, silent)) << "an effects volume of 0";
    KRSoundSettings speech;
    speech.mType = KRSSTypeSpeech;
    // The effects factor is still 0 here, so the result also shows that speech is scaled by its
    // own factor: 0.5 at zoom 1 times 0.5 gives 0.25.
    mGeometry.mfSpeechFactor = 0.5f;
    ASSERT_TRUE(mGeometry.GetSettingsForLocation(mGeometry.mpointListen, speech));
    EXPECT_FLOAT_EQ(speech.mfVolume, 0.25f);
}

TEST_F(GeometryTest, TheZoomMovesTheDistancesAndTheLoudness) {
    struct Case {
        float zoom, nearDistance, farDistance, volumeAtTheListener;
    } cases[] = {{1.0f, 240, 800, 0.5f}, {2.0f, 160, 400, 1.0f}, {0.5f, 360, 1200, 0.25f}};
    for (const Case& c : cases) {
        mGeometry.SetZoomFactor(c.zoom);
        EXPECT_FLOAT_EQ(mGeometry.mfZoomNearDistance, c.nearDistance) << c.zoom;
        EXPECT_FLOAT_EQ(mGeometry.mfZoomFarDistance, c.farDistance) << c.zoom;
        KRSoundSettings settings;
        ASSERT_TRUE(Effect(0, 0, settings));
        EXPECT_FLOAT_EQ(settings.mfVolume, c.volumeAtTheListener) << c.zoom;
    }
    // Zooming far out must not push the distances away without limit. From zoom 1 to 0.5 the far
    // distance grows from 800 to 1200, and close to zoom 0 it ends near 1600, where 800 / zoom
    // would give 800000.
    mGeometry.SetZoomFactor(0.001f);
    EXPECT_NEAR(mGeometry.mfZoomFarDistance, 1600.0f, 1.0f);
    EXPECT_NEAR(mGeometry.mfZoomNearDistance, 480.0f, 1.0f);
}

TEST_F(GeometryTest, ASegmentPassingTheListenerPlaysCentredAtItsNearVolume) {
    mGeometry.mfEffectsFactor = 0.5f;
    KRSoundSource line;
    // Both ends lie 300 away, yet the line between them runs through the listener. The nearest
    // point of the segment counts, not its nearest end, so the distance is 0 and the volume is the
    // full near volume times the factor 0.5.
    Shape(line, {{-300, 0}, {300, 0}}, 100, 400);
    KRSoundSettings settings;
    ASSERT_TRUE(mGeometry.GetSettingsForSoundSource(&line, settings));
    EXPECT_FLOAT_EQ(mGeometry.mfNearestDistance, 0.0f);
    EXPECT_FLOAT_EQ(settings.mfVolume, 0.5f);
    EXPECT_FLOAT_EQ(settings.mfPanning, 0.0f);
    EXPECT_FLOAT_EQ(line.mfVolume, 0.5f) << "the source keeps its values";

    KRSoundSource point;
    // One end of that line as a point: (300 - 100) / (400 - 100) is 2/3 of the way out, which
    // leaves 1/3 of the factor 0.5 as volume.
    Shape(point, {{300, 0}}, 100, 400);
    ASSERT_TRUE(mGeometry.GetSettingsForSoundSource(&point, settings));
    EXPECT_NEAR(settings.mfPanning, 2.0f / 3.0f, 1e-6) << "the point alone";
    EXPECT_NEAR(settings.mfVolume, 0.5f / 3.0f, 1e-6);

    KRSoundSource inside;
    // The first point is about 61 away once its 20 is stretched to 35, inside the near radius of
    // 100, so nothing is panned or faded although the source lies to one side.
    Shape(inside, {{50, 20}, {400, 600}}, 100, 400);
    ASSERT_TRUE(mGeometry.GetSettingsForSoundSource(&inside, settings));
    EXPECT_FLOAT_EQ(settings.mfVolume, 0.5f);
    EXPECT_FLOAT_EQ(settings.mfPanning, 0.0f);
    EXPECT_FLOAT_EQ(settings.mfFading, 0.0f);

    KRSoundSource far;
    Shape(far, {{500, 0}, {500, 10}}, 100, 400);
    EXPECT_FALSE(mGeometry.GetSettingsForSoundSource(&far, settings));
}

// With equal radii the fade has no width, and dividing by far minus near would divide by 0. The
// source must jump instead: at 150 it has the near volume and is centred, at 250 it has the far
// volume 51 / 255 = 0.2 and is panned fully to its side.
TEST_F(GeometryTest, EqualRadiiAreAStepAtTheNearDistance) {
    KRSoundSource source;
    Shape(source, {{150, 0}}, 200, 200);
    source.muwFarVolume = 51;
    KRSoundSettings settings;
    ASSERT_TRUE(mGeometry.GetSettingsForSoundSource(&source, settings));
    EXPECT_FLOAT_EQ(settings.mfVolume, 1.0f);
    EXPECT_FLOAT_EQ(settings.mfPanning, 0.0f);
    Shape(source, {{-250, 0}}, 200, 200);
    source.muwFarVolume = 51;
    ASSERT_TRUE(mGeometry.GetSettingsForSoundSource(&source, settings));
    EXPECT_FLOAT_EQ(settings.mfVolume, 0.2f);
    EXPECT_FLOAT_EQ(settings.mfPanning, -1.0f);
    Shape(source, {{-250, 0}, {-250, 50}}, 200, 200);
    ASSERT_FALSE(mGeometry.GetSettingsForSoundSource(&source, settings)) << "far volume 0";
    // The refusal must come from a real volume of 0, as a NaN left in the source would spoil later
    // sums.
    EXPECT_FALSE(std::isnan(source.mfVolume));
}

// An ambient source needs no points. Its factor is 1 at the zoom that suits its altitude and
// halves for each doubling or halving of the zoom away from it, while altitude 3 keeps 1 at the
// three zooms. Altitude 2 at zoom 2 gives 0.25, times the effects factor 0.5 is 0.125.
TEST_F(GeometryTest, AmbientSourcesFollowTheAltitudeOnly) {
    struct Case {
        float zoom;
        float factors[4];
    } cases[] = {
        {0.5f, {0.25f, 0.5f, 1.0f, 1.0f}},
        {1.0f, {0.5f, 1.0f, 0.5f, 1.0f}},
        {2.0f, {1.0f, 0.5f, 0.25f, 1.0f}},
    };
    KRSoundSource ambient;
    ambient.mbAmbient = 1;
    mGeometry.mfEffectsFactor = 0.5f;
    for (const Case& c : cases) {
        mGeometry.SetZoomFactor(c.zoom);
        for (uint32_t altitude = 0; altitude < 4; ++altitude) {
            ambient.mulAltitude = altitude;
            KRSoundSettings settings;
            ASSERT_TRUE(mGeometry.GetSettingsForSoundSource(&ambient, settings));
            EXPECT_FLOAT_EQ(settings.mfVolume, c.factors[altitude] * 0.5f)
                << "zoom " << c.zoom << " altitude " << altitude;
            EXPECT_FLOAT_EQ(settings.mfPanning, 0.0f);
        }
    }
    // An altitude past the table gives the volume 0, but the answer stays true, unlike a
    // positional source that has faded out.
    ambient.mulAltitude = 4;
    KRSoundSettings settings;
    EXPECT_TRUE(mGeometry.GetSettingsForSoundSource(&ambient, settings)) << "at any volume";
    EXPECT_FLOAT_EQ(settings.mfVolume, 0.0f);
}

// Volume is scaled by 255 and panning p by (p + 1) * 127.5, both cut to whole numbers, so a
// centred sound has 127. In the first case 0.019 * 255 would still be 4, but so faint a volume
// becomes 0, and its panning and fading are set to 128 whatever they were.
TEST(SoundGeometry, TheEightBitForms) {
    struct Case {
        float volume, panning, fading;
        uint16_t volume8, pan8, fade8;
    } cases[] = {
        {0.019f, 1.0f, 1.0f, 0, 128, 128},
        {1.0f, 1.0f, 0.0f, 255, 255, 127},
        {0.5f, -1.0f, -1.0f, 127, 0, 0},
        {40.0f, 0.0f, 0.0f, 255, 127, 127},  // a factor past 1 is full volume, not more
    };
    for (const Case& c : cases) {
        KRSoundSettings settings;
        settings.mfVolume = c.volume;
        settings.mfPanning = c.panning;
        settings.mfFading = c.fading;
        KRSoundGeometry::Get2DSettings(settings);
        EXPECT_EQ(settings.muwVolume8, c.volume8) << c.volume;
        EXPECT_EQ(settings.muwPan8, c.pan8) << c.volume;
        EXPECT_EQ(settings.muwFade8, c.fade8) << c.volume;
    }
}

TEST(SoundGeometry, TheMusicQuietensAsTheViewComesCloser) {
    KRSoundGeometry geometry;
    geometry.mfMusicFactor = 1.0f;
    geometry.mfDialogueFactor = 1.0f;
    struct Case {
        float zoom;
        uint32_t volume;
    } cases[] = {{0.5f, 127}, {1.0f, 97}, {2.0f, 37}, {4.0f, 0}};
    // The volume falls by 60 for each unit of zoom, from 97 at zoom 1 to 37 at zoom 2. At zoom 4
    // that line would be below zero, so the result has to be held at 0.
    for (const Case& c : cases) {
        geometry.SetZoomFactor(c.zoom);
        EXPECT_EQ(geometry.GetVolumeForMusic(), c.volume) << c.zoom;
    }
    EXPECT_EQ(geometry.GetVolumeForDialogue(), 255);
    geometry.mfMusicFactor = 0.0f;
    EXPECT_EQ(geometry.GetVolumeForMusic(), 0u);
}

}  // namespace
