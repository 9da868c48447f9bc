/*
 * Computes volume, panning and fading by a linear ramp between a near and a far distance around
 * the listening point. The ramp's four values are shared state: GetSettingsForLocation fills them
 * from the zoom, UpdateGeometryForListenPos from a source, and the distance and panning functions
 * use whichever came last. A source may be a chain of points, whose relative points, segment feet
 * and nearest distance stay in members for SourceDirection. Get2DSettings then turns the float
 * results into 8-bit values.
 */
#include "game/sound/KRSoundGeometry.h"

#include <algorithm>
#include <cmath>

#include "engine/QLError.h"
#include "engine/QLFile.h"
#include "engine/QLFileField.h"
#include "engine/QLRecordReader.h"
#include "game/sound/KRSoundSettings.h"
#include "game/sound/KRSoundSource.h"
#include "geometry/QLGeoIntersection2D.h"
#include "geometry/QLGeoLine2D.h"
#include "geometry/QLGeoSegment2D.h"
#include "geometry/QLGeoVector2D.h"

namespace {

const char* const kSource = "game/sound/KRSoundGeometry";

float Length(const QLGeoPoint2D& p) { return std::sqrt(p.x * p.x + p.y * p.y); }

// The integer part of a non-negative value, held to the 8-bit range.
uint16_t Cut8(float value) {
    // The negated comparison also sends NaN to 0, so it never reaches the cast.
    if (!(value > 0.0f)) return 0;
    return value >= 255.0f ? 255 : static_cast<uint16_t>(value);
}

}  // namespace

void KRSoundGeometry::SetZoomFactor(float zoom) {
    mfZoom = zoom;
    // Both branches meet at zoom 1 with far 800 and near 240. Zoom 0.5 gives t = 0, so 1200 and
    // 360; zoom 2 gives t = -1, so 400 and 160. From zoom 2.75 on, far is no longer above near and
    // the ramp becomes a step.
    if (zoom < 1.0f) {
        const float t = 1.0f - 2.0f * zoom;
        mfZoomFarDistance = 1200.0f + 400.0f * t;
        mfZoomNearDistance = 360.0f + 120.0f * t;
    } else {
        const float t = 1.0f - zoom;
        mfZoomFarDistance = 800.0f + 400.0f * t;
        mfZoomNearDistance = 240.0f + 80.0f * t;
    }
}

QLGeoPoint2D KRSoundGeometry::Relative(const QLGeoPoint2D& point) const {
    return QLGeoPoint2D(point.x - mpointListen.x, (point.y - mpointListen.y) * kStretch);
}

float KRSoundGeometry::GetVolumeForDistance(float distance) const {
    // Keeps a zero or negative span out of the division below.
    if (!(mfFarDistance > mfNearDistance)) return distance > mfNearDistance ? mfFarVolume : mfNearVolume;
    if (distance > mfFarDistance) return mfFarVolume;
    if (distance <= mfNearDistance) return mfNearVolume;
    // With near 240, far 800 and volumes 1 and 0, a distance of 520 is halfway and gives 0.5.
    return mfNearVolume + (mfFarVolume - mfNearVolume) * (distance - mfNearDistance) / (mfFarDistance - mfNearDistance);
}

float KRSoundGeometry::GetPanningForCoordinate(float coordinate) const {
    const float a = std::fabs(coordinate);
    const float sign = coordinate < 0.0f ? -1.0f : 1.0f;
    // Inside the near distance the sound stays centred, and at the far distance it is fully to one
    // side. With 240 and 800, a coordinate of -520 gives -0.5.
    if (a < mfNearDistance) return 0.0f;
    if (!(mfFarDistance > mfNearDistance) || a >= mfFarDistance) return sign;
    return sign * (a - mfNearDistance) / (mfFarDistance - mfNearDistance);
}

bool KRSoundGeometry::GetSettingsForLocation(const QLGeoPoint2D& point, KRSoundSettings& settings, bool) {
    // Replaces the ramp the last source left behind; a placed source sets its own again before it
    // is measured.
    mfFarDistance = mfZoomFarDistance;
    mfNearDistance = mfZoomNearDistance;
    mfFarVolume = 0.0f;
    mfNearVolume = 1.0f;
    const QLGeoPoint2D r = Relative(point);
    float v = GetVolumeForDistance(Length(r)) * (mfZoom * 0.5f);
    if (settings.mType == KRSSTypeEffect) v *= mfEffectsFactor;
    if (settings.mType == KRSSTypeSpeech) v *= mfSpeechFactor;
    // On this path the caller's settings stay untouched.
    if (!(v >= kInaudible)) return false;
    settings.mfVolume = v;
    settings.mfPanning = GetPanningForCoordinate(r.x);
    settings.mfFading = GetPanningForCoordinate(r.y);
    return true;
}

