// A place a level sounds from: a sample, a kind that says how it repeats, a
// shape of map points, a volume at a near and at a far radius, an altitude
// that says how the view's zoom changes it, and how loudly it covers other
// noises for the hearing of non-player characters. The source manager keeps
// them; the sound manager starts, stops, repeats and re-mixes them.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/QLGeoPoint2D.h"

class KRSoundCacheEntry;
class QLFile;
class QLGeoPoint3D;
class QLGeoSegment2D;
class QLRecordReader;

enum KRsoundSourceKind : uint32_t {
    KRsoundSourceOnce = 0,             // plays once each time it is switched on
    KRsoundSourceContinuous = 1,       // plays again whenever it ends, while audible
    KRsoundSourceRepeating = 2,        // plays, then waits a random delay
    KRsoundSourceOnceThenDeleted = 3,  // plays once and is deleted
};

class KRSoundSource {
public:
    static constexpr uint32_t kNoSample = 0xFFFFFFFF;
    static constexpr uint16_t kMarker = 0x7777;
    static constexpr uint16_t kMaxVolume = 255;

    KRSoundSource() = default;
    // Forgets the script handle the source was given, so scripts that kept
    // it are refused.
    virtual ~KRSoundSource();
    KRSoundSource(const KRSoundSource&) = delete;
    KRSoundSource& operator=(const KRSoundSource&) = delete;

    virtual bool IsClockSoundSource() const { return false; }

    // The saved record, by the stream's mode and version.
    bool Serialize(QLFile& file);
    virtual bool Read(QLRecordReader& reader, int32_t version);
    virtual bool Write(QLFile& file, int32_t version);
    // Saves of these versions have no altitude byte.
    static bool HasAltitude(int32_t version) { return version < 256 || version > 272; }

    // One record of the level's "SND " hunk: its size in bytes, or -1 when
    // it is cut short.
    int LoadFromFile(QLRecordReader& hunk);

    // How much this source covers noises heard at a position.
    uint16_t GetNoiseCoveringVolumeFor(const QLGeoPoint3D& position) const;
    // The stretched distance from a point to its foot on a segment; `valid`
    // tells whether the foot lies on the segment.
    static float GetDistanceForSegment(const QLGeoSegment2D& segment, const QLGeoPoint2D& point, bool& valid);

    // The frames a repeating source waits after a play, for a draw r
    // (0..32767).
    uint16_t DrawDelay(int r) const;

    uint32_t mulKind = KRsoundSourceContinuous;
    uint32_t mulSampleID = kNoSample;
    KRSoundCacheEntry* mpCacheEntry = nullptr;
    uint8_t mbAmbient = 0;  // no position: heard everywhere at its altitude's volume
    uint16_t muwNearRadius = 0;
    uint16_t muwFarRadius = 0;
    uint16_t muwNoiseCovering = 0;
    uint16_t muwNearVolume = 0;  // 0..255
    uint16_t muwFarVolume = 0;   // 0..255
    std::vector<QLGeoPoint2D> mvectorPoints;
    uint32_t mulAltitude = 0;  // KRsoundSourceAltitude
    uint16_t muwShortestDelay = 0;
    uint16_t muwLongestDelay = 0;
    uint16_t muwDelayStep = 1;
    uint16_t muwCountdown = 0;  // frames before a repeating source may play again
    uint8_t mbActive = 0;       // takes part in the passes now
    uint8_t mbSwitchedOn = 0;
    uint8_t mbChanged = 0;   // re-mixed at the next volume pass
    int32_t mlChannel = -1;  // mixer channel while it plays
    float mfVolume = 0.0f;
    float mfPanning = 50.0f;
    float mfFading = 50.0f;
};
