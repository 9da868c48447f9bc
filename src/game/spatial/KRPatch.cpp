/*
 * Loads a patch from its level record and switches the level between the patch's two states:
 * background picture, masks, sight obstacles, sectors and door flags. LoadFromFile gathers the
 * data in a Record, which the Take methods then move into the patch. Apply starts a change in
 * either direction and switches the doors; with an animated effect it stops there with
 * mbTransitionPending set, otherwise ApplyFinal completes the change by flipping mbApplied and the
 * objects. SwapBackground and SwapDoors are exchanges, so running one twice undoes it. Serialize
 * saves the state flags and replays them through the same methods.
 */
#include "game/spatial/KRPatch.h"

#include <string>
#include <vector>

#include "engine/QLDrawManager.h"
#include "engine/QLError.h"
#include "engine/QLFile.h"
#include "engine/QLFileField.h"
#include "engine/QLPictureJpeg.h"
#include "engine/QLRecordReader.h"
#include "game/spatial/KRActorInterface.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KREngineInterface.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRLine.h"
#include "game/spatial/KRMask.h"
#include "game/spatial/KRPatchEffectInterface.h"
#include "game/spatial/KRSectorPatch.h"
#include "game/spatial/KRSightObstacle.h"

namespace {
const char* const kSource = "game/spatial/KRPatch";
constexpr uint16_t kPatchMarker = 0x7777;
constexpr int kPatchReferenceSize = 4;
// Pixels a background block measures each way; the record gives the patch's place and size in
// blocks.
constexpr float kPatchBlock = 64.0f;

// A horse's rider, none for anyone else (or a horse that names itself).
KRElementActor* PatchRiderOf(KRElementActor* actor) {
    KRActorInterface* side = KRActorInterfaceOf(actor);
    KRElementActor* rider = side != nullptr ? side->GetRider() : nullptr;
    // Enter and Leave call themselves for the rider, so an actor that names itself would make them
    // recurse without end.
    return rider != actor ? rider : nullptr;
}

// The sector types a patch record gives its areas.
constexpr uint32_t kPatchWalkable = 0x44;
constexpr uint32_t kPatchObstacle = 0x42;
// The types with lines are the ones without plus the bit 0x80: 0x104 becomes 0x184, and 0x4
// becomes 0x84.
constexpr uint32_t kPatchTriggerWithLines = 0x184;
constexpr uint32_t kPatchTriggerNoLines = 0x104;
constexpr uint32_t kPatchSecondTriggerWithLines = 0x84;
constexpr uint32_t kPatchSecondTriggerNoLines = 0x4;

template <class T>
void PatchSetActive(QLList<T*>& list, bool active) {
    for (T* item : list) item->mbActive = active ? 1 : 0;
}
}  // namespace

KRPatch::KRPatch() = default;

KRPatch::~KRPatch() {
    // The surface is deleted through the manager that made it, and only while that one is still
    // the current manager.
    if (QLDrawManager* draw = LiveDrawManager(); draw != nullptr && mulSurface != 0) draw->DeleteSurface(mulSurface);
}

QLDrawManager* KRPatch::LiveDrawManager() const {
    // The surface's manager while it runs; one gone took its surfaces along.
    return mpDrawManager != nullptr && mpDrawManager == QLDrawManager::mpDrawManager ? mpDrawManager : nullptr;
}

KRPatchEffectInterface* KRPatch::Effect() const { return mpElement != nullptr ? KRPatchEffectOf(mpElement) : nullptr; }

void KRPatch::ShowEffect(bool show, uint32_t animation) {
    KRPatchEffectInterface* effect = Effect();
    if (effect == nullptr) return;
    if (show)
        effect->ShowPatchAnimation(animation, false);
    else
        effect->HidePatchEffect();
}

void KRPatch::HideEffect() {
    if (KRPatchEffectInterface* effect = Effect()) effect->HidePatchEffect();
}

QLGeoBoundingBox2D KRPatch::GetRectangle() const {
    // In map pixels: a patch at block 3 that is 2 blocks wide spans x from 192 to 320.
    return QLGeoBoundingBox2D(mPosition.x, mPosition.y, mPosition.x + muwWidth, mPosition.y + muwHeight);
}

