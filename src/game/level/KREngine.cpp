/*
 * Brings a level engine to life, takes it down again, and rebuilds what depends on the screen
 * size. The constructor and Resize both take their size from GetResolution and create the view
 * surface with it, and the dialogue keeps a copy of that surface's handle. While the engine lives,
 * other code reaches it through the static mpEngine and reads its tick counter by address, so the
 * destructor withdraws both after the elements are deleted. The remaining methods are short
 * services over the element array: lookups, settings passed on, saved references, ground effects
 * and the minimap order.
 */
#include "game/level/KREngine.h"
#include "game/spatial/KRSectorSurround.h"

#include <algorithm>
#include <cmath>

#include "engine/QLDrawManager.h"
#include "engine/QLError.h"
#include "engine/QLFile.h"
#include "game/KRglobalOptions.h"
#include "game/level/KRElement.h"
#include "game/level/KRElementFXInterface.h"
#include "game/level/KRElementReference.h"
#include "game/level/KRGraphicConfig.h"
#include "game/level/KRMinimap.h"
#include "game/sound/KRPlayerProfileManagerInterface.h"
#include "game/spatial/KRMobileInterface.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRPathFinder.h"
#include "game/spatial/KRSector.h"
#include "game/spatial/KRSightObstacle.h"
#include "game/sprite/KRSprite.h"
#include "script/VMHandleRegistry.h"

namespace {
const char* const kSource = "game/level/KREngine";
const char kCacheHeader[] = "# Paged frames;Paged Memory;# Non Paged frames;Non Paged Memory\n";
constexpr uint32_t kViewSurfaceFlags = 18;
constexpr uint32_t kResizedViewSurfaceFlags = 16;
}  // namespace

KREngine* KREngine::mpEngine = nullptr;

KREngine::KREngine(QLDrawManager* drawManager, KRSound* sound, Made made) : meMade(made) {
    VMCore::InitializeExtensions();
    mpVirtualMachine = nullptr;
    // Saved games name elements by creation number, so the count has to restart before this engine
    // makes its first element.
    gulCreationCounter = 0;
    gswTotalNumberOfSectors = 0;
    gulTotalNumberOfSightObstacles = 0;
    KRScript::mpEngine = this;
    mpDrawManager = drawManager;
    mpSound = sound;
    // GetResolution reads mpDrawManager, which is why that member is set first.
    mvViewSize = GetResolution();
    if (mpDrawManager != nullptr)
        mulViewSurface = mpDrawManager->CreateSurface(static_cast<uint16_t>(mvViewSize.x),
                                                      static_cast<uint16_t>(mvViewSize.y), kViewSurfaceFlags);
    // The dialogue holds its own copy of the handle; whoever replaces the view surface must renew
    // this copy too, as Resize does.
    mDialogue.mulViewSurface = mulViewSurface;
    FillScrollSpeeds();
    mFrameHolder.mpDrawManager = drawManager;
    mpFrameHolder = &mFrameHolder;
    // An engine made without a level never reaches Bind. A failed Bind is reported and
    // construction goes on.
    if (meMade == Made::kForLevel && !Bind("StartUp"))
        QLError(false, kSource, __LINE__, "Structural error in KRD, a Level is missing its startup script.");
    // The engine must be the live one before the three makes below, because elements such as the
    // preview projectile look it up while they are constructed.
    mpEngine = this;
    // The address of the counter is handed out, not its value, so it has to be withdrawn before
    // this engine's memory goes.
    PublishUniversalFrameCounter(&mulTick);
    mpVirtualMachine = this;
    mpShadowPolygon.Make();
    mpPathFinder = new KRPathFinder;
    mpPreviewProjectile.Make();
    OpenCacheStatistics();
}

