// The view-cone renderer, one per level engine. It draws, in software, the
// ground one NPC's eye can see within its view distance and angle, on the
// base ground and on every raised plane in view, blended over the frame in
// the cone's colour with a weight that fades from the apex to the arc.
//
// A draw: the cone's shape, one projection area per ground plane, the
// occlusion masks into a stencil of one byte a pixel, then per area a
// slice swept column by column between edge iterators, each run of rows
// blended by a span routine chosen by the zoom and the checkered flag.
// Sources: KRShadowPolygon.cpp (life and pipeline), ...Areas.cpp (shape
// and areas), ...Obstacles.cpp (sight obstacles and their rings),
// ...Stencil.cpp, ...Passes.cpp (eye and head shadows per slice),
// ...Projection.cpp (rings into slice edges), ...Slice.cpp (iterators,
// events), ...Spans.cpp (sweeps and blends).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/QLDrawViewport.h"
#include "engine/QLItemAllocator.h"
#include "engine/QLList.h"
#include "game/level/KRShadowPolygonInterface.h"
#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoPoint2D.h"
#include "geometry/QLGeoPlane3D.h"
#include "geometry/QLGeoPoint3D.h"
#include "geometry/QLGeoPolygon2DList.h"
#include "geometry/QLGeoVector2D.h"

class KRFastFindGrid;
class KRMask;
class KRSightObstacle;
struct KRobstacleVertex;
class QLDrawManager;

class KRShadowPolygon : public KRShadowPolygonInterface {
public:
    // One ground plane in view, drawn as one slice.
    struct KRprojectionArea {
        KRSightObstacle* mpObstacle = nullptr;  // null: the base ground
        QLGeoBoundingBox2D mBoxMap;             // widened to take in the apex
        QLGeoBoundingBox2D mBoxClip;            // the drawn polygon's box
        QLGeoBoundingBox2D mBoxScreen;          // mBoxClip in slice coordinates
        QLGeoPolygon2DList mpolygonCone;        // apex first, map coordinates
        QLGeoPolygon2DList mpolygonClipped;
        float mfRadius = 0.0f;       // night-reduced on night levels
        float mfPlaneRadius = 0.0f;  // where the sight sphere cuts the plane
    };

    // One corner of a boundary: a footprint vertex's top or bottom point.
    struct KRboundaryIndex {
        uint16_t muwVertex;
        uint8_t mbTop;
    };

    // A boundary's corners in heights relative to one pass's reference.
    struct KRrelativeBoundary {
        QLList<QLGeoPoint3D> mlistPoints;  // a closed ring
    };

    // A sight obstacle in view: where the eye stands against it and the
    // closed rings whose projections outline its shadow.
    struct KRvisibleObstacle {
        KRvisibleObstacle() = default;
        ~KRvisibleObstacle();
        KRvisibleObstacle(const KRvisibleObstacle&) = delete;
        KRvisibleObstacle& operator=(const KRvisibleObstacle&) = delete;
        void DeleteRelativeBoundaries();

        KRSightObstacle* mpObstacle = nullptr;
        uint8_t mbEyeAboveTop = 0;
        uint8_t mbEyeBelowBottom = 0;  // never for an obstacle on the base ground
        uint8_t mbEyeAboveBottom = 0;
        uint8_t mbEyeBelowTopPlusHead = 0;
        QLList<QLList<KRboundaryIndex>*> mlistBoundaries;          // owned
        QLList<KRrelativeBoundary*> mlistRelativeBoundaries;       // owned, per slice
    };

    // One edge stepped column by column in 16.16 fixed point.
    struct KRdrawIterator {
        uint8_t mbDecrement;  // crossing it going down subtracts one
        uint8_t mbLimit;      // an edge of the cone's outline
        uint8_t mbHead;       // counts toward the head count
        int32_t mslX0;
        int32_t mslY0;
        int32_t mslX1;  // columns mslX0 up to, not including, mslX1
        int32_t mslY1;
        int32_t mslY;
        int32_t mslSlope;
        int32_t mslAlpha;  // weight edges: 256 << 16 is full colour
        int32_t mslAlphaStep;
    };

