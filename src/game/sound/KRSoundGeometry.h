// Turns map positions into what the mixer needs: a volume, a left-right
// panning and a front-back fading per sound, and the music and dialogue
// volumes. Holds the listening point and the view's zoom, set every frame,
// and the four volume factors of the player's settings.
//
// The map is isometric: a vertical map distance stands for a longer ground
// distance, so vertical differences are stretched by 1 / sin 35 degrees
// before a distance is measured.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/QLGeoPoint2D.h"

class KRSoundSource;
class QLFile;
class QLRecordReader;
struct KRSoundSettings;

// How the view's zoom changes a source's volume.
enum KRsoundSourceAltitude : uint32_t {
    KRsoundSourceAltitudeGround = 0,    // louder as the view comes closer
    KRsoundSourceAltitudeMiddle = 1,    // loudest at the normal zoom
    KRsoundSourceAltitudeHigh = 2,      // louder as the view goes farther
    KRsoundSourceAltitudeAnywhere = 3,  // the zoom does not matter
};

class KRSoundGeometry {
public:
    static constexpr float kStretch = 1.7434468f;  // 1 / sin 35 degrees
    static constexpr float kSquash = 0.57357645f;  // sin 35 degrees
    static constexpr float kInaudible = 0.01f;
    static constexpr float kSilent8 = 0.02f;  // below this the 8-bit volume is 0

    // Stores the zoom and its near and far distances.
    void SetZoomFactor(float zoom);
    // An effect or remark at a map point; false when inaudible.
    bool GetSettingsForLocation(const QLGeoPoint2D& point, KRSoundSettings& settings, bool unused = false);
    // A source, which keeps the values too; false when inaudible.
    bool GetSettingsForSoundSource(KRSoundSource* source, KRSoundSettings& settings, bool unused = false);
    // The per-source fields for one source around the listener.
    void UpdateGeometryForListenPos(const KRSoundSource* source);

    // By the rule now in use (near and far distances and volumes). A far
    // distance not above the near one is a step at the near distance.
    float GetVolumeForDistance(float distance) const;
    float GetPanningForCoordinate(float coordinate) const;
    float GetPanningForPoint(const QLGeoPoint2D& relative) const { return GetPanningForCoordinate(relative.x); }
    float GetPanningForSoundSource() const;
    float GetFadingForSoundSource() const;
    float GetVolumeForAltitude(float volume, KRsoundSourceAltitude altitude) const;
    float GetAltitudeFactor(KRsoundSourceAltitude altitude) const;

    // The 8-bit forms: volume 0..255, pan and fade 0 (left, above) ..255.
    static void Get2DSettings(KRSoundSettings& settings);
    // Mixer volumes: the music 0..127, quieter as the view comes closer;
    // the dialogue 0..255.
    uint32_t GetVolumeForMusic() const;
    uint16_t GetVolumeForDialogue() const;

    // The saved part: listening point and zoom.
    bool Serialize(QLFile& file);
    bool Read(QLRecordReader& reader);
    bool Write(QLFile& file);

    // A map point relative to the listener, its vertical part stretched.
    QLGeoPoint2D Relative(const QLGeoPoint2D& point) const;

    QLGeoPoint2D mpointListen;
    float mfZoom = 0.0f;
    float mfSpeechFactor = 0.0f;
    float mfEffectsFactor = 0.0f;
    float mfMusicFactor = 0.0f;
    float mfDialogueFactor = 0.0f;

    // The source computed last.
    uint16_t muwPointCount = 0;
    std::vector<QLGeoPoint2D> mvectorRelativePoints;
    std::vector<float> mvectorPointDistances;
    std::vector<float> mvectorSegmentDistances;  // -1: the foot lies outside the segment
    std::vector<QLGeoPoint2D> mvectorSegmentFeet;
    QLGeoPoint2D mpointNearest;
    float mfNearestDistance = 0.0f;

    float mfFarDistance = 0.0f;
    float mfNearDistance = 0.0f;
    float mfFarVolume = 0.0f;
    float mfNearVolume = 0.0f;
    float mfZoomFarDistance = 0.0f;
    float mfZoomNearDistance = 0.0f;

private:
    float SourceDirection(bool vertical) const;
};
