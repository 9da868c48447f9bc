// The spatial index of one level. The ground of each layer is cut into
// blocks of 64 by 64 map units; every static item (sector, line, point,
// sight obstacle, mask, patch) is filed in the blocks it touches, so a
// question about a point, a box or a segment looks at a handful of blocks.
// Layers 0 to N - 1 are walkable ground, the last of them holding lifts and
// buildings; slot N gathers the masks that cover projectiles.
//
// Life: sized by the background hunk (SizeMap), its load-time lists sized
// by the motion hunk, filled by the hunk readers, compacted once by
// Finalize, then only queried. Registration outside that window fails, and
// a grid that is not sized or not finalized finds nothing.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/QLArray.h"
#include "engine/QLList.h"
#include "engine/QLListUnique.h"
#include "game/spatial/KRdoorLink.h"
#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoPoint2D.h"
#include "geometry/QLGeoPoint3D.h"
#include "geometry/QLGeoSegment2D.h"
#include "geometry/QLGeoVector2D.h"
#include "geometry/QLGeoVector3D.h"

class KRDoor;
class KRElement;
class KRElementActor;
class KRPathFinder;
class KRLine;
class KRMask;
class KRMaskArena;
class KRObjectScript;
class KRPatch;
class KRPoint;
class KRRepulsiveLine;
class KRRepulsivePoint;
class KRSector;
class KRSectorBuilding;
class KRSightObstacle;
class KRTitbitsInterface;
class QLFile;
class QLGeoPlane3D;
class QLRecordReader;
struct KRposition;

// What a shot or a thrown object hit.
enum KRimpactType : uint32_t {
    KRimpactNone = 0,
    KRimpactGround = 1,  // the ground, or any vertical drop or rise
    KRimpactSide = 2,
    KRimpactTop = 3,
    KRimpactUnderside = 4,
};

// A shadow zone switched off for a number of refreshes.
struct KRdisabledShadowZone {
    uint32_t mulRemaining = 0;
    KRSightObstacle* mpZone = nullptr;
};

// Load-time lists of one layer; they decide what the compact layer lists
// hold, and so what the grid deletes.
struct KRgridLayerTemp {
    QLArray<KRPoint*> arrayPoints;
    QLArray<KRLine*> arrayLines;
    QLArray<KRSector*> arraySectors;
    QLArray<KRSightObstacle*> arrayObstacles;
    QLArray<KRMask*> arrayMasks;
    QLArray<KRPatch*> arrayPatches;
};

// Load-time lists of one block.
struct KRgridBlockTemp {
    QLArray<KRPoint*> arrayPoints;
    QLArray<KRLine*> arrayLines;
    QLArray<KRSector*> arraySectors;
    QLArray<KRSightObstacle*> arrayObstacles;
    QLArray<KRMask*> arrayMasks;
};

// A compact list: a count and exactly that many pointers (none when 0).
template <class T>
struct KRgridList {
    uint16_t muwCount = 0;
    T** mpItems = nullptr;
};

struct KRgridBlock {
    KRgridList<KRPoint> mPoints;
    KRgridList<KRLine> mLines;
    KRgridList<KRSector> mSectors;
    KRgridList<KRSightObstacle> mObstacles;
    KRgridList<KRMask> mMasks;
};

struct KRgridLayer {
    KRgridList<KRPoint> mPoints;
    KRgridList<KRLine> mLines;
    KRgridList<KRSector> mSectors;
    KRgridList<KRSightObstacle> mObstacles;
    KRgridList<KRMask> mMasks;
    KRgridList<KRPatch> mPatches;
};

// Every door link of the level; the grid's destructor deletes them.
extern QLList<KRdoorLink*> glistAllDoorLinks;

class KRFastFindGrid {
public:
    // The side of a block in map units.
    static constexpr int kBlockSize = 64;
    // The answers of GetSector besides a serial number.
    static constexpr int16_t kInsideObstacle = -1;
    static constexpr int16_t kNothing = -2;

    // The single instance, set by the constructor.
    static KRFastFindGrid* mpFastFindGrid;
    // The diagonal of one block.
    static const QLGeoVector2D mvGridsetDiagonal;

    KRFastFindGrid();
    virtual ~KRFastFindGrid();
    KRFastFindGrid(const KRFastFindGrid&) = delete;
    KRFastFindGrid& operator=(const KRFastFindGrid&) = delete;

