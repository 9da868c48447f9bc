/*
 * Builds a sight obstacle from its level record: a footprint whose vertices each carry a bottom
 * and a top height, the planes through them, and boxes for map, space and screen. ReadRecord fills
 * the vertices first, because SetPlanes and the screen box are worked out from them.
 * CreateSectorPlane then projects the top face to the screen, and Translate moves the obstacle's
 * own shapes together. Separately, each obstacle remembers one viewer's radius for one tick, and a
 * static set does the same for the ground.
 */
#include "game/spatial/KRSightObstacle.h"

#include <string>

#include "engine/QLError.h"
#include "engine/QLRecordReader.h"
#include "game/spatial/KREngineInterface.h"
#include "game/spatial/KRSectorPlane.h"

namespace {
const char* const kSource = "game/spatial/KRSightObstacle";

uint32_t CurrentTick() {
    const KREngineInterface* engine = KREngineInterface::mpEngineInterface;
    return engine != nullptr ? engine->GetTick() : 0;
}

// Three equal points span no plane and give no normal, so the fields are filled in by hand. With
// za and zb at 0 the height is zc = z everywhere, and d = -z puts the plane at that height along
// the upward normal.
void SetFlatPlane(QLGeoPlane3D& plane, float x, float y, float z) {
    plane.SetPoints(QLGeoPoint3D(x, y, z), QLGeoPoint3D(x, y, z), QLGeoPoint3D(x, y, z));
    plane.u = QLGeoVector3D(0.0f, 0.0f, 0.0f);
    plane.v = QLGeoVector3D(0.0f, 0.0f, 0.0f);
    plane.normal = QLGeoVector3D(0.0f, 0.0f, 1.0f);
    plane.d = -z;
    plane.za = 0.0f;
    plane.zb = 0.0f;
    plane.zc = z;
}

void SetBit(uint32_t& type, uint32_t bit, bool on) { type = on ? (type | bit) : (type & ~bit); }
}  // namespace

uint32_t gulTotalNumberOfSightObstacles = 0;
// The ground has no obstacle object, so its last viewer is kept once for the whole class.
KRElementActorNPC* KRSightObstacle::mpLastViewerGround = nullptr;
float KRSightObstacle::mfLastViewRadiusGround = 0.0f;
uint32_t KRSightObstacle::mulTimeViewedGround = 0;

KRSightObstacle::KRSightObstacle() : KRSightObstacle(KRsightObstacleProjectiles | KRsightObstacleSight) {}

KRSightObstacle::KRSightObstacle(uint32_t type) : mulType(type), mulNumber(gulTotalNumberOfSightObstacles++) {
    SetPlanes();  // flat at 0 until a record gives them
}

int KRSightObstacle::LoadFromFile(QLRecordReader& parent) {
    const uint64_t start = parent.Consumed();
    if (!ReadRecord(parent)) return -1;
    return static_cast<int>(parent.Consumed() - start);
}

int KRSightObstacle::LoadFromFile(QLFile& file) {
    QLRecordReader reader(file, "sight obstacle " + std::to_string(mulNumber));
    return LoadFromFile(reader);
}