// Can be null, since an empty sector in the record is kept as null. During a transition it still
// gives the old state's sector, because mbApplied changes in ApplyFinal.
KRSectorPatch* KRPatch::GetCurrentSector() const { return mbApplied ? mpSectorApplied : mpSectorUnapplied; }

// --- the level record ------------------------------------------------------------

bool KRPatch::ReadSector(QLRecordReader& hunk, uint32_t type, KRSectorPatch*& sector) {
    auto* read = new KRSectorPatch;
    read->mulType = type;
    read->mpPatch = this;
    // On failure `sector` is left as the caller had it, so ReadSectors can delete its pointers
    // whether or not they were read.
    if (read->LoadFromFile(hunk) < 0) {
        delete read;
        return false;
    }
    // A sector without points is a valid way of saying there is none: the read succeeds and the
    // caller gets null.
    if (read->Size() == 0) {
        delete read;
        read = nullptr;
    }
    sector = read;
    return true;
}

void KRPatch::DrawPicture(QLPicture& picture) {
    QLDrawManager* draw = QLDrawManager::mpDrawManager;
    if (draw == nullptr) return;
    // This surface holds the look that is not on the background at the moment: first the patch's
    // picture, after SwapBackground the ground it replaced. It needs muwWidth, muwHeight and
    // mPosition, so TakeFields must have run.
    mulSurface = draw->CreateSurface(muwWidth, muwHeight, 0);
    if (mulSurface == 0) return;
    mpDrawManager = draw;
    const QLGeoBoundingBox2D whole(0.0f, 0.0f, muwWidth, muwHeight);
    if (picture.GetWidth() == muwWidth && picture.GetHeight() == muwHeight) {
        picture.SaveToSurface(draw, mulSurface);
        return;
    }
    // What the picture does not cover keeps the background's look.
    const KREngineInterface* engine = KREngineInterface::mpEngineInterface;
    const uint32_t background = engine != nullptr ? engine->GetBackgroundSurface() : 0;
    const QLGeoBoundingBox2D rectangle = GetRectangle();
    // Copied before the picture is laid over it, so the part the picture leaves open looks
    // unchanged when the patch is applied.
    if (background != 0) draw->Blit(background, &rectangle, mulSurface, &whole, 0);
    const uint32_t own = draw->CreateSurface(picture.GetWidth(), picture.GetHeight(), 0);
    if (own == 0) return;
    if (picture.SaveToSurface(draw, own)) {
        // Only the common part is copied: a picture 100 pixels wide in a patch of 128 fills 100
        // columns and leaves 28 with the background.
        const float w = picture.GetWidth() < muwWidth ? picture.GetWidth() : muwWidth;
        const float h = picture.GetHeight() < muwHeight ? picture.GetHeight() : muwHeight;
        const QLGeoBoundingBox2D part(0.0f, 0.0f, w, h);
        draw->Blit(own, &part, mulSurface, &part, 0);
    }
    draw->DeleteSurface(own);
}

// One patch record as read; the patch takes it only once it is whole.
struct KRPatch::Record {
    uint8_t usable = 0, hasElement = 0, showUnapplied = 0, animate = 0, showApplied = 0, noLines = 0, reversible = 0;
    // The values x, y, width and height count blocks; pixelWidth and pixelHeight below are the
    // same size in pixels, filled in by ReadPicture.
    uint16_t elementIndex = 0, layer = 0, parameter = 0, x = 0, y = 0, width = 0, height = 0;
    KRElement* element = nullptr;  // within a tick
    QLPictureJpeg picture;
    uint32_t pixelWidth = 0, pixelHeight = 0;
    // In each pair of the record, index 0 belongs to the unapplied state and index 1 to the
    // applied one.
    std::vector<KRMask*> masks[2];
    std::vector<KRSightObstacle*> obstacles[2];
    KRSectorPatch* walkable[2] = {};
    KRSectorPatch* obstacle[2] = {};
    KRSectorPatch* trigger = nullptr;
    KRSectorPatch* second = nullptr;
    int16_t referenceX = 0, referenceY = 0;
};

