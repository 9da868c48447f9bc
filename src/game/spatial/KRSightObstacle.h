// A vertical prism of the level: a footprint polygon with a bottom and a
// top height at each vertex, so both faces may be tilted. It stops sight,
// shots and thrown objects by its type bits; a projection area's top is
// ground that actors stand on, seen on screen as its plane sector. Moving
// elements carry obstacles of their own and translate them.
#pragma once

#include <cstdint>

#include "engine/QLList.h"
#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoBoundingBox3D.h"
#include "geometry/QLGeoPlane3D.h"
#include "geometry/QLGeoPolygon2DArray.h"
#include "geometry/QLGeoVector2D.h"

class KRElementActorNPC;
class KRSectorMaterial;
class KRSectorPlane;
class QLDrawManager;
class QLFile;
class QLRecordReader;

enum KRsightObstacleType : uint32_t {
    KRsightObstacleProjectiles = 0x1,  // stops projectiles and shots
    KRsightObstacleSight = 0x2,
    KRsightObstacleProjection = 0x4,  // its top is walkable
    KRsightObstacleBit8 = 0x8,        // only with 0x1; no query asks for it
};

struct KRobstacleVertex {
    float x;
    float y;
    float top;
    float bottom;
};

// The next serial number; every new level engine starts it again at 0.
extern uint32_t gulTotalNumberOfSightObstacles;

class KRSightObstacle {
public:
    static constexpr uint16_t kNone = 0xFFFF;
    static constexpr int kVertexSize = 16;

    KRSightObstacle();
    explicit KRSightObstacle(uint32_t type);
    // The plane sector belongs to the grid's sector table.
    ~KRSightObstacle() = default;
    KRSightObstacle(const KRSightObstacle&) = delete;
    KRSightObstacle& operator=(const KRSightObstacle&) = delete;

    // One record: 44 + 16n bytes, 48 + 16n with the projection-area fields;
    // -1 after the reader reported the problem.
    int LoadFromFile(QLRecordReader& parent);
    int LoadFromFile(QLFile& file);

    // A new plane sector over the top face as seen on screen; the caller
    // files it.
    KRSectorPlane* CreateSectorPlane();

    // Moves the footprint, the boxes and the planes. The plane sector stays
    // where the grid filed it.
    void Translate(const QLGeoVector2D& v);

    // The debug outline: vertical, top and bottom edges.
    void Display(QLDrawManager* manager, uint32_t surface, const QLGeoBoundingBox2D& view, float zoom,
                 uint16_t colour) const;

    // A view radius an NPC computed through this obstacle, reused only by
    // that NPC within the same tick; 0.0 otherwise.
    float GetLastViewedRadius(KRElementActorNPC* npc) const;
    void SetLastViewedRadius(KRElementActorNPC* npc, float radius);
    void ResetLastViewed();
    // The same over open ground, for the whole class.
    static float GetLastViewedRadiusGround(KRElementActorNPC* npc);
    static void SetLastViewedRadiusGround(KRElementActorNPC* npc, float radius);
    static void ResetLastViewedGround();

    uint32_t mulType;  // KRsightObstacleType bits
    uint32_t mulNumber;
    uint8_t mbActive = 1;
    QLGeoBoundingBox3D mBox3D;
    QLGeoBoundingBox2D mBoundingBox;  // footprint
    QLGeoBoundingBox2D mScreenBox;    // top face on screen; corners as read, not sorted
    QLList<KRobstacleVertex> mlistVertices;
    QLGeoPolygon2DArray mPolygon;  // footprint
    QLGeoPlane3D mTopPlane;
    QLGeoPlane3D mBottomPlane;
    uint8_t mbOnGround = 1;  // every bottom height is 0: the bottom plane is ignored
    uint16_t muwProjectionLayer = kNone;
    uint16_t muwMotionAreaNumber = kNone;
    float mfBounce1 = 0.0f;
    float mfBounce2 = 0.0f;
    uint32_t mulMaterial = 0;
    uint8_t mubExtraFlag = 0;
    QLList<KRSectorMaterial*> mlistMaterialSectors;  // not owned
    KRSectorPlane* mpSectorPlane = nullptr;          // not owned
    KRElementActorNPC* mpLastViewer = nullptr;
    float mfLastViewRadius = 0.0f;
    uint32_t mulTimeViewed = 0;
    uint8_t mubFlag = 0;

    static KRElementActorNPC* mpLastViewerGround;
    static float mfLastViewRadiusGround;
    static uint32_t mulTimeViewedGround;

private:
    bool ReadRecord(QLRecordReader& record);
    // The planes through the first three vertices, normals up; flat at
    // vertex 0's heights when there are fewer.
    void SetPlanes();
};