KREngine::~KREngine() {
    if (mbCacheStatistics) mfileCacheStatistics.Close();
    // Elements go first, while mpEngine, the actor lists and the path finder still exist: an actor
    // takes itself out of its list as it is deleted.
    for (KRElement* element : marrayElements) delete element;
    marrayElements.Destroy();
    for (KRElement* element : marrayTemplates) delete element;
    marrayTemplates.Destroy();
    mpPreviewProjectile.Reset();
    DeleteJumpTrajectory();
    KRScript::marrayElement.Destroy();
    if (mpDrawManager != nullptr) {
        // Mid zoom, the step's other picture is the view surface itself.
        for (uint32_t* surface : {&mulZoomSourceSurface, &mulZoomFinalSurface})
            if (*surface == mulViewSurface) *surface = 0;
        // Each handle is zeroed once released. The loop above has already dropped zoom handles
        // equal to the view surface, so no surface is deleted twice.
        for (uint32_t* surface : {&mulZoomSourceSurface, &mulZoomFinalSurface, &mulLevelPictureSurface,
                                  &mulMinimapSurface, &mulViewSurface, &mulRainLayerSurface}) {
            if (*surface != 0) mpDrawManager->DeleteSurface(*surface);
            *surface = 0;
        }
    }
    // If another engine has become the live one since, its pointer and its published tick counter
    // are left alone.
    if (mpEngine == this) {
        mpEngine = nullptr;
        PublishUniversalFrameCounter(nullptr);
    }
    if (KRScript::mpEngine == this) KRScript::mpEngine = nullptr;
    // The next level starts with empty script tables.
    EmptyLevelTables();
    // The tactical records name the grid's sectors.
    DestroyTacticalLists();
    ForgetNPCStimuli();
    // The level's script words name objects that are gone.
    VMHandleRegistry::Clear();
    // Stops and joins a worker still running.
    delete mpPathFinder;
    mpPathFinder = nullptr;
    mpShadowPolygon.Reset();
    // The grid a load made, once nothing reads it.
    if (mpFastFindGrid == mpOwnFastFindGrid.get()) mpFastFindGrid = nullptr;
    // Comes after the path finder is deleted, since its worker may read the grid until it is
    // joined. A grid supplied from outside is not owned here and survives.
    mpOwnFastFindGrid.reset();
}

// The index advances only past requests that stay, because a deletion moves the next one into the
// same place. With requests of actors A, A, B, removing A deletes index 0 twice and then steps
// over B.
void KREngine::RemoveFailedPathRequest(KRElementActor* actor) {
    for (int i = 0; i < mlstFailedPathRequests.Count();)
        if (mlstFailedPathRequests[i]->mpActor == actor)
            DeleteFailedPathRequest(i);
        else
            ++i;
}

// Falls back in order: the active profile's resolution, then the screen of this engine's draw
// manager or the global one, then 1024 x 768. A screen width of 0 counts as no screen.
QLGeoVector2D KREngine::GetResolution() const {
    const KRPlayerProfileManagerInterface* profiles = KRPlayerProfileManagerInterface::mpProfileManager;
    if (profiles != nullptr)
        if (const KRGraphicConfig* config = profiles->GetActiveGraphicConfig()) return config->mvectorResolution;
    const QLDrawManager* draw = mpDrawManager != nullptr ? mpDrawManager : QLDrawManager::mpDrawManager;
    if (draw != nullptr && draw->musScreenWidth != 0)
        return QLGeoVector2D(draw->musScreenWidth, draw->musScreenHeight);
    return QLGeoVector2D(1024.0f, 768.0f);
}

// Builds the ramp that key scrolling climbs: entry 0 stands still and the others are whole even
// numbers. Growth is 5 % a step, and a value whose whole part is odd is raised by 1 before it is
// stored. The entries run 6, 6, 6, 6, 8, 8, 10 and so on, reaching 32 at entry 21.
void KREngine::FillScrollSpeeds() {
    marrayScrollSpeedX[0] = marrayScrollSpeedY[0] = 0.0f;
    float x = 6.0f;
    for (int i = 1; i < kScrollSpeeds; ++i) {
        if (static_cast<int>(x) % 2 != 0) x += 1.0f;
        marrayScrollSpeedX[i] = marrayScrollSpeedY[i] = std::floor(x);
        // Growth stops at 31 or more, so the rest of the table repeats the top speed: 30.9 still
        // grows to 32.45, which is then stored as 32 up to the end.
        if (x < 31.0f) x *= 1.05f;
    }
}

void KREngine::OpenCacheStatistics() {
    // The option is copied once, so that changing it later cannot make the destructor close a file
    // that was never opened. A failed open clears the copy for the same reason.
    mbCacheStatistics = gGlobalOptions.mbFrameCacheStatistics;
    if (!mbCacheStatistics) return;
    QLFile::Delete(kCacheStatisticsFile);
    if (mfileCacheStatistics.Open(kCacheStatisticsFile, QLFile::kWriteNew) != QLFile::kNoError) {
        QLError(false, kSource, __LINE__, "Unable to open the frame-cache statistics file %s", kCacheStatisticsFile);
        mbCacheStatistics = 0;
        return;
    }
    // One byte shorter than the constant: the terminating zero stays out of the file.
    char header[sizeof(kCacheHeader) - 1];
    std::copy(kCacheHeader, kCacheHeader + sizeof(header), header);
    mfileCacheStatistics.Serialize(header, static_cast<int>(sizeof(header)));
}