float KRSoundGeometry::GetAltitudeFactor(KRsoundSourceAltitude altitude) const {
    const float z = mfZoom;
    // At zooms 0.5, 1 and 2, ground gives 0.25, 0.5 and 1, middle 0.5, 1 and 0.5, and high 1, 0.5
    // and 0.25.
    switch (altitude) {
        case KRsoundSourceAltitudeGround: return z * 0.5f;
        case KRsoundSourceAltitudeMiddle: return z <= 1.0f ? z : 1.0f - 0.5f * (z - 1.0f);
        case KRsoundSourceAltitudeHigh: return z <= 1.0f ? 0.5f / z : 0.5f - 0.25f * (z - 1.0f);
        case KRsoundSourceAltitudeAnywhere: return 1.0f;
        default: QLError(false, kSource, __LINE__, "Unknown altitude for sound source !"); return 0.0f;
    }
}

float KRSoundGeometry::GetVolumeForAltitude(float volume, KRsoundSourceAltitude altitude) const {
    return volume * GetAltitudeFactor(altitude);
}

void KRSoundGeometry::UpdateGeometryForListenPos(const KRSoundSource* source) {
    mfFarDistance = source->muwFarRadius;
    mfNearDistance = source->muwNearRadius;
    mfFarVolume = source->muwFarVolume / 255.0f;
    mfNearVolume = source->muwNearVolume / 255.0f;
    const size_t count = source->mvectorPoints.size();
    muwPointCount = static_cast<uint16_t>(count);
    mvectorRelativePoints.resize(count);
    mvectorPointDistances.resize(count);
    const size_t segments = count > 1 ? count - 1 : 0;
    mvectorSegmentDistances.assign(segments, -1.0f);
    mvectorSegmentFeet.assign(segments, QLGeoPoint2D());
    // A source without points keeps this start value and counts as lying that far away.
    mfNearestDistance = 1000000.0f;
    mpointNearest = QLGeoPoint2D();

    for (size_t i = 0; i < count; ++i) {
        mvectorRelativePoints[i] = Relative(source->mvectorPoints[i]);
        mvectorPointDistances[i] = Length(mvectorRelativePoints[i]);
        if (mvectorPointDistances[i] < mfNearestDistance) {
            mfNearestDistance = mvectorPointDistances[i];
            mpointNearest = mvectorRelativePoints[i];
        }
    }
    const QLGeoPoint2D origin;
    for (size_t g = 1; g < count; ++g) {
        const QLGeoPoint2D& a = mvectorRelativePoints[g - 1];
        const QLGeoPoint2D& b = mvectorRelativePoints[g];
        QLGeoVector2D direction = b - a;
        if (direction.x == 0.0f && direction.y == 0.0f) continue;  // no length: no foot
        QLGeoVector2D normal = direction.GetNormal(false);
        normal.Normalize();
        // The foot is where a line from the listener, square to the segment, meets it. Relative
        // ends (-100, 300) and (100, 300) are both about 316 away, but the foot (0, 300) is at
        // 300. Without a foot, the end points measured above decide.
        const QLGeoIntersection2D meeting = QLGeoSegment2D(a, b) ^ QLGeoLine2D(origin, normal);
        if (meeting.GetType() != QLGeoIntersection2D::kPoint) continue;
        const QLGeoPoint2D q = meeting.GetPoint();
        const float d = Length(q);
        mvectorSegmentDistances[g - 1] = d;
        mvectorSegmentFeet[g - 1] = q;
        if (d < mfNearestDistance) {
            mfNearestDistance = d;
            mpointNearest = q;
        }
    }
}

float KRSoundGeometry::SourceDirection(bool vertical) const {
    auto coordinate = [vertical](const QLGeoPoint2D& p) { return vertical ? p.y : p.x; };
    if (muwPointCount == 0) return 0.0f;
    if (muwPointCount == 1) return GetPanningForCoordinate(coordinate(mpointNearest));
    float sum = 0.0f;
    int contributions = 0;
    // Returns true when the place is within the near distance: the listener then stands in the
    // source, and the result is centred at once. Places nearer than the far distance add their
    // direction, weighted by their volume; farther ones add nothing.
    auto take = [&](const QLGeoPoint2D& p, float distance) {
        if (!(distance < mfFarDistance)) return false;
        if (distance < mfNearDistance) return true;
        sum += GetPanningForCoordinate(coordinate(p)) * GetVolumeForDistance(distance);
        ++contributions;
        return false;
    };
    for (size_t i = 0; i < mvectorRelativePoints.size(); ++i)
        if (take(mvectorRelativePoints[i], mvectorPointDistances[i])) return 0.0f;
    for (size_t g = 0; g < mvectorSegmentDistances.size(); ++g) {
        if (mvectorSegmentDistances[g] == -1.0f) continue;
        if (take(mvectorSegmentFeet[g], mvectorSegmentDistances[g])) return 0.0f;
    }
    // Divides by the number of places, not by their summed volume, so faint ones pull towards the
    // centre: a single contribution of panning 1 at volume 0.4 gives 0.4.
    return contributions == 0 ? 0.0f : sum / static_cast<float>(contributions);
}

