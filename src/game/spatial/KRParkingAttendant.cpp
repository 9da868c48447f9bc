#include "game/spatial/KRParkingAttendant.h"

KRParkingAttendant* KRParkingAttendant::mpInstance = nullptr;

KRParkingAttendant::KRParkingAttendant() { mpInstance = this; }

KRParkingAttendant::~KRParkingAttendant() {
    if (mpInstance == this) mpInstance = nullptr;
}
