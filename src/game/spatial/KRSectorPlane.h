// The top face of a sight obstacle as seen on screen: a point of the screen
// plane lies on the obstacle's top exactly when it lies in this polygon.
#pragma once

#include "game/spatial/KRSector.h"

class KRSightObstacle;

class KRSectorPlane : public KRSector {
public:
    KRSectorPlane() : KRSector(KRsectorTypePlaneArea) {}

    KRSightObstacle* mpObstacle = nullptr;
};
