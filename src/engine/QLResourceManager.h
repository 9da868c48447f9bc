// The resource manager: hands out, by 32-bit resource id, the draw surfaces
// of the interface's pictures and the data of its mouse cursors. So far it
// holds what the software cursor reads: surface sets and cursor entries.
// Resource files (".res") and their loaders fill these tables.
#pragma once

#include <cstdint>
#include <map>

#include "QLArray.h"

class QLDrawManager;

// The hot spot of a cursor: the pixel of its pictures that sits on the
// pointer. Plain floats, since the geometry library lives above the engine.
struct QLResourceHotSpot {
    float x = 0.0f;
    float y = 0.0f;
};

struct QLResourceMouseEntry {
    QLResourceHotSpot mpointHotSpot;
    uint16_t muwFlags = 0;        // low four bits: the cursor's effect kind
    uint16_t muwFrameLength = 0;  // in units of 25 milliseconds
};

class QLResourceManager {
public:
    static QLResourceManager* mpResourceManager;

    // Takes the current draw manager and becomes the manager others reach.
    QLResourceManager();
    QLResourceManager(const QLResourceManager&) = delete;
    QLResourceManager& operator=(const QLResourceManager&) = delete;
    virtual ~QLResourceManager();

    // Reloads a resource from its file; false, with a report, for an id
    // that no file provided.
    bool RecoverResource(uint32_t id);

    // The index-th surface of a resource's set (0 for an index past it).
    bool GetSurfaceForResource(uint32_t id, uint32_t index, uint32_t& surface);
    // Size of the surface set, empty entries counted.
    uint32_t GetNumberOfPictureOfCollection(uint32_t id);
    uint16_t GetFlagsForMouse(uint32_t id);
    uint16_t GetFrameLengthForMouse(uint32_t id);
    // (0, 0) when the resource holds no cursor.
    const QLResourceHotSpot& GetHotSpotForMouse(uint32_t id);

    QLDrawManager* mpDraw;
    uint32_t mulCurrentId;
    std::map<uint32_t, QLArray<uint32_t>> mmapSurfaces;
    std::map<uint32_t, QLResourceMouseEntry> mmapMouse;

private:
    // The entry of a table, recovering the resource once when it is absent.
    template <class Table>
    typename Table::mapped_type* Find(Table& table, uint32_t id);

    QLResourceHotSpot mpointNoHotSpot;
};
