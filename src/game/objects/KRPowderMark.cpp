/*
 * Creates and frees the powder trail, loads the sprite its marks share, and saves or restores its
 * state. The list of marks owns them, while links and flames only point into it, so clearing the
 * trail empties the flames along with the marks. Saving and loading run through the same sequence
 * of field transfers, which makes the order of those calls the file format. Pointers between marks
 * are stored as positions in the list and turned back into pointers once every mark exists.
 */
#include "game/objects/KRPowderMark.h"

#include "engine/QLArray.h"
#include "engine/QLDrawManager.h"
#include "engine/QLError.h"
#include "engine/QLFieldTransfer.h"
#include "game/actors/KRSequenceManager.h"
#include "game/level/KREngine.h"
#include "game/level/KRManagerFactory.h"
#include "game/sound/KRSound.h"
#include "game/sound/KRSoundSourceClock.h"
#include "game/sound/KRSoundSourceManager.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/sprite/KRFrameHolder.h"
#include "game/sprite/KRSprite.h"

namespace {
// Each mark shows one frame for as long as its state lasts.
constexpr uint16_t kFrameDuration = 2;
constexpr uint16_t kFrameStep = 0;
}  // namespace

KRPowderMark* KRPowderMark::mpPowderMark = nullptr;

KRPowderMark::KRPowderMark()
    : mpSprite(new KRSprite), mpDrawManager(QLDrawManager::mpDrawManager), mpFrameHolder(KRFrameHolder::mpFrameHolder) {
    // The trail built last becomes the current one.
    mpPowderMark = this;
}

KRPowderMark::~KRPowderMark() {
    ClearMark();
    if (mulDrawSurface != kNoSurface && mpDrawManager != nullptr) mpDrawManager->DeleteSurface(mulDrawSurface);
    delete mpSprite;
    // The pointer is cleared only if it still names this trail, so a newer trail built before this
    // one is destroyed stays current.
    if (mpPowderMark == this) mpPowderMark = nullptr;
}

int KRPowderMark::LoadFromResource(QLResourceManager* resources) {
    // The constructor may have run before a frame holder existed, so it is looked up again here.
    if (mpFrameHolder == nullptr) mpFrameHolder = KRFrameHolder::mpFrameHolder;
    if (mpFrameHolder == nullptr || resources == nullptr) return 0;
    QLArray<QLGeoVector2D> offsets;
    uint16_t count = 0;
    const uint16_t first = mpFrameHolder->AddRowFromResource(resources, kCollection, count, offsets);
    // With no frames loaded, the sprite and any earlier surface stay as they were. The return
    // value is 0 on this path as well as on success.
    if (count == 0) return 0;
    mpSprite->mpFrameHolder = mpFrameHolder;
    mpSprite->InitializeScriptFromLoadedFrame(first, count, kFrameDuration, kFrameStep, offsets);
    if (mpDrawManager != nullptr) {
        // Loading a second time replaces the surface, and without this the earlier one would leak.
        if (mulDrawSurface != kNoSurface) mpDrawManager->DeleteSurface(mulDrawSurface);
        const uint32_t surface = mpDrawManager->CreateSurface(mpSprite->muwMaxWidth, mpSprite->muwMaxHeight, 16);
        // A result of 0 is turned into kNoSurface, the one value that the destructor and
        // RefreshMark test for.
        mulDrawSurface = surface != 0 ? surface : kNoSurface;
    }
    // The first frame sets the measure: at 20 by 12 the box runs from -10, -6 to 10, 6 and the hot
    // spot is 10, 6.
    const float halfX = mpFrameHolder->GetSpriteWidth(first) * 0.5f;
    const float halfY = mpFrameHolder->GetSpriteHeight(first) * 0.5f;
    mpSprite->mMoveBox = QLGeoBoundingBox2D(-halfX, -halfY, halfX, halfY);
    mpSprite->mHotSpot = QLGeoVector2D(halfX, halfY);
    return 0;
}

void KRPowderMark::RegisterEngineCreator() { KRManagerFactory::Register<KRPowderMarkInterface, KRPowderMark>(); }

// The flames point to the deleted marks and must be emptied with them. The burning flag, the dwell
// values and the flame and end marks are not reset here; Serialize reads them anew after calling
// this.
void KRPowderMark::ClearMark() {
    for (Mark* mark : mlistMarks) delete mark;
    mlistMarks.Destroy();
    mlistFlames.Destroy();
    mlistFuseSounds.Destroy();
}

namespace {
constexpr const char* kSource = "game/objects/KRPowderMark";
constexpr uint16_t kMarker = 0x7777;
// A mark's fixed part: layer, state, two points, index, sector.
constexpr uint64_t kMarkSize = 2 + 2 + 8 + 12 + 2 + 2;
constexpr int32_t kNoMark = -1;

// The position is searched for instead of taken from mwIndex, because reading resolves an index
// against the list as it stands in the file.
int32_t IndexOf(const QLList<KRPowderMark::Mark*>& marks, const KRPowderMark::Mark* mark) {
    for (int i = 0; i < marks.Count(); ++i)
        if (marks[i] == mark) return i;
    return kNoMark;
}
}  // namespace