int KRPatch::LoadFromFile(QLRecordReader& hunk, KRFastFindGrid* grid) {
    // The start is kept so that the bytes read can be returned; a failure returns -1.
    const uint64_t begin = hunk.Consumed();
    if (grid == nullptr || !grid->IsLoading())
        return hunk.Fail("a patch needs a grid that is loading (after \"MOVE\")"), -1;

    Record record;
    // The calls follow the order of the record and stop at the first failure. ReadSectors comes
    // last and deletes its own sectors when it fails; the masks and obstacles gathered before it
    // are pointers borrowed from the grid's lists, so nothing is left to free.
    if (!ReadFields(hunk, record) || !CheckFields(hunk, *grid, record) || !ReadPicture(hunk, *grid, record) ||
        !ReadMasks(hunk, *grid, record) || !ReadSightObstacles(hunk, *grid, record) || !ReadSectors(hunk, record))
        return -1;

    // The record is whole: the patch takes it.
    TakeFields(record);
    // Links the effect and shows its unapplied look, using only what the record holds.
    TakeElement(record);
    // A picture that cannot be converted does not fail the load: the patch then has no picture to
    // swap, but its objects and doors still change.
    if (record.picture.SetPixelFormat(QLPicturePixel::RGB16)) DrawPicture(record.picture);
    TakeMasksAndObstacles(record);
    TakeWalkableSectors(record);
    TakeObstacleSectors(record, *grid);
    TakeTriggerSectors(record);
    return static_cast<int>(hunk.Consumed() - begin);
}

bool KRPatch::ReadFields(QLRecordReader& hunk, Record& r) {
    if (!hunk.Read(r.usable) || !hunk.Read(r.hasElement)) return false;
    // These fields, 5 bytes in all, are in the record only when the patch has an element; reading
    // them regardless would shift everything after them.
    if (r.hasElement != 0 && (!hunk.Read(r.showUnapplied) || !hunk.Read(r.animate) || !hunk.Read(r.showApplied) ||
                              !hunk.Read(r.elementIndex)))
        return false;
    if (!hunk.Read(r.noLines) || !hunk.Read(r.layer) || !hunk.Read(r.parameter) || !hunk.Read(r.reversible) ||
        !hunk.Read(r.x) || !hunk.Read(r.y) || !hunk.Read(r.width) || !hunk.Read(r.height))
        return false;
    return true;
}

// Every index is checked before anything is touched: a refused record
// changes nothing of the level.
bool KRPatch::CheckFields(QLRecordReader& hunk, const KRFastFindGrid& grid, Record& r) {
    if (r.layer >= grid.muwNumberOfLayers)
        return hunk.Fail("a patch on layer %u of a grid of %u layers", r.layer, grid.muwNumberOfLayers);
    if (r.width == 0 || r.height == 0) return hunk.Fail("a patch of %u x %u blocks", r.width, r.height);
    // The far edge may touch the background's edge: on a width of 40 blocks, x = 38 with width 2
    // passes and x = 39 is refused.
    if (static_cast<uint32_t>(r.x) + r.width > grid.muwWidthInBlocks ||
        static_cast<uint32_t>(r.y) + r.height > grid.muwHeightInBlocks)
        return hunk.Fail("the patch rectangle (%u, %u) + (%u, %u) leaves the background of %u x %u blocks", r.x, r.y,
                         r.width, r.height, grid.muwWidthInBlocks, grid.muwHeightInBlocks);
    if (r.hasElement != 0) {
        const KREngineInterface* engine = KREngineInterface::mpEngineInterface;
        // Without an engine the count is 0, so a record that names an element is refused.
        const int count = engine != nullptr ? engine->GetNumberOfElements() : 0;
        if (r.elementIndex >= count)
            return hunk.Fail("the patch element %u is beyond the %d elements", r.elementIndex, count);
        r.element = engine->GetElement(r.elementIndex);
        if (KRPatchEffectOf(r.element) == nullptr)
            return hunk.Fail("the patch element %u is no effect", r.elementIndex);
    }
    return true;
}

