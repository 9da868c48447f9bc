/*
 * Moves sound sources between memory and two record layouts, the level's and the saved game's, and
 * works out how much a source masks noise and how long it waits between plays. The saved layout is
 * written and read field by field in one order and closed by a marker; the level layout is shorter
 * and leaves out fields its kind or ambience does not need. Both readers fill the object as they
 * go, so after a failure it is half filled and must be discarded. Masking measures distances with
 * the map's vertical axis stretched, first to the points of the shape and then to the segments
 * between them.
 */
#include "game/sound/KRSoundSource.h"

#include <cmath>

#include "engine/QLFile.h"
#include "engine/QLFileField.h"
#include "engine/QLRecordReader.h"
#include "geometry/QLGeoIntersection2D.h"
#include "geometry/QLGeoLine2D.h"
#include "geometry/QLGeoPoint3D.h"
#include "geometry/QLGeoSegment2D.h"
#include "geometry/QLGeoVector2D.h"
#include "script/VMHandleRegistry.h"

namespace {

const char* const kSource = "game/sound/KRSoundSource";

// Each is the reciprocal of the other, so squashing and then stretching a length gives it back.
constexpr double kSquash = 0.573576436351046;
constexpr double kStretch = 1.743446795621098;

// Vertical map distance weighs more than horizontal: 100 units across count as 100, 100 units down
// as about 174.3.
float StretchedDistance(const QLGeoPoint2D& a, const QLGeoPoint2D& b) {
    const double dx = static_cast<double>(b.x) - a.x;
    const double dy = (static_cast<double>(b.y) - a.y) * kStretch;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

uint16_t Covering(uint16_t volume, float distance) {
    // Written as a negated test so that a NaN distance also ends here instead of reaching the
    // integer cast. Past it, each unit of distance costs one of volume: volume 100 at distance
    // 30.5 leaves 69.
    if (!(distance <= volume)) return 0;  // farther, or no distance at all
    return static_cast<uint16_t>(static_cast<int>(volume - distance));
}

}  // namespace

KRSoundSource::~KRSoundSource() { VMHandleRegistry::UnregisterObject(this); }

bool KRSoundSource::Serialize(QLFile& file) {
    if (file.mbRead) {
        QLRecordReader reader(file, "sound source");
        return Read(reader, file.mlVersion);
    }
    return Write(file, file.mlVersion);
}

bool KRSoundSource::Read(QLRecordReader& reader, int32_t version) {
    // Altitude starts from the present value, so a save without that byte leaves it unchanged.
    // Both are single bytes in the record but wider in the object, hence the locals.
    uint8_t kind = 0, altitude = static_cast<uint8_t>(mulAltitude);
    if (!reader.Read(kind)) return false;
    if (HasAltitude(version) && !reader.Read(altitude)) return false;
    uint16_t count = 0, marker = 0;
    // The order and widths must match Write. The count is checked against eight bytes a point
    // before the array is resized, so a damaged count cannot ask for a huge allocation.
    if (!(reader.Read(mulSampleID) && reader.Read(mbAmbient) && reader.Read(muwNearRadius) &&
          reader.Read(muwFarRadius) && reader.Read(muwNoiseCovering) && reader.Read(muwNearVolume) &&
          reader.Read(muwFarVolume) && reader.Read(muwShortestDelay) && reader.Read(muwLongestDelay) &&
          reader.Read(muwDelayStep) && reader.Read(muwCountdown) && reader.Read(mbActive) &&
          reader.Read(mbSwitchedOn) && reader.Read(mbChanged) && reader.Read(count) &&
          reader.CheckCount(count, 8, "points")))
        return false;
    mulKind = kind;
    mulAltitude = altitude;
    mvectorPoints.resize(count);
    for (QLGeoPoint2D& point : mvectorPoints)
        if (!(reader.Read(point.x) && reader.Read(point.y))) return false;
    if (!reader.Read(marker)) return false;
    if (marker != kMarker) return reader.Fail("Read error: File has shifted.");
    return true;
}

bool KRSoundSource::Write(QLFile& file, int32_t version) {
    uint8_t kind = static_cast<uint8_t>(mulKind), altitude = static_cast<uint8_t>(mulAltitude);
    uint16_t count = static_cast<uint16_t>(mvectorPoints.size()), marker = kMarker;
    // The chain stops at the first field that fails, and the altitude is left out for versions 256
    // to 272, just as Read expects.
    bool ok = QLSerializeField(file, kind) >= 0 && (!HasAltitude(version) || QLSerializeField(file, altitude) >= 0) &&
              QLSerializeField(file, mulSampleID) >= 0 && QLSerializeField(file, mbAmbient) >= 0 &&
              QLSerializeField(file, muwNearRadius) >= 0 && QLSerializeField(file, muwFarRadius) >= 0 &&
              QLSerializeField(file, muwNoiseCovering) >= 0 && QLSerializeField(file, muwNearVolume) >= 0 &&
              QLSerializeField(file, muwFarVolume) >= 0 && QLSerializeField(file, muwShortestDelay) >= 0 &&
              QLSerializeField(file, muwLongestDelay) >= 0 && QLSerializeField(file, muwDelayStep) >= 0 &&
              QLSerializeField(file, muwCountdown) >= 0 && QLSerializeField(file, mbActive) >= 0 &&
              QLSerializeField(file, mbSwitchedOn) >= 0 && QLSerializeField(file, mbChanged) >= 0 &&
              QLSerializeField(file, count) >= 0;
    for (uint16_t i = 0; ok && i < count; ++i)
        ok = QLSerializeField(file, mvectorPoints[i].x) >= 0 && QLSerializeField(file, mvectorPoints[i].y) >= 0;
    ok = ok && QLSerializeField(file, marker) >= 0;
    if (!ok) file.ReportFailure(kSource, __LINE__);
    return ok;
}

int KRSoundSource::LoadFromFile(QLRecordReader& hunk) {
    // Taken relative to the start, since the hunk holds many records and the caller adds up their
    // sizes.
    const uint64_t start = hunk.Consumed();
    uint8_t switchedOn = 0, kind = 0, ambient = 0, altitude = 0;
    if (!(hunk.Read(mulSampleID) && hunk.Read(switchedOn) && hunk.Read(kind))) return -1;
    mulKind = kind;
    mbSwitchedOn = switchedOn;
    // Only repeating sources store delays; for other kinds the fields keep the values they had.
    if (kind == KRsoundSourceRepeating &&
        !(hunk.Read(muwShortestDelay) && hunk.Read(muwLongestDelay) && hunk.Read(muwDelayStep)))
        return -1;
    if (!hunk.Read(ambient)) return -1;
    mbAmbient = ambient;
    // An ambient record has no radii, points, volumes or covering, and goes straight on to the
    // altitude.
    if (!ambient) {
        uint16_t count = 0;
        // Points are two 16-bit numbers here, four bytes each, not the eight of a saved game.
        if (!(hunk.Read(muwNearRadius) && hunk.Read(muwFarRadius) && hunk.Read(count) &&
              hunk.CheckCount(count, 4, "points")))
            return -1;
        mvectorPoints.resize(count);
        for (QLGeoPoint2D& point : mvectorPoints) {
            uint16_t x = 0, y = 0;
            if (!(hunk.Read(x) && hunk.Read(y))) return -1;
            point = QLGeoPoint2D(x, y);
        }
        if (!(hunk.Read(muwNearVolume) && hunk.Read(muwFarVolume) && hunk.Read(muwNoiseCovering))) return -1;
        if (muwNearVolume > kMaxVolume) muwNearVolume = kMaxVolume;
        if (muwFarVolume > kMaxVolume) muwFarVolume = kMaxVolume;
    }
    if (!hunk.Read(altitude)) return -1;
    mulAltitude = altitude;
    return static_cast<int>(hunk.Consumed() - start);
}

float KRSoundSource::GetDistanceForSegment(const QLGeoSegment2D& segment, const QLGeoPoint2D& point, bool& valid) {
    valid = false;
    QLGeoVector2D direction = segment.p2 - segment.p1;
    // A segment of no length has no normal to follow; the caller already has the distance to its
    // end points.
    if (direction.x == 0.0f && direction.y == 0.0f) return 0.0f;
    QLGeoVector2D normal = direction.GetNormal(false);
    // The foot is where a line from the point, along the normal with its y squashed, crosses the
    // segment. For a segment from (0,0) to (100,0) and the point (50,10) the foot is (50,0), and
    // the stretched distance is about 17.4.
    normal.y = static_cast<float>(normal.y * kSquash);
    normal.Normalize();
    const QLGeoIntersection2D meeting = segment ^ QLGeoLine2D(point, normal);
    if (meeting.GetType() != QLGeoIntersection2D::kPoint) return 0.0f;
    valid = true;
    return StretchedDistance(point, meeting.GetPoint());
}

uint16_t KRSoundSource::GetNoiseCoveringVolumeFor(const QLGeoPoint3D& position) const {
    if (!mbActive || mvectorPoints.empty()) return 0;
    if (mbAmbient) return muwNoiseCovering;
    // Height is folded into the map's y: a listener at y 200 and z 50 is measured from y 150.
    const QLGeoPoint2D p(position.x, position.y - position.z);
    float nearest = StretchedDistance(p, mvectorPoints[0]);
    for (size_t i = 1; i < mvectorPoints.size(); ++i)
        nearest = std::fmin(nearest, StretchedDistance(p, mvectorPoints[i]));
    // Segments can only shorten the distance found at the points, which stands wherever a foot
    // misses its segment. The shape is open: the last point is not joined to the first.
    for (size_t i = 1; i < mvectorPoints.size(); ++i) {
        bool valid = false;
        const float d = GetDistanceForSegment(QLGeoSegment2D(mvectorPoints[i - 1], mvectorPoints[i]), p, valid);
        if (valid && d < nearest) nearest = d;
    }
    return Covering(muwNoiseCovering, nearest);
}

uint16_t KRSoundSource::DrawDelay(int r) const {
    const float s = muwDelayStep;
    // The step is a divisor below, so zero has to leave first.
    if (s == 0.0f) return 0;
    const float span = static_cast<float>(muwLongestDelay) - static_cast<float>(muwShortestDelay);
    // With delays from 100 to 300, a step of 1 and r 16384, the draw adds about 100.003 to 100,
    // giving 200 frames.
    const float delay = static_cast<float>(muwShortestDelay) + (span * (static_cast<float>(r) * s / 32767.0f)) / s;
    if (!(delay > 0.0f)) return 0;
    // Limited before the cast, because converting a float beyond the range of uint16_t is
    // undefined.
    return delay >= 65535.0f ? 65535 : static_cast<uint16_t>(delay);
}