    // The map's size in blocks; the map box becomes (0, 0) to
    // (64 width - 1, 64 height - 1).
    bool SizeMap(uint16_t width, uint16_t height);
    // Sizes the load-time lists for N layers (slots 0 to N) and sets the
    // number of layers: the motion hunk does this before anything is filed.
    void SizeLayers(uint16_t layers);
    // Compacts the lists, links the doors, places the shadow sectors on a
    // night level and checks the doors; false (reported) when a list holds
    // more than 65,535 items.
    bool Finalize();

    // The grid accepts items: sized, layers sized, not finalized.
    bool IsLoading() const;
    // The grid answers queries: finalized with a map of at least one block.
    bool IsReady() const;

    // Enters a sector in the table at its serial number (owned), and in no
    // block: sectors that are only named by number.
    void AddSector(KRSector* sector);
    // The sector of that serial number; null for 0xFFFF and for a number
    // no sector has.
    KRSector* GetSector(uint16_t number) const;

    // Registration. A layer beyond slot N, or a call outside the loading
    // window, is refused (false, reported) and files nothing. `record`
    // also puts the item in the layer's list, which owns it from then on.
    bool AddSector(KRSector* sector, uint16_t layer, bool record);
    bool AddLine(KRLine* line, uint16_t layer, bool record);
    bool AddPoint(KRPoint* point, uint16_t layer, bool record);
    // The border lines of a sector, by its type; each line filed is also
    // appended to `made` when given.
    bool AddSectorLines(KRSector* sector, uint16_t layer, bool record, QLList<KRLine*>* made = nullptr);
    // Repulsive points at the sector's outward corners; always recorded.
    bool AddSectorPoints(KRSector* sector, uint16_t layer, bool record);
    // A sight obstacle goes to layer 0 whatever the layer asked, in the
    // blocks its outline meets; recorded, the grid owns it.
    bool AddObstacle(KRSightObstacle* obstacle, uint16_t layer, bool record);
    // A mask goes in every block its box touches.
    bool AddMask(KRMask* mask, uint16_t layer, bool record);
    // A background patch joins the patch list (the grid deletes it) and its
    // sectors the blocks: obstacle sectors spread over the layers, the
    // others on `layer`, the trigger area with its border lines.
    bool AddPatch(KRPatch* patch, uint16_t layer, bool record);
    // The same lines and points for a vehicle's sector, appended to the
    // caller's lists (the vehicle owns them).
    static void CreateRepulsiveLines(QLList<KRRepulsiveLine*>& lines, KRSector* sector);
    static void CreateRepulsivePoints(QLList<KRRepulsivePoint*>& points, KRSector* sector);

    // Sector look-ups: active sectors whose type holds every bit asked.
    void GetSectors(QLListUnique<KRSector*>& list, uint32_t block, uint32_t type) const;
    void GetSectors(QLListUnique<KRSector*>& list, uint16_t layer, const QLGeoBoundingBox2D& box, uint32_t type) const;
    void GetSectors(QLListUnique<KRSector*>& list, uint16_t layer, const QLGeoSegment2D& segment, uint32_t type) const;
    // Every line of the sector's blocks whose owning sector it is.
    void GetSectorLines(QLListUnique<KRLine*>& list, uint16_t layer, KRSector* sector) const;
    // The motion sector under a point on one layer: its serial number,
    // kInsideObstacle, or kNothing (also for a point off the map).
    int16_t GetSector(const QLGeoPoint2D& point, uint16_t layer, KRSector*& out) const;
    // The same, trying the other layers when the point is in an obstacle.
    int16_t GetSector(const QLGeoPoint2D& point, KRSector*& out, uint16_t& layer) const;
    // The topmost layer with something under the point.
    int16_t GetSectorScreen(const QLGeoPoint2D& point, KRSector*& out, uint16_t& layer) const;
    // The topmost walkable motion area under the point.
    int16_t GetSectorScreenAccessible(const QLGeoPoint2D& point, KRSector*& out, uint16_t& layer) const;
    // The floor beneath the topmost one under the point.
    int16_t GetSectorScreenHidden(const QLGeoPoint2D& point, KRSector*& out, uint16_t& layer) const;
    // Walks the motion areas of the point's block; answers no sector.
    KRSector* FindMotionSector(const QLGeoPoint2D& point, uint16_t layer) const;