float KRSoundGeometry::GetPanningForSoundSource() const { return SourceDirection(false); }

float KRSoundGeometry::GetFadingForSoundSource() const { return SourceDirection(true); }

bool KRSoundGeometry::GetSettingsForSoundSource(KRSoundSource* source, KRSoundSettings& settings, bool) {
    const KRsoundSourceAltitude altitude = static_cast<KRsoundSourceAltitude>(source->mulAltitude);
    // An ambient source has no position, so it skips the distance work and counts as audible
    // whatever its volume.
    if (source->mbAmbient) {
        const float v = GetAltitudeFactor(altitude) * mfEffectsFactor;
        settings.mfVolume = source->mfVolume = v;
        settings.mfPanning = source->mfPanning = 0.0f;
        settings.mfFading = source->mfFading = 0.0f;
        return true;
    }
    UpdateGeometryForListenPos(source);
    source->mfPanning = source->mfFading = 0.0f;
    const float v = GetVolumeForDistance(mfNearestDistance) * GetAltitudeFactor(altitude) * mfEffectsFactor;
    settings.mfVolume = source->mfVolume = v;
    // The source already holds its faint volume and a centred direction here, so no stale panning
    // survives when it goes out of hearing.
    if (!(v >= kInaudible)) return false;
    settings.mfPanning = source->mfPanning = GetPanningForSoundSource();
    settings.mfFading = source->mfFading = GetFadingForSoundSource();
    return true;
}

void KRSoundGeometry::Get2DSettings(KRSoundSettings& settings) {
    if (!(settings.mfVolume >= kSilent8)) {
        settings.muwVolume8 = 0;
        settings.muwPan8 = 128;
        settings.muwFade8 = 128;
        return;
    }
    settings.muwVolume8 = Cut8(settings.mfVolume * 255.0f);
    // Panning -1 gives 0, 0 gives 127 and 1 gives 255, as the fraction is cut off.
    settings.muwPan8 = Cut8((settings.mfPanning + 1.0f) * 127.5f);
    settings.muwFade8 = Cut8((settings.mfFading + 1.0f) * 127.5f);
}

uint32_t KRSoundGeometry::GetVolumeForMusic() const {
    const float m = mfMusicFactor * ((mfZoom - 0.5f) * -120.0f + 255.0f);
    // A view zoomed in past the formula's range is silent, not loud.
    const uint32_t whole = !(m > 0.0f) ? 0 : m >= 65535.0f ? 65535 : static_cast<uint32_t>(m);
    // With a music factor of 1, zoom 0.5 gives 255 and so 127, zoom 1 gives 195 and so 97, zoom 2
    // gives 75 and so 37.
    return (whole & 0xFFFEu) >> 1;
}

uint16_t KRSoundGeometry::GetVolumeForDialogue() const { return Cut8(mfDialogueFactor * 255.0f); }

bool KRSoundGeometry::Serialize(QLFile& file) {
    if (file.mbRead) {
        QLRecordReader reader(file, "sound geometry");
        return Read(reader);
    }
    return Write(file);
}

bool KRSoundGeometry::Read(QLRecordReader& reader) {
    // Read into locals first, so a short record leaves the listening point and zoom as they were.
    float x = 0.0f, y = 0.0f, zoom = 0.0f;
    if (!(reader.Read(x) && reader.Read(y) && reader.Read(zoom))) return false;
    mpointListen = QLGeoPoint2D(x, y);
    SetZoomFactor(zoom);
    return true;
}

bool KRSoundGeometry::Write(QLFile& file) {
    float x = mpointListen.x, y = mpointListen.y, zoom = mfZoom;
    if (QLSerializeField(file, x) < 0 || QLSerializeField(file, y) < 0 || QLSerializeField(file, zoom) < 0)
        return file.ReportFailure(kSource, __LINE__);
    SetZoomFactor(zoom);
    return true;
}