// Vertices are appended to what is there, so the obstacle must be a fresh one. On failure the
// parts already read remain, and the caller should not use them.
bool KRSightObstacle::ReadRecord(QLRecordReader& record) {
    uint16_t count = 0;
    if (!record.Read(count) || !record.CheckCount(count, kVertexSize, "obstacle vertices")) return false;
    float lowest = 1e30f, highest = -1e30f;
    for (unsigned i = 0; i < count; ++i) {
        KRobstacleVertex vertex{};
        if (!record.Read(vertex.x) || !record.Read(vertex.y) || !record.Read(vertex.bottom) ||
            !record.Read(vertex.top))
            return false;
        mlistVertices.InsertLast(vertex);
        mPolygon.AddLast(QLGeoPoint2D(vertex.x, vertex.y));
        // One raised vertex is enough to take the whole obstacle off the ground.
        if (vertex.bottom != 0.0f) mbOnGround = 0;
        // Height moves a point up the screen: y 200 with top 50 is drawn at 150.
        const float screenY = vertex.y - vertex.top;
        if (screenY < lowest) lowest = screenY;
        if (screenY > highest) highest = screenY;
    }
    mPolygon.UpdateSpeciesOfPolygon();
    mPolygon.UpdateOrientationOfPolygon();
    SetPlanes();
    if (count < 3)
        QLError(false, kSource, __LINE__,
                "%s, %s, offset %llu: the obstacle has %u vertices, too few for its planes; they are made flat.",
                record.FileName().c_str(), record.RecordName().c_str(),
                static_cast<unsigned long long>(record.Offset()), count);

    float minX = 0, minZ = 0, minY = 0, maxX = 0, maxZ = 0, maxY = 0;
    uint8_t projection = 0;
    // The record gives z before y in both corners, unlike the vector constructors below.
    if (!record.Read(minX) || !record.Read(minZ) || !record.Read(minY) || !record.Read(maxX) || !record.Read(maxZ) ||
        !record.Read(maxY) || !record.Read(projection))
        return false;
    mBox3D.SetTopLeftFront(QLGeoVector3D(minX, minY, minZ));
    mBox3D.SetBottomRightBack(QLGeoVector3D(maxX, maxY, maxZ));
    mBoundingBox.Expand(QLGeoPoint2D(minX, minY));
    mBoundingBox.Expand(QLGeoPoint2D(maxX, maxY));
    // The x range comes from the record's box, the y range from the projected tops; the bottoms
    // are not included.
    mScreenBox = QLGeoBoundingBox2D(QLGeoPoint2D(minX, lowest), QLGeoPoint2D(maxX, highest));

    // The layer and motion area are in the record only when the flag is set; reading them
    // regardless would shift every field that follows.
    if (projection != 0) {
        mulType |= KRsightObstacleProjection;
        if (!record.Read(muwProjectionLayer) || !record.Read(muwMotionAreaNumber)) return false;
    } else {
        muwProjectionLayer = kNone;
        muwMotionAreaNumber = kNone;
    }
    uint8_t sight = 0, projectiles = 0, bit8 = 0, material = 0;
    // The last four bytes are unused here but must be passed over, so that the next record starts
    // in the right place and LoadFromFile returns the full size.
    if (!record.Read(sight) || !record.Read(projectiles) || !record.Read(bit8) || !record.Read(material) ||
        !record.Read(mfBounce1) || !record.Read(mfBounce2) || !record.Read(mubExtraFlag) || !record.Skip(4))
        return false;
    SetBit(mulType, KRsightObstacleSight, sight != 0);
    SetBit(mulType, KRsightObstacleProjectiles, projectiles != 0);
    // For an obstacle that lets projectiles through, the byte is read but ignored and the bit
    // keeps the value it had.
    if (projectiles != 0) SetBit(mulType, KRsightObstacleBit8, bit8 != 0);
    mulMaterial = material;
    return true;
}

void KRSightObstacle::SetPlanes() {
    if (mlistVertices.Count() < 3) {
        const KRobstacleVertex flat = mlistVertices.IsEmpty() ? KRobstacleVertex{0, 0, 0, 0} : mlistVertices[0];
        SetFlatPlane(mTopPlane, flat.x, flat.y, flat.top);
        SetFlatPlane(mBottomPlane, flat.x, flat.y, flat.bottom);
        return;
    }
    const KRobstacleVertex a = mlistVertices[0], b = mlistVertices[1], c = mlistVertices[2];
    // The first three vertices alone define both faces. Swapping two of the points reverses the
    // normal, so a top that faces down in the order b, c, a faces up in the order b, a, c. The
    // bottom takes the order chosen for the top.
    auto set = [&](const KRobstacleVertex& p, const KRobstacleVertex& q, const KRobstacleVertex& r) {
        mTopPlane.SetPoints(QLGeoPoint3D(p.x, p.y, p.top), QLGeoPoint3D(q.x, q.y, q.top), QLGeoPoint3D(r.x, r.y, r.top));
        mBottomPlane.SetPoints(QLGeoPoint3D(p.x, p.y, p.bottom), QLGeoPoint3D(q.x, q.y, q.bottom),
                               QLGeoPoint3D(r.x, r.y, r.bottom));
        mTopPlane.InitializeAll();
        mBottomPlane.InitializeAll();
    };
    set(b, c, a);
    // The normals point up whichever way the footprint turns.
    if (mTopPlane.GetNormal().z < 0.0f) set(b, a, c);
}

