// A place where an NPC lies in wait, watching the box around it.
#pragma once

#include "game/spatial/KRposition.h"
#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoVector3D.h"

class QLRecordReader;

class KRAmbushPoint {
public:
    static constexpr int kRecordSize = 8;

    virtual ~KRAmbushPoint() = default;

    // x, y, sector, level: 8, or -1 after the reader reported. The box
    // spans 250 ground units each way.
    int LoadFromFile(QLRecordReader& reader);

    KRposition mPosition;
    QLGeoVector3D mPoint3D;
    QLGeoBoundingBox2D mBox;
};