    // Item look-ups of one block: its active items whose type holds every
    // bit asked, in the block's order.
    void GetPoints(QLListUnique<KRPoint*>& list, uint32_t block, uint32_t type) const;
    void GetLines(QLListUnique<KRLine*>& list, uint32_t block, uint32_t type) const;
    void GetObstacles(QLListUnique<KRSightObstacle*>& list, uint32_t block, uint32_t type) const;
    void GetMasks(QLListUnique<KRMask*>& list, uint32_t block, uint32_t type) const;
    // Area look-ups; entries already in the list stay as they are.
    void GetPoints(QLListUnique<KRPoint*>& list, uint16_t layer, const QLGeoBoundingBox2D& box, uint32_t type) const;
    void GetLines(QLListUnique<KRLine*>& list, uint16_t layer, const QLGeoBoundingBox2D& box, uint32_t type) const;
    void GetLines(QLListUnique<KRLine*>& list, uint16_t layer, const QLGeoSegment2D& segment, uint32_t type) const;
    void GetLinesCrossed(QLListUnique<KRLine*>& list, uint16_t layer, const QLGeoSegment2D& segment,
                         uint32_t type) const;
    void GetObstacles(QLListUnique<KRSightObstacle*>& list, uint16_t layer, const QLGeoBoundingBox2D& box,
                      uint32_t type) const;
    void GetObstacles(QLListUnique<KRSightObstacle*>& list, uint16_t layer, const QLGeoSegment2D& segment,
                      uint32_t type) const;
    // Masks over a character (type 1), a point in space (type 2) or a box
    // (type 4) whose box meets the box asked and that cover the point.
    void GetMasksAppliedToBoxCenter(QLListUnique<KRMask*>& list, uint16_t layer, const QLGeoBoundingBox2D& box) const;
    void GetMasksAppliedToCharacter(QLListUnique<KRMask*>& list, uint16_t layer, const QLGeoBoundingBox2D& box,
                                    const QLGeoPoint2D& point) const;
    void GetMasksAppliedToPoint(QLListUnique<KRMask*>& list, uint16_t layer, const QLGeoBoundingBox2D& box,
                                const QLGeoPoint2D& point) const;
    void GetMasksAppliedToPoint(QLListUnique<KRMask*>& list, uint16_t layer, const QLGeoBoundingBox2D& box,
                                const QLGeoPoint3D& point) const;
    void GetMasksAppliedToProjectile(QLListUnique<KRMask*>& list, uint16_t layer, const QLGeoBoundingBox2D& box,
                                     const QLGeoPoint3D& point) const;
    void GetMasksAppliedToBox(QLListUnique<KRMask*>& list, uint16_t layer, const QLGeoBoundingBox2D& box) const;

    // Moving elements' items on a layer (found through the vehicles).
    void GetMobilePoints(QLListUnique<KRPoint*>& list, uint16_t layer, const QLGeoBoundingBox2D& box,
                         uint32_t type) const;
    void GetMobileLines(QLListUnique<KRLine*>& list, uint16_t layer, const QLGeoBoundingBox2D& box,
                        uint32_t type) const;
    void GetMobileLines(QLListUnique<KRLine*>& list, uint16_t layer, const QLGeoSegment2D& segment,
                        uint32_t type) const {}
    void GetMobileObstacles(QLListUnique<KRSightObstacle*>& list, uint16_t layer, const QLGeoBoundingBox2D& box,
                            uint32_t type) const;
    void GetMobileObstacles(QLListUnique<KRSightObstacle*>& list, uint16_t layer, const QLGeoSegment2D& segment,
                            uint32_t type) const;
    bool GetMobileRepulsiveObjects(QLList<KRElement*>& elements, QLList<KRRepulsivePoint*>& points,
                                   QLList<KRRepulsiveLine*>& lines, uint16_t layer,
                                   const QLGeoBoundingBox2D& box) const;

    // No motion line of the layer meets the box, which meets the map.
    bool IsPositionAutorized(const QLGeoBoundingBox2D& box, uint16_t layer) const;
    // Moves the box into the map and pushes it clear of the motion lines;
    // false when 50 pushes do not clear it.
    bool FindAutorizedPosition(QLGeoBoundingBox2D& box, uint16_t layer) const;