    struct KRdrawEvent {
        static constexpr uint32_t kActive = 0;  // categories
        static constexpr uint32_t kCount = 1;
        static constexpr uint32_t kAlpha = 2;
        static constexpr uint32_t kAdd = 3;  // kinds
        static constexpr uint32_t kRemove = 4;

        uint8_t mbHead;
        uint32_t mulCategory;
        uint32_t mulKind;
        KRdrawIterator* mpIterator;
        int32_t mslColumn;  // takes effect before this column is drawn
    };

    using SpanRoutine = void (KRShadowPolygon::*)(uint16_t layer, int32_t x, int32_t y0, int32_t y1, int32_t a,
                                                  int32_t s);

    static constexpr uint32_t kPoolBlock = 500;
    static constexpr uint16_t kDayApexWeight = 192;
    static constexpr uint16_t kNightApexWeight = 120;
    static constexpr uint16_t kArcWeight = 4;
    static constexpr float kHeadHeight = 40.0f;  // a standing character's head

    KRShadowPolygon();
    ~KRShadowPolygon() override;
    KRShadowPolygon(const KRShadowPolygon&) = delete;
    KRShadowPolygon& operator=(const KRShadowPolygon&) = delete;

    void Initialize(bool pattern, uint16_t width, uint16_t height) override;
    void ChangeAspect(bool pattern) override;
    // A new stencil of width x height bytes, every byte free (255).
    void Resize(uint16_t width, uint16_t height) override;
    void DisplayDebug(const QLGeoBoundingBox2D& screenBox, float zoom, KRElementActor* actor, const QLGeoPoint3D& eye,
                      KRviewParameters& view, unsigned int surface) override;
    // Frees everything a draw built.
    void CleanUp();

    // Cone shape and projection areas.
    void InitializeDisplay(const QLGeoBoundingBox2D& screenBox, float zoom, KRElementActor* actor,
                           const QLGeoPoint3D& eye, KRviewParameters& view);
    void GetProjectionAreas();
    float ComputeRadius(KRprojectionArea* area) const;
    float ComputeNightRadius(float radius, KRprojectionArea* area) const;
    bool IsBoxInsideField(const QLGeoBoundingBox2D& box) const;
    static uint16_t LayerOf(const KRprojectionArea* area);

    // Masks and stencil.
    void ApplyMasks();
    void ApplyMaskToStencilBuffer(KRMask* mask, QLGeoBoundingBox2D& box, uint16_t skipX, uint16_t skipY,
                                  uint8_t layer);
    void ApplyMaskToStencilBufferHalf(KRMask* mask, QLGeoBoundingBox2D& box, uint16_t skipX, uint16_t skipY,
                                      uint8_t layer);

    // Sight obstacles in view and their boundaries, once a draw.
    void GetObstacles();
    void BuildBoundaries();
    void ClipBoundaries();
    bool IsBoundaryInsideField(QLList<KRobstacleVertex>* vertices, QLList<KRboundaryIndex>* boundary) const;

    // Slice preparation.
    void CleanUpSlice();
    // The slice's rectangle, counts and eye height, then every visible
    // obstacle's eye and head shadows cast on the slice's plane; false
    // when the slice draws nothing (empty at zoom 0.5, or an eye at or
    // below the base ground).
    bool ProjectObstacles(KRprojectionArea* area);
    bool IsUsefulForHeadDown(KRSightObstacle* obstacle, QLGeoPlane3D* plane) const;
    bool IsUsefulForUp(KRSightObstacle* obstacle, QLGeoPlane3D* plane) const;
    // The boundaries in heights relative to a pass's reference, cut to
    // the part on the eye's side of it.
    void SetRelativeHeightGround(KRvisibleObstacle* vo);
    void SetRelativeHeightGroundHeadDown(KRvisibleObstacle* vo);
    void SetRelativeHeightGroundHeadUp(KRvisibleObstacle* vo);
    void SetRelativeHeightDown(KRvisibleObstacle* vo, QLGeoPlane3D* plane);
    void SetRelativeHeightDownHead(KRvisibleObstacle* vo, QLGeoPlane3D* plane);
    void SetRelativeHeightUp(KRvisibleObstacle* vo, QLGeoPlane3D* plane);

