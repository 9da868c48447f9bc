// The clock the leader carries: a continuous source at the clock's place
// whose near volume follows a fixed envelope from its start, full for 92
// frames, then down to nothing at frame 371, when it stops running.
#pragma once

#include <cstdint>

#include "game/sound/KRSoundSource.h"

struct KRclockEnvelopePoint {
    uint16_t muwFrame;
    uint16_t muwVolume;
};

inline constexpr uint16_t kClockEnvelopePoints = 5;
extern const KRclockEnvelopePoint gClockVolumeEnvelope[kClockEnvelopePoints];

class KRSoundSourceClock : public KRSoundSource {
public:
    static constexpr uint32_t kClockSample = 113;

    KRSoundSourceClock();

    bool IsClockSoundSource() const override { return true; }
    bool Read(QLRecordReader& reader, int32_t version) override;
    bool Write(QLFile& file, int32_t version) override;

    // Puts the clock at a point and starts the envelope.
    void Start(const QLGeoPoint2D& point);
    void Stop();
    // One frame of the envelope.
    void Hourglass();

    uint8_t mbRunning = 0;
    uint16_t muwElapsed = 0;        // frames since Start
    uint16_t muwEnvelopeIndex = 0;  // the envelope point that ends the segment
    uint16_t muwStartTime = 0;
    uint16_t muwStartVolume = 0;
    uint16_t muwEndTime = 0;
    uint16_t muwEndVolume = 0;
};