// Drawn inside its rectangle only: a picture larger than the whole
// background is a damaged header, refused before it is decoded.
bool KRPatch::ReadPicture(QLRecordReader& hunk, const KRFastFindGrid& grid, Record& r) {
    QLPictureJpeg& picture = r.picture;
    picture.mulMaxWidth = grid.muwWidthInBlocks * 64u;
    picture.mulMaxHeight = grid.muwHeightInBlocks * 64u;
    if (!picture.LoadFromRecord(hunk, "patch picture") || !picture.IsValid()) {
        // The reader may already have reported why the picture failed; this message is for a
        // picture that was read but is empty.
        if (!hunk.Failed()) hunk.Fail("the patch picture holds no pixels");
        return false;
    }
    r.pixelWidth = r.width * 64u;
    r.pixelHeight = r.height * 64u;
    // A size that differs is only a warning, because DrawPicture copes with both smaller and
    // larger pictures.
    if (picture.GetWidth() != r.pixelWidth || picture.GetHeight() != r.pixelHeight)
        hunk.Warn("the patch picture is %u x %u, its rectangle %u x %u: drawn inside the rectangle only",
                  picture.GetWidth(), picture.GetHeight(), r.pixelWidth, r.pixelHeight);
    return true;
}

bool KRPatch::ReadMasks(QLRecordReader& hunk, KRFastFindGrid& grid, Record& r) {
    // Two lists follow each other, the masks of the unapplied state and then those of the applied
    // one. An entry is 4 bytes: the layer and the index in that layer's list of loaded masks.
    for (std::vector<KRMask*>& list : r.masks) {
        uint16_t count = 0;
        if (!hunk.Read(count) || !hunk.CheckCount(count, 4, "patch masks")) return false;
        for (unsigned i = 0; i < count; ++i) {
            uint16_t maskLayer = 0, index = 0;
            if (!hunk.Read(maskLayer) || !hunk.Read(index)) return false;
            if (maskLayer > grid.muwNumberOfLayers || index >= grid.mArrayLayerTemp[maskLayer].arrayMasks.Count())
                return hunk.Fail("the patch mask %u of layer %u names no mask", index, maskLayer);
            list.push_back(grid.mArrayLayerTemp[maskLayer].arrayMasks[index]);
        }
    }
    return true;
}

bool KRPatch::ReadSightObstacles(QLRecordReader& hunk, KRFastFindGrid& grid, Record& r) {
    // Again the unapplied list and then the applied one, but with 2 bytes an entry, since the
    // obstacles are indexed in one list without a layer.
    for (std::vector<KRSightObstacle*>& list : r.obstacles) {
        uint16_t count = 0;
        if (!hunk.Read(count) || !hunk.CheckCount(count, 2, "patch sight obstacles")) return false;
        for (unsigned i = 0; i < count; ++i) {
            uint16_t index = 0;
            if (!hunk.Read(index)) return false;
            if (index >= grid.marrayLoadedSightObstacles.Count())
                return hunk.Fail("the patch sight obstacle %u names no obstacle", index);
            list.push_back(grid.marrayLoadedSightObstacles[index]);
        }
    }
    return true;
}

// The six sectors and the reference point; after a failure the sectors
// read are deleted.
bool KRPatch::ReadSectors(QLRecordReader& hunk, Record& r) {
    mbNoTriggerLines = r.noLines;
    KRSectorPatch** walkable = r.walkable;
    KRSectorPatch** obstacle = r.obstacle;
    // The first failure skips the remaining reads. The pointers not reached are still null from
    // the Record, and deleting null does nothing.
    bool read = ReadSector(hunk, kPatchWalkable, walkable[0]) && ReadSector(hunk, kPatchWalkable, walkable[1]) &&
                ReadSector(hunk, kPatchObstacle, obstacle[0]) && ReadSector(hunk, kPatchObstacle, obstacle[1]);
    read = read && ReadSector(hunk, r.noLines ? kPatchTriggerNoLines : kPatchTriggerWithLines, r.trigger) &&
           ReadSector(hunk, r.noLines ? kPatchSecondTriggerNoLines : kPatchSecondTriggerWithLines, r.second);
    read = read && hunk.Read(r.referenceX) && hunk.Read(r.referenceY);
    if (!read) {
        for (KRSectorPatch* sector : {walkable[0], walkable[1], obstacle[0], obstacle[1], r.trigger, r.second})
            delete sector;
        return false;
    }
    return true;
}