    // Straight segments in space against the sight obstacles of layer 0.
    // The ray's height over a ground point is slope * x + intercept when
    // the segment runs mostly along x (the answer true), slope * y +
    // intercept otherwise.
    static bool ComputeRayEquation(const QLGeoPoint3D& from, const QLGeoPoint3D& to, float& slope, float& intercept);
    // Line of sight (obstacles that stop sight) or of fire (those that stop
    // projectiles): true when the segment is free.
    bool IsReachable(const QLGeoPoint3D& from, const QLGeoPoint3D& to, bool sight) const;
    // True when free (outputs untouched); false with the first impact and
    // the obstacle hit (null: the ground).
    bool IsReachableImpact(const QLGeoPoint3D& from, const QLGeoPoint3D& to, QLGeoPoint3D& impact,
                           KRSightObstacle*& obstacle, uint32_t type) const;
    // Vertical drop or rise from `from` to a height, against the static
    // obstacles that stop projectiles.
    bool IsReachableImpactFall(const QLGeoPoint3D& from, float height, QLGeoPoint3D& impact,
                               KRSightObstacle*& obstacle) const;
    bool IsReachableImpactUp(const QLGeoPoint3D& from, float height, QLGeoPoint3D& impact,
                             KRSightObstacle*& obstacle) const;
    // The impact of a thrown object with the surface's kind and normal.
    bool IsReachableImpactBounce(const QLGeoPoint3D& from, const QLGeoPoint3D& to, QLGeoPoint3D& impact,
                                 QLGeoVector3D& normal, KRimpactType& kind, KRSightObstacle*& obstacle) const;
    // A shot: true when free for projectiles; otherwise its impact shows an
    // impact marker and alerts the animals within 20 units, and false.
    bool IsReachableRegisterImpact(const QLGeoPoint3D& from, const QLGeoPoint3D& to);

    // Straight moves on a layer against its motion lines.
    bool IsReachable(const QLGeoPoint2D& from, const QLGeoPoint2D& to, uint16_t layer) const;
    // A body of half extents `half` swept from `from` to `to`.
    bool IsReachableThick(const QLGeoPoint2D& from, const QLGeoPoint2D& to, uint16_t layer,
                          const QLGeoVector2D& half) const;
    // The same, also against the lines of the vehicles.
    bool IsReachableThickMobile(const QLGeoPoint2D& from, const QLGeoPoint2D& to, uint16_t layer,
                                const QLGeoVector2D& half) const;
    // The body box (around the body's position) is allowed at `to` and the
    // straight move is thick-reachable.
    bool IsStraightMovementAutorized(const QLGeoPoint2D& from, const QLGeoPoint2D& to, uint16_t layer,
                                     const QLGeoBoundingBox2D& box) const;
    // Pushes the box off the lines that face the reference point; false
    // after 50 passes, the box left where the last pass put it.
    bool FindAutorizedPosition(QLGeoBoundingBox2D& box, const QLGeoPoint2D& reference, uint16_t layer) const;
    // A motion line of the layer touches the box.
    bool IsIntersectingSectorBoundary(uint16_t layer, const QLGeoBoundingBox2D& box) const;

    // Door routing: the doors an actor passes, in passing order, to go from
    // a point of one sector into another sector, or to reach a door. A
    // found path is put in front of what the list already holds; false
    // (the list untouched) when there is none. The layers are not used.
    bool FindPathDoors(QLList<KRDoor*>& path, KRElementActor* actor, const QLGeoPoint2D& start,
                       KRSector* startSector, uint16_t startLayer, const QLGeoPoint2D& goal, KRSector* goalSector,
                       uint16_t goalLayer);
    bool FindPathToDoor(QLList<KRDoor*>& path, KRElementActor* actor, const QLGeoPoint2D& start,
                        KRSector* startSector, uint16_t startLayer, KRDoor* target);
    // The search loops over the seeded open list: the path's last door, or
    // none.
    KRDoor* FindPathDoorsNodes(KRElementActor* actor, const QLGeoPoint2D& start, KRSector* startSector,
                               uint16_t startLayer, const QLGeoPoint2D& goal, KRSector* goalSector,
                               uint16_t goalLayer);
    KRDoor* FindPathToDoorNodes(KRElementActor* actor, const QLGeoPoint2D& start, KRSector* startSector,
                                uint16_t startLayer, KRDoor* target);
    // Keeps the open list in ascending total cost; a door equal to others
    // goes first among them.
    void AddToListOpenDoors(KRDoor* door);
    void ResetGraphDoors();

    // The grid's section of a saved game: patches (each layer's from first
    // to last from version 295, from last to first before), doors, script
    // zones, door, building and lift sectors, shadow zones (from version
    // 291). Reading first returns every patch to its unapplied state.
    bool Serialize(QLFile& file);
    // References to grid-owned things in saved sections: 16 bits, 0xFFFF
    // for none; a number that names nothing reads as none.
    bool SerializeSectorPointer(QLFile& file, KRSector** sector);
    bool SerializeDoorPointer(QLFile& file, KRDoor** door);
    bool SerializeProjectionAreaPointer(QLFile& file, KRSightObstacle** area);
    bool SerializeSightObstaclePointer(QLFile& file, KRSightObstacle** obstacle);
    // A patch as its index in mArrayPatches; one not in the list is written
    // as none.
    bool SerializePatchPointer(QLFile& file, KRPatch*& patch);
    // Layer 0's sight obstacle of that serial number; null for none.
    KRSightObstacle* FindSightObstacle(uint32_t number) const;

