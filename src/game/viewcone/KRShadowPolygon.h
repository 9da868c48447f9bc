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
// and areas), ...Stencil.cpp, ...Slice.cpp (iterators, events),
// ...Spans.cpp (sweeps and blends).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/QLDrawViewport.h"
#include "engine/QLItemAllocator.h"
#include "engine/QLList.h"
#include "game/level/KRShadowPolygonInterface.h"
#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoPoint2D.h"
#include "geometry/QLGeoPoint3D.h"
#include "geometry/QLGeoPolygon2DList.h"
#include "geometry/QLGeoVector2D.h"

class KRFastFindGrid;
class KRMask;
class KRSightObstacle;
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

    // A sight obstacle in view; its shadows come with the obstacle passes.
    struct KRvisibleObstacle {
        KRSightObstacle* mpObstacle = nullptr;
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

    // Slice preparation.
    void CleanUpSlice();
    // The slice's rectangle, counts and eye height; false when the slice
    // is empty at zoom 0.5. The obstacles' shadows are not cast yet.
    bool ProjectObstacles(KRprojectionArea* area);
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
};
