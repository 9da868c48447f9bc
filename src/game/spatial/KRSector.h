// A typed polygon area of a level: floors, obstacles, lifts, buildings,
// doors, patches, materials, night shadows, script zones, horse jumps,
// surround rings, the top faces of sight obstacles and train tracks. The
// grid's sector table owns every sector and files it by its serial number,
// by which elements, saved games and level files name it.
#pragma once

#include <cstdint>

#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoPolygon2DArray.h"

class QLDrawManager;
class QLFile;
class QLRecordReader;

// The type mask; a query selects the sectors holding every bit it asks for.
enum KRsectorType : uint32_t {
    KRsectorTypeWalkable = 0x1,
    KRsectorTypeRepulsive = 0x2,
    KRsectorTypePatch = 0x4,
    KRsectorTypeScript = 0x8,
    KRsectorTypeMaterial = 0x10,
    KRsectorTypePlane = 0x20,
    KRsectorTypeMotionLayer = 0x40,
    KRsectorTypeExtra = 0x80,  // material, script, railroad and some patch sectors
    KRsectorTypePatchExtra = 0x100,
    KRsectorTypeLift = 0x200,
    KRsectorTypeAssociated = 0x400,
    KRsectorTypeSurround = 0x800,
    KRsectorTypeDoor = 0x1000,
    KRsectorTypeBuilding = 0x2000,
    KRsectorTypeShadow = 0x4000,
    KRsectorTypeJump = 0x8000,
    KRsectorTypeRailroad = 0x10000,

    // What each kind's constructor writes.
    KRsectorTypeObstacle = 0x42,
    KRsectorTypeMotionArea = 0x3,
    KRsectorTypeLiftArea = 0x203,
    KRsectorTypeBuildingArea = 0x2003,
    KRsectorTypePatchArea = 0x4,
    KRsectorTypePlaneArea = 0x20,
    KRsectorTypeAssociatedArea = 0x400,
    KRsectorTypeDoorArea = 0x1040,
    KRsectorTypeMaterialBits = 0x90,
    KRsectorTypeShadowArea = 0x4000,
    KRsectorTypeSurroundArea = 0x800,
    KRsectorTypeScriptArea = 0x88,
    KRsectorTypeJumpArea = 0x8000,
    KRsectorTypeRailroadArea = 0x10080,
};

// The next serial number; every new level engine starts it again at 0.
extern int16_t gswTotalNumberOfSectors;

class KRSector : public QLGeoPolygon2DArray {
public:
    // Empty polygon, type 0, active, a new serial number.
    KRSector();
    explicit KRSector(uint32_t type);
    // The other's polygon, box, type and active flag, a new serial number.
    KRSector(const KRSector& other);
    KRSector& operator=(const KRSector&) = delete;
    virtual ~KRSector() = default;

    // The polygon record: u16 count n, then n vertices of i16 x and y. Its
    // size 2 + 4n, or -1 after the reader reported the problem.
    int LoadFromFile(QLRecordReader& parent);
    int LoadFromFile(QLFile& file);

    // The outline, clipped to the view, relative to its corner and scaled
    // by the zoom.
    void Display(QLDrawManager* manager, uint32_t surface, const QLGeoBoundingBox2D& view, float zoom,
                 uint16_t colour) const;
    // A thick anti-aliased outline, moved by (2, 2).
    void DisplayAntialiased(QLDrawManager* manager, uint32_t surface, const QLGeoBoundingBox2D& view, float zoom,
                            uint16_t colour) const;
    // Fills an active sector of three vertices or more translucently
    // through the game's drawing layer; colour 0xRRGGBB, alpha 0 to 255.
    void DisplayAlpha(uint32_t colour, uint32_t alpha, bool flag) const;

    // Draws one map segment as Display does: clipped to `clip`, made
    // relative to the view's corner and scaled by the zoom; a thickness
    // above 0 draws it anti-aliased.
    static void DrawClipped(QLDrawManager* manager, uint32_t surface, const QLGeoSegment2D& segment,
                            const QLGeoBoundingBox2D& clip, const QLGeoBoundingBox2D& view, float zoom,
                            uint16_t colour, float thickness = 0.0f);

    uint32_t mulType = 0;  // KRsectorType bits
    uint8_t mbActive = 1;
    int16_t mswNumber;
    QLGeoBoundingBox2D mBoundingBox;
};