void KRPatch::TakeFields(const Record& r) {
    // The second copy is what ForceReset goes back to after an irreversible patch has cleared
    // mbUsable.
    mbUsable = mbUsableAtStart = r.usable;
    mbHasElement = r.hasElement;
    muwLayer = r.layer;
    muwParameter = r.parameter;
    // The record stores the opposite sense: 1 (reversible) becomes 0, and 0 becomes 1.
    mbIrreversible = static_cast<uint8_t>(r.reversible ^ 1u);
    mReferencePoint = QLGeoPoint2D(r.referenceX, r.referenceY);
    mPosition = QLGeoPoint2D(r.x * kPatchBlock, r.y * kPatchBlock);
    muwWidth = static_cast<uint16_t>(r.pixelWidth);
    muwHeight = static_cast<uint16_t>(r.pixelHeight);
}

void KRPatch::TakeElement(const Record& r) {
    if (r.element != nullptr) {
        mpElement = r.element;
        mbShowUnapplied = r.showUnapplied;
        mbAnimateTransition = r.animate;
        mbShowApplied = r.showApplied;
        KRPatchEffectInterface* effect = KRPatchEffectOf(r.element);
        // The effect learns its patch before its first animation is shown or hidden.
        effect->LinkPatch(this);
        if (mbShowUnapplied)
            effect->ShowPatchAnimation(kAnimationUnapplied, false);
        else
            effect->HidePatchEffect();
    } else {
        // With the transition flag at 0, Apply goes straight on to ApplyFinal.
        mbShowUnapplied = mbAnimateTransition = mbShowApplied = 0;
    }
}

void KRPatch::TakeMasksAndObstacles(const Record& r) {
    // The active flags set here and in the sector methods below are the ones SwapObjects(false)
    // would set, so a loaded patch starts in its unapplied state.
    for (KRMask* mask : r.masks[0]) {
        mask->mbActive = 1;
        mlistMasksUnapplied.InsertLast(mask);
    }
    for (KRMask* mask : r.masks[1]) {
        mask->mbActive = 0;
        mlistMasksApplied.InsertLast(mask);
    }
    for (KRSightObstacle* item : r.obstacles[0]) {
        item->mbActive = 1;
        mlistObstaclesUnapplied.InsertLast(item);
    }
    for (KRSightObstacle* item : r.obstacles[1]) {
        item->mbActive = 0;
        mlistObstaclesApplied.InsertLast(item);
    }
}

void KRPatch::TakeWalkableSectors(const Record& r) {
    // A null sector is not put in the list, because PatchSetActive writes through each pointer it
    // finds there.
    if ((mpSectorUnapplied = r.walkable[0]) != nullptr) {
        mpSectorUnapplied->mbActive = 1;
        mlistSectorsUnapplied.InsertLast(mpSectorUnapplied);
    }
    if ((mpSectorApplied = r.walkable[1]) != nullptr) {
        mpSectorApplied->mbActive = 0;
        mlistSectorsApplied.InsertLast(mpSectorApplied);
    }
}

// An obstacle stands on every layer: one copy a layer besides the
// sector read.
void KRPatch::TakeObstacleSectors(const Record& r, const KRFastFindGrid& grid) {
    for (int side = 0; side < 2; ++side) {
        KRSectorPatch* sector = r.obstacle[side];
        if (sector == nullptr) continue;
        QLList<KRSector*>& list = side == 0 ? mlistSectorsUnapplied : mlistSectorsApplied;
        sector->mbActive = side == 0 ? 1 : 0;
        list.InsertLast(sector);
        // On a grid of 3 layers the list gains four sectors: the one read and three copies. They
        // share a list, so SwapObjects switches them together.
        for (unsigned i = 0; i < grid.muwNumberOfLayers; ++i) {
            auto* copy = new KRSectorPatch(*sector);
            copy->mpPatch = this;
            list.InsertLast(copy);
        }
    }
}

void KRPatch::TakeTriggerSectors(const Record& r) {
    mpTriggerSector = r.trigger;
    mpSecondTriggerSector = r.second;
    // The triggers go into neither state's list, so SwapObjects leaves them active and they work
    // in both states.
    for (KRSectorPatch* sector : {r.trigger, r.second})
        if (sector != nullptr) sector->mbActive = 1;
}

