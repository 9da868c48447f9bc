/*
 * Sets up the cone renderer and runs one draw from start to end. Initialize picks up the level's
 * grid and draw manager and sizes the stencil, which has to happen before the first DisplayDebug.
 * Each draw gathers areas, obstacles and stencil masks for the whole view, then handles the areas
 * one after another with slice state that is emptied before each. What a draw built stays in the
 * member lists until the next CleanUp.
 */
#include "game/viewcone/KRShadowPolygon.h"

#include <cstring>

#include "engine/QLDrawManager.h"
#include "engine/QLError.h"
#include "game/level/KREngine.h"
#include "game/level/KRManagerFactory.h"
#include "game/spatial/KRFastFindGrid.h"

namespace {
const char* const kSource = "game/viewcone/KRShadowPolygon";
constexpr uint8_t kStencilFree = 255;
}  // namespace

KRShadowPolygon::KRShadowPolygon()
    : mpGrid(KRFastFindGrid::mpFastFindGrid),
      mpDrawManager(QLDrawManager::mpDrawManager),
      mpIteratorPool(new QLItemAllocator<KRdrawIterator>(kPoolBlock)),
      mpEventPool(new QLItemAllocator<KRdrawEvent>(kPoolBlock)) {}

KRShadowPolygon::~KRShadowPolygon() {
    // Runs while both pools still exist, as CleanUp also clears the slice.
    CleanUp();
    delete[] mpubStencil;
    delete mpIteratorPool;
    delete mpEventPool;
}

void KRShadowPolygon::Initialize(bool pattern, uint16_t width, uint16_t height) {
    // The level's grid and the draw manager may be new since construction.
    if (KRFastFindGrid::mpFastFindGrid != nullptr) mpGrid = KRFastFindGrid::mpFastFindGrid;
    if (QLDrawManager::mpDrawManager != nullptr) mpDrawManager = QLDrawManager::mpDrawManager;
    mBoxMap.Reset();
    // A block is 64 units wide and the maximum is inclusive: 10 blocks give 0 to 639. Without a
    // grid the box stays reset.
    if (mpGrid != nullptr)
        mBoxMap = QLGeoBoundingBox2D(0.0f, 0.0f, mpGrid->muwWidthInBlocks * 64.0f - 1.0f,
                                     mpGrid->muwHeightInBlocks * 64.0f - 1.0f);
    ChangeAspect(pattern);
    Resize(width, height);
    muwRed = muwGreen = muwBlue = 255;
    mbNight = KREngine::mpEngine != nullptr && KREngine::mpEngine->IsNight() ? 1 : 0;
    muwApexWeight = mbNight ? kNightApexWeight : kDayApexWeight;
}

void KRShadowPolygon::ChangeAspect(bool pattern) {
    mbPattern = pattern ? 1 : 0;
    mfnSpanNormal = pattern ? &KRShadowPolygon::DrawVerticalLinePattern16 : &KRShadowPolygon::DrawVerticalLine16;
    mfnSpanDouble =
        pattern ? &KRShadowPolygon::DrawVerticalLineDoublePattern16 : &KRShadowPolygon::DrawVerticalLineDouble16;
    // Half zoom uses the same routine for both aspects.
    mfnSpanHalf = &KRShadowPolygon::DrawVerticalLineHalf16;
}

void KRShadowPolygon::Resize(uint16_t width, uint16_t height) {
    delete[] mpubStencil;
    // The cast widens before the multiplication, so a large width times height is not computed in
    // int.
    const size_t size = static_cast<size_t>(width) * height;
    mpubStencil = new uint8_t[size];
    std::memset(mpubStencil, kStencilFree, size);
    mulStencilPitch = width;
    mulStencilHeight = height;
}

void KRShadowPolygon::CleanUp() {
    for (KRprojectionArea* area : mlistAreas) delete area;
    mlistAreas.Destroy();
    for (KRvisibleObstacle* obstacle : mlistVisibleObstacles) delete obstacle;
    mlistVisibleObstacles.Destroy();
    CleanUpSlice();
}

void KRShadowPolygon::DisplayDebug(const QLGeoBoundingBox2D& screenBox, float zoom, KRElementActor* actor,
                                   const QLGeoPoint3D& eye, KRviewParameters& view, unsigned int surface) {
    if (screenBox.GetMin().x < 0.0f || screenBox.GetMin().y < 0.0f)
        QLError(true, kSource, __LINE__, "Shadow polygon : unable to zoom in because of too small map !");
    mulSurface = surface;
    InitializeDisplay(screenBox, zoom, actor, eye, view);
    // The steps below append to the area and obstacle lists, so the previous draw's entries have
    // to go first.
    CleanUp();
    GetProjectionAreas();
    GetObstacles();
    BuildBoundaries();
    ClipBoundaries();
    ApplyMasks();
    // mBoxAreas is the union of the areas' clipped boxes and is complete only once
    // GetProjectionAreas has run.
    if (KREngine::mpEngine != nullptr) KREngine::mpEngine->PrepareBackgroundAnimations(mBoxAreas);
    for (KRprojectionArea* area : mlistAreas) {
        CleanUpSlice();
        if (!ProjectObstacles(area)) continue;
        if (!PrepareSlice(area)) continue;
        if (mfZoom == 1.0f)
            DisplaySlice(area);
        else if (mfZoom > 1.0f)
            DisplaySliceDouble(area);
        else
            DisplaySliceHalf(area);
    }
}

void KRShadowPolygon::RegisterEngineCreator() {
    KRManagerFactory::Register<KRShadowPolygonInterface, KRShadowPolygon>();
}