    // Projection of the relative boundaries into slice edges.
    static constexpr uint8_t kFinite = 0;  // ProjectPoint's codes
    static constexpr uint8_t kTooFar = 1;
    static constexpr uint8_t kBehind = 2;
    static constexpr uint8_t kEyeLevel = 3;
    static constexpr uint8_t kSideTop = 1;  // sides of the area's box
    static constexpr uint8_t kSideRight = 2;
    static constexpr uint8_t kSideBottom = 4;
    static constexpr uint8_t kSideLeft = 8;
    void ProjectObstacleDown(KRvisibleObstacle* vo, QLGeoPlane3D* plane, bool head);
    void ProjectObstacleUp(KRvisibleObstacle* vo, QLGeoPlane3D* plane);
    bool IsBoundaryInsideBox(QLList<QLGeoPoint3D>* points) const;
    uint8_t ProjectPoint(QLGeoPoint3D& point, QLGeoPoint2D& out, bool evenBehind, bool downward) const;
    uint8_t ProjectInfinitePoint(QLGeoPoint2D& out, const QLGeoPoint2D& from, const QLGeoVector2D& direction) const;
    void CreateIteratorAroundBox(QLGeoPoint2D& from, unsigned char& fromSide, QLGeoPoint2D& to,
                                 unsigned char& toSide, bool head);
    // False when the slice draws nothing: an eye at or below the base
    // ground sees none of it.
    bool PrepareSlice(KRprojectionArea* area);
    void CreateLimitIterator(const QLGeoPoint2D& from, const QLGeoPoint2D& to);
    void CreateIterator(const QLGeoPoint2D& from, const QLGeoPoint2D& to, bool head);
    void CreateAlphaIterator(const QLGeoPoint2D& from, int fromWeight, const QLGeoPoint2D& to, int toWeight);
    void AddToActiveIterators(KRdrawIterator* iterator);
    void RemoveFromActiveIterators(KRdrawIterator* iterator);
    void AddEvent(KRdrawEvent* event);
    // Restores the active list's order by neighbour swaps: by row; at one
    // row ground edges before head edges, then the smaller slope.
    void SortActiveIterators();

    // Slice display and spans.
    void DisplaySlice(KRprojectionArea* area);
    void DisplaySliceDouble(KRprojectionArea* area);
    void DisplaySliceHalf(KRprojectionArea* area);
    void DrawVerticalLine16(uint16_t layer, int32_t x, int32_t y0, int32_t y1, int32_t a, int32_t s);
    void DrawVerticalLinePattern16(uint16_t layer, int32_t x, int32_t y0, int32_t y1, int32_t a, int32_t s);
    void DrawVerticalLineDouble16(uint16_t layer, int32_t x, int32_t y0, int32_t y1, int32_t a, int32_t s);
    void DrawVerticalLineDoublePattern16(uint16_t layer, int32_t x, int32_t y0, int32_t y1, int32_t a, int32_t s);
    void DrawVerticalLineHalf16(uint16_t layer, int32_t x, int32_t y0, int32_t y1, int32_t a, int32_t s);
    // One pixel t blended with the colour at weight a (2^24 full colour).
    static uint16_t Blend(uint32_t red, uint32_t green, uint32_t blue, uint32_t a, uint16_t t);

    // Lets the level engine make its renderer.
    static void RegisterEngineCreator();

