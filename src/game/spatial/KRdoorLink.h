// One edge of the door graph: two doors that open on the same sector and
// the cost of walking from one to the other. The global list
// glistAllDoorLinks owns every link; the grid deletes them.
#pragma once

class KRDoor;
class KRSector;

struct KRdoorLink {
    KRDoor* mpOtherDoor = nullptr;     // the door passed to Link
    KRDoor* mpThisDoor = nullptr;      // the door Link was called on
    KRSector* mpCommonSector = nullptr;
    float mfCost = 0.0f;
};
