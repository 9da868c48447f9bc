// The level's horse parkings, one registry per level engine. So far the
// registry itself; the parkings come with the horses.
#pragma once

class KRParkingAttendant {
public:
    // The registry of the running level; null outside one.
    static KRParkingAttendant* mpInstance;

    KRParkingAttendant();
    virtual ~KRParkingAttendant();
    KRParkingAttendant(const KRParkingAttendant&) = delete;
    KRParkingAttendant& operator=(const KRParkingAttendant&) = delete;
};