bool KREngine::LoadStaticElementFromResource(QLResourceManager* resources) {
    mGroundMark.LoadFromResource(resources);
    mSelectionMark.LoadFromResource(resources);
    if (mpPowderMark) mpPowderMark->LoadFromResource(resources);
    mBeacon.LoadFromResource(resources);
    mTitbits.LoadFromResource(resources);
    return true;
}

void KREngine::InitializeElementSoundSources() {
    for (int i = 0; i < GetNumberOfMobiles(); ++i)
        if (KRMobileInterface* mobile = GetMobile(i)) mobile->InitializeSound();
}

bool KREngine::TurnPathFinderOn() { return mpPathFinder != nullptr && mpPathFinder->TurnOn() != 0; }

void KREngine::TurnPathFinderOff() {
    if (mpPathFinder != nullptr) mpPathFinder->TurnOff();
}

// Takes exactly one bit. A combination such as 3 gives null, and so does 32, which belongs to no
// character.
KRElementActorPC* KREngine::GetCharacter(uint16_t bit) const {
    switch (bit) {
        case 1:
            return mpBrannock;
        case 2:
            return mpPellam;
        case 4:
            return mpTobin;
        case 8:
            return mpYsolde;
        case 16:
            return mpQuintaro;
        case 64:
            return mpLirae;
        default:
            return nullptr;
    }
}

// Rebuilds the list from nothing, so it can be called again after the character pointers change.
// The order is fixed here and differs from that of the selection bits.
void KREngine::GetActorsPC() {
    mlistPC.Destroy();
    for (KRElementActorPC* pc : {mpBrannock, mpTobin, mpYsolde, mpQuintaro, mpLirae, mpPellam})
        if (pc != nullptr) mlistPC.InsertLast(pc);
}

// The element is not deleted, so pointers to it stay valid; null is accepted.
bool KREngine::RemoveElement(KRElement* element) {
    if (element != nullptr) element->mbInPlay = 0;
    // No press and no recorded double click may aim at what has left the
    // level.
    if (element == mpDragTarget) mpDragTarget = nullptr;
    if (element == mpRememberedTarget) mpRememberedTarget = nullptr;
    return true;
}

// In fast forward the mask lets through two ticks of every 32: ticks 32 and 33 answer false, 34 to
// 63 answer true. At normal speed the answer is false.
bool KREngine::ForgetDisplay() const { return mbFastForward != 0 && (mulTick & 0x1E) != 0; }

bool KREngine::Resize() {
    mvViewSize = GetResolution();
    if (mpDrawManager != nullptr) {
        if (mulViewSurface != 0) mpDrawManager->DeleteSurface(mulViewSurface);
        mulViewSurface = mpDrawManager->CreateSurface(static_cast<uint16_t>(mvViewSize.x),
                                                      static_cast<uint16_t>(mvViewSize.y), kResizedViewSurfaceFlags);
    }
    mDialogue.mulViewSurface = mulViewSurface;
    // The rain tiles are laid out again for the new screen.
    marrayRainTiles.Destroy();
    // A travel heads for the centre it was asked for, framed for the new
    // screen.
    if (mpointCameraTarget.x != -1.0f) mpointCameraTarget = CheckLocationIsValidForCamera(mpointCameraTargetCentre);
    // Between two frames a running transition's state reads idle: the
    // drawing sets it so at the end of each frame.
    if (mbZoomRunning != 0 || mubScrollState == 4) {
        mbZoomRunning = 0;
        // A zoom-in's final picture was the old view surface, gone now.
        const bool zoomingIn = mbZoomInPending != 0;
        // A zoom-out's final picture is a surface of its own, so it can still be shown at once in
        // place of the frames that were left.
        if (mpDrawManager != nullptr && mulZoomFinalSurface != 0 && !zoomingIn)
            mpDrawManager->Blit(mulZoomFinalSurface, nullptr, 0, nullptr, 0);
        // Just one of the two zoom surfaces is a temporary to delete here: the source when zooming
        // in, the final one when zooming out.
        uint32_t& temporary = zoomingIn ? mulZoomSourceSurface : mulZoomFinalSurface;
        if (temporary != 0 && mpDrawManager != nullptr) mpDrawManager->DeleteSurface(temporary);
        // The other one was the old view surface.
        mulZoomSourceSurface = mulZoomFinalSurface = 0;
        if (zoomingIn)
            mbZoomInPending = 0;
        else
            mbZoomOutPending = 0;
        // With the previous view equal to the current one, the next frame sees no movement or zoom
        // change left over from the transition.
        mpointViewPrevious = mpointView;
        mfZoomPrevious = mfZoom;
    }
    mpointView = CheckLocationIsValidForCamera(
        QLGeoPoint2D(mpointView.x + mvViewSize.x / 2.0f, mpointView.y + mvViewSize.y / 2.0f));
    // The new view surface is empty: the next frame draws it whole.
    mbViewValid = 0;
    if (mpShadowPolygon)
        mpShadowPolygon->Resize(static_cast<uint16_t>(mvViewSize.x), static_cast<uint16_t>(mvViewSize.y));
    return true;
}