    KRFastFindGrid* mpGrid = nullptr;
    QLDrawManager* mpDrawManager = nullptr;
    QLDrawViewport mViewport;
    uint16_t* mpuwPixels = nullptr;
    uint32_t mulPitch = 0;  // pixels a row
    uint32_t mulSurface = 0;
    uint16_t* mpuwBackgroundPixels = nullptr;  // the destination itself
    uint32_t mulBackgroundPitch = 0;
    uint8_t* mpubStencil = nullptr;  // one byte a pixel; none until Resize
    uint32_t mulStencilPitch = 0;    // bytes a row: the width given to Resize
    uint32_t mulStencilHeight = 0;
    uint8_t mbNight = 0;
    uint8_t mbPattern = 0;  // checkered cones
    QLGeoBoundingBox2D mBoxMap;
    QLGeoBoundingBox2D mBoxScreen;
    float mfZoom = 1.0f;
    int32_t mslOriginX = 0;
    int32_t mslOriginY = 0;
    QLGeoVector2D mvectorDirection;
    float mfViewDistance = 0.0f;
    QLGeoPoint3D mpointEye;
    QLGeoPoint2D mpointApex;
    float mfEyeHeight = 0.0f;
    KRElementActor* mpActor = nullptr;
    uint16_t muwApexWeight = kDayApexWeight;
    QLGeoVector2D mvectorLeftEdge;
    QLGeoVector2D mvectorRightEdge;
    QLGeoPolygon2DList mpolygonCone;  // the apex, then directions
    QLGeoBoundingBox2D mBoxCone;
    QLGeoBoundingBox2D mBoxAreas;
    KRprojectionArea* mpCurrentArea = nullptr;
    QLList<KRprojectionArea*> mlistAreas;
    QLList<KRvisibleObstacle*> mlistVisibleObstacles;
    int32_t mslSliceMinX = 0;
    int32_t mslSliceMaxX = 0;
    int32_t mslSliceMinY = 0;
    int32_t mslSliceMaxY = 0;
    uint16_t muwGroundCount = 0;
    uint16_t muwHeadCount = 0;
    QLItemAllocator<KRdrawIterator>* mpIteratorPool = nullptr;
    QLItemAllocator<KRdrawEvent>* mpEventPool = nullptr;
    QLList<KRdrawIterator*> mlistIterators;
    QLList<KRdrawIterator*> mlistActiveIterators;
    QLList<KRdrawEvent*> mlistEvents;
    KRdrawIterator* mpAlphaTop = nullptr;
    KRdrawIterator* mpAlphaBottom = nullptr;
    SpanRoutine mfnSpanNormal = &KRShadowPolygon::DrawVerticalLine16;
    SpanRoutine mfnSpanDouble = &KRShadowPolygon::DrawVerticalLineDouble16;
    SpanRoutine mfnSpanHalf = &KRShadowPolygon::DrawVerticalLineHalf16;
    // How many times the masks were fetched from the grid (one per run of
    // areas of one layer).
    uint32_t mulMaskFetches = 0;

private:
    // The relative-height walk shared by the cutting members: r(x, y) is
    // the plane's z (0 without one) plus `offset`.
    enum class Keep { kAtOrAbove, kAtOrBelow, kBelow };
    void SetRelativeHeight(KRvisibleObstacle* vo, const QLGeoPlane3D* plane, float offset, Keep keep);
    void ProjectObstacle(KRvisibleObstacle* vo, QLGeoPlane3D* plane, bool head, bool downward);
    // A map point on the reference in slice coordinates.
    QLGeoPoint2D SliceCoords(const QLGeoPoint2D& point, const QLGeoPlane3D* plane) const;

    // The sweep shared by the three zoom classes: columns step by `step`,
    // runs keep to rows that are multiples of `step`.
    void Sweep(KRprojectionArea* area, SpanRoutine span, int32_t step);
    void StepActiveIterators(int32_t steps);
    void CreateIteratorCut(const QLGeoPoint2D& from, const QLGeoPoint2D& to, bool head, int depth);
    KRdrawIterator* NewIterator(const QLGeoPoint2D& left, const QLGeoPoint2D& right);
    void NewEvent(uint32_t category, uint32_t kind, KRdrawIterator* iterator, int32_t column, bool head);
    // Locks the destination for one column; false when it cannot.
    bool LockColumn();
    void ReleaseColumn();
    // One pixel (doubled: two by two) blended where the stencil lets it.
    template <class TintT>
    void BlendAt(uint16_t layer, int32_t x, int32_t y, const TintT& tint);
    template <class TintT>
    void BlendDoubleAt(uint16_t layer, int32_t x, int32_t y, const TintT& tint);

    int32_t mslLimitX = 0;  // slice units the locked surface and the stencil hold
    int32_t mslLimitY = 0;
    std::vector<uint8_t> mRowBytes;  // one decoded mask row
    std::vector<QLGeoPoint3D> mRing;  // the relative ring being projected
};