    // Switches a shadow zone off for `refreshes` refreshes.
    void DisableShadowZone(uint32_t serialNumber, uint32_t refreshes);
    // Counts down and switches zones back on; true when the set of active
    // zones may have changed since the last call.
    bool UpdateShadowZones();
    // Makes the actors standing in script zones their occupants.
    void InitializeScriptSectorOccupants();
    // The highest walkable plane seen at a map point; null (height 0)
    // over open ground or off the map.
    QLGeoPlane3D* GetPlane(const QLGeoPoint2D& mapPoint, float& height) const;
    // The first thing of that sight-obstacle type seen at a map point, or
    // the ground.
    void Convert2DTo3D(QLGeoPoint3D& result, const QLGeoPoint2D& mapPoint, uint32_t type) const;
    QLGeoPoint3D PositionToPoint3D(const KRposition& position) const;
    // Finds the walkable floor just under a point: the point (raised by 5)
    // becomes the floor's point, with its motion area and layer. The box
    // is not used.
    bool FindAutorizedPosition(QLGeoPoint3D& point, QLGeoBoundingBox2D& box, KRSector*& sector,
                               uint16_t& layer) const;

    // The hunk readers, each through its hunk's reader: the bytes read, or
    // -1 after the reader reported the problem (naming file, hunk and
    // offset). A hunk of another version is refused.
    // MOVE: the layers, their motion areas (lifts on the last layer) with
    // their obstacles; sizes the load-time lists; the areas go to the path
    // finder's tables.
    int LoadMotionObstaclesFromFile(QLRecordReader& hunk, KRPathFinder* pathFinder);
    // MAT : material and night shadow zones.
    int LoadMaterialSectorsFromFile(QLRecordReader& hunk);
    // LIFT: the records of the lift sectors MOVE made.
    int LoadLiftsFromFile(QLRecordReader& hunk);
    // BUIL: buildings with their doors, then the free doors.
    int LoadBuildingsFromFile(QLRecordReader& hunk, QLArray<KRElement*>& elements);
    // BOND: elevation lines.
    int LoadElevationLinesFromFile(QLRecordReader& hunk);
    // SGHT: sight obstacles, after the ground projection area.
    int LoadSightObstaclesFromFile(QLRecordReader& hunk);
    // MASK: masks layer by layer.
    int LoadMaskFromFile(QLRecordReader& hunk);
    // JUMP: the areas from which characters jump onto horses, with their
    // jump lines (owned by their area, filed in no block).
    int LoadJumpStuffFromFile(QLRecordReader& hunk);
    // SCRP: script sectors, lines and points, each also at its number in
    // mArrayScriptObjects.
    int LoadScriptObjectsFromFile(QLRecordReader& hunk);
    // The sector of a number that a record takes straight from the table;
    // null, reported as `what`, when the table holds none there.
    KRSector* GetRecordSector(QLRecordReader& hunk, uint16_t number, const char* what) const;

    // The block number of block (x, y) of a layer.
    uint32_t BlockNumber(uint16_t layer, int32_t x, int32_t y) const {
        return static_cast<uint32_t>(x) + muwWidthInBlocks * (static_cast<uint32_t>(layer) * muwHeightInBlocks +
                                                               static_cast<uint32_t>(y));
    }
    // One map coordinate as a block coordinate: truncated toward zero,
    // then shifted right by 6 in 32 bits, so coordinates from 32768 up stay
    // where they are (before clamping).
    static int32_t BlockCoordinate(float value);
    // The blocks a box covers, clamped to the map; false when the grid has
    // no blocks or the box is empty. The range may still be empty (first
    // above last).
    bool BlockRange(const QLGeoBoundingBox2D& box, int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) const;
    // The block under a point; false off the map.
    bool BlockOfPoint(const QLGeoPoint2D& point, int32_t& x, int32_t& y) const;
    // The square of block (x, y).
    static QLGeoBoundingBox2D BlockSquare(int32_t x, int32_t y);
    const KRgridBlock* GetBlock(uint32_t block) const;
    uint32_t NumberOfBlocks() const {
        return static_cast<uint32_t>(muwNumberOfLayers + 1) * muwWidthInBlocks * muwHeightInBlocks;
    }

