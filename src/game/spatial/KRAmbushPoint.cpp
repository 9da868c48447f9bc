#include "game/spatial/KRAmbushPoint.h"

#include "engine/QLRecordReader.h"
#include "game/spatial/KRtacticalRecord.h"

namespace {
// 250 ground units each way; on the map y shrinks by sin 35 degrees.
constexpr float kReachX = 250.0f;
constexpr float kReachY = 143.39412f;
}  // namespace

int KRAmbushPoint::LoadFromFile(QLRecordReader& reader) {
    if (!KRtacticalRecord::ReadPosition(reader, mPosition)) return -1;
    mBox = QLGeoBoundingBox2D(mPosition.mfX - kReachX, mPosition.mfY - kReachY, mPosition.mfX + kReachX,
                              mPosition.mfY + kReachY);
    return kRecordSize;
}
