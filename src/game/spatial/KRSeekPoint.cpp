/*
 * Keeps a search place's look directions and its interest, which is not counted down but derived
 * from the engine tick. The setters only move mulInterestTime, the tick of full interest;
 * mubInterest stays as it was until CalculateInterest is called. Constructors and AddIfNear gather
 * directions through AddDirection, which drops duplicates. The two serialize methods use the same
 * field order for reading and writing, and SerializeAllData contains the whole of SerializeStatus.
 */
#include "game/spatial/KRSeekPoint.h"

#include <algorithm>

#include "engine/QLFile.h"
#include "engine/QLFileField.h"
#include "engine/QLRecordReader.h"
#include "platform/zarsdlfw.h"
#include "game/spatial/KREngineInterface.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRSeekPointDirection.h"
#include "game/spatial/KRtacticalRecord.h"
#include "geometry/QLGeoVector2D.h"

namespace {
const char* const kSource = "game/spatial/KRSeekPoint";
constexpr int64_t kTicksPerPoint = 100;
constexpr int64_t kFullRecovery = 10000;
constexpr float kNear = 10.0f;

int64_t Now() {
    const KREngineInterface* engine = KREngineInterface::mpEngineInterface;
    return engine != nullptr ? engine->GetTick() : 0;
}

}  // namespace

KRSeekPoint::KRSeekPoint(KRSeekPointDirection* record) : mPosition(record->mPosition) {
    AddDirection(record->muwDirection);
}

KRSeekPoint::KRSeekPoint(const KRposition& position) : mPosition(position) {
    // The low two bits of the random number choose the row; 0xFFFF fills up the rows that have
    // only three directions.
    static constexpr uint16_t kSets[4][4] = {{0, 3, 7, 11}, {2, 5, 10, 14}, {2, 7, 13, 0xFFFF}, {4, 10, 15, 0xFFFF}};
    for (uint16_t direction : kSets[vardrand() & 3])
        if (direction != 0xFFFF) AddDirection(direction);
}

void KRSeekPoint::AddDirection(uint16_t direction) {
    if (marrayDirections.Find(direction) < 0) marrayDirections.InsertLast(direction);
}

bool KRSeekPoint::AddIfNear(KRSeekPointDirection* record) {
    const float apart =
        QLGeoVector2D(record->mPosition.mfX - mPosition.mfX, record->mPosition.mfY - mPosition.mfY).MaxNorm();
    // Written as a negated test so that a distance that is not a number counts as not near.
    if (!(apart <= kNear)) return false;
    AddDirection(record->muwDirection);
    return true;
}

uint8_t KRSeekPoint::CalculateInterest() {
    // Subtracting in 32 bits and reading the result as signed keeps the order right when the tick
    // counter wraps. If full interest is 2500 ticks ahead, d is -2500 and the interest is 100 - 25
    // = 75.
    const int32_t d = static_cast<int32_t>(static_cast<uint32_t>(Now()) - mulInterestTime);
    if (d >= 0)
        mubInterest = 100;
    else if (d <= -kFullRecovery)
        mubInterest = 0;
    else
        mubInterest = static_cast<uint8_t>(100 + d / kTicksPerPoint);
    return mubInterest;
}

// The value is how far below full the interest starts: 30 sets the time 3000 ticks ahead, and
// CalculateInterest then gives 70. Negative values count as 0.
void KRSeekPoint::SetInterest(signed char value) {
    const int64_t wait = value < 0 ? 0 : kTicksPerPoint * std::min<int64_t>(value, 100);
    mulInterestTime = static_cast<uint32_t>(Now() + wait);
}

void KRSeekPoint::AddInterest(unsigned char value) {
    const int64_t now = Now();
    // Signed 64-bit arithmetic lets the result go below zero before it is raised to now. At tick
    // 1000 with time 6000, adding 20 gives 4000, so the interest goes from 50 to 70.
    const int64_t time = static_cast<int64_t>(mulInterestTime) - kTicksPerPoint * value;
    mulInterestTime = static_cast<uint32_t>(std::max(time, now));
}

void KRSeekPoint::SubtractInterest(unsigned char value) {
    const int64_t now = Now();
    // A time already past counts from now, otherwise part of the loss would be swallowed. At tick
    // 1000 with time 400, subtracting 30 gives 4000 and interest 70. The cap at now + 10000 stops
    // the interest at 0.
    const int64_t from = std::max<int64_t>(mulInterestTime, now);
    mulInterestTime = static_cast<uint32_t>(std::min(from + kTicksPerPoint * value, now + kFullRecovery));
}

bool KRSeekPoint::SerializeStatus(QLFile& file) {
    if (QLSerializeField(file, mulInterestTime) < 0 || QLSerializeField(file, mubInterest) < 0 ||
        QLSerializeField(file, mubState) < 0)
        return file.ReportFailure(kSource, __LINE__);
    return KRtacticalRecord::SerializeMarker(file, kSource, __LINE__);
}

bool KRSeekPoint::SerializeAllData(QLFile& file) {
    KRFastFindGrid* grid = KRFastFindGrid::mpFastFindGrid;
    if (QLSerializeField(file, mPosition.mfX) < 0 || QLSerializeField(file, mPosition.mfY) < 0 ||
        QLSerializeField(file, mPosition.muwLevel) < 0)
        return file.ReportFailure(kSource, __LINE__);
    if (grid != nullptr) {
        if (!grid->SerializeSectorPointer(file, &mPosition.mpSector)) return false;
    } else {
        // Without a grid this field stands in for the sector: 0xFFFF is written, or the stored
        // number is read and dropped. Either way the point ends without a sector.
        uint16_t none = 0xFFFF;
        if (QLSerializeField(file, none) < 0) return file.ReportFailure(kSource, __LINE__);
        mPosition.mpSector = nullptr;
    }
    uint32_t count = static_cast<uint32_t>(marrayDirections.Count());
    if (QLSerializeField(file, mulInterestTime) < 0 || QLSerializeField(file, count) < 0)
        return file.ReportFailure(kSource, __LINE__);
    if (file.mbRead) {
        // The old directions must go first, as AddDirection would otherwise merge the loaded ones
        // into them.
        marrayDirections.Destroy();
        for (uint32_t i = 0; i < count; ++i) {
            uint16_t direction = 0;
            if (QLSerializeField(file, direction) < 0) return file.ReportFailure(kSource, __LINE__);
            AddDirection(direction);
        }
    } else {
        for (uint16_t direction : marrayDirections)
            if (QLSerializeField(file, direction) < 0) return file.ReportFailure(kSource, __LINE__);
    }
    if (QLSerializeField(file, mubInterest) < 0 || QLSerializeField(file, mubState) < 0)
        return file.ReportFailure(kSource, __LINE__);
    // Time, interest and state are in the stream a second time here, followed by the status
    // marker; when loading, these later values are the ones that stay.
    if (!SerializeStatus(file)) return false;
    return KRtacticalRecord::SerializeMarker(file, kSource, __LINE__);
}