// --- applying ---------------------------------------------------------------------

int KRPatch::Apply() {
    // Completing the pending change first makes the call start from a settled state: a second
    // Apply during the applying animation finishes it, then begins undoing the patch if it is
    // reversible.
    if (mpElement != nullptr && mbTransitionPending) {
        // The running transition ends before the next one starts.
        HideEffect();
        mbTransitionPending = 0;
        ApplyFinal();
    }
    if (mbApplied) {
        // The result is 0 when nothing can change, and 1 when a change was made or its animation
        // started.
        if (mbIrreversible) return 0;
        // Undoing shows the old background at once.
        SwapBackground();
        SwapDoors();
        // With an animation the change stops half way: background and doors are already back,
        // while mbApplied and the objects wait for ApplyFinal.
        if (mbAnimateTransition && Effect() != nullptr) {
            Effect()->ShowPatchAnimation(kAnimationTransition, true);
            mbTransitionPending = 1;
            return 1;
        }
        HideEffect();
        ApplyFinal();
        return 1;
    }
    // When applying, the doors change at once, but the background is left to ApplyFinal, so the
    // old ground stays visible under the animation.
    SwapDoors();
    if (mbAnimateTransition && Effect() != nullptr) {
        Effect()->ShowPatchAnimation(kAnimationTransition, false);
        mbTransitionPending = 1;
        return 1;
    }
    // Hidden before ApplyFinal, which may show the still animation of the new state; the other way
    // round that animation would be lost.
    HideEffect();
    ApplyFinal();
    return 1;
}

void KRPatch::ApplyFinal() {
    // An irreversible patch can be used once; ForceReset makes it usable again if it was so at the
    // start.
    if (mbIrreversible) mbUsable = 0;
    if (mbApplied) {
        if (mbIrreversible) return;
        // Undoing does not swap the background here, because Apply did so when the undoing began;
        // a second exchange would bring the patched picture back. mbTransitionPending is left as
        // it is.
        mbApplied = 0;
        ShowEffect(mbShowUnapplied != 0, kAnimationUnapplied);
        SwapObjects(false);
        return;
    }
    mbApplied = 1;
    ShowEffect(mbShowApplied != 0, kAnimationApplied);
    // This is the one exchange of the background on the way to the applied state.
    SwapBackground();
    SwapObjects(true);
}

void KRPatch::SwapBackground() {
    QLDrawManager* draw = LiveDrawManager();
    const KREngineInterface* engine = KREngineInterface::mpEngineInterface;
    // Without a picture, a live manager or an engine the background stays as it is, and the caller
    // carries on with the rest of the change.
    if (draw == nullptr || mulSurface == 0 || engine == nullptr) return;
    const uint32_t background = engine->GetBackgroundSurface();
    if (background == 0) return;
    const QLGeoBoundingBox2D rectangle = GetRectangle();
    const QLGeoBoundingBox2D local(0.0f, 0.0f, muwWidth, muwHeight);
    // The spare surface is made before the first copy, so a failure here leaves both pictures
    // untouched.
    const uint32_t held = draw->CreateSurface(muwWidth, muwHeight, 0);
    if (held == 0) return;
    // Three copies exchange the two pictures: background to spare, patch to background, spare to
    // patch. The next call therefore brings the former look back.
    draw->Blit(background, &rectangle, held, &local, 0);
    draw->Blit(mulSurface, &local, background, &rectangle, 0);
    draw->Blit(held, &local, mulSurface, &local, 0);
    draw->DeleteSurface(held);

    // The view shows the change without waiting for a full redraw.
    const uint32_t viewSurface = engine->GetViewSurface();
    float vx = 0.0f, vy = 0.0f, vw = 0.0f, vh = 0.0f, zoom = 1.0f;
    // The test on zoom guards the divisions below and, written this way, refuses a NaN as well as
    // zero and negative values.
    if (viewSurface == 0 || !engine->GetView(vx, vy, vw, vh, zoom) || !(zoom > 0.0f)) return;
    // The view's size is in screen pixels and is divided by zoom to give map units: 800 pixels at
    // zoom 2 show 400 units.
    const QLGeoBoundingBox2D view(vx, vy, vx + vw / zoom, vy + vh / zoom);
    if (!view.IsIntersecting(rectangle)) return;
    QLGeoBoundingBox2D source = rectangle;
    // Map to screen: with the view at x = 1200 and zoom 2, a patch edge at 1280 lands on screen
    // column 160.
    QLGeoBoundingBox2D destination((rectangle.GetMin().x - vx) * zoom, (rectangle.GetMin().y - vy) * zoom,
                                   (rectangle.GetMax().x - vx) * zoom, (rectangle.GetMax().y - vy) * zoom);
    draw->ClipForBlit(destination, source);
    // The background already holds the new look, so it is the source here, not the patch's own
    // surface.
    if (source.IsOK() && destination.IsOK()) draw->Blit(background, &source, viewSurface, &destination, 0);
}