bool KREngine::ChangeDetailLevel() {
    const KRPlayerProfileManagerInterface* profiles = KRPlayerProfileManagerInterface::mpProfileManager;
    const KRGraphicConfig* config = profiles != nullptr ? profiles->GetActiveGraphicConfig() : nullptr;
    if (config == nullptr) return true;
    if (mpShadowPolygon) mpShadowPolygon->ChangeAspect(config->mbViewConeOption);
    for (KRElement* element : marrayElements)
        if (element != nullptr) element->SetGraphicConfig(*config);
    return true;
}

bool KREngine::SerializeElementPointer(QLFile& file, KRElement*& element) {
    return SerializeElementPointerForEngine(file, &element);
}

bool KREngine::ReadElementPointer(QLRecordReader& reader, KRElement*& element) {
    return ReadElementPointerForEngine(reader, &element);
}

// Serializing works in either direction, depending on the stream. On a reading stream it would
// fill the local parameter and the caller would never see the result, hence the refusal.
bool KREngine::WriteElementReference(QLFile& file, KRElement* element) {
    if (!file.mbRead) return SerializeElementPointer(file, element);
    QLError(false, "game/level/KREngine", __LINE__, "An element reference is written to a stream opened for reading.");
    return false;
}

bool KREngine::ReadElementReference(QLRecordReader& reader, KRElement*& element) {
    return ReadElementPointer(reader, element);
}

uint16_t KREngine::GetNumberOfPathFinderIndices() const {
    return static_cast<uint16_t>(KRPathFinder::mListHalfDiagonals.Count());
}

// Refuses a reading stream for the same reason as WriteElementReference.
bool KREngine::WriteActorReference(QLFile& file, KRElementActor* actor) {
    if (!file.mbRead) return SerializeElementPointer(file, actor);
    QLError(false, "game/level/KREngine", __LINE__, "An actor reference is written to a stream opened for reading.");
    return false;
}

bool KREngine::ReadActorReference(QLRecordReader& reader, KRElementActor*& actor) {
    return ReadElementPointer(reader, actor);
}

bool KREngine::IsSelected(const KRElementActorPC* character) const {
    for (KRElementActorPC* selected : mlistSelection)
        if (selected == character) return true;
    return false;
}

// The mode flag is tested as well as the pointer, because mpFollowed keeps its actor after
// following has ended.
bool KREngine::IsFollowing(const KRElement* element) const {
    if (!mbFollow || mpFollowed == nullptr || element == nullptr) return false;
    const KRElementInterface* followed = KRElementInterfaceOf(mpFollowed);
    return followed != nullptr && const_cast<KRElementInterface*>(followed)->GetElement() == element;
}

// The kind is tested before the sprite is read, so only effects need to have one here. The pixels
// go into the level picture itself and therefore stay there after the frame.
void KREngine::PrepareBackgroundAnimations(const QLGeoBoundingBox2D& box) {
    for (KRElement* element : marrayElements) {
        if (element == nullptr || element->muwKind != KRElementFXInterface::kKind ||
            element->mpSprite->mPosition3D.z != 0.0f)
            continue;
        if (auto* effect = dynamic_cast<KRElementFXInterface*>(element))
            effect->BlitToBackground(mulLevelPictureSurface, mfZoom, box, 0);
    }
}

// Reorders the engine's own array in place, so indices into it and the drawing order no longer
// hold until it is sorted back. Elements that the predicate ranks equal may come out in any order.
bool KREngine::SortForMinimap() {
    std::sort(marrayElements.begin(), marrayElements.end(), KRMinimap::PredMinimap);
    return true;
}
