/*
 * Fades the clock by walking a table of frame and volume points, one segment at a time. Start
 * loads the first segment, and each Hourglass call advances the frame count and either
 * interpolates the near volume or steps to the next segment, until the last point stops it. The
 * segment's ends are copied into the object and saved after the base record, so a loaded game goes
 * on in the middle of a fade.
 */
#include "game/sound/KRSoundSourceClock.h"

#include "engine/QLFile.h"
#include "engine/QLFileField.h"
#include "engine/QLRecordReader.h"

namespace {
const char* const kSource = "game/sound/KRSoundSourceClock";
}

// Frames must rise from point to point, since Hourglass leaves a segment once the elapsed count
// reaches its end frame.
const KRclockEnvelopePoint gClockVolumeEnvelope[kClockEnvelopePoints] = {
    {0, 255}, {92, 255}, {185, 229}, {278, 178}, {371, 0}};

KRSoundSourceClock::KRSoundSourceClock() {
    mulKind = KRsoundSourceContinuous;
    mulSampleID = kClockSample;
    muwNearRadius = 320;
    muwFarRadius = 640;
    mvectorPoints.assign(1, QLGeoPoint2D(0.0f, 0.0f));
}

void KRSoundSourceClock::Start(const QLGeoPoint2D& point) {
    // A saved record may have held no points, so one is made before it is set.
    if (mvectorPoints.empty()) mvectorPoints.resize(1);
    mvectorPoints[0] = point;
    muwElapsed = 0;
    muwEnvelopeIndex = 1;
    muwStartTime = gClockVolumeEnvelope[0].muwFrame;
    muwStartVolume = gClockVolumeEnvelope[0].muwVolume;
    muwEndTime = gClockVolumeEnvelope[1].muwFrame;
    muwEndVolume = gClockVolumeEnvelope[1].muwVolume;
    muwNearVolume = muwStartVolume;
    mbRunning = 1;
}

void KRSoundSourceClock::Stop() {
    muwNearVolume = 0;
    mbRunning = 0;
}

void KRSoundSourceClock::Hourglass() {
    if (!mbRunning) return;
    // Stops at the top instead of wrapping, which would bring the count back to the first segment.
    if (muwElapsed < 0xFFFF) ++muwElapsed;
    // At frame 231, between {185, 229} and {278, 178}, the volume is 229 - 46 * 51 / 93 = 203.8,
    // stored as 203.
    if (muwElapsed < muwEndTime) {
        const float span = static_cast<float>(muwEndTime) - static_cast<float>(muwStartTime);
        const float volume = static_cast<float>(muwStartVolume) +
                             (static_cast<float>(muwElapsed) - static_cast<float>(muwStartTime)) *
                                 (static_cast<float>(muwEndVolume) - static_cast<float>(muwStartVolume)) / span;
        // Held to 0..255: a damaged save may give a segment of no length.
        muwNearVolume = !(volume >= 0.0f) ? 0 : volume > 255.0f ? 255 : static_cast<uint16_t>(volume);
        return;
    }
    // The index may come from a save, so it is checked before it is used on the table.
    if (muwEnvelopeIndex >= kClockEnvelopePoints) {
        Stop();
        return;
    }
    // The point just reached becomes the start and the following one the end. At frame 371 the
    // index goes from 4 to 5, no end is left, and the clock stops.
    muwStartTime = gClockVolumeEnvelope[muwEnvelopeIndex].muwFrame;
    muwStartVolume = gClockVolumeEnvelope[muwEnvelopeIndex].muwVolume;
    ++muwEnvelopeIndex;
    if (muwEnvelopeIndex >= kClockEnvelopePoints) {
        Stop();
        return;
    }
    muwEndTime = gClockVolumeEnvelope[muwEnvelopeIndex].muwFrame;
    muwEndVolume = gClockVolumeEnvelope[muwEnvelopeIndex].muwVolume;
    muwNearVolume = muwStartVolume;
}

bool KRSoundSourceClock::Read(QLRecordReader& reader, int32_t version) {
    return KRSoundSource::Read(reader, version) && reader.Read(mbRunning) && reader.Read(muwElapsed) &&
           reader.Read(muwEnvelopeIndex) && reader.Read(muwStartTime) && reader.Read(muwStartVolume) &&
           reader.Read(muwEndTime) && reader.Read(muwEndVolume);
}

bool KRSoundSourceClock::Write(QLFile& file, int32_t version) {
    // The base has already reported its failure, so it is not reported again here.
    if (!KRSoundSource::Write(file, version)) return false;
    const bool ok = QLSerializeField(file, mbRunning) >= 0 && QLSerializeField(file, muwElapsed) >= 0 &&
                    QLSerializeField(file, muwEnvelopeIndex) >= 0 && QLSerializeField(file, muwStartTime) >= 0 &&
                    QLSerializeField(file, muwStartVolume) >= 0 && QLSerializeField(file, muwEndTime) >= 0 &&
                    QLSerializeField(file, muwEndVolume) >= 0;
    if (!ok) file.ReportFailure(kSource, __LINE__);
    return ok;
}