bool KRPowderMark::Serialize(QLFile& file) {
    QLFieldTransfer t(file, "powder trail");
    const bool reading = t.Reading();
    if (reading) ClearMark();
    KRFastFindGrid* grid = KREngine::mpEngine != nullptr ? KREngine::mpEngine->mpFastFindGrid : nullptr;
    uint32_t count = static_cast<uint32_t>(mlistMarks.Count());
    if (!t.Field(mbBurning) || !t.Field(muwDwellCount) || !t.Field(mwDwellMark) || !t.Count(count, kMarkSize))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        Mark* mark = reading ? new Mark : mlistMarks[static_cast<int>(i)];
        // The mark joins the list before its fields are read, so on a short read the list already
        // owns it and ClearMark can free it.
        if (reading) mlistMarks.InsertLast(mark);
        if (!t.Field(mark->muwLayer) || !t.Field(mark->muwState) || !t.Field(mark->mPoint.x) ||
            !t.Field(mark->mPoint.y) || !t.Field(mark->mPoint3D.x) || !t.Field(mark->mPoint3D.y) ||
            !t.Field(mark->mPoint3D.z) || !t.Field(mark->mwIndex))
            return false;
        if (grid != nullptr) {
            if (!grid->SerializeSectorPointer(t.Pause(), &mark->mpSector)) return false;
        } else {
            // No grid to name sectors in: none.
            uint16_t none = 0xFFFF;
            // The value still passes through the file, so the fields after it keep their place.
            if (!t.Field(none)) return false;
            mark->mpSector = nullptr;
        }
    }
    // Links and flames by index; one outside the marks reads as none and
    // is dropped.
    auto transferMarks = [&](QLList<Mark*>& list) {
        uint32_t n = static_cast<uint32_t>(list.Count());
        if (!t.Count(n, 4)) return false;
        QLList<Mark*> read;
        for (uint32_t j = 0; j < n; ++j) {
            int32_t index = reading ? kNoMark : IndexOf(mlistMarks, list[static_cast<int>(j)]);
            if (!t.Field(index)) return false;
            if (reading && index >= 0 && index < mlistMarks.Count()) read.InsertLast(mlistMarks[index]);
        }
        // The list is replaced only after every index was read; a failure partway leaves it as it
        // was.
        if (reading) list = std::move(read);
        return true;
    };
    // Links need a pass of their own, since mark 0 may link to mark 1, which must already exist
    // when the index is resolved.
    for (Mark* mark : mlistMarks)
        if (!transferMarks(mark->mlistLinks)) return false;
    if (!transferMarks(mlistFlames)) return false;
    uint32_t sounds = static_cast<uint32_t>(mlistFuseSounds.Count());
    if (!t.Count(sounds, 2)) return false;
    const KRSound* sound = KRSound::mpSound;
    KRSoundSourceManager* manager = sound != nullptr ? sound->mpSourceManager : nullptr;
    const KREngine* engine = KREngine::mpEngine;
    QLList<KRSoundSource*> fuses;
    for (uint32_t j = 0; j < sounds; ++j) {
        int16_t id = -1;
        // With no sound manager, each fuse is saved as -1, which reads back as none.
        if (!reading && manager != nullptr) id = manager->GetIDForSoundSource(mlistFuseSounds[static_cast<int>(j)]);
        if (!t.Field(id)) return false;
        if (!reading) continue;
        // The burn's end deletes every fuse: a source the file names that
        // is the clock, named twice, or one another element plays (the
        // vehicles' rows come first; the trail's own list was cleared) reads
        // as none.
        KRSoundSource* fuse = id >= 0 && manager != nullptr ? manager->GetSoundSource(static_cast<uint16_t>(id)) : nullptr;
        // A fuse can be non-null only when the manager was reached through sound, so sound needs
        // no null test here.
        if (fuse != nullptr && (fuse == sound->GetClockSource() || fuses.Find(fuse) >= 0 ||
                                (engine != nullptr && engine->PlaysSoundSource(fuse))))
            fuse = nullptr;
        // Rejected sources are stored as null, not skipped, so the list keeps its saved length and
        // code that walks it must expect nulls.
        fuses.InsertLast(fuse);
    }
    if (reading) mlistFuseSounds = std::move(fuses);
    if (!t.Field(muwFlameMark) || !t.Field(muwEndMark) || !t.Field(mbInterrupted)) return false;
    if (reading ? !KREngine::ReadElementPointer(t.Reader(), mpSourceObject)
                : !KREngine::SerializeElementPointer(t.Pause(), mpSourceObject))
        return false;
    KRSequenceManager* sequences = KRSequenceManager::mpInstance;
    if (sequences != nullptr) {
        if (reading ? !sequences->PreSerializePointer(t.Reader(), &mpSequence)
                    : !sequences->PreSerializePointer(t.Pause(), &mpSequence)) {
            QLError(false, kSource, __LINE__, "Serialization failed");
            return false;
        }
    } else {
        // No pipeline: the reference is none.
        int32_t none = -1;
        // As with the missing grid, a placeholder takes the reference's slot in the file.
        if (!t.Field(none)) return false;
        mpSequence = nullptr;
    }
    uint16_t marker = kMarker;
    // mbInterrupted is transferred a second time, and on reading this later value stands. Both
    // transfers belong to the format; dropping one would move the marker.
    if (!t.Field(mbInterrupted) || !t.Field(marker)) return false;
    // Saving leaves the marker untouched, so this can differ only when reading, where it shows
    // that the fields before it did not line up.
    if (marker != kMarker) return t.Fail("Read error: File has shifted.");
    return true;
}