KRPatch* KRPatch::SwapObjects(bool applied) {
    // Both sides are set from the argument rather than toggled, so repeating a call with the same
    // value changes nothing.
    PatchSetActive(mlistMasksUnapplied, !applied);
    PatchSetActive(mlistMasksApplied, applied);
    PatchSetActive(mlistObstaclesUnapplied, !applied);
    PatchSetActive(mlistObstaclesApplied, applied);
    PatchSetActive(mlistSectorsUnapplied, !applied);
    PatchSetActive(mlistSectorsApplied, applied);
    PatchSetActive(mlistLinesUnapplied, !applied);
    PatchSetActive(mlistLinesApplied, applied);
    return this;
}

void KRPatch::SwapDoors() {
    if (mpSwitchedDoor == nullptr) return;
    // The order of these flags is the order of mubAlternativeDoorFlags; changing one without the
    // other would mix up the kinds of lock.
    uint8_t* flags[4] = {&mpSwitchedDoor->mbLockedForSquad, &mpSwitchedDoor->mbLockPickable,
                         &mpSwitchedDoor->mbLockedForVillains, &mpSwitchedDoor->mbLockedForOthers};
    // Exchanging keeps the door's former flags in the patch for the way back. Each change must
    // therefore pass here once, at its start and not again in ApplyFinal.
    for (int i = 0; i < 4; ++i) {
        const uint8_t held = *flags[i];
        *flags[i] = mubAlternativeDoorFlags[i];
        mubAlternativeDoorFlags[i] = held;
    }
}

KRPatch* KRPatch::ForceReset() {
    if (mbApplied) {
        SwapBackground();
        // The doors change when a transition starts, so during an undoing that still runs they are
        // already back and must not be exchanged again.
        if (!mbTransitionPending) SwapDoors();
    } else if (mbTransitionPending) {
        // An applying that still runs has changed the doors although mbApplied is still 0.
        SwapDoors();
    }
    mbApplied = 0;
    mbUsable = mbUsableAtStart;
    if (KRPatchEffectInterface* effect = Effect()) {
        effect->RestoreBackground();
        if (mbShowUnapplied)
            effect->ShowPatchAnimation(kAnimationUnapplied, false);
        else
            effect->HidePatchEffect();
    }
    mbTransitionPending = 0;
    // The objects are set whatever state they were in, which also covers a change that was cut
    // short.
    return SwapObjects(false);
}

// --- occupants --------------------------------------------------------------------

void KRPatch::Enter(KRElementActor* actor) {
    if (actor == nullptr) return;
    // A second entry is reported but not added, so the list holds an actor once and a single Leave
    // removes it.
    if (mlistOccupants.Find(actor) >= 0)
        QLError(false, kSource, __LINE__, "VERBOTEN : Actor entering a patch sector twice !");
    else
        mlistOccupants.InsertLast(actor);
    // A horse's rider comes in with it.
    if (KRElementActor* rider = PatchRiderOf(actor)) Enter(rider);
}

void KRPatch::Leave(KRElementActor* actor) {
    if (actor == nullptr) return;
    const int index = mlistOccupants.Find(actor);
    if (index < 0)
        QLError(false, kSource, __LINE__, "VERBOTEN : Actor leaving a script sector he hadn't entered !");
    else
        mlistOccupants.Delete(index);
    // The rider is taken out as well, even when the horse itself was not in the list.
    if (KRElementActor* rider = PatchRiderOf(actor)) Leave(rider);
}

