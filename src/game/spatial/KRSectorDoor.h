// The area of a door; a saved game keeps whether it is active.
#pragma once

#include "game/spatial/KRSector.h"

class KRDoor;

class KRSectorDoor : public KRSector {
public:
    KRSectorDoor() : KRSector(KRsectorTypeDoorArea) {}

    // One byte, the active flag. False on a stream error (reported).
    virtual bool Serialize(QLFile& file);

    KRDoor* mpDoor = nullptr;  // the owning door
};