// The caller owns the new plane. It keeps a pointer to this obstacle, which must outlive it, and a
// copy of the projected outline, which a later Translate does not move.
KRSectorPlane* KRSightObstacle::CreateSectorPlane() {
    auto* plane = new KRSectorPlane;
    plane->mpObstacle = this;
    plane->mBoundingBox = mScreenBox;
    for (const KRobstacleVertex& vertex : mlistVertices) plane->AddLast(QLGeoPoint2D(vertex.x, vertex.y - vertex.top));
    plane->UpdateSpeciesOfPolygon();
    plane->UpdateOrientationOfPolygon();
    return plane;
}

// A move in the map plane only: vertex heights and the box's z range stay. The screen box can take
// the same offset because screen y is map y minus an unchanged height.
void KRSightObstacle::Translate(const QLGeoVector2D& v) {
    for (KRobstacleVertex& vertex : mlistVertices) {
        vertex.x += v.x;
        vertex.y += v.y;
    }
    // The 3D tests read the footprint polygon: it moves with the boxes.
    mPolygon += v;
    mTopPlane += v;
    mBottomPlane += v;
    mBox3D.minX += v.x;
    mBox3D.maxX += v.x;
    mBox3D.minY += v.y;
    mBox3D.maxY += v.y;
    mBoundingBox += v;
    mScreenBox += v;
}

void KRSightObstacle::Display(QLDrawManager* manager, uint32_t surface, const QLGeoBoundingBox2D& view, float zoom,
                              uint16_t colour) const {
    if (manager == nullptr || mlistVertices.IsEmpty()) return;
    // Starting from the last vertex makes the first pass draw the closing edge. Each vertex gives
    // an upright, a top edge and a bottom edge, so a triangle takes nine segments.
    KRobstacleVertex previous = mlistVertices[mlistVertices.Count() - 1];
    for (const KRobstacleVertex& vertex : mlistVertices) {
        const QLGeoPoint2D top(vertex.x, vertex.y - vertex.top), bottom(vertex.x, vertex.y - vertex.bottom);
        KRSector::DrawClipped(manager, surface, QLGeoSegment2D(bottom, top), view, view, zoom, colour);
        KRSector::DrawClipped(manager, surface,
                              QLGeoSegment2D(QLGeoPoint2D(previous.x, previous.y - previous.top), top), view, view,
                              zoom, colour);
        KRSector::DrawClipped(manager, surface,
                              QLGeoSegment2D(QLGeoPoint2D(previous.x, previous.y - previous.bottom), bottom), view,
                              view, zoom, colour);
        previous = vertex;
    }
}

// The radius holds only for the viewer that set it and only in the same tick; otherwise the answer
// is 0. There is one slot, so a second viewer in the same tick replaces the first.
float KRSightObstacle::GetLastViewedRadius(KRElementActorNPC* npc) const {
    return npc == mpLastViewer && mulTimeViewed == CurrentTick() ? mfLastViewRadius : 0.0f;
}

void KRSightObstacle::SetLastViewedRadius(KRElementActorNPC* npc, float radius) {
    mpLastViewer = npc;
    mfLastViewRadius = radius;
    mulTimeViewed = CurrentTick();
}

// The old radius may stay, since with no viewer stored it no longer matches any actual NPC.
void KRSightObstacle::ResetLastViewed() {
    mpLastViewer = nullptr;
    mulTimeViewed = 0;
}

float KRSightObstacle::GetLastViewedRadiusGround(KRElementActorNPC* npc) {
    return npc == mpLastViewerGround && mulTimeViewedGround == CurrentTick() ? mfLastViewRadiusGround : 0.0f;
}

// Shared by all obstacles: storing a ground radius for one NPC makes the getter answer 0 for the
// others.
void KRSightObstacle::SetLastViewedRadiusGround(KRElementActorNPC* npc, float radius) {
    mpLastViewerGround = npc;
    mfLastViewRadiusGround = radius;
    mulTimeViewedGround = CurrentTick();
}

void KRSightObstacle::ResetLastViewedGround() {
    mpLastViewerGround = nullptr;
    mulTimeViewedGround = 0;
}