// --- saved games ------------------------------------------------------------------

bool KRPatch::Serialize(QLFile& file) {
    KREngineInterface* engine = KREngineInterface::mpEngineInterface;
    KRPatchEffectInterface* effect = Effect();
    if (!file.mbRead) {
        uint8_t usable = mbUsable;
        // These four bytes carry nothing; the reading side skips them, and they keep the layout in
        // step.
        uint32_t reserved = 0;
        uint16_t count = static_cast<uint16_t>(mlistOccupants.Count());
        // Occupants are written as references that the engine makes, so a list that is not empty
        // cannot be saved without it.
        if (count != 0 && engine == nullptr) {
            QLError(false, kSource, __LINE__, "A patch's occupants are saved without a level engine.");
            return false;
        }
        if (QLSerializeField(file, usable) < 0 || QLSerializeField(file, reserved) < 0 ||
            QLSerializeField(file, count) < 0)
            return file.ReportFailure(kSource, __LINE__);
        for (KRElementActor* actor : mlistOccupants)
            if (!engine->WriteActorReference(file, actor)) return false;
        uint8_t state[3] = {mbUsable, mbApplied, mbTransitionPending};
        for (uint8_t& byte : state)
            if (QLSerializeField(file, byte) < 0) return file.ReportFailure(kSource, __LINE__);
        if (effect != nullptr && !effect->SerializePatchEffect(file)) return false;
        // Older saved games have no highlight byte. Writing and reading test the same version, and
        // they must agree or the marker is read from the wrong place.
        if (file.mlVersion >= kFirstHighlightVersion && QLSerializeField(file, mbHighlight) < 0)
            return file.ReportFailure(kSource, __LINE__);
        uint16_t marker = kPatchMarker;
        return QLSerializeField(file, marker) >= 0 || file.ReportFailure(kSource, __LINE__);
    }

    uint8_t state[3] = {};
    {
        // This reader's block ends before the effect reads from the same file further down; the
        // tail gets a reader of its own.
        QLRecordReader reader(file, "patch");
        uint8_t usable = 0;
        uint16_t count = 0;
        if (!reader.Read(usable) || !reader.Skip(4) || !reader.Read(count) ||
            !reader.CheckCount(count, kPatchReferenceSize, "patch occupants"))
            return false;
        if (count != 0 && engine == nullptr) return reader.Fail("a patch's occupants are read without a level engine");
        // The saved occupants replace those held now, and a reference that gives no actor is
        // dropped.
        mlistOccupants.Destroy();
        for (unsigned i = 0; i < count; ++i) {
            KRElementActor* actor = nullptr;
            if (!engine->ReadActorReference(reader, actor)) return false;
            if (actor != nullptr) mlistOccupants.InsertLast(actor);
        }
        // The order is that of the writing side: usable, applied, transition pending.
        if (!reader.Read(state[0]) || !reader.Read(state[1]) || !reader.Read(state[2])) return false;
    }
    // The saved state is replayed on the patch as loaded.
    mbUsable = 1;
    // Clearing the flags moves nothing back, so the background and doors must stand in the
    // unapplied state before this point, or the exchanges below would run the wrong way.
    mbTransitionPending = 0;
    mbApplied = 0;
    if (state[1] != 0) {
        // ApplyFinal leaves the doors alone, so they are exchanged here, as Apply would have done.
        SwapDoors();
        ApplyFinal();
    }
    // Apply restarts the animation in the direction it had: saved as unapplied and pending, it
    // begins applying; saved as applied and pending, the patch was applied just above and this
    // call begins undoing it.
    if (state[2] != 0) Apply();
    // The effect's own state is read after the replay, because Apply and ApplyFinal show and hide
    // its animations themselves.
    if (effect != nullptr && !effect->SerializePatchEffect(file)) return false;
    QLRecordReader reader(file, "patch");
    if (file.mlVersion >= kFirstHighlightVersion && !reader.Read(mbHighlight)) return false;
    uint16_t marker = 0;
    if (!reader.Read(marker)) return false;
    // A shifted file must not load as a success.
    if (marker != kPatchMarker) return reader.Fail("Read error: File has shifted.");
    return true;
}