    QLGeoBoundingBox2D mMapBox;
    uint16_t muwWidthInBlocks = 0;
    uint16_t muwHeightInBlocks = 0;
    uint16_t muwNumberOfLayers = 0;
    QLArray<KRgridLayerTemp> mArrayLayerTemp;
    QLArray<KRgridBlockTemp> mArrayBlockTemp;
    KRgridLayer* mpLayers = nullptr;  // N + 1 entries once finalized
    KRgridBlock* mpBlocks = nullptr;
    // The marker manager impacts are shown by; the running one when null.
    KRTitbitsInterface* mpTitbits = nullptr;
    QLArray<KRSightObstacle*> mArrayProjectionAreas;
    QLArray<KRSector*> mArraySectors;  // owned; by serial number, holes null
    // Layer 0's sight obstacles in the order they were filed (the sight
    // hunk's reading order, by which the material and mask hunks name
    // them); owned, and kept after Finalize.
    QLArray<KRSightObstacle*> marrayLoadedSightObstacles;
    // The masks read from the level file, with their bytes; the masks
    // filed from elsewhere are deleted one by one.
    std::unique_ptr<KRMaskArena> mpMaskArena;
    QLArray<KRDoor*> mArrayDoors;      // owned
    QLArray<KRPatch*> mArrayPatches;
    QLArray<KRSectorBuilding*> mArrayBuildings;
    QLArray<KRObjectScript*> mArrayScriptObjects;
    uint8_t mbShadowZonesChanged = 0;
    QLList<KRdisabledShadowZone> mListDisabledShadowZones;
    QLList<KRDoor*> mListOpenDoors;

private:
    // The impact search shared by IsReachableImpact and the bounce test;
    // `code` receives the surface hit (edge index, -1 top, -2 underside,
    // 0 ground) when asked.
    bool ImpactSearch(const QLGeoPoint3D& from, const QLGeoPoint3D& to, QLGeoPoint3D& impact,
                      KRSightObstacle*& obstacle, uint32_t type, int16_t* code) const;
    // The corridor test of both thick forms.
    bool IsReachableThick(const QLGeoPoint2D& from, const QLGeoPoint2D& to, uint16_t layer,
                          const QLGeoVector2D& half, bool mobile) const;
    // A vertical drop or rise's block of layer 0; false off the map.
    bool VerticalBlock(const QLGeoPoint3D& from, uint32_t& block) const;

    // Refuses a registration outside the loading window or beyond slot N.
    bool CheckRegistration(uint16_t layer, const char* what) const;
    // Visits the blocks of a box's range on a layer, row by row.
    template <class Visit>
    void ForEachBlock(uint16_t layer, const QLGeoBoundingBox2D& box, Visit visit) const;
    // Makes the repulsive point of one sector corner, or none.
    static KRRepulsivePoint* MakeCornerPoint(const KRSector& sector, unsigned corner);
    // Releases the compact lists (not their items).
    void FreeCompactLists();

    // The door routing's shared steps: seeding from the start sector's
    // doors, the loop with its goal test, and the path handed back.
    bool SeedDoors(KRElementActor* actor, const QLGeoPoint2D& start, KRSector* startSector,
                   const QLGeoPoint2D& goal);
    template <class IsGoal>
    KRDoor* SearchDoors(KRElementActor* actor, const QLGeoPoint2D& goal, IsGoal isGoal);
    static void PrependPath(QLList<KRDoor*>& path, KRDoor* last);

    // Reads a hunk's version and refuses another one.
    static bool CheckVersion(QLRecordReader& hunk, const char* name, uint32_t expected);
    // Reports the doors that stand where the first character could not.
    void CheckDoors() const;
    // Enters a sector in the table, keeping one it replaces.
    void EnterSector(KRSector* sector);
    // The patches of a layer: the compact list once finalized, the
    // load-time one before.
    QLArray<KRPatch*> LayerPatches(uint16_t layer) const;

    // Sectors pushed out of the table by another sector with their serial
    // number; kept so that the block lists never point at freed sectors.
    QLArray<KRSector*> mArrayReplacedSectors;
    KRSightObstacle* mpGroundProjectionArea = nullptr;  // owned
    uint32_t mulNumberOfCompactBlocks = 0;
    bool mbLayersSized = false;
    bool mbFinalized = false;
};
