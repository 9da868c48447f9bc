/*
 * Divides each map layer into square blocks of 64 units and files sectors, lines, points, masks
 * and sight obstacles under the blocks they reach, so that a query looks only at the blocks
 * beneath its box, segment or point. Loading comes first: the motion hunk sizes the grid, the
 * other readers register their objects in growable lists, and Finalize packs these into compact
 * arrays. Before that the block look-ups find nothing. The movement tests against motion lines and
 * the ray tests against sight obstacles rest on these look-ups. Saved references are list
 * positions or serial numbers, so they depend on the load order.
 */
#include "game/spatial/KRFastFindGrid.h"

#include <climits>
#include <cmath>
#include <utility>

#include "engine/QLError.h"
#include "engine/QLFile.h"
#include "engine/QLFileField.h"
#include "engine/QLRecordReader.h"
#include "game/spatial/KRElementInterface.h"
#include "game/spatial/KRObjectScript.h"
#include "game/spatial/KRSectorDoor.h"
#include "game/spatial/KRposition.h"
#include "geometry/QLGeoIntersection2D.h"
#include "geometry/QLGeoLine2D.h"
#include "geometry/QLGeoPlane3D.h"
#include "game/spatial/KREngineInterface.h"
#include "game/spatial/KRElevationLine.h"
#include "game/spatial/KRLine.h"
#include "game/spatial/KRMobileInterface.h"
#include "game/spatial/KRPoint.h"
#include "game/spatial/KRRepulsiveLine.h"
#include "game/spatial/KRRepulsivePoint.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRLinePatch.h"
#include "game/spatial/KRLineScript.h"
#include "game/spatial/KRPatch.h"
#include "game/spatial/KRSectorPatch.h"
#include "game/spatial/KRMask.h"
#include "game/spatial/KRMaskArena.h"
#include "game/spatial/KRPathFinder.h"
#include "game/spatial/KRSector.h"
#include "game/spatial/KRSectorBuilding.h"
#include "game/spatial/KRSectorLift.h"
#include "game/spatial/KRSectorMaterial.h"
#include "game/spatial/KRSectorMotionArea.h"
#include "game/spatial/KRSectorPlane.h"
#include "game/spatial/KRSectorRailroad.h"
#include "game/spatial/KRSectorScript.h"
#include "game/spatial/KRSectorShadow.h"
#include "game/spatial/KRSightObstacle.h"
#include "game/spatial/KRTitbitsInterface.h"

namespace {

const char kSource[] = "game/spatial/KRFastFindGrid";

// The sector type bits the grid tests.
constexpr uint32_t kWalkable = 0x1;
// AddSectorLines turns the borders of sectors with this bit into motion lines, the ones the
// position and movement tests read. GetSectorScreenAccessible wants it together with kWalkable.
constexpr uint32_t kRepulsiveBorder = 0x2;
constexpr uint32_t kPatchSector = 0x4;
// Motion-layer sectors (walkable patch areas among them) get no patch lines.
constexpr uint32_t kGridMotionLayerBit = 0x40;
constexpr uint32_t kScriptSector = 0x8;
constexpr uint32_t kMaterialSector = 0x10;
// The same bit as kGridMotionLayerBit. GetSector asks for it to find motion areas and their
// obstacles, while AddSectorLines uses it to withhold patch lines.
constexpr uint32_t kMotionSector = 0x40;
constexpr uint32_t kLift = 0x200;
constexpr uint32_t kDoorSector = 0x1000;
constexpr uint32_t kRailroad = 0x10000;

// The force of the repulsive lines and points made from sector borders.
constexpr float kBorderInner = 0.0f;
constexpr float kBorderWidth = 5.0f;

// Bounds both box forms of FindAutorizedPosition. Pushing a box clear of one line may push it onto
// another, so the passes could otherwise go on for ever; after 50 the search gives up with false.
constexpr int kMaximumPushes = 50;

// All the asked bits must be present, and further bits do no harm. Asking 0x3 accepts type 0x43,
// since 0x43 & 0x3 is 0x3, but refuses 0x41, which leaves 0x1. Asking 0 accepts everything.
bool Fits(uint32_t asked, uint32_t type) { return (asked & type) == asked; }

// The box test comes first because it is cheap and spares most far points the walk round the
// polygon.
bool Contains(const KRSector& sector, const QLGeoPoint2D& point) {
    return sector.mBoundingBox.IsInside_p(point) && sector.IsInside_p(point);
}

// Adds the active items of one block's list that carry every asked type bit.
template <class T>
void AddActive(QLListUnique<T*>& list, const KRgridList<T>& items, uint32_t type) {
    // Activity is tested at query time and not when an item is filed, so switching mbActive takes
    // effect at once, without refiling, even after the grid is finalized.
    for (int i = 0; i < items.muwCount; ++i) {
        T* item = items.mpItems[i];
        if (item->mbActive && Fits(type, item->mulType)) list.InsertLast(item);
    }
}

// Must pass before Compact is called, because Compact casts the count to 16 bits. A list of 65536
// entries would be cast to 0 and its contents would vanish without a word.
template <class T>
bool FitsCompact(const QLArray<T*>& array, const char* what) {
    if (array.Count() <= 0xFFFF) return true;
    QLError(true, kSource, __LINE__, "The grid cannot hold %d %s in one list (at most 65535)", array.Count(), what);
    return false;
}

// Copies pointers only, so the objects stay shared between the block lists and the layer list. An
// empty list keeps a null array; loops must go by muwCount, which is then 0.
template <class T>
void Compact(const QLArray<T*>& array, KRgridList<T>& list) {
    list.muwCount = static_cast<uint16_t>(array.Count());
    list.mpItems = nullptr;
    if (list.muwCount == 0) return;
    list.mpItems = new T*[list.muwCount];
    for (int i = 0; i < array.Count(); ++i) list.mpItems[i] = array[i];
}

// A mask of the level file goes with its arena; one filed from elsewhere
// is the grid's to delete.
void DeleteGridMask(KRMask* mask) {
    if (mask != nullptr && mask->mpArena == nullptr) delete mask;
}

// Frees the array of pointers and leaves the objects alone, as the same object may stand in many
// lists. The reset to null and 0 makes a second call harmless.
template <class T>
void Release(KRgridList<T>& list) {
    delete[] list.mpItems;
    list.mpItems = nullptr;
    list.muwCount = 0;
}

// Removes the entries from `first` on that fail the test, keeping the order
// of the others.
template <class T, class Test>
void KeepFrom(QLListUnique<T*>& list, int first, Test test) {
    // The index moves on only past an entry that is kept, because a deletion brings the next entry
    // to the same place. Starting at `first` spares results that the caller's list held before the
    // query.
    for (int i = first; i < list.Count();) {
        if (test(list[i]))
            ++i;
        else
            list.Delete(i);
    }
}

// The unit normal of a line, on the side its type bit 0x1 chooses.
QLGeoVector2D LineNormal(const KRLine& line) {
    // Being of unit length, the normal turns a dot product into a distance in map units. Both
    // pushing forms of FindAutorizedPosition count on that when they work out how far to move a
    // box.
    return (line.p2 - line.p1).GetNormalized().GetNormal((line.mulType & kLineNormalSide) != 0);
}

}  // namespace

// Global, but its links end with the grid: the destructor deletes each one and then empties the
// list, so a grid made later starts without stale links.
QLList<KRdoorLink*> glistAllDoorLinks;

// The grid constructed last. The destructor clears it only if it still names the dying grid, so
// destroying an older grid leaves a newer one in place.
KRFastFindGrid* KRFastFindGrid::mpFastFindGrid = nullptr;
// One block from its lower to its upper corner, as BlockSquare uses it. It must agree with the
// shift by 6 in BlockCoordinate, since 2 to the power 6 is 64.
const QLGeoVector2D KRFastFindGrid::mvGridsetDiagonal(64.0f, 64.0f);

KRFastFindGrid::KRFastFindGrid() { mpFastFindGrid = this; }

// Deletes each kind of object through one owning list, because the same pointer also stands in
// block lists. The layer lists have to be walked before FreeCompactLists, which throws away the
// arrays that hold the pointers.
KRFastFindGrid::~KRFastFindGrid() {
    // The layer lists own their points and lines: the compact ones once
    // finalized, the load-time ones before.
    // (Sight obstacles are owned through marrayLoadedSightObstacles.)
    if (mpLayers != nullptr) {
        // The bound is inclusive because there is one list more than there are layers, as
        // SizeLayers allots them.
        for (int layer = 0; layer <= muwNumberOfLayers; ++layer) {
            const KRgridLayer& lists = mpLayers[layer];
            for (int i = 0; i < lists.mPoints.muwCount; ++i) delete lists.mPoints.mpItems[i];
            for (int i = 0; i < lists.mLines.muwCount; ++i) delete lists.mLines.mpItems[i];
            // A mask that covers projectiles is filed a second time in the extra slot, but without
            // being recorded there, so it appears once in the layer lists and is not deleted
            // twice.
            for (int i = 0; i < lists.mMasks.muwCount; ++i) DeleteGridMask(lists.mMasks.mpItems[i]);
        }
    } else {
        for (KRgridLayerTemp& lists : mArrayLayerTemp) {
            for (KRPoint* point : lists.arrayPoints) delete point;
            for (KRLine* line : lists.arrayLines) delete line;
            for (KRMask* mask : lists.arrayMasks) DeleteGridMask(mask);
        }
    }
    for (KRDoor* door : mArrayDoors) delete door;
    for (KRPatch* patch : mArrayPatches) delete patch;
    delete mpGroundProjectionArea;
    // Must follow the loops over mpLayers above. It frees arrays only; the sectors and obstacles
    // they point to go below, through their own tables.
    FreeCompactLists();
    for (KRSector* sector : mArraySectors) delete sector;
    // Sectors whose serial number was taken over by a later one. EnterSector moves them here
    // because layer and block lists may still point to them.
    for (KRSector* sector : mArrayReplacedSectors) delete sector;
    for (KRSightObstacle* obstacle : marrayLoadedSightObstacles) delete obstacle;
    for (KRdoorLink* link : glistAllDoorLinks) delete link;
    glistAllDoorLinks.Destroy();
    if (mpFastFindGrid == this) mpFastFindGrid = nullptr;
}

// Leaves the filed objects alone and may be called twice, since both pointers are reset.
// Afterwards IsReady answers false, because mpBlocks is null. It needs muwNumberOfLayers unchanged
// since Finalize to walk the layers.
void KRFastFindGrid::FreeCompactLists() {
    if (mpBlocks != nullptr) {
        for (uint32_t i = 0; i < mulNumberOfCompactBlocks; ++i) {
            KRgridBlock& block = mpBlocks[i];
            Release(block.mPoints);
            Release(block.mLines);
            Release(block.mSectors);
            Release(block.mObstacles);
            Release(block.mMasks);
        }
        delete[] mpBlocks;
        mpBlocks = nullptr;
    }
    if (mpLayers != nullptr) {
        for (int i = 0; i <= muwNumberOfLayers; ++i) {
            KRgridLayer& layer = mpLayers[i];
            Release(layer.mPoints);
            Release(layer.mLines);
            Release(layer.mSectors);
            Release(layer.mObstacles);
            Release(layer.mMasks);
            Release(layer.mPatches);
        }
        delete[] mpLayers;
        mpLayers = nullptr;
    }
    mulNumberOfCompactBlocks = 0;
}

// Has to run before SizeLayers, which allots the block lists once. BlockRange keeps to the width
// and height set here, so enlarging the map later would lead to block numbers without a list.
bool KRFastFindGrid::SizeMap(uint16_t width, uint16_t height) {
    muwWidthInBlocks = width;
    muwHeightInBlocks = height;
    // The box ends one unit before the edge of the last block: a map 10 blocks wide reaches from 0
    // to 639, although BlockOfPoint still accepts 639.9.
    mMapBox = QLGeoBoundingBox2D(0.0f, 0.0f, kBlockSize * static_cast<float>(width) - 1.0f,
                                 kBlockSize * static_cast<float>(height) - 1.0f);
    return true;
}

// Opens the registration period. The layer count is stored first because the number of blocks
// depends on it. One list more than `layers` is made: the extra slot, numbered `layers`, takes the
// masks that cover projectiles.
void KRFastFindGrid::SizeLayers(uint16_t layers) {
    muwNumberOfLayers = layers;
    mArrayLayerTemp.Resize(layers + 1);
    mArrayBlockTemp.Resize(static_cast<int>(NumberOfBlocks()));
    mbLayersSized = true;
}

// True between SizeLayers and Finalize, the only time in which objects can be filed. The hunk
// readers ask this to refuse data that comes before the motion hunk.
bool KRFastFindGrid::IsLoading() const { return mbLayersSized && !mbFinalized; }

// The block queries rest on this. A grid finalized with a width or height of 0 is not ready
// either, so no look-up ever has to deal with an empty map.
bool KRFastFindGrid::IsReady() const {
    return mbFinalized && mpBlocks != nullptr && muwWidthInBlocks > 0 && muwHeightInBlocks > 0;
}

// The gate before each filing method. Nothing has been stored when it fails, so the object still
// belongs to the caller. A layer equal to muwNumberOfLayers passes because of the extra slot: a
// grid of 4 layers takes 0 to 4 and refuses 5.
bool KRFastFindGrid::CheckRegistration(uint16_t layer, const char* what) const {
    if (!mbLayersSized) {
        QLError(true, kSource, __LINE__, "A %s is filed in the grid before the motion hunk sized it", what);
        return false;
    }
    if (mbFinalized) {
        QLError(true, kSource, __LINE__, "A %s is filed in the grid after it was finalized", what);
        return false;
    }
    if (layer > muwNumberOfLayers) {
        QLError(true, kSource, __LINE__, "A %s is filed on layer %u of a grid of %u layers", what, layer,
                muwNumberOfLayers);
        return false;
    }
    return true;
}

int32_t KRFastFindGrid::BlockCoordinate(float value) {
    if (std::isnan(value)) return -1;
    if (value >= 2147483520.0f) return INT32_MAX >> 6;
    if (value <= -2147483648.0f) return INT32_MIN >> 6;
    return static_cast<int32_t>(value) >> 6;
}

// Both ends are clamped into the map, so a box wholly outside gets the nearest edge blocks and not
// an empty range. On x from -200 to -100 the blocks are -4 to -2, which clamp to column 0. False
// means an empty box or an unsized map, and the four results are then left untouched.
bool KRFastFindGrid::BlockRange(const QLGeoBoundingBox2D& box, int32_t& x1, int32_t& y1, int32_t& x2,
                                int32_t& y2) const {
    if (!box.IsSomewhere() || muwWidthInBlocks == 0 || muwHeightInBlocks == 0) return false;
    auto clamp = [](int32_t value, int32_t size) { return value < 0 ? 0 : value >= size ? size - 1 : value; };
    x1 = clamp(BlockCoordinate(box.GetMin().x), muwWidthInBlocks);
    y1 = clamp(BlockCoordinate(box.GetMin().y), muwHeightInBlocks);
    x2 = clamp(BlockCoordinate(box.GetMax().x), muwWidthInBlocks);
    y2 = clamp(BlockCoordinate(box.GetMax().y), muwHeightInBlocks);
    return true;
}

// Unlike BlockRange this does not clamp: a point off the map has no block. With 10 blocks of
// width, x = 639.9 is in block 9 and x = 640 is refused, with x and y left as they were.
bool KRFastFindGrid::BlockOfPoint(const QLGeoPoint2D& point, int32_t& x, int32_t& y) const {
    // Written so that a NaN is off the map too.
    if (!(point.x >= 0.0f && point.y >= 0.0f && point.x < kBlockSize * static_cast<float>(muwWidthInBlocks) &&
          point.y < kBlockSize * static_cast<float>(muwHeightInBlocks)))
        return false;
    x = BlockCoordinate(point.x);
    y = BlockCoordinate(point.y);
    return true;
}

// Block (2, 1) spans (128, 64) to (192, 128), so neighbouring squares share their edge.
QLGeoBoundingBox2D KRFastFindGrid::BlockSquare(int32_t x, int32_t y) {
    const QLGeoPoint2D corner(static_cast<float>(kBlockSize * x), static_cast<float>(kBlockSize * y));
    return QLGeoBoundingBox2D(corner, corner + mvGridsetDiagonal);
}

// Null stands for a grid that is not ready or a number past the end. The look-ups by block treat
// it as an empty block, so a bad number gives no results and no error.
const KRgridBlock* KRFastFindGrid::GetBlock(uint32_t block) const {
    return IsReady() && block < mulNumberOfCompactBlocks ? &mpBlocks[block] : nullptr;
}

// Walks the blocks row by row, which also fixes the order in which queries meet their objects. A
// layer beyond the extra slot or an empty box visits nothing. The whole box is covered, so callers
// with a segment test each block's square themselves.
template <class Visit>
void KRFastFindGrid::ForEachBlock(uint16_t layer, const QLGeoBoundingBox2D& box, Visit visit) const {
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (layer > muwNumberOfLayers || !BlockRange(box, x1, y1, x2, y2)) return;
    for (int32_t y = y1; y <= y2; ++y)
        for (int32_t x = x1; x <= x2; ++x) visit(BlockNumber(layer, x, y), x, y);
}

// ---------------------------------------------------------------------------
// Registration

void KRFastFindGrid::EnterSector(KRSector* sector) {
    // The table is indexed by serial number, so GetSector can answer without a search and saved
    // games can store the number alone.
    const int number = sector->mswNumber;
    if (number < mArraySectors.Count()) {
        KRSector*& entry = mArraySectors[number];
        // Entering the same sector again changes nothing. A different sector under the same number
        // displaces the old one, which is kept aside for the destructor and not deleted here.
        if (entry != nullptr && entry != sector) mArrayReplacedSectors.InsertLast(entry);
        entry = sector;
    } else {
        while (mArraySectors.Count() < number) mArraySectors.InsertLast(nullptr);
        // Runs after the loop above has padded the table with nulls. With 3 entries and number 5,
        // places 3 and 4 become null and the sector lands at 5. Loops over the table must
        // therefore skip nulls.
        mArraySectors.InsertLast(sector);
    }
}

// Enters a sector in the table only, so it is found by number but by no block query. It takes the
// sector over in any case: one with a negative number is deleted here, and the caller must not
// touch it afterwards.
void KRFastFindGrid::AddSector(KRSector* sector) {
    if (sector == nullptr) return;
    if (sector->mswNumber < 0) {
        QLError(true, kSource, __LINE__, "A sector with the serial number %d cannot be filed", sector->mswNumber);
        delete sector;
        return;
    }
    EnterSector(sector);
}

// Null both for a number past the table and for a gap in it, so callers must test the result even
// when the number lies in range.
KRSector* KRFastFindGrid::GetSector(uint16_t number) const {
    return number < mArraySectors.Count() ? mArraySectors[number] : nullptr;
}

// Files a sector in the table, the layer list and the blocks. Both refusals come before
// EnterSector, so after false the caller still owns the sector and may delete it; after true the
// table owns it.
bool KRFastFindGrid::AddSector(KRSector* sector, uint16_t layer, bool record) {
    if (!CheckRegistration(layer, "sector")) return false;
    if (sector->mswNumber < 0) {
        QLError(true, kSource, __LINE__, "A sector with the serial number %d cannot be filed", sector->mswNumber);
        return false;
    }
    EnterSector(sector);
    // A sector without vertices covers no block. It stays reachable by its number alone and is
    // left out of the layer list as well.
    if (sector->Size() == 0) return true;
    if (record) mArrayLayerTemp[layer].arraySectors.InsertLast(sector);
    // The bounding box proposes blocks and the outline decides, so a slanting sector is not filed
    // in the corner blocks it never reaches. A sector whose outline changes later is not refiled.
    ForEachBlock(layer, sector->mBoundingBox, [&](uint32_t block, int32_t x, int32_t y) {
        if (sector->IsIntersecting(BlockSquare(x, y)))
            mArrayBlockTemp[static_cast<int>(block)].arraySectors.InsertLast(sector);
    });
    return true;
}

// `record` also settles ownership: the destructor deletes lines through the layer lists, so a line
// filed without it is not deleted by the grid. After false the line is still the caller's.
bool KRFastFindGrid::AddLine(KRLine* line, uint16_t layer, bool record) {
    if (!CheckRegistration(layer, "line")) return false;
    if (record) mArrayLayerTemp[layer].arrayLines.InsertLast(line);
    const QLGeoBoundingBox2D box(line->GetXMin(), line->GetYMin(), line->GetXMax(), line->GetYMax());
    ForEachBlock(layer, box, [&](uint32_t block, int32_t x, int32_t y) {
        if (line->IsIntersecting(BlockSquare(x, y)))
            mArrayBlockTemp[static_cast<int>(block)].arrayLines.InsertLast(line);
    });
    return true;
}

// The box of a single point covers one block. As BlockRange clamps, a point off the map is filed
// in the nearest edge block and not lost. Recording works as for lines and makes the grid the
// owner.
bool KRFastFindGrid::AddPoint(KRPoint* point, uint16_t layer, bool record) {
    if (!CheckRegistration(layer, "point")) return false;
    if (record) mArrayLayerTemp[layer].arrayPoints.InsertLast(point);
    ForEachBlock(layer, QLGeoBoundingBox2D(*point), [&](uint32_t block, int32_t, int32_t) {
        mArrayBlockTemp[static_cast<int>(block)].arrayPoints.InsertLast(point);
    });
    return true;
}

// Makes one line for each edge of a sector and files it. The type comes from the first test that
// matches, in the order repulsive, railroad, script, material, patch; a sector that matches none
// gets no lines, and that counts as success. `made` collects the new lines for a caller that must
// switch them later, as AddPatch does.
bool KRFastFindGrid::AddSectorLines(KRSector* sector, uint16_t layer, bool record, QLList<KRLine*>* made) {
    if (!CheckRegistration(layer, "sector border")) return false;
    const uint32_t type = sector->mulType;
    // The first row of the border table that the type matches.
    const bool repulsive = (type & kRepulsiveBorder) != 0;
    // Worked out apart from lineType, with the higher-ranking bits excluded, so that it holds
    // exactly when the script branch below is taken. The loop relies on it to choose the class of
    // line.
    const bool script = !repulsive && (type & kRailroad) == 0 && (type & kScriptSector) != 0;
    uint32_t lineType = 0;
    if (repulsive)
        lineType = kLineMotion | kLineRepulsive | ((type & kWalkable) != 0 ? uint32_t{kLineNormalSide} : 0u);
    else if ((type & kRailroad) != 0)
        lineType = kLineRailroad | kLineCrossing;
    else if (script)
        lineType = kLineScript | kLineCrossing;
    else if ((type & kMaterialSector) != 0)
        lineType = kLineMaterial | kLineCrossing;
    else if ((type & kPatchSector) != 0 && (type & kGridMotionLayerBit) == 0)
        lineType = kLinePatch | kLineCrossing | ((type & kWalkable) != 0 ? uint32_t{kLineNormalSide} : 0u);
    // Recognised by the finished line type, since only the last branch produces these two values.
    // A patch sector that is also repulsive has taken an earlier branch and is not counted as a
    // patch here.
    const bool patch = lineType == (kLinePatch | kLineCrossing) || lineType == (kLinePatch | kLineCrossing | kLineNormalSide);
    if (lineType == 0) return true;
    const unsigned count = sector->Size();
    for (unsigned i = 0; i < count; ++i) {
        // The edges from the last vertex to vertex 0, then in vertex order.
        const QLGeoPoint2D& from = sector->Get(i == 0 ? count - 1 : i - 1);
        const QLGeoPoint2D& to = sector->Get(i);
        KRLine* line = nullptr;
        if (repulsive) {
            auto* border = new KRRepulsiveLine(from, to, kBorderInner, kBorderWidth);
            // The type goes in before InitializeNormal is called, because it carries the bit that
            // chooses the side of the normal. CreateRepulsiveLines keeps the same order.
            border->mulType = lineType;
            border->mswSectorNumber = sector->mswNumber;
            border->InitializeNormal();
            line = border;
        } else if (script) {
            auto* border = new KRLineScript;
            border->p1 = from;
            border->p2 = to;
            border->mulType = lineType;
            // Null when a sector carries the script bit without being a KRSectorScript, so readers
            // of the line must allow for that.
            border->mpSectorScript = dynamic_cast<KRSectorScript*>(sector);
            line = border;
        } else if (patch) {
            auto* border = new KRLinePatch;
            border->p1 = from;
            border->p2 = to;
            border->mulType = lineType;
            if (auto* area = dynamic_cast<KRSectorPatch*>(sector)) border->mpPatch = area->mpPatch;
            line = border;
        } else {
            line = new KRLine;
            line->p1 = from;
            line->p2 = to;
            line->mulType = lineType;
            // Only the plain lines, those of railroad and material sectors, are given their owner
            // here. GetSectorLines compares this pointer and so finds lines of these two kinds.
            line->mpOwnerSector = sector;
        }
        // Copied once. Queries look at the line's own flag and not at the sector's, so whoever
        // switches the sector later has to switch its lines as well.
        line->mbActive = sector->mbActive;
        // A refused line is deleted here, as it has entered no list. The lines of earlier edges
        // stay filed.
        if (!AddLine(line, layer, record)) {
            delete line;
            return false;
        }
        if (made != nullptr) made->InsertLast(line);
    }
    return true;
}

// Returns a point for a corner that sticks out into walkable ground and null for the others. Going
// (0,0), (10,0), (10,10), the edges are (10,0) and (0,10) and their determinant is 100: an
// obstacle gets a point there and a walkable area does not. The test assumes that outlines run in
// one direction. The caller owns the point.
KRRepulsivePoint* KRFastFindGrid::MakeCornerPoint(const KRSector& sector, unsigned corner) {
    const unsigned count = sector.Size();
    const QLGeoPoint2D& previous = sector.Get(corner == 0 ? count - 1 : corner - 1);
    const QLGeoPoint2D& vertex = sector.Get(corner);
    const QLGeoPoint2D& next = sector.Get(corner + 1 == count ? 0 : corner + 1);
    const QLGeoVector2D incoming = vertex - previous;
    const QLGeoVector2D outgoing = next - vertex;
    const float det = incoming.Det(outgoing);
    const bool walkable = (sector.mulType & kWalkable) != 0;
    // The comparisons are negated so that a determinant of 0, a straight or doubled corner, gives
    // no point, and neither does one that is not a number.
    if (walkable ? !(det < 0.0f) : !(det > 0.0f)) return nullptr;
    QLGeoPoint2D position = vertex;
    auto* point = new KRRepulsivePoint(position, kBorderInner, kBorderWidth);
    // The normals of the two edges that meet at the corner bound the field in which the point
    // acts. They are passed at the length of their edges, not made unit.
    point->SetActionField(incoming.GetNormal(false), outgoing.GetNormal(false));
    return point;
}

// The last argument is not used: points are recorded in the layer list in any case, so the
// destructor deletes them. Outlines of fewer than 3 vertices have no corners to speak of and
// succeed without a point.
bool KRFastFindGrid::AddSectorPoints(KRSector* sector, uint16_t layer, bool) {
    if (!CheckRegistration(layer, "sector corner")) return false;
    const unsigned count = sector->Size();
    if (count < 3) return true;
    // Corners from vertex 1 on, vertex 0 last.
    for (unsigned k = 1; k <= count; ++k) {
        KRRepulsivePoint* point = MakeCornerPoint(*sector, k == count ? 0 : k);
        if (point != nullptr && !AddPoint(point, layer, true)) {
            delete point;
            return false;
        }
    }
    return true;
}

// Picks the same corners in the same order as AddSectorPoints, but hands the points to the caller
// and files nothing. They are not in any grid list, so the grid will not delete them.
void KRFastFindGrid::CreateRepulsivePoints(QLList<KRRepulsivePoint*>& points, KRSector* sector) {
    const unsigned count = sector->Size();
    if (count < 3) return;
    for (unsigned k = 1; k <= count; ++k)
        if (KRRepulsivePoint* point = MakeCornerPoint(*sector, k == count ? 0 : k)) points.InsertLast(point);
}

// The counterpart of CreateRepulsivePoints for edges. The lines go to the caller's list and into
// no block. The type bits set by the constructor are kept and only the side of the normal is
// added, before InitializeNormal is called.
void KRFastFindGrid::CreateRepulsiveLines(QLList<KRRepulsiveLine*>& lines, KRSector* sector) {
    const unsigned count = sector->Size();
    for (unsigned i = 0; i < count; ++i) {
        auto* line = new KRRepulsiveLine(sector->Get(i == 0 ? count - 1 : i - 1), sector->Get(i), kBorderInner,
                                         kBorderWidth);
        if ((sector->mulType & kWalkable) != 0) line->mulType |= kLineNormalSide;
        line->mbActive = sector->mbActive;
        line->InitializeNormal();
        lines.InsertLast(line);
    }
}

// ---------------------------------------------------------------------------
// Finalize

bool KRFastFindGrid::Finalize() {
    // Ends the loading period. The growable lists are checked, packed and dropped, then the doors
    // are linked, the night shadows prepared and the doors tested. A failure in the checks returns
    // before anything is built, so the load-time lists remain and the destructor still finds the
    // objects there.
    if (!IsLoading()) {
        QLError(true, kSource, __LINE__, "The grid is finalized %s",
                mbFinalized ? "twice" : "before the motion hunk sized it");
        return false;
    }
    // Every list must fit its 16-bit count before anything is built.
    for (const KRgridBlockTemp& block : mArrayBlockTemp)
        if (!FitsCompact(block.arrayPoints, "points") || !FitsCompact(block.arrayLines, "lines") ||
            !FitsCompact(block.arraySectors, "sectors") || !FitsCompact(block.arrayObstacles, "sight obstacles") ||
            !FitsCompact(block.arrayMasks, "masks"))
            return false;
    for (const KRgridLayerTemp& layer : mArrayLayerTemp)
        if (!FitsCompact(layer.arrayPoints, "points") || !FitsCompact(layer.arrayLines, "lines") ||
            !FitsCompact(layer.arraySectors, "sectors") || !FitsCompact(layer.arrayObstacles, "sight obstacles") ||
            !FitsCompact(layer.arrayMasks, "masks") || !FitsCompact(layer.arrayPatches, "patches"))
            return false;

    mulNumberOfCompactBlocks = static_cast<uint32_t>(mArrayBlockTemp.Count());
    mpBlocks = new KRgridBlock[mulNumberOfCompactBlocks];
    for (uint32_t i = 0; i < mulNumberOfCompactBlocks; ++i) {
        const KRgridBlockTemp& from = mArrayBlockTemp[static_cast<int>(i)];
        KRgridBlock& to = mpBlocks[i];
        Compact(from.arrayPoints, to.mPoints);
        Compact(from.arrayLines, to.mLines);
        Compact(from.arraySectors, to.mSectors);
        Compact(from.arrayObstacles, to.mObstacles);
        Compact(from.arrayMasks, to.mMasks);
    }
    mpLayers = new KRgridLayer[muwNumberOfLayers + 1];
    for (int i = 0; i <= muwNumberOfLayers; ++i) {
        const KRgridLayerTemp& from = mArrayLayerTemp[i];
        KRgridLayer& to = mpLayers[i];
        Compact(from.arrayPoints, to.mPoints);
        Compact(from.arrayLines, to.mLines);
        Compact(from.arraySectors, to.mSectors);
        Compact(from.arrayObstacles, to.mObstacles);
        Compact(from.arrayMasks, to.mMasks);
        Compact(from.arrayPatches, to.mPatches);
    }
    // Only the lists of pointers go; the objects live on in the compact lists and the owning
    // tables. From here on Serialize and the destructor take the layers from mpLayers.
    mArrayBlockTemp.Destroy();
    mArrayLayerTemp.Destroy();
    // Has to be set before CheckDoors. Its position tests go through GetLines, which finds no
    // lines until the grid is ready, so every spot on the map would seem free.
    mbFinalized = true;

    // Takes each pair of doors once: with three doors the calls are 0 with 1, 0 with 2 and 1 with
    // 2. The work grows with the square of the number of doors, which is acceptable once per load.
    for (int i = 0; i < mArrayDoors.Count(); ++i)
        for (int j = i + 1; j < mArrayDoors.Count(); ++j) mArrayDoors[i]->Link(mArrayDoors[j]);
    const KREngineInterface* engine = KREngineInterface::mpEngineInterface;
    // By day, or without an engine, the shadow sectors stay as they were loaded.
    if (engine != nullptr && engine->IsNight())
        for (KRSector* sector : mArraySectors)
            if (sector != nullptr && (sector->mulType & KRsectorTypeShadow) != 0)
                if (auto* shadow = dynamic_cast<KRSectorShadow*>(sector)) shadow->Initialize(*this);
    CheckDoors();
    return true;
}

// Reports doors at whose ends the first character would not fit. It writes messages only; neither
// doors nor grid change, and a bad door does not stop the loading.
void KRFastFindGrid::CheckDoors() const {
    // Without the first character there are no boxes to test with.
    const KREngineInterface* engine = KREngineInterface::mpEngineInterface;
    QLGeoBoundingBox2D upright, lying;
    if (engine == nullptr || !engine->GetFirstCharacterMoveBoxes(upright, lying)) return;
    auto at = [](const QLGeoBoundingBox2D& box, const QLGeoPoint2D& point) {
        // The character's boxes are relative to its own position, so adding the door point puts
        // them in place on the map.
        return box + QLGeoVector2D(point.x, point.y);
    };
    auto isBuilding = [](const KRSector* sector) {
        return sector != nullptr && (sector->mulType & KRsectorTypeBuilding) != 0;
    };
    for (const KRDoor* door : mArrayDoors) {
        struct Side {
            const KRSector* sector;
            QLGeoPoint2D point;
            uint16_t layer;
            const char* name;
        };
        const Side sides[2] = {{door->mpSecondSector, door->mSecondPoint, door->muwSecondLayer, "IN"},
                               {door->mpFirstSector, door->mFirstPoint, door->muwFirstLayer, "OUT"}};
        const uint32_t kind = door->mulKind;
        // Doors of these kinds are tested with the upright box only, the plain kinds below with
        // the lying box as well. Any other kind is skipped.
        const bool lift = kind == 1 || kind == 2 || kind == 4 || kind == 5;
        const bool plain = kind == 0 || kind == 3;
        if (!lift && !plain) continue;
        for (const Side& side : sides) {
            const float x = side.point.x, y = side.point.y;
            if (isBuilding(side.sector)) {
                if (plain)
                    QLError(false, kSource, __LINE__, "Door invalid (GATE/DEFAULT member of building) (%f,%f) !", x, y);
                // A side that leads into a building has no map position to test. For a plain door
                // that is itself worth a message.
                continue;
            }
            if (!IsPositionAutorized(at(upright, side.point), side.layer))
                QLError(false, kSource, __LINE__, "Door invalid (%s, UPRIGHT) (%f,%f) !", side.name, x, y);
            if (!plain) continue;
            QLGeoBoundingBox2D box = at(lying, side.point);
            // FindAutorizedPosition moves `box`, and its new centre is offered in the message. If
            // no free place turns up, a door that fails the lying test is not mentioned.
            if (!IsPositionAutorized(box, side.layer) && FindAutorizedPosition(box, side.layer)) {
                const QLGeoPoint2D centre = box.GetCenter();
                QLError(false, kSource, __LINE__, "Door invalid (%s, LYING) (%f,%f) Try : (%f,%f) !", side.name, x, y,
                        centre.x, centre.y);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Sector look-ups

void KRFastFindGrid::GetSectors(QLListUnique<KRSector*>& list, uint32_t block, uint32_t type) const {
    if (const KRgridBlock* lists = GetBlock(block)) AddActive(list, lists->mSectors, type);
}

// Gives the sectors of all blocks under the box. They are not tested against the box itself, so a
// sector near it may be among them and callers must test more closely.
void KRFastFindGrid::GetSectors(QLListUnique<KRSector*>& list, uint16_t layer, const QLGeoBoundingBox2D& box,
                                uint32_t type) const {
    if (!IsReady()) return;
    ForEachBlock(layer, box, [&](uint32_t block, int32_t, int32_t) { GetSectors(list, block, type); });
}

// The box of a slanting segment covers many blocks the segment never enters: from (0,0) to
// (300,300) it spans 5 by 5 blocks. Testing each square leaves those along the line. The sectors
// themselves are not tested against the segment.
void KRFastFindGrid::GetSectors(QLListUnique<KRSector*>& list, uint16_t layer, const QLGeoSegment2D& segment,
                                uint32_t type) const {
    if (!IsReady()) return;
    ForEachBlock(layer, QLGeoBoundingBox2D(segment), [&](uint32_t block, int32_t x, int32_t y) {
        if (BlockSquare(x, y).IsIntersecting(segment)) GetSectors(list, block, type);
    });
}

// Reads the block lists directly and so returns inactive lines too, unlike the other line queries.
// That lets a caller find the lines of a sector that is switched off.
void KRFastFindGrid::GetSectorLines(QLListUnique<KRLine*>& list, uint16_t layer, KRSector* sector) const {
    if (!IsReady()) return;
    ForEachBlock(layer, sector->mBoundingBox, [&](uint32_t block, int32_t, int32_t) {
        const KRgridList<KRLine>& lines = mpBlocks[block].mLines;
        for (int i = 0; i < lines.muwCount; ++i)
            if (lines.mpItems[i]->mpOwnerSector == sector) list.InsertLast(lines.mpItems[i]);
    });
}

// Returns the sector's number, kNothing when no motion sector holds the point, or kInsideObstacle.
// `out` counts only when the result is a number: before an obstacle is met it may already have
// been set to the walkable area around it, and when nothing is found it keeps its old value.
int16_t KRFastFindGrid::GetSector(const QLGeoPoint2D& point, uint16_t layer, KRSector*& out) const {
    int32_t x = 0, y = 0;
    if (!IsReady() || layer > muwNumberOfLayers || !BlockOfPoint(point, x, y)) return kNothing;
    QLListUnique<KRSector*> candidates;
    GetSectors(candidates, BlockNumber(layer, x, y), kMotionSector);
    if (candidates.IsEmpty()) return kNothing;
    // Patch, lift and door sectors lie over the motion areas: the first
    // that holds the point is the answer.
    for (int i = 0; i < candidates.Count();) {
        KRSector* sector = candidates[i];
        if ((sector->mulType & (kPatchSector | kLift | kDoorSector)) == 0) {
            ++i;
            continue;
        }
        if (Contains(*sector, point)) {
            out = sector;
            return sector->mswNumber;
        }
        // It missed the point, so the second loop need not test it again. The index stays, because
        // the next candidate has moved up.
        candidates.Delete(i);
    }
    int16_t found = kNothing;
    for (KRSector* sector : candidates) {
        if (!Contains(*sector, point)) continue;
        // An obstacle outranks any walkable area holding the same point, and so the loop cannot
        // stop at the first area it finds. If several walkable areas hold the point, the last one
        // is returned.
        if ((sector->mulType & kWalkable) == 0) return kInsideObstacle;
        out = sector;
        found = sector->mswNumber;
    }
    return found;
}

// Looks on other layers only when the given one answers with an obstacle; a plain miss is returned
// as it is. `layer` changes only when another layer gives the answer, and there too kNothing ends
// the search.
int16_t KRFastFindGrid::GetSector(const QLGeoPoint2D& point, KRSector*& out, uint16_t& layer) const {
    const int16_t first = GetSector(point, layer, out);
    if (first != kInsideObstacle) return first;
    // Layers above (not the lift layer), then below.
    for (int other = layer + 1; other <= muwNumberOfLayers - 2; ++other) {
        const int16_t result = GetSector(point, static_cast<uint16_t>(other), out);
        if (result != kInsideObstacle) {
            layer = static_cast<uint16_t>(other);
            return result;
        }
    }
    for (int other = layer - 1; other >= 0; --other) {
        const int16_t result = GetSector(point, static_cast<uint16_t>(other), out);
        if (result != kInsideObstacle) {
            layer = static_cast<uint16_t>(other);
            return result;
        }
    }
    return kInsideObstacle;
}

// Goes from the top layer down, the lifts first, and takes the first layer with anything at the
// point, an obstacle included. What lies on top hides what is below.
int16_t KRFastFindGrid::GetSectorScreen(const QLGeoPoint2D& point, KRSector*& out, uint16_t& layer) const {
    for (int other = muwNumberOfLayers - 1; other >= 0; --other) {
        const int16_t result = GetSector(point, static_cast<uint16_t>(other), out);
        if (result != kNothing) {
            layer = static_cast<uint16_t>(other);
            return result;
        }
    }
    // With nothing at all on any layer the result is kInsideObstacle, so only the layer value
    // 0xFFFF tells this from a real obstacle.
    layer = 0xFFFF;
    return kInsideObstacle;
}

// Passes over obstacles and misses and takes the topmost sector that has both the walkable and the
// border bit. `out` and `layer` are written only on success; the local pointer keeps rejected
// finds away from the caller.
int16_t KRFastFindGrid::GetSectorScreenAccessible(const QLGeoPoint2D& point, KRSector*& out, uint16_t& layer) const {
    for (int other = muwNumberOfLayers - 1; other >= 0; --other) {
        KRSector* found = nullptr;
        const int16_t result = GetSector(point, static_cast<uint16_t>(other), found);
        if (result >= 0 && found != nullptr && (found->mulType & (kWalkable | kRepulsiveBorder)) == 3) {
            out = found;
            layer = static_cast<uint16_t>(other);
            return result;
        }
    }
    return kInsideObstacle;
}

// Returns the second find from the top, which is what the topmost one covers. With finds on layers
// 3 and 1, the answer is that of layer 1. If there is only one, its own result and layer are
// returned, and if there is none, kNothing with `layer` unchanged.
int16_t KRFastFindGrid::GetSectorScreenHidden(const QLGeoPoint2D& point, KRSector*& out, uint16_t& layer) const {
    bool top = false;
    int16_t topResult = kNothing;
    for (int other = muwNumberOfLayers - 1; other >= 0; --other) {
        const int16_t result = GetSector(point, static_cast<uint16_t>(other), out);
        if (result == kNothing) continue;
        layer = static_cast<uint16_t>(other);
        if (top) return result;
        top = true;
        topResult = result;
    }
    return topResult;
}

KRSector* KRFastFindGrid::FindMotionSector(const QLGeoPoint2D&, uint16_t) const {
    // Nothing calls it, and the walk it stands for answers no sector.
    return nullptr;
}

// ---------------------------------------------------------------------------
// Points and lines

void KRFastFindGrid::GetPoints(QLListUnique<KRPoint*>& list, uint32_t block, uint32_t type) const {
    if (const KRgridBlock* lists = GetBlock(block)) AddActive(list, lists->mPoints, type);
}

void KRFastFindGrid::GetLines(QLListUnique<KRLine*>& list, uint32_t block, uint32_t type) const {
    if (const KRgridBlock* lists = GetBlock(block)) AddActive(list, lists->mLines, type);
}

void KRFastFindGrid::GetPoints(QLListUnique<KRPoint*>& list, uint16_t layer, const QLGeoBoundingBox2D& box,
                               uint32_t type) const {
    if (!IsReady()) return;
    ForEachBlock(layer, box, [&](uint32_t block, int32_t, int32_t) { GetPoints(list, block, type); });
    // Moving elements are filed in no block, so their points are asked for separately. Those are
    // tested against the box, while the filed points are returned for the whole blocks.
    if ((type & kPointRepulsive) != 0) GetMobilePoints(list, layer, box, type);
}

// Blocks reach beyond the box, so the gathered lines are tested against it at the end. Only lines
// added by this call are tested; what the list held before stays, which lets callers gather from
// several queries.
void KRFastFindGrid::GetLines(QLListUnique<KRLine*>& list, uint16_t layer, const QLGeoBoundingBox2D& box,
                              uint32_t type) const {
    if (!IsReady()) return;
    const int first = list.Count();
    ForEachBlock(layer, box, [&](uint32_t block, int32_t, int32_t) { GetLines(list, block, type); });
    KeepFrom(list, first, [&](KRLine* line) { return line->IsIntersecting(box); });
}

// The squares are tested first to skip blocks beside the segment, then the lines themselves, since
// a block on the way may hold lines the segment does not touch.
void KRFastFindGrid::GetLines(QLListUnique<KRLine*>& list, uint16_t layer, const QLGeoSegment2D& segment,
                              uint32_t type) const {
    if (!IsReady()) return;
    const int first = list.Count();
    ForEachBlock(layer, QLGeoBoundingBox2D(segment), [&](uint32_t block, int32_t x, int32_t y) {
        if (BlockSquare(x, y).IsIntersecting(segment)) GetLines(list, block, type);
    });
    KeepFrom(list, first, [&](KRLine* line) { return line->IsIntersecting(segment); });
}

// Gathers just as the segment form of GetLines does and differs in the last test, which is
// IsCrossed and not IsIntersecting.
void KRFastFindGrid::GetLinesCrossed(QLListUnique<KRLine*>& list, uint16_t layer, const QLGeoSegment2D& segment,
                                     uint32_t type) const {
    if (!IsReady()) return;
    const int first = list.Count();
    ForEachBlock(layer, QLGeoBoundingBox2D(segment), [&](uint32_t block, int32_t x, int32_t y) {
        if (BlockSquare(x, y).IsIntersecting(segment)) GetLines(list, block, type);
    });
    KeepFrom(list, first, [&](KRLine* line) { return line->IsCrossed(segment); });
}

// ---------------------------------------------------------------------------
// Moving elements

void KRFastFindGrid::GetMobilePoints(QLListUnique<KRPoint*>& list, uint16_t layer, const QLGeoBoundingBox2D& box,
                                     uint32_t) const {
    // Moving elements are walked one by one, because filing them in blocks would mean refiling
    // them on every move. Without an engine there are none. The type argument is not looked at.
    const KREngineInterface* engine = KREngineInterface::mpEngineInterface;
    if (engine == nullptr) return;
    for (int i = 0; i < engine->GetNumberOfMobiles(); ++i) {
        const KRMobileInterface* mobile = engine->GetMobile(i);
        if (mobile == nullptr || mobile->GetMobileLayer() != layer || !mobile->GetSightObstacleBox().IsIntersecting(box))
            continue;
        for (KRRepulsivePoint* point : mobile->GetMobileRepulsivePoints())
            if (box.IsInside_p(*point)) list.InsertLast(point);
    }
}

// Uses the box of the moving sector, while GetMobilePoints uses the sight obstacle's box. GetLines
// does not call this, so a caller that must heed vehicles has to add their lines itself, as
// IsReachableThick does for its mobile form.
void KRFastFindGrid::GetMobileLines(QLListUnique<KRLine*>& list, uint16_t layer, const QLGeoBoundingBox2D& box,
                                    uint32_t) const {
    const KREngineInterface* engine = KREngineInterface::mpEngineInterface;
    if (engine == nullptr) return;
    for (int i = 0; i < engine->GetNumberOfMobiles(); ++i) {
        const KRMobileInterface* mobile = engine->GetMobile(i);
        if (mobile == nullptr || mobile->GetMobileLayer() != layer || !mobile->GetMovingSectorBox().IsIntersecting(box))
            continue;
        for (KRRepulsiveLine* line : mobile->GetMobileRepulsiveLines())
            if (line->IsIntersecting(box)) list.InsertLast(line);
    }
}

// Appends to the three lists without clearing them. An element is listed once however many of its
// lines and points meet the box, and not at all if only its outer box does. The answer tells
// whether this call added an element.
bool KRFastFindGrid::GetMobileRepulsiveObjects(QLList<KRElement*>& elements, QLList<KRRepulsivePoint*>& points,
                                               QLList<KRRepulsiveLine*>& lines, uint16_t layer,
                                               const QLGeoBoundingBox2D& box) const {
    const KREngineInterface* engine = KREngineInterface::mpEngineInterface;
    if (engine == nullptr) return false;
    bool any = false;
    for (int i = 0; i < engine->GetNumberOfMobiles(); ++i) {
        KRMobileInterface* mobile = engine->GetMobile(i);
        if (mobile == nullptr || mobile->GetMobileLayer() != layer || !mobile->GetSightObstacleBox().IsIntersecting(box))
            continue;
        bool hit = false;
        for (KRRepulsiveLine* line : mobile->GetMobileRepulsiveLines())
            if (line->IsIntersecting(box)) {
                lines.InsertLast(line);
                hit = true;
            }
        for (KRRepulsivePoint* point : mobile->GetMobileRepulsivePoints())
            if (box.IsInside_p(*point)) {
                points.InsertLast(point);
                hit = true;
            }
        if (hit) {
            elements.InsertLast(mobile->GetMobileElement());
            any = true;
        }
    }
    return any;
}

// ---------------------------------------------------------------------------
// Position tests

bool KRFastFindGrid::IsPositionAutorized(const QLGeoBoundingBox2D& box, uint16_t layer) const {
    // A position is free when the box meets the map and no active motion line touches it. Borders
    // alone are looked at. The grid has to be finalized first, because before that no lines are
    // found and the answer says nothing.
    if (!mMapBox.IsIntersecting(box)) return false;
    QLListUnique<KRLine*> lines;
    GetLines(lines, layer, box, kLineMotion);
    return lines.IsEmpty();
}

// Pushes the box clear of motion lines and moves it in place. The box may have been moved even
// when the answer is false, so a caller that needs the old one must keep a copy.
bool KRFastFindGrid::FindAutorizedPosition(QLGeoBoundingBox2D& box, uint16_t layer) const {
    if (!IsReady() || !box.IsSomewhere()) return false;
    if (!mMapBox.IsIntersecting(box)) {
        const QLGeoPoint2D& low = box.GetMin();
        const QLGeoPoint2D& high = box.GetMax();
        const QLGeoPoint2D& mapHigh = mMapBox.GetMax();
        // Brings a box that lies off the map back to its edge. One from 700 to 720 on a map ending
        // at 639 moves by -(720 - 639) = -81 and then covers 619 to 639. On the low side the lower
        // edge is moved to 0. An axis on which the box already reaches the map gets no move.
        const float dx = high.x < 0.0f ? -low.x : low.x > mapHigh.x ? -(high.x - mapHigh.x) : 0.0f;
        const float dy = high.y < 0.0f ? -low.y : low.y > mapHigh.y ? -(high.y - mapHigh.y) : 0.0f;
        box += QLGeoVector2D(dx, dy);
    }
    for (int pass = 0; pass < kMaximumPushes; ++pass) {
        // Gathered anew on each pass, because the pushes of the last pass may have brought the box
        // to other lines. Finding none is what ends the search with success.
        QLListUnique<KRLine*> lines;
        GetLines(lines, layer, box, kLineMotion);
        if (lines.IsEmpty()) return true;
        for (KRLine* line : lines) {
            const QLGeoPoint2D p = line->p1;
            const QLGeoVector2D n = LineNormal(*line);
            // Only lines with the box's centre on the side of their normal push it. A box whose
            // centre is already behind a line is not dragged across by that line.
            if (!(n * (box.GetCenter() - p) > 0.0f)) continue;
            for (int corner = 0; corner < 4; ++corner) {
                const QLGeoPoint2D& low = box.GetMin();
                const QLGeoPoint2D& high = box.GetMax();
                // Read from the box at each turn, so that a later corner takes account of the push
                // made for an earlier one.
                const QLGeoPoint2D c = corner == 0   ? low
                                       : corner == 1 ? high
                                       : corner == 2 ? QLGeoPoint2D(high.x, low.y)
                                                     : QLGeoPoint2D(low.x, high.y);
                // How far the corner lies behind the endless line through p1. A corner less than
                // 0.1 in front, on it or behind is moved to 1 unit in front. With the line at x =
                // 0, normal (1, 0) and a corner at x = -3, d is 3 and the box moves by 4, which
                // puts the corner at x = 1.
                const float d = n * (p - c);
                if (d > -0.1f) box += (d + 1.0f) * n;
            }
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// Hunk readers

int KRFastFindGrid::LoadElevationLinesFromFile(QLRecordReader& hunk) {
    // Reads a count and that many lines, each followed by the layer it lies on. The answer is the
    // number of bytes read, or -1 on failure. Lines filed before a failure stay with the grid;
    // only the one in hand is deleted.
    uint32_t version = 0;
    uint16_t count = 0;
    // The version is not compared with any expected value.
    if (!hunk.Read(version) || !hunk.Read(count)) return -1;
    if (!hunk.CheckCount(count, KRElevationLine::kRecordSize + 2, "elevation lines")) return -1;
    // The 4 bytes of the version and the 2 of the count read so far.
    int bytes = 6;
    for (unsigned i = 0; i < count; ++i) {
        auto* line = new KRElevationLine;
        const int read = line->LoadFromFile(hunk, this);
        uint16_t layer = 0;
        if (read < 0 || !hunk.Read(layer)) {
            delete line;
            return -1;
        }
        if (layer > muwNumberOfLayers) {
            delete line;
            hunk.Fail("elevation line %u lies on layer %u of a grid of %u layers", i, layer, muwNumberOfLayers);
            return -1;
        }
        if (!AddLine(line, layer, true)) {
            delete line;
            hunk.Fail("elevation line %u cannot be filed", i);
            return -1;
        }
        bytes += read + 2;
    }
    return bytes;
}

// ---------------------------------------------------------------------------
// Sight obstacles and masks

bool KRFastFindGrid::AddObstacle(KRSightObstacle* obstacle, uint16_t, bool record) {
    // Sight obstacles always go to layer 0.
    if (!CheckRegistration(0, "sight obstacle")) return false;
    // Recording makes the grid the owner: the destructor deletes obstacles through
    // marrayLoadedSightObstacles. The position there matters too, because material groups name an
    // obstacle by it and FindSightObstacle tries it first.
    if (record) {
        mArrayLayerTemp[0].arrayObstacles.InsertLast(obstacle);
        marrayLoadedSightObstacles.InsertLast(obstacle);
    }
    ForEachBlock(0, obstacle->mBoundingBox, [&](uint32_t block, int32_t x, int32_t y) {
        if (obstacle->mPolygon.IsIntersecting(BlockSquare(x, y)))
            mArrayBlockTemp[static_cast<int>(block)].arrayObstacles.InsertLast(obstacle);
    });
    return true;
}

bool KRFastFindGrid::AddPatch(KRPatch* patch, uint16_t layer, bool record) {
    if (!CheckRegistration(layer, "patch")) return false;
    // The patch belongs to the grid from here on, so a caller must not delete it when false is
    // returned for one of its sectors. Only the refusal in the line above leaves it with the
    // caller.
    mArrayPatches.InsertLast(patch);
    if (record) mArrayLayerTemp[layer].arrayPatches.InsertLast(patch);
    // Failures are gathered and do not end the loop. Each call stands to the left of `&& filed`,
    // so it runs even after an earlier one has failed.
    bool filed = true;
    const std::pair<QLList<KRSector*>*, QLList<KRLine*>*> lists[] = {
        {&patch->mlistSectorsUnapplied, &patch->mlistLinesUnapplied},
        {&patch->mlistSectorsApplied, &patch->mlistLinesApplied}};
    for (const auto& [sectors, lines] : lists) {
        // Starts again for each of the two states. Three obstacle copies of one state go to layers
        // 0, 1 and 2, and those of the other state begin at layer 0 again.
        uint16_t obstacles = 0;
        for (KRSector* sector : *sectors) {
            // Each obstacle copy stands on a layer of its own. Its border
            // stops walkers (the path finder and the position tests read
            // only motion lines) and is switched with the patch's state.
            if ((sector->mulType & KRsectorTypeObstacle) == KRsectorTypeObstacle) {
                const uint16_t on = obstacles++;
                const bool sectorFiled = AddSector(sector, on, true);
                filed = sectorFiled && filed;
                // The patch's own line list is handed over to collect the new lines, so that the
                // patch can switch them when it changes state.
                if (sectorFiled) filed = AddSectorLines(sector, on, true, lines) && filed;
            } else {
                filed = AddSector(sector, layer, true) && filed;
            }
        }
    }
    if (KRSector* trigger = patch->mpTriggerSector) {
        // The patch's own layer is used for the trigger. Its border lines are made only if it has
        // the extra type bit.
        filed = AddSector(trigger, layer, true) && filed;
        if ((trigger->mulType & KRsectorTypeExtra) != 0) filed = AddSectorLines(trigger, layer, true) && filed;
    }
    // The second trigger area is only named by its patch.
    if (patch->mpSecondTriggerSector != nullptr && patch->mpSecondTriggerSector->mswNumber >= 0)
        EnterSector(patch->mpSecondTriggerSector);
    return filed;
}

// Files by bounding box alone, as a mask's exact shape is tested at query time. Passing false for
// `record` lets the same mask be filed on a second layer without the destructor meeting it twice.
bool KRFastFindGrid::AddMask(KRMask* mask, uint16_t layer, bool record) {
    if (!CheckRegistration(layer, "mask")) return false;
    if (record) mArrayLayerTemp[layer].arrayMasks.InsertLast(mask);
    ForEachBlock(layer, mask->mBoundingBox, [&](uint32_t block, int32_t, int32_t) {
        mArrayBlockTemp[static_cast<int>(block)].arrayMasks.InsertLast(mask);
    });
    return true;
}

void KRFastFindGrid::GetObstacles(QLListUnique<KRSightObstacle*>& list, uint32_t block, uint32_t type) const {
    if (const KRgridBlock* lists = GetBlock(block)) AddActive(list, lists->mObstacles, type);
}

void KRFastFindGrid::GetMasks(QLListUnique<KRMask*>& list, uint32_t block, uint32_t type) const {
    if (const KRgridBlock* lists = GetBlock(block)) AddActive(list, lists->mMasks, type);
}

// Keeps an obstacle when its bounding box meets the query box. The footprint and the heights are
// left to the caller.
void KRFastFindGrid::GetObstacles(QLListUnique<KRSightObstacle*>& list, uint16_t layer, const QLGeoBoundingBox2D& box,
                                  uint32_t type) const {
    if (!IsReady()) return;
    const int first = list.Count();
    ForEachBlock(layer, box, [&](uint32_t block, int32_t, int32_t) { GetObstacles(list, block, type); });
    // The obstacles of moving elements are in no block and are added for sight and projectile
    // queries. They come before the last filter, so they are held to the same test.
    if ((type & (KRsightObstacleProjectiles | KRsightObstacleSight)) != 0) GetMobileObstacles(list, layer, box, type);
    KeepFrom(list, first, [&](KRSightObstacle* obstacle) { return obstacle->mBoundingBox.IsIntersecting(box); });
}

// The query behind the ray tests. As in the box form, the result is narrowed by bounding boxes
// only, so IsReachable and ImpactSearch still have to test outline and planes.
void KRFastFindGrid::GetObstacles(QLListUnique<KRSightObstacle*>& list, uint16_t layer,
                                  const QLGeoSegment2D& segment, uint32_t type) const {
    if (!IsReady()) return;
    const int first = list.Count();
    ForEachBlock(layer, QLGeoBoundingBox2D(segment), [&](uint32_t block, int32_t x, int32_t y) {
        if (BlockSquare(x, y).IsIntersecting(segment)) GetObstacles(list, block, type);
    });
    if ((type & (KRsightObstacleProjectiles | KRsightObstacleSight)) != 0)
        GetMobileObstacles(list, layer, segment, type);
    KeepFrom(list, first, [&](KRSightObstacle* obstacle) { return obstacle->mBoundingBox.IsIntersecting(segment); });
}

namespace {

// The mask query shared by the forms: masks of a type in the box's blocks,
// kept when their box meets the box and `covers` holds.
template <class Covers>
void MasksOver(const KRFastFindGrid& grid, QLListUnique<KRMask*>& list, uint16_t layer, const QLGeoBoundingBox2D& box,
               uint32_t type, Covers covers) {
    // Applies the cheap box test before `covers`, which may have to look into the mask's picture.
    // Entries that the list held before the call are not tested.
    if (!grid.IsReady()) return;
    const int first = list.Count();
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (layer > grid.muwNumberOfLayers || !grid.BlockRange(box, x1, y1, x2, y2)) return;
    for (int32_t y = y1; y <= y2; ++y)
        for (int32_t x = x1; x <= x2; ++x) grid.GetMasks(list, grid.BlockNumber(layer, x, y), type);
    KeepFrom(list, first, [&](KRMask* mask) { return mask->mBoundingBox.IsIntersecting(box) && covers(*mask); });
}

}  // namespace

// Judges the whole box by its centre: a mask that covers only an edge of it is not returned.
void KRFastFindGrid::GetMasksAppliedToBoxCenter(QLListUnique<KRMask*>& list, uint16_t layer,
                                                const QLGeoBoundingBox2D& box) const {
    const QLGeoPoint2D centre = box.GetCenter();
    MasksOver(*this, list, layer, box, KRmaskCharacter,
              [&](const KRMask& mask) { return mask.IsAppliedToPointCharacter(centre); });
}

void KRFastFindGrid::GetMasksAppliedToCharacter(QLListUnique<KRMask*>& list, uint16_t layer,
                                                const QLGeoBoundingBox2D& box, const QLGeoPoint2D& point) const {
    MasksOver(*this, list, layer, box, KRmaskCharacter,
              [&](const KRMask& mask) { return mask.IsAppliedToPointCharacter(point); });
}

void KRFastFindGrid::GetMasksAppliedToPoint(QLListUnique<KRMask*>& list, uint16_t layer, const QLGeoBoundingBox2D& box,
                                            const QLGeoPoint2D& point) const {
    GetMasksAppliedToCharacter(list, layer, box, point);
}

// The three-dimensional form asks for projectile masks, the two-dimensional one for character
// masks. With `layer` equal to muwNumberOfLayers it searches the extra slot, where
// LoadMaskFromFile gathers the projectile masks of all layers.
void KRFastFindGrid::GetMasksAppliedToPoint(QLListUnique<KRMask*>& list, uint16_t layer, const QLGeoBoundingBox2D& box,
                                            const QLGeoPoint3D& point) const {
    MasksOver(*this, list, layer, box, KRmaskProjectile, [&](const KRMask& mask) { return mask.IsAppliedToPoint(point); });
}

void KRFastFindGrid::GetMasksAppliedToProjectile(QLListUnique<KRMask*>& list, uint16_t layer,
                                                 const QLGeoBoundingBox2D& box, const QLGeoPoint3D& point) const {
    GetMasksAppliedToPoint(list, layer, box, point);
}

// Asks for a mask type of its own and sets no further condition than that the two boxes meet.
void KRFastFindGrid::GetMasksAppliedToBox(QLListUnique<KRMask*>& list, uint16_t layer,
                                          const QLGeoBoundingBox2D& box) const {
    MasksOver(*this, list, layer, box, KRmaskBox, [](const KRMask&) { return true; });
}

void KRFastFindGrid::GetMobileObstacles(QLListUnique<KRSightObstacle*>& list, uint16_t layer,
                                        const QLGeoBoundingBox2D& box, uint32_t) const {
    const KREngineInterface* engine = KREngineInterface::mpEngineInterface;
    if (engine == nullptr) return;
    // The element's outer box is tested before its single obstacles, so that far vehicles cost
    // little. The type argument is not used; each obstacle that meets the box is added.
    for (int i = 0; i < engine->GetNumberOfMobiles(); ++i) {
        const KRMobileInterface* mobile = engine->GetMobile(i);
        if (mobile == nullptr || mobile->GetMobileLayer() != layer || !mobile->GetSightObstacleBox().IsIntersecting(box))
            continue;
        for (KRSightObstacle* obstacle : mobile->GetMobileSightObstacles())
            if (obstacle->mBoundingBox.IsIntersecting(box)) list.InsertLast(obstacle);
    }
}

// The same walk as the box form, with the segment as the test. The segment form of GetObstacles
// adds these results to the filed obstacles.
void KRFastFindGrid::GetMobileObstacles(QLListUnique<KRSightObstacle*>& list, uint16_t layer,
                                        const QLGeoSegment2D& segment, uint32_t) const {
    const KREngineInterface* engine = KREngineInterface::mpEngineInterface;
    if (engine == nullptr) return;
    for (int i = 0; i < engine->GetNumberOfMobiles(); ++i) {
        const KRMobileInterface* mobile = engine->GetMobile(i);
        if (mobile == nullptr || mobile->GetMobileLayer() != layer ||
            !mobile->GetSightObstacleBox().IsIntersecting(segment))
            continue;
        for (KRSightObstacle* obstacle : mobile->GetMobileSightObstacles())
            if (obstacle->mBoundingBox.IsIntersecting(segment)) list.InsertLast(obstacle);
    }
}

// ---------------------------------------------------------------------------
// The other hunk readers

bool KRFastFindGrid::CheckVersion(QLRecordReader& hunk, const char* name, uint32_t expected) {
    // False covers both a version that could not be read and a wrong one, and the hunk readers
    // answer either with -1. The four version bytes are consumed, so the next read starts at the
    // count.
    uint32_t version = 0;
    if (!hunk.Read(version)) return false;
    if (version == expected) return true;
    // Another layout read as this one would only give garbage.
    return hunk.Fail("Version Check Failed on %s (file version %u, expected version %u).", name, version, expected);
}

// Has to be the first of the grid's hunks: it sizes the lists and creates the motion sectors that
// lifts and sight obstacles later name by number. Each area brings its outline, its boundary
// segments and its obstacles. The path finder argument is not used, as the areas go into the
// static tables of KRPathFinder.
int KRFastFindGrid::LoadMotionObstaclesFromFile(QLRecordReader& hunk, KRPathFinder*) {
    const uint64_t start = hunk.Consumed();
    uint16_t layers = 0;
    if (!CheckVersion(hunk, "Hunk motion", 1) || !hunk.Read(layers)) return -1;
    // SizeLayers below sets this flag, so a second motion hunk is refused before it can resize
    // lists that already hold objects.
    if (mbLayersSized) return hunk.Fail("a second motion hunk; the grid's lists are sized already"), -1;
    KRPathFinder::MoveLayers* moveLayers = KRPathFinder::mlpListMoveLayers;
    KRPathFinder::MoveLayers* alternative = KRPathFinder::mlpListAlternativeMoveLayers;
    if (moveLayers == nullptr || alternative == nullptr) return hunk.Fail("no path finder takes the motion areas"), -1;
    if (!hunk.CheckCount(layers, 4, "layers")) return -1;
    SizeLayers(layers);
    for (uint16_t layer = 0; layer < layers; ++layer) {
        uint16_t skipped = 0, areas = 0;
        if (!hunk.Read(skipped) || !hunk.Read(areas) || !hunk.CheckCount(areas, 6, "motion areas")) return -1;
        moveLayers->InsertLast(QLArray<KRmotionArea*>());
        // The alternative table gets an empty list for each layer, which keeps both tables in
        // step: the same index means the same layer.
        alternative->InsertLast(QLArray<KRmotionArea*>());
        QLArray<KRmotionArea*>& table = (*moveLayers)[moveLayers->Count() - 1];
        for (uint16_t a = 0; a < areas; ++a) {
            auto* area = new KRmotionArea;
            // Put into the table at once, before anything is read for it, so that it can be
            // reached from there even if the record turns out to be broken.
            table.InsertLast(area);
            // The last layer holds the lifts.
            KRSectorMotionArea* sector = layer + 1 == layers ? new KRSectorLift : new KRSectorMotionArea;
            sector->mulType |= KRsectorTypeMotionLayer;
            if (sector->LoadFromFile(hunk) < 0) {
                delete sector;
                return -1;
            }
            // A refused sector is not in the table and must be deleted here. Once this has passed
            // the table owns it, so the failures further down return without a delete.
            if (!AddSector(sector, layer, true)) {
                delete sector;
                return -1;
            }
            area->mpSector = sector;
            uint16_t segments = 0, obstacles = 0;
            // The sector's outline has to be read before this, since corner points and border
            // lines are made from its vertices.
            if (!AddSectorPoints(sector, layer, false) || !AddSectorLines(sector, layer, true) ||
                !hunk.Read(segments) || !hunk.CheckCount(segments, 8, "boundary segments"))
                return -1;
            for (uint16_t i = 0; i < segments; ++i) {
                int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
                if (!hunk.Read(x1) || !hunk.Read(y1) || !hunk.Read(x2) || !hunk.Read(y2)) return -1;
                area->marraySegments.InsertLast(QLGeoSegment2D(QLGeoPoint2D(x1, y1), QLGeoPoint2D(x2, y2)));
            }
            if (!hunk.Read(obstacles) || !hunk.CheckCount(obstacles, 2, "obstacles")) return -1;
            for (uint16_t i = 0; i < obstacles; ++i) {
                auto* obstacle = new KRSector(KRsectorTypeObstacle);
                // Obstacles go on the same layer as the area they stand in and after it. GetSector
                // relies on finding both at a point, and there the obstacle wins.
                if (obstacle->LoadFromFile(hunk) < 0 || !AddSector(obstacle, layer, true)) {
                    delete obstacle;
                    return -1;
                }
                if (!AddSectorPoints(obstacle, layer, false) || !AddSectorLines(obstacle, layer, true)) return -1;
            }
        }
    }
    return static_cast<int>(hunk.Consumed() - start);
}

// Needs the motion hunk first, as it looks up motion areas by number. The obstacles with the
// projection bit are walkable tops: each is entered in the projection table, tied to its motion
// area and given a plane sector.
int KRFastFindGrid::LoadSightObstaclesFromFile(QLRecordReader& hunk) {
    const uint64_t start = hunk.Consumed();
    uint16_t count = 0;
    if (!CheckVersion(hunk, "Hunk sight obstacles", 6) || !hunk.Read(count)) return -1;
    if (!IsLoading()) return hunk.Fail("sight obstacles before the motion hunk sized the grid"), -1;
    // The ground obstacle doubles as the sign that this hunk has been read.
    if (mpGroundProjectionArea != nullptr) return hunk.Fail("a second sight-obstacle hunk"), -1;
    // The ground: projection area 0, in no block and without a plane sector.
    auto* ground = new KRSightObstacle(KRsightObstacleProjection);
    // Both planes lie at height 0, because all three points have z = 0. The ground is thus a flat
    // slab without thickness.
    for (QLGeoPlane3D* plane : {&ground->mTopPlane, &ground->mBottomPlane}) {
        plane->SetPoints(QLGeoPoint3D(0, 0, 0), QLGeoPoint3D(10, 0, 0), QLGeoPoint3D(0, 10, 0));
        plane->InitializeAll();
    }
    ground->mBoundingBox = QLGeoBoundingBox2D(0.0f, 0.0f, 2000.0f, 2000.0f);
    ground->muwProjectionLayer = 0;
    ground->muwMotionAreaNumber = 0;
    mpGroundProjectionArea = ground;
    // Takes place 0, so the tops read from the hunk start at 1. Saved projection references are
    // places in this list, which is why the ground must go in first.
    mArrayProjectionAreas.InsertLast(ground);
    if (!hunk.CheckCount(count, 44, "sight obstacles")) return -1;
    for (uint16_t i = 0; i < count; ++i) {
        auto* obstacle = new KRSightObstacle;
        if (obstacle->LoadFromFile(hunk) < 0 || !AddObstacle(obstacle, 0, true)) {
            delete obstacle;
            return -1;
        }
        // Obstacles without the bit only block sight or fire. They are filed by now and need
        // nothing more.
        if ((obstacle->mulType & KRsightObstacleProjection) == 0) continue;
        mArrayProjectionAreas.InsertLast(obstacle);
        auto* area = dynamic_cast<KRSectorMotionArea*>(GetSector(obstacle->muwMotionAreaNumber));
        // The area must have both the walkable and the border bit. A mismatch is reported and
        // loading goes on: the obstacle stays in the projection table and still gets its plane
        // sector, but no area knows it.
        if (area != nullptr && (area->mulType & 3) == 3)
            area->mlistProjectionAreas.InsertLast(obstacle);
        else
            QLError(true, kSource, __LINE__,
                    "%s, %s, offset %llu: sight obstacle %u names sector %u as its motion area. "
                    "Illegal sight obstacle/motion area association !",
                    hunk.FileName().c_str(), hunk.RecordName().c_str(), static_cast<unsigned long long>(hunk.Offset()),
                    i, obstacle->muwMotionAreaNumber);
        // Plane sectors go on layer 0 whatever layer the top belongs to, because GetPlane searches
        // that layer alone.
        KRSectorPlane* plane = obstacle->CreateSectorPlane();
        obstacle->mpSectorPlane = plane;
        if (!AddSector(plane, 0, true)) {
            delete plane;
            // The plane was refused and has been deleted. The obstacle is owned by the grid and
            // lives on, so it must not keep a pointer to it.
            obstacle->mpSectorPlane = nullptr;
            return -1;
        }
    }
    return static_cast<int>(hunk.Consumed() - start);
}

// Must follow the sight hunk, since groups name obstacles by their place in
// marrayLoadedSightObstacles. Zones of a group without an obstacle lie on layer 0; the others go
// to the list of their obstacle, and into blocks only if its top can be walked on.
int KRFastFindGrid::LoadMaterialSectorsFromFile(QLRecordReader& hunk) {
    const uint64_t start = hunk.Consumed();
    uint16_t groups = 0;
    if (!CheckVersion(hunk, "Hunk material zones", 4) || !hunk.Read(groups)) return -1;
    // The 4 bytes of the version and the 2 of the count. An empty hunk is accepted even when the
    // grid has not been sized.
    if (groups == 0) return 6;
    if (!IsLoading()) return hunk.Fail("material zones before the motion hunk sized the grid"), -1;
    if (!hunk.CheckCount(groups, 4, "groups")) return -1;
    for (uint16_t g = 0; g < groups; ++g) {
        uint16_t index = 0, zones = 0;
        if (!hunk.Read(index) || !hunk.Read(zones) || !hunk.CheckCount(zones, 5, "zones")) return -1;
        KRSightObstacle* obstacle = nullptr;
        // 0xFFFF means that the group belongs to no obstacle. Any other number must lie within the
        // list read by the sight hunk.
        if (index != 0xFFFF) {
            if (index >= marrayLoadedSightObstacles.Count())
                return hunk.Fail("group %u names sight obstacle %u of %d", g, index, marrayLoadedSightObstacles.Count()),
                       -1;
            obstacle = marrayLoadedSightObstacles[index];
        }
        for (uint16_t z = 0; z < zones; ++z) {
            uint8_t kind = 0;
            if (!hunk.Read(kind)) return -1;
            // This kind has a different record: a layer and an outline. The material values are
            // read for the other kinds only, so the branch must come before them to keep the
            // reading in step.
            if (kind == 8) {
                auto* shadow = new KRSectorShadow;
                shadow->mulType = KRsectorTypeShadowArea;
                if (!hunk.Read(shadow->muwLayer) || shadow->LoadFromFile(hunk) < 0) {
                    delete shadow;
                    return -1;
                }
                // Copied because the message below still needs the layer after the shadow has been
                // deleted.
                const uint16_t layer = shadow->muwLayer;
                if (!AddSector(shadow, layer, true)) {
                    delete shadow;
                    return hunk.Fail("shadow zone on layer %u of a grid of %u layers", layer, muwNumberOfLayers), -1;
                }
                continue;
            }
            auto* material = new KRSectorMaterial;
            material->mulMaterial = kind;
            if (!hunk.Read(material->mulMaterialValue1) || !hunk.Read(material->mulMaterialValue2) ||
                !hunk.Read(material->mubMaterialFlag) || !hunk.Skip(4) || material->LoadFromFile(hunk) < 0) {
                delete material;
                return -1;
            }
            if (obstacle == nullptr) {
                if (!AddSector(material, 0, true)) {
                    delete material;
                    return -1;
                }
                // The zone has entered the table by now, so a failure here must not delete it.
                if (!AddSectorLines(material, 0, true)) return -1;
                continue;
            }
            // Tested before the zone joins the obstacle's list. The short form of AddSector
            // deletes a sector with a negative number and would leave that list with a dangling
            // pointer.
            if (material->mswNumber < 0) {
                delete material;
                return hunk.Fail("too many sectors for their serial numbers"), -1;
            }
            obstacle->mlistMaterialSectors.InsertLast(material);
            // Only on a walkable top is the zone filed in blocks, on the
            // layer of the top; the table owns it either way.
            if ((obstacle->mulType & KRsightObstacleProjection) == 0) {
                AddSector(material);
                continue;
            }
            const uint16_t layer = obstacle->muwProjectionLayer;
            if (!AddSector(material, layer, true)) {
                // Takes back the entry made above, which is the last one in the list, before the
                // zone is deleted.
                obstacle->mlistMaterialSectors.Delete(obstacle->mlistMaterialSectors.Count() - 1);
                delete material;
                return hunk.Fail("material zone on layer %u of a grid of %u layers", layer, muwNumberOfLayers), -1;
            }
            if (!AddSectorLines(material, layer, true)) return -1;
        }
    }
    return static_cast<int>(hunk.Consumed() - start);
}

// Completes lifts that already exist: the motion hunk created them from its last layer, and here
// each record is matched to one by its sector number. The motion hunk must therefore come first.
int KRFastFindGrid::LoadLiftsFromFile(QLRecordReader& hunk) {
    const uint64_t start = hunk.Consumed();
    uint16_t count = 0;
    if (!CheckVersion(hunk, "Hunk lifts", 2) || !hunk.Read(count)) return -1;
    if (!IsLoading()) return hunk.Fail("lifts before the motion hunk sized the grid"), -1;
    if (!hunk.CheckCount(count, 39, "lifts")) return -1;
    for (uint16_t i = 0; i < count; ++i) {
        uint16_t number = 0;
        if (!hunk.Read(number)) return -1;
        // A lift record cannot be skipped: its length is known only to the
        // lift it belongs to.
        auto* lift = dynamic_cast<KRSectorLift*>(GetSector(number));
        if (lift == nullptr || (lift->mulType & KRsectorTypeLift) == 0)
            return hunk.Fail("Illegal lift sector : %d !", number), -1;
        if (lift->LoadFromFile(hunk, *this) < 0) return -1;
    }
    return static_cast<int>(hunk.Consumed() - start);
}

// Reads the buildings and then the doors that belong to neither a building nor a lift. Elements
// met in the building records go to the caller's array.
int KRFastFindGrid::LoadBuildingsFromFile(QLRecordReader& hunk, QLArray<KRElement*>& elements) {
    const uint64_t start = hunk.Consumed();
    uint16_t buildings = 0, doors = 0;
    if (!CheckVersion(hunk, "Hunk buildings", 4) || !hunk.Read(buildings)) return -1;
    if (!IsLoading()) return hunk.Fail("buildings before the motion hunk sized the grid"), -1;
    if (!hunk.CheckCount(buildings, 6, "buildings")) return -1;
    // The last true layer, the one that also holds the lifts. The guard keeps a grid without
    // layers from wrapping 0 - 1 round to 65535.
    const uint16_t last = muwNumberOfLayers > 0 ? muwNumberOfLayers - 1 : 0;
    for (uint16_t i = 0; i < buildings; ++i) {
        auto* building = new KRSectorBuilding;
        // Entered first, so that the table owns it whatever its record holds.
        if (!AddSector(building, last, true)) {
            delete building;
            return -1;
        }
        mArrayBuildings.InsertLast(building);
        if (building->LoadFromFile(hunk, *this, elements) < 0) return -1;
    }
    if (!hunk.Read(doors) || !hunk.CheckCount(doors, 40, "free doors")) return -1;
    for (uint16_t i = 0; i < doors; ++i) {
        auto* door = new KRDoor;
        if (door->LoadFromFile(hunk, *this, nullptr) < 0) {
            delete door;
            return -1;
        }
        // A door of the wrong kind is reported but kept, since its record has been read in full
        // and the hunk is still in step.
        if (door->mulKind != KRDoor::kDefault && door->mulKind != KRDoor::kGate)
            QLError(true, kSource, __LINE__,
                    "Doors of neither a building nor a lift must be of kind DEFAULT or GATE (door at %f,%f)",
                    door->mMiddlePoint.x, door->mMiddlePoint.y);
        // The place in this list is what SerializeDoorPointer saves, so the order of the records
        // must not be changed on the way in.
        mArrayDoors.InsertLast(door);
    }
    return static_cast<int>(hunk.Consumed() - start);
}

// Reads the masks layer by layer. They are created in the arena and not one by one, which is why
// the destructor leaves to the arena each mask that has one.
int KRFastFindGrid::LoadMaskFromFile(QLRecordReader& hunk) {
    const uint64_t start = hunk.Consumed();
    uint16_t layers = 0;
    if (!CheckVersion(hunk, "Hunk Mkpo", 4) || !hunk.Read(layers)) return -1;
    if (layers == 0) return 6;
    if (!IsLoading()) return hunk.Fail("masks before the motion hunk sized the grid"), -1;
    if (!hunk.CheckCount(layers, 2, "mask layers")) return -1;
    for (uint16_t layer = 0; layer < layers; ++layer) {
        uint16_t count = 0;
        if (!hunk.Read(count) || !hunk.CheckCount(count, 11, "masks")) return -1;
        // Tested only for layers with masks in them, so a hunk may list more layers than the grid
        // has as long as the surplus is empty.
        if (count > 0 && layer > muwNumberOfLayers)
            return hunk.Fail("masks on layer %u of a grid of %u layers", layer, muwNumberOfLayers), -1;
        for (uint16_t i = 0; i < count; ++i) {
            // All the hunk's picture bytes fit the arena's first block.
            if (mpMaskArena == nullptr) mpMaskArena = std::make_unique<KRMaskArena>(hunk.Left());
            KRMask* mask = mpMaskArena->NewMask();
            // A mask refused stays with the arena until the grid goes.
            if (mask->LoadFromFile(hunk, this) < 0 || !AddMask(mask, layer, true)) return -1;
            // Slot N gathers the masks that cover projectiles.
            if ((mask->mulType & KRmaskProjectile) != 0 && !AddMask(mask, muwNumberOfLayers, false)) return -1;
        }
    }
    return static_cast<int>(hunk.Consumed() - start);
}

// ---------------------------------------------------------------------------
// Sight and fire

namespace {

// A segment's ray, computed the first time an obstacle needs it.
struct Ray {
    bool mbComputed = false;
    // Tells which coordinate the height depends on. It is the one that changes more along the
    // segment, so that the division in ComputeRayEquation does not work with the smaller
    // difference.
    bool mbAlongX = false;
    float mfSlope = 0.0f;
    float mfIntercept = 0.0f;

    // Later calls return at once without looking at their arguments, so one Ray can serve a single
    // segment only. IsReachable profits from this: it computes nothing if no obstacle asks for a
    // height.
    void Compute(const QLGeoPoint3D& from, const QLGeoPoint3D& to) {
        if (mbComputed) return;
        mbAlongX = KRFastFindGrid::ComputeRayEquation(from, to, mfSlope, mfIntercept);
        mbComputed = true;
    }
    // Valid only after Compute; before that the slope and intercept are 0 and each point would
    // seem to lie on the ground.
    float HeightAt(const QLGeoPoint2D& point) const { return mfSlope * (mbAlongX ? point.x : point.y) + mfIntercept; }
};

QLGeoPoint2D Shadow(const QLGeoPoint3D& point) { return QLGeoPoint2D(point.x, point.y); }

// Top and bottom faces may slope, so their height has to be asked for at each point and cannot be
// kept per obstacle.
float Top(const KRSightObstacle& obstacle, const QLGeoPoint2D& at) { return obstacle.mTopPlane.ComputeZ(at.x, at.y); }
float Bottom(const KRSightObstacle& obstacle, const QLGeoPoint2D& at) {
    return obstacle.mBottomPlane.ComputeZ(at.x, at.y);
}

// Edge i of an outline runs from vertex i - 1 to vertex i; edge 0 closes it.
QLGeoSegment2D Edge(const QLGeoPolygon2DArray& outline, unsigned i) {
    const unsigned count = outline.Size();
    return QLGeoSegment2D(outline.Get(i == 0 ? count - 1 : i - 1), outline.Get(i));
}

bool InsideFootprint(const KRSightObstacle& obstacle, const QLGeoPoint2D& point) {
    return obstacle.mBoundingBox.IsInside_p(point) && obstacle.mPolygon.IsInside_p(point);
}

// The point where a segment crosses a plane, given the heights of its ends
// over that plane (of different sides).
QLGeoPoint2D Crossing(const QLGeoPoint3D& from, const QLGeoPoint3D& to, float hFrom, float hTo) {
    // The share of the way at which the height over the plane reaches 0. With 30 at the start and
    // -10 at the end, t is 30 / 40 = 0.75; between x = 0 and x = 100 the crossing is at 75. Both
    // ends on one side would give a point outside the segment, and equal heights would divide by
    // zero.
    const float t = hFrom / (hFrom - hTo);
    return QLGeoPoint2D(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t);
}

// A single intersection point of the segment with an edge, if there is one.
bool CrossingPoint(const QLGeoSegment2D& segment, const QLGeoSegment2D& edge, QLGeoPoint2D& point) {
    if (!segment.IsIntersecting(edge)) return false;
    const QLGeoIntersection2D meet = segment ^ edge;
    // A segment that runs along an edge meets it in a stretch and not in one point. That counts as
    // no crossing point, and the callers go on to the next edge.
    if (meet.GetType() != QLGeoIntersection2D::kPoint) return false;
    point = meet.GetPoint();
    return true;
}

bool OnOutline(const KRSightObstacle& obstacle, const QLGeoPoint2D& point) {
    for (unsigned i = 0; i < obstacle.mPolygon.Size(); ++i)
        if (Edge(obstacle.mPolygon, i).IsIntersecting(point)) return true;
    return false;
}

// A vertical segment has no ray slope: its point is tested against the
// footprint and the planes (an end above the top and one at or below it,
// or one below the bottom and one at or above it, crosses a face there).
bool BlocksVertical(const KRSightObstacle& obstacle, const QLGeoPoint3D& from, const QLGeoPoint3D& to) {
    const QLGeoPoint2D at = Shadow(from);
    if (!obstacle.mBoundingBox.IsInside_p(at)) return false;
    const float top = Top(obstacle, at);
    const float bottom = Bottom(obstacle, at);
    const bool aboveFrom = from.z > top, aboveTo = to.z > top;
    if (aboveFrom && aboveTo) return false;
    // An obstacle standing on the ground has no underside to pass below, so the tests for "below"
    // are off for it.
    const bool ground = obstacle.mbOnGround != 0;
    const bool belowFrom = !ground && from.z < bottom, belowTo = !ground && to.z < bottom;
    if (belowFrom && belowTo) return false;
    // On the outline itself the obstacle blocks any vertical move that is not wholly above or
    // below it, even one that crosses neither face.
    if (OnOutline(obstacle, at)) return true;
    if (!obstacle.mPolygon.IsInside_p(at)) return false;
    // Blocks when the two ends lie on different sides of a face. With the top at 50, a move from
    // 80 to 20 is stopped, while one from 20 to 40 crosses no face and passes.
    return aboveFrom != aboveTo || belowFrom != belowTo;
}

// The point where the ray through the segment meets the ground. A
// horizontal ray has none: its start, lowered to the ground.
QLGeoPoint3D GroundPoint(const QLGeoPoint3D& from, const QLGeoPoint3D& to, const Ray& ray) {
    // A level ray never reaches the ground, and a slope that is not finite gives no usable point
    // either.
    if (ray.mfSlope == 0.0f || !std::isfinite(ray.mfSlope)) return QLGeoPoint3D(from.x, from.y, 0.0f);
    // Solves slope * t + intercept = 0. From (0, 0, 10) to (100, 0, -10) the slope is -0.2 and the
    // intercept 10, so t is 50 and the point is (50, 0, 0). The other coordinate is read from the
    // line on the map.
    const float t = -ray.mfIntercept / ray.mfSlope;
    const QLGeoLine2D line(Shadow(from), Shadow(to));
    return ray.mbAlongX ? QLGeoPoint3D(t, line.EvalY(t), 0.0f) : QLGeoPoint3D(line.EvalX(t), t, 0.0f);
}

struct Candidate {
    QLGeoPoint3D mPoint;
    // Null stands for the ground, which has no obstacle of its own to report.
    KRSightObstacle* mpObstacle;
    // The number of the outline edge that was hit, or -1 for the top face and -2 for the
    // underside. IsReachableImpactBounce picks the surface normal by it.
    int16_t mswCode;
};

// Obstacles with overlapping footprints, examined together.
struct KRobstacleGroup {
    QLList<KRSightObstacle*> mlistObstacles;
    // Grows with each obstacle that joins, so a group can draw in later obstacles that its first
    // member does not meet.
    QLGeoBoundingBox2D mBox;
};

// Obstacles whose footprints meet go in one group, the first that meets;
// groups are not merged later.
void GroupObstacles(const QLListUnique<KRSightObstacle*>& obstacles, const QLGeoSegment2D& segment,
                    QLArray<KRobstacleGroup*>& groups) {
    for (KRSightObstacle* item : obstacles) {
        if (!item->mBoundingBox.IsIntersecting(segment)) continue;
        KRobstacleGroup* home = nullptr;
        for (KRobstacleGroup* group : groups)
            if (group->mBox.IsIntersecting(item->mBoundingBox)) {
                home = group;
                // The first group that meets takes the obstacle. If A and B lie apart and C meets
                // both, C joins the group of A and B stays in its own, although the boxes of the
                // groups now overlap.
                break;
            }
        if (home == nullptr) {
            home = new KRobstacleGroup;
            home->mBox = item->mBoundingBox;
            groups.InsertLast(home);
        } else {
            home->mBox.Expand(item->mBoundingBox);
        }
        home->mlistObstacles.InsertLast(item);
    }
}

// Groups ordered along the travel by a bounded bubble sort; toward
// smaller coordinates the successor's largest coordinate is compared,
// so overlapping groups trade places each pass until the limit.
void OrderGroups(QLArray<KRobstacleGroup*>& groups, const Ray& ray, bool increasing) {
    auto exchange = [&](const KRobstacleGroup& a, const KRobstacleGroup& b) {
        if (ray.mbAlongX)
            return increasing ? a.mBox.GetMin().x > b.mBox.GetMax().x : b.mBox.GetMax().x > a.mBox.GetMin().x;
        return increasing ? a.mBox.GetMin().y > b.mBox.GetMax().y : b.mBox.GetMax().y > a.mBox.GetMin().y;
    };
    const int count = groups.Count();
    // At most count - 1 passes, which is enough for a bubble sort and also ends the exchange of
    // overlapping groups.
    for (int pass = 0; pass < count - 1; ++pass) {
        bool exchanged = false;
        for (int i = 0; i + 1 < count - pass; ++i)
            if (exchange(*groups[i], *groups[i + 1])) {
                KRobstacleGroup* first = groups[i];
                groups[i] = groups[i + 1];
                groups[i + 1] = first;
                exchanged = true;
            }
        if (!exchanged) break;
    }
}

// Where the segment enters one obstacle: its side faces, its top face and
// its underside.
void RecordCandidates(KRSightObstacle* item, const QLGeoPoint3D& from, const QLGeoPoint3D& to,
                      const QLGeoSegment2D& segment, const Ray& ray, const QLGeoVector2D& travel,
                      QLArray<Candidate>& candidates) {
    // The heights of both ends over the top plane and over the bottom plane; negative means below.
    // If both ends are above the top or both below the bottom, the whole segment is, because line
    // and plane are straight.
    const float tFrom = from.z - Top(*item, Shadow(from)), tTo = to.z - Top(*item, Shadow(to));
    const float bFrom = from.z - Bottom(*item, Shadow(from)), bTo = to.z - Bottom(*item, Shadow(to));
    if ((tFrom > 0.0f && tTo > 0.0f) || (bFrom < 0.0f && bTo < 0.0f)) return;
    // Side faces whose normal (e.y, -e.x) points against the travel.
    for (unsigned i = 0; i < item->mPolygon.Size(); ++i) {
        const QLGeoSegment2D edge = Edge(item->mPolygon, i);
        const QLGeoVector2D e(edge.p1, edge.p2);
        // Only faces turned against the travel can be entered. For the edge (10, 0) the normal
        // (e.y, -e.x) is (0, -10); travel (0, 5) gives a determinant of 50 and runs against it.
        // Faces through which the segment leaves are not recorded, so a start inside an obstacle
        // yields no side hit on the way out.
        if (!(e.Det(travel) > 0.0f)) continue;
        QLGeoPoint2D at;
        if (!CrossingPoint(segment, edge, at)) continue;
        const float height = ray.HeightAt(at);
        // The map point lies on the wall, but the ray may pass over or under it there, so its
        // height must lie between the two faces.
        if (Top(*item, at) >= height && height >= Bottom(*item, at))
            candidates.InsertLast({QLGeoPoint3D(at.x, at.y, height), item, static_cast<int16_t>(i)});
    }
    // Enters from above: the start over the top plane, the end on it or below. The plane goes on
    // past the obstacle, so the crossing counts only within the footprint.
    if (tFrom > 0.0f && tTo <= 0.0f) {
        const QLGeoPoint2D at = Crossing(from, to, tFrom, tTo);
        if (InsideFootprint(*item, at)) candidates.InsertLast({QLGeoPoint3D(at.x, at.y, Top(*item, at)), item, -1});
    }
    // The same from below. An obstacle standing on the ground has no underside that could be hit.
    if (bFrom < 0.0f && bTo >= 0.0f && !item->mbOnGround) {
        const QLGeoPoint2D at = Crossing(from, to, bFrom, bTo);
        if (InsideFootprint(*item, at))
            candidates.InsertLast({QLGeoPoint3D(at.x, at.y, Bottom(*item, at)), item, -2});
    }
}

// The nearest to the start, the earliest of equals. Every candidate
// counts, however far: false always comes with an impact.
int NearestCandidate(const QLArray<Candidate>& candidates, const QLGeoPoint3D& from) {
    // The list must not be empty, since the first entry is read without a test. Squared distances
    // order the candidates as well as true ones. The comparison is strict, so that of two equal
    // distances the earlier candidate stays.
    int best = 0;
    auto distance = [&](const QLGeoPoint3D& p) {
        const float dx = p.x - from.x, dy = p.y - from.y, dz = p.z - from.z;
        return dx * dx + dy * dy + dz * dz;
    };
    float bestDistance = distance(candidates[0].mPoint);
    for (int i = 1; i < candidates.Count(); ++i) {
        const float d = distance(candidates[i].mPoint);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

}  // namespace

// Writes the height as slope * c + intercept, where c is x if the answer is true and y if it is
// false. From (0, 0, 10) to (100, 20, 60) x changes more, the slope is 50 / 100 = 0.5 and the
// intercept 10. A vertical segment would divide by zero, so the ray tests here branch off before
// computing one.
bool KRFastFindGrid::ComputeRayEquation(const QLGeoPoint3D& from, const QLGeoPoint3D& to, float& slope,
                                        float& intercept) {
    const float dx = to.x - from.x, dy = to.y - from.y, dz = to.z - from.z;
    if (std::fabs(dx) > std::fabs(dy)) {
        slope = dz / dx;
        intercept = from.z - slope * from.x;
        return true;
    }
    slope = dz / dy;
    intercept = from.z - slope * from.y;
    return false;
}

// Answers yes or no without looking for the point of impact, and so can stop at the first obstacle
// that blocks. Each obstacle is tested for edges crossed at a blocking height and then for a
// passage through its top or underside.
bool KRFastFindGrid::IsReachable(const QLGeoPoint3D& from, const QLGeoPoint3D& to, bool sight) const {
    // Through the ground; a height of 0 is on neither side.
    if ((from.z > 0.0f && to.z < 0.0f) || (from.z < 0.0f && to.z > 0.0f)) return false;
    const QLGeoSegment2D segment(Shadow(from), Shadow(to));
    QLListUnique<KRSightObstacle*> obstacles;
    GetObstacles(obstacles, 0, segment, sight ? KRsightObstacleSight : KRsightObstacleProjectiles);
    if (obstacles.IsEmpty()) return true;
    const bool vertical = from.x == to.x && from.y == to.y;
    Ray ray;
    for (KRSightObstacle* obstacle : obstacles) {
        if (!obstacle->mBoundingBox.IsIntersecting(segment)) continue;
        if (vertical) {
            if (BlocksVertical(*obstacle, from, to)) return false;
            continue;
        }
        const float tFrom = from.z - Top(*obstacle, Shadow(from)), tTo = to.z - Top(*obstacle, Shadow(to));
        const bool aboveFrom = tFrom > 0.0f, aboveTo = tTo > 0.0f;
        const unsigned edges = obstacle->mPolygon.Size();
        if (obstacle->mbOnGround) {
            if (aboveFrom && aboveTo) continue;
            for (unsigned i = 0; i < edges; ++i) {
                const QLGeoSegment2D edge = Edge(obstacle->mPolygon, i);
                if (!segment.IsIntersecting(edge)) continue;
                // Both ends are at or below the top plane, so the segment is nowhere above it and
                // the height at the edge need not be computed.
                if (!aboveFrom && !aboveTo) return false;
                QLGeoPoint2D at;
                if (!CrossingPoint(segment, edge, at)) continue;
                ray.Compute(from, to);
                if (Top(*obstacle, at) >= ray.HeightAt(at)) return false;
            }
            // One end above the top and one not: the segment passes through the plane of the top,
            // and it is blocked if that happens within the footprint, even when no edge was hit.
            if (aboveFrom != aboveTo && InsideFootprint(*obstacle, Crossing(from, to, tFrom, tTo))) return false;
            continue;
        }
        const float bFrom = from.z - Bottom(*obstacle, Shadow(from)), bTo = to.z - Bottom(*obstacle, Shadow(to));
        const bool belowFrom = bFrom < 0.0f, belowTo = bTo < 0.0f;
        // Passes wholly over the obstacle or wholly under it.
        if ((aboveFrom && aboveTo) || (belowFrom && belowTo)) continue;
        for (unsigned i = 0; i < edges; ++i) {
            const QLGeoSegment2D edge = Edge(obstacle->mPolygon, i);
            if (!segment.IsIntersecting(edge)) continue;
            // Both ends lie between the two planes, so any point where the outline is crossed is
            // blocked as well.
            if (!aboveFrom && !aboveTo && !belowFrom && !belowTo) return false;
            QLGeoPoint2D at;
            if (!CrossingPoint(segment, edge, at)) continue;
            ray.Compute(from, to);
            const float height = ray.HeightAt(at);
            if (Bottom(*obstacle, at) <= height && height <= Top(*obstacle, at)) return false;
        }
        if (aboveFrom != aboveTo && InsideFootprint(*obstacle, Crossing(from, to, tFrom, tTo))) return false;
        if (belowFrom != belowTo && InsideFootprint(*obstacle, Crossing(from, to, bFrom, bTo))) return false;
    }
    return true;
}

// True means a free way, and then `impact` and `obstacle` are left as they were passed in. On
// false both are set, with a null obstacle when there is none to name, as for the ground.
bool KRFastFindGrid::IsReachableImpact(const QLGeoPoint3D& from, const QLGeoPoint3D& to, QLGeoPoint3D& impact,
                                       KRSightObstacle*& obstacle, uint32_t type) const {
    return ImpactSearch(from, to, impact, obstacle, type, nullptr);
}

// Finds the first impact on the way. The obstacles are put in groups, the groups ordered along the
// travel, and candidates recorded group by group; the nearest one is the answer. `code` is
// optional and tells which face was hit.
bool KRFastFindGrid::ImpactSearch(const QLGeoPoint3D& from, const QLGeoPoint3D& to, QLGeoPoint3D& impact,
                                  KRSightObstacle*& obstacle, uint32_t type, int16_t* code) const {
    // A vertical segment has no ray equation. The two vertical searches replace it and look at
    // projectile obstacles whatever `type` says. Equal heights go to the upward form, which
    // reports the point itself as the impact.
    if (from.x == to.x && from.y == to.y) {
        if (code != nullptr) *code = 0;
        return from.z > to.z ? IsReachableImpactFall(from, to.z, impact, obstacle)
                             : IsReachableImpactUp(from, to.z, impact, obstacle);
    }
    const QLGeoSegment2D segment(Shadow(from), Shadow(to));
    QLListUnique<KRSightObstacle*> obstacles;
    GetObstacles(obstacles, 0, segment, type);
    if (obstacles.IsEmpty() && from.z >= 0.0f && to.z >= 0.0f) return true;
    Ray ray;
    ray.Compute(from, to);
    const QLGeoVector2D travel(to.x - from.x, to.y - from.y);
    const bool increasing = ray.mbAlongX ? travel.x > 0.0f : travel.y > 0.0f;
    // With no obstacles and the early return above not taken, at least one end lies below the
    // ground.
    if (obstacles.IsEmpty()) {
        // The extended ray's ground point, even when both ends lie below.
        impact = GroundPoint(from, to, ray);
        obstacle = nullptr;
        if (code != nullptr) *code = 0;
        return false;
    }

    QLArray<KRobstacleGroup*> groups;
    // Deletes the groups on each way out of the method. The obstacles in them belong to others and
    // are not touched.
    struct Release {
        QLArray<KRobstacleGroup*>& groups;
        ~Release() {
            for (KRobstacleGroup* group : groups) delete group;
        }
    } release{groups};
    GroupObstacles(obstacles, segment, groups);
    OrderGroups(groups, ray, increasing);

    QLArray<Candidate> candidates;
    for (KRobstacleGroup* group : groups) {
        for (KRSightObstacle* item : group->mlistObstacles)
            RecordCandidates(item, from, to, segment, ray, travel, candidates);
        // Later groups lie further along the travel, so the first group with a candidate settles
        // which obstacles count. Within it all members are examined, since they may overlap.
        if (!candidates.IsEmpty()) break;
    }
    // The ground is crossed when the ends lie on different sides of height 0. It competes by
    // distance with the obstacle hits, because an obstacle may stand in front of the point where
    // the ray meets the ground.
    if ((from.z >= 0.0f && to.z < 0.0f) || (from.z < 0.0f && to.z >= 0.0f))
        candidates.InsertLast({GroundPoint(from, to, ray), nullptr, 0});
    if (candidates.IsEmpty()) return true;

    const int best = NearestCandidate(candidates, from);
    impact = candidates[best].mPoint;
    obstacle = candidates[best].mpObstacle;
    if (code != nullptr) *code = candidates[best].mswCode;
    return false;
}

bool KRFastFindGrid::VerticalBlock(const QLGeoPoint3D& from, uint32_t& block) const {
    // Truncated toward zero; a NaN or a huge value is off the map.
    if (!(std::fabs(from.x) < 2147483520.0f && std::fabs(from.y) < 2147483520.0f)) return false;
    const int32_t x = static_cast<int32_t>(from.x), y = static_cast<int32_t>(from.y);
    // The test is made on truncated values, so x = -0.5 counts as 0 and is accepted, while
    // BlockOfPoint refuses it. The block is one of layer 0, where sight obstacles are filed.
    if (x < 0 || y < 0 || x >= kBlockSize * muwWidthInBlocks || y >= kBlockSize * muwHeightInBlocks) return false;
    block = BlockNumber(0, x / kBlockSize, y / kBlockSize);
    return true;
}

bool KRFastFindGrid::IsReachableImpactFall(const QLGeoPoint3D& from, float height, QLGeoPoint3D& impact,
                                           KRSightObstacle*& obstacle) const {
    // Not a fall at all: the target height is reported as the impact, without an obstacle.
    if (height >= from.z) {
        impact = QLGeoPoint3D(from.x, from.y, height);
        obstacle = nullptr;
        return false;
    }
    uint32_t block = 0;
    // There are no obstacles to ask for off the map, so the fall ends on the ground.
    if (!VerticalBlock(from, block)) {
        impact = QLGeoPoint3D(from.x, from.y, 0.0f);
        obstacle = nullptr;
        return false;
    }
    // Static obstacles only: vehicles play no part in a vertical move.
    QLListUnique<KRSightObstacle*> obstacles;
    GetObstacles(obstacles, block, KRsightObstacleProjectiles);
    const QLGeoPoint2D at = Shadow(from);
    float best = 0.0f;
    for (KRSightObstacle* item : obstacles) {
        if (!InsideFootprint(*item, at)) continue;
        const float z = Top(*item, at);
        // Looks for the highest top between the target height and the start. Falling from 100 to 0
        // over tops at 30, 60 and 120, it passes by 120, which is above the start, and stops at
        // 60.
        if (z > best && z >= height && z <= from.z) {
            obstacle = item;
            best = z;
        }
    }
    // 0 means that nothing was found. A top at height 0 is not picked above, and the ground case
    // below covers it.
    if (best != 0.0f) {
        impact = QLGeoPoint3D(from.x, from.y, best);
        return false;
    }
    // The fall ends in the air above the ground with nothing hit, so the way is free.
    if (height > 0.0f) return true;
    impact = QLGeoPoint3D(from.x, from.y, 0.0f);
    obstacle = nullptr;
    return false;
}

bool KRFastFindGrid::IsReachableImpactUp(const QLGeoPoint3D& from, float height, QLGeoPoint3D& impact,
                                         KRSightObstacle*& obstacle) const {
    // The mirror of the test in IsReachableImpactFall: a target that is not higher is no climb and
    // is reported as the impact.
    if (height <= from.z) {
        impact = QLGeoPoint3D(from.x, from.y, height);
        obstacle = nullptr;
        return false;
    }
    uint32_t block = 0;
    if (!VerticalBlock(from, block)) {
        impact = QLGeoPoint3D(from.x, from.y, 0.0f);
        obstacle = nullptr;
        return false;
    }
    QLListUnique<KRSightObstacle*> obstacles;
    GetObstacles(obstacles, block, KRsightObstacleProjectiles);
    if (obstacles.IsEmpty()) return true;
    const QLGeoPoint2D at = Shadow(from);
    // Higher than any height in use, so that the first underside found is always lower. It also
    // marks that nothing was found.
    constexpr float kNone = 1e15f;
    float best = kNone;
    for (KRSightObstacle* item : obstacles) {
        if (!InsideFootprint(*item, at)) continue;
        const float z = Bottom(*item, at);
        // Looks for the lowest underside between the start and the target height, the first one
        // met on the way up.
        if (z < best && z <= height && z >= from.z) {
            obstacle = item;
            best = z;
        }
    }
    if (best != kNone) {
        impact = QLGeoPoint3D(from.x, from.y, best);
        return false;
    }
    // The climb ends below or at ground level without having met an obstacle; the ground is then
    // what it meets.
    if (height > 0.0f) return true;
    impact = QLGeoPoint3D(from.x, from.y, 0.0f);
    obstacle = nullptr;
    return false;
}

// Adds the surface normal and the kind of face to the impact, which is what a bouncing projectile
// needs. When the way is free, neither `normal` nor `kind` is set.
bool KRFastFindGrid::IsReachableImpactBounce(const QLGeoPoint3D& from, const QLGeoPoint3D& to, QLGeoPoint3D& impact,
                                             QLGeoVector3D& normal, KRimpactType& kind,
                                             KRSightObstacle*& obstacle) const {
    if (from.x == to.x && from.y == to.y) {
        const bool free = from.z > to.z ? IsReachableImpactFall(from, to.z, impact, obstacle)
                                        : IsReachableImpactUp(from, to.z, impact, obstacle);
        if (free) return true;
        kind = KRimpactGround;
        normal = obstacle != nullptr ? obstacle->mTopPlane.GetNormal() : QLGeoVector3D(0.0f, 0.0f, 1.0f);
        return false;
    }
    int16_t code = 0;
    if (ImpactSearch(from, to, impact, obstacle, KRsightObstacleProjectiles, &code)) return true;
    if (obstacle == nullptr) {
        // The projectile computes a ground bounce itself; the normal is
        // set all the same, so that it is never stale.
        kind = KRimpactGround;
        normal = QLGeoVector3D(0.0f, 0.0f, 1.0f);
    } else if (code == -2) {
        kind = KRimpactUnderside;
        normal = obstacle->mBottomPlane.GetNormal();
    } else if (code < 0) {
        kind = KRimpactTop;
        normal = obstacle->mTopPlane.GetNormal();
    } else {
        // Against the travel: (e.y, -e.x) of the edge, made unit.
        const QLGeoSegment2D edge = Edge(obstacle->mPolygon, static_cast<unsigned>(code));
        // The outward normal of the edge that was hit. For an edge from (0, 0) to (10, 0) it is
        // (0, -10), made unit (0, -1). It has no height part, since side faces are upright.
        QLGeoVector2D n(edge.p2.y - edge.p1.y, edge.p1.x - edge.p2.x);
        n /= n.Norm();
        normal = QLGeoVector3D(n.x, n.y, 0.0f);
        kind = KRimpactSide;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Straight moves against the motion lines

bool KRFastFindGrid::IsReachable(const QLGeoPoint2D& from, const QLGeoPoint2D& to, uint16_t layer) const {
    // The test for a way without width. The lines are gathered by the segment's box and then
    // tested against the segment itself. A line that is merely touched blocks as well.
    const QLGeoSegment2D segment(from, to);
    QLListUnique<KRLine*> lines;
    GetLines(lines, layer, QLGeoBoundingBox2D(segment), kLineMotion);
    for (KRLine* line : lines)
        if (line->IsIntersecting(segment)) return false;
    return true;
}

bool KRFastFindGrid::IsReachableThick(const QLGeoPoint2D& from, const QLGeoPoint2D& to, uint16_t layer,
                                      const QLGeoVector2D& half) const {
    return IsReachableThick(from, to, layer, half, false);
}

bool KRFastFindGrid::IsReachableThickMobile(const QLGeoPoint2D& from, const QLGeoPoint2D& to, uint16_t layer,
                                            const QLGeoVector2D& half) const {
    return IsReachableThick(from, to, layer, half, true);
}

bool KRFastFindGrid::IsReachableThick(const QLGeoPoint2D& from, const QLGeoPoint2D& to, uint16_t layer,
                                      const QLGeoVector2D& half, bool mobile) const {
    // Standing still is allowed anywhere, even on a line. It also leaves the cases below with a
    // direction to work with.
    if (from == to) return true;
    const float dx = to.x - from.x, dy = to.y - from.y;
    // The corridor is one unit narrower on each side than the box, so a line that the box only
    // just touches does not stop it. Half sizes of (10, 6) become 9 and 5.
    const float ex = half.x - 1.0f, ey = half.y - 1.0f;
    const QLGeoPoint2D& f = from;
    const QLGeoPoint2D& t = to;
    auto at = [](const QLGeoPoint2D& p, float a, float b) { return QLGeoPoint2D(p.x + a, p.y + b); };
    // The corridor swept by the box, its corners counter-clockwise with y
    // up; along x it reaches one unit further at the lower end than at the
    // higher one.
    QLGeoPoint2D c1, c2, c3, c4, q1, q2;
    // Each direction names the two corners of the box that draw the outer sides. From (0, 0) to
    // (100, 50) with 9 and 5, the corridor runs (9, -5), (109, 45), (91, 55), (-9, 5), and the
    // query box spans (-9, -5) to (109, 55), which covers the box at both ends.
    if (dx > 0.0f && dy > 0.0f) {
        c1 = at(f, ex, -ey), c2 = at(t, ex, -ey), c3 = at(t, -ex, ey), c4 = at(f, -ex, ey);
        q1 = at(f, -ex, -ey), q2 = at(t, ex, ey);
    } else if (dx > 0.0f && dy < 0.0f) {
        c1 = at(f, -ex, -ey), c2 = at(t, -ex, -ey), c3 = at(t, ex, ey), c4 = at(f, ex, ey);
        q1 = at(f, -ex, ey), q2 = at(t, ex, -ey);
    } else if (dx > 0.0f && dy == 0.0f) {
        c1 = at(f, -ex - 1.0f, -ey), c2 = at(t, ex - 1.0f, -ey), c3 = at(t, ex - 1.0f, ey), c4 = at(f, -ex - 1.0f, ey);
        q1 = c1, q2 = c3;
    } else if (dx < 0.0f && dy > 0.0f) {
        c1 = at(t, -ex, -ey), c2 = at(f, -ex, -ey), c3 = at(f, ex, ey), c4 = at(t, ex, ey);
        q1 = at(t, -ex, ey), q2 = at(f, ex, -ey);
    } else if (dx < 0.0f && dy < 0.0f) {
        c1 = at(t, ex, -ey), c2 = at(f, ex, -ey), c3 = at(f, -ex, ey), c4 = at(t, -ex, ey);
        q1 = at(t, -ex, -ey), q2 = at(f, ex, ey);
    } else if (dx < 0.0f && dy == 0.0f) {
        c1 = at(t, -ex - 1.0f, -ey), c2 = at(f, ex - 1.0f, -ey), c3 = at(f, ex - 1.0f, ey), c4 = at(t, -ex - 1.0f, ey);
        q1 = c1, q2 = c3;
    } else if (dx == 0.0f && dy > 0.0f) {
        c1 = at(f, ex, -ey), c2 = at(t, ex, ey), c3 = at(t, -ex, ey), c4 = at(f, -ex, -ey);
        q1 = c4, q2 = c2;
    } else if (dx == 0.0f && dy < 0.0f) {
        c1 = at(f, -ex, ey), c2 = at(t, -ex, -ey), c3 = at(t, ex, -ey), c4 = at(f, ex, ey);
        q1 = c4, q2 = c2;
    } else {
        return false;  // a coordinate that is not a number goes nowhere
    }
    // Spanned by q1 and q2, this box holds the whole corridor. The lines in it are only candidates
    // for the closer tests below.
    QLGeoBoundingBox2D query;
    query.Expand(q1);
    query.Expand(q2);
    QLListUnique<KRLine*> lines;
    GetLines(lines, layer, query, kLineMotion);
    // GetLines brings filed lines only, so those of moving elements are added here when asked for.
    if (mobile) GetMobileLines(lines, layer, query, kLineMotion);
    if (lines.IsEmpty()) return true;
    // The two long sides of the corridor. Its short ends are not tested, so lines at the target
    // itself are a matter for IsPositionAutorized.
    const QLGeoSegment2D side1(c1, c2), side2(c3, c4);
    for (KRLine* line : lines)
        if (line->IsIntersecting(side1) || line->IsIntersecting(side2)) return false;
    // Only a line's start is tested for lying inside.
    auto left = [](const QLGeoPoint2D& a, const QLGeoPoint2D& b, const QLGeoPoint2D& p) {
        return QLGeoVector2D(a, b).Det(QLGeoVector2D(a, p)) > 0.0f;
    };
    for (KRLine* line : lines) {
        const QLGeoPoint2D& p = line->p1;
        // A point is inside when it lies to the left of all four sides, which holds only for
        // corners in counter-clockwise order. This is why each case above lists its corners as it
        // does. A line that crossed no side and starts inside lies within the corridor and blocks.
        if (left(c1, c2, p) && left(c3, c4, p) && left(c2, c3, p) && left(c4, c1, p)) return false;
    }
    return true;
}

bool KRFastFindGrid::IsStraightMovementAutorized(const QLGeoPoint2D& from, const QLGeoPoint2D& to, uint16_t layer,
                                                 const QLGeoBoundingBox2D& box) const {
    if (!box.IsSomewhere()) return false;
    // The box is relative to the character's position, so adding the target gives the box at the
    // end of the move.
    const QLGeoVector2D offset(to.x, to.y);
    const QLGeoBoundingBox2D there(box.GetMin() + offset, box.GetMax() + offset);
    if (!IsPositionAutorized(there, layer)) return false;
    // The corridor takes its half sizes from the upper corner of the box alone, so the box is
    // expected to lie evenly around its origin.
    return IsReachableThick(from, to, layer, QLGeoVector2D(box.GetMax().x, box.GetMax().y));
}

// Like the simple form, but the box must also end up in plain view of `reference`. It is changed
// in place, even when the answer is false.
bool KRFastFindGrid::FindAutorizedPosition(QLGeoBoundingBox2D& box, const QLGeoPoint2D& reference,
                                           uint16_t layer) const {
    if (!box.IsSomewhere()) return false;
    for (int pass = 0; pass < kMaximumPushes; ++pass) {
        QLListUnique<KRLine*> lines;
        // A line between the centre and the reference counts as an obstacle just like one that
        // touches the box. Without this the box could come to rest on the far side of a wall.
        GetLines(lines, layer, QLGeoSegment2D(box.GetCenter(), reference), kLineMotion);
        GetLines(lines, layer, box, kLineMotion);
        if (lines.IsEmpty()) return true;
        for (KRLine* line : lines) {
            const QLGeoPoint2D a = line->p1;
            const QLGeoVector2D n = LineNormal(*line);
            // Lines the reference lies behind (or on) are left alone.
            if (!(n * QLGeoVector2D(a, reference) > 0.0f)) continue;
            for (int corner = 0; corner < 4; ++corner) {
                const QLGeoPoint2D& low = box.GetMin();
                const QLGeoPoint2D& high = box.GetMax();
                const QLGeoPoint2D c = corner == 0   ? low
                                       : corner == 1 ? high
                                       : corner == 2 ? QLGeoPoint2D(high.x, low.y)
                                                     : QLGeoPoint2D(low.x, high.y);
                // The distance of the corner behind the line, as in the other form. With the line
                // at x = 0, normal (1, 0) and a corner at x = -3, m is 3 and the push of 4 puts
                // the corner at x = 1.
                const float m = n * QLGeoVector2D(c, a);
                if (m > -0.1f) box += (m + 1.0f) * n;
            }
        }
    }
    return false;
}

bool KRFastFindGrid::IsIntersectingSectorBoundary(uint16_t layer, const QLGeoBoundingBox2D& box) const {
    QLListUnique<KRLine*> lines;
    GetLines(lines, layer, box, kLineMotion);  // keeps the lines that touch the box
    return !lines.IsEmpty();
}

// ---------------------------------------------------------------------------
// The saved state

namespace {

constexpr uint16_t kSectionMarker = 0x7777;
// Written for a null pointer. It also limits what can be referred to: list places must stay below
// 65535, or the reference is saved as empty.
constexpr uint16_t kNoReference = 0xFFFF;
// Saves before this version carry no door-sector part (256 to 264), no
// shadow zones (before 291).
constexpr uint32_t kFirstDoorSectorVersion = 265;
constexpr int32_t kShadowZoneVersion = 291;
// Saved games up to this version hold each layer's patches last first.
constexpr int32_t kLastBackwardPatchVersion = 294;
constexpr uint32_t kPlaneSector = 0x20;
constexpr uint32_t kBuildingSector = 0x2000;

// A marker between the parts. A wrong one means the parts before read
// other bytes than they wrote: the section is refused.
bool SerializeMarker(QLFile& file) {
    // Writing puts the marker down; reading compares it. The call is placed at the same point of
    // Serialize for both, which keeps the two directions in step.
    if (!file.mbRead) {
        uint16_t marker = kSectionMarker;
        return QLSerializeField(file, marker) >= 0 || file.ReportFailure(kSource, __LINE__);
    }
    QLRecordReader reader(file, "grid state");
    uint16_t marker = 0;
    if (!reader.Read(marker)) return false;
    if (marker == kSectionMarker) return true;
    return reader.Fail("Read error: File has shifted.");
}

// One 16-bit reference: written as is, read into `value`.
bool SerializeReference(QLFile& file, uint16_t& value, const char* what) {
    // When writing, `value` goes out unchanged; when reading, it is replaced. The callers
    // therefore work out the reference before the call and look it up after it.
    if (!file.mbRead) return QLSerializeField(file, value) >= 0 || file.ReportFailure(kSource, __LINE__);
    QLRecordReader reader(file, what);
    return reader.Read(value);
}

// The height of a plane seen at a map point: the map's y is the ground's
// y less the height. Not finite for a plane seen edge-on.
float PlaneHeightAt(const QLGeoPlane3D& plane, const QLGeoPoint2D& point) {
    // A ground point with height z is seen at map y = y - z. Putting y = point.y + z into z = za *
    // x + zb * y + zc and solving for z gives this quotient. With zb = 0.5, zc = 10 and map point
    // (0, 20) it is (10 + 10) / 0.5 = 40; the ground y is then 60, and 0.5 * 60 + 10 is 40 again.
    return (plane.za * point.x + plane.zb * point.y + plane.zc) / (1.0f - plane.zb);
}

}  // namespace

// Saves or restores the state that changes in play, in one fixed order: patches, doors, script
// zones, special sectors, disabled shadow zones. Nothing is saved about which objects exist, so a
// state can be read only into a grid loaded from the same level.
bool KRFastFindGrid::Serialize(QLFile& file) {
    if (!SerializeMarker(file)) return false;
    // The compact lists once finalized, the load-time ones before.
    const int patchLayers = mpLayers != nullptr ? muwNumberOfLayers + 1 : mArrayLayerTemp.Count();
    if (file.mbRead) {
        // Saved states are replayed on patches as loaded.
        for (int layer = 0; layer < patchLayers; ++layer) {
            const QLArray<KRPatch*> patches = LayerPatches(static_cast<uint16_t>(layer));
            // Resets from the last patch to the first on each layer, so that what was applied last
            // is undone first. All layers are reset before the first saved state is read.
            for (int i = patches.Count() - 1; i >= 0; --i) patches[i]->ForceReset();
        }
    }
    const bool forwards = file.mlVersion > kLastBackwardPatchVersion;
    for (int layer = 0; layer < patchLayers; ++layer) {
        const QLArray<KRPatch*> patches = LayerPatches(static_cast<uint16_t>(layer));
        const int count = patches.Count();
        // With three patches an old save is walked 2, 1, 0 and a newer one 0, 1, 2. Reading in the
        // wrong order would give the patches each other's states.
        for (int k = 0; k < count; ++k)
            if (!patches[forwards ? k : count - 1 - k]->Serialize(file)) return false;
    }
    if (!SerializeMarker(file)) return false;
    for (KRDoor* door : mArrayDoors)
        if (!door->Serialize(file)) return false;
    if (!SerializeMarker(file)) return false;
    for (KRObjectScript* script : mArrayScriptObjects) {
        // Skipped entries write nothing, and reading skips the same ones because the list is the
        // same.
        if (script == nullptr || script->mulObjectKind != KRObjectScript::kKindSector) continue;
        // Only a script zone makes a script part of the sector kind.
        if (!static_cast<KRSectorScript*>(script)->Serialize(file)) return false;
    }
    if (!SerializeMarker(file)) return false;
    // The subtraction is unsigned, so versions below 256 wrap round to huge numbers and pass.
    // Versions 256 to 264 give 0 to 8, which is less than 9, and fail; 265 gives 9 and passes.
    const bool doorSectors = static_cast<uint32_t>(file.mlVersion) - 256u >= kFirstDoorSectorVersion - 256u;
    for (KRSector* sector : mArraySectors) {
        if (sector == nullptr) continue;
        // The branches exclude each other, so a sector with several of these bits is saved once,
        // by the first that matches. For versions without the door part, a door sector goes on to
        // the other tests.
        if ((sector->mulType & kDoorSector) != 0 && doorSectors) {
            auto* door = dynamic_cast<KRSectorDoor*>(sector);
            if (door != nullptr && !door->Serialize(file)) return false;
        } else if ((sector->mulType & kBuildingSector) != 0) {
            auto* building = dynamic_cast<KRSectorBuilding*>(sector);
            if (building != nullptr && !building->Serialize(file)) return false;
        } else if ((sector->mulType & kRailroad) != 0) {
            auto* railroad = dynamic_cast<KRSectorRailroad*>(sector);
            if (railroad != nullptr && !railroad->Serialize(file)) return false;
        } else if ((sector->mulType & kLift) != 0) {
            auto* lift = dynamic_cast<KRSectorLift*>(sector);
            if (lift != nullptr && !lift->Serialize(file)) return false;
        }
    }
    if (file.mlVersion >= kShadowZoneVersion) {
        if (file.mbRead) {
            QLRecordReader reader(file, "shadow zones");
            uint8_t changed = 0;
            uint16_t count = 0;
            if (!reader.Read(changed) || !reader.Read(count) || !reader.CheckCount(count, 6, "shadow zones"))
                return false;
            // The next update reports a change, whatever was saved.
            mbShadowZonesChanged = 1;
            // Zones switched off at the moment are switched on again before the list is replaced;
            // otherwise those missing from the save would stay off with no record left to bring
            // them back.
            for (const KRdisabledShadowZone& record : mListDisabledShadowZones) record.mpZone->mbActive = 1;
            mListDisabledShadowZones.Destroy();
            for (unsigned i = 0; i < count; ++i) {
                KRdisabledShadowZone record;
                if (!SerializeSightObstaclePointer(file, &record.mpZone)) return false;
                QLRecordReader remaining(file, "shadow zone");
                // Both fields are read before the record is judged, so that dropping one leaves
                // the file at the start of the next.
                if (!remaining.Read(record.mulRemaining)) return false;
                // A zone that names no obstacle is dropped.
                if (record.mpZone == nullptr) continue;
                record.mpZone->mbActive = 0;
                mListDisabledShadowZones.InsertLast(record);
            }
        } else {
            uint16_t count = static_cast<uint16_t>(mListDisabledShadowZones.Count());
            // The flag goes first and the count second, the order in which the reading side takes
            // them.
            if (QLSerializeField(file, mbShadowZonesChanged) < 0 || QLSerializeField(file, count) < 0)
                return file.ReportFailure(kSource, __LINE__);
            for (KRdisabledShadowZone& record : mListDisabledShadowZones) {
                if (!SerializeSightObstaclePointer(file, &record.mpZone)) return false;
                if (QLSerializeField(file, record.mulRemaining) < 0) return file.ReportFailure(kSource, __LINE__);
            }
        }
    }
    return SerializeMarker(file);
}

// The serial number itself is the reference, as it is also the place in the sector table. When
// reading, an unknown number is reported and gives null, and the answer is still true, since the
// file itself is in step.
bool KRFastFindGrid::SerializeSectorPointer(QLFile& file, KRSector** sector) {
    uint16_t value = *sector != nullptr ? static_cast<uint16_t>((*sector)->mswNumber) : kNoReference;
    if (!file.mbRead && value != kNoReference && value >= mArraySectors.Count())
        QLError(true, kSource, __LINE__, "VERBOTEN : Serializing unknown sector.");
    if (!SerializeReference(file, value, "sector reference")) return false;
    if (!file.mbRead) return true;
    *sector = nullptr;
    if (value == kNoReference) return true;
    if (value < mArraySectors.Count())
        *sector = mArraySectors[value];
    else
        QLError(true, kSource, __LINE__, "VERBOTEN : Serializing unknown sector.");
    return true;
}

// Saves the door's place in mArrayDoors. A door that is not in the list, or lies too far down it,
// is saved as no door. On reading, a place past the end gives null, and this also covers the value
// for no door.
bool KRFastFindGrid::SerializeDoorPointer(QLFile& file, KRDoor** door) {
    uint16_t value = kNoReference;
    if (!file.mbRead && *door != nullptr) {
        const int index = mArrayDoors.Find(*door);
        if (index >= 0 && index < kNoReference) value = static_cast<uint16_t>(index);
    }
    if (!SerializeReference(file, value, "door reference")) return false;
    if (file.mbRead) *door = value < mArrayDoors.Count() ? mArrayDoors[value] : nullptr;
    return true;
}

// Saves the place in the projection table, where 0 is the ground. It therefore depends on the
// sight hunk being read in the same order.
bool KRFastFindGrid::SerializeProjectionAreaPointer(QLFile& file, KRSightObstacle** area) {
    uint16_t value = kNoReference;
    if (!file.mbRead && *area != nullptr) {
        const int index = mArrayProjectionAreas.Find(*area);
        if (index >= 0 && index < kNoReference) value = static_cast<uint16_t>(index);
    }
    if (!SerializeReference(file, value, "projection area reference")) return false;
    if (file.mbRead) *area = value < mArrayProjectionAreas.Count() ? mArrayProjectionAreas[value] : nullptr;
    return true;
}

// Returns a list of its own, so the caller may walk it freely. Finalize copies the patches in
// order, so the order is the same before and after it, which the saved states rely on.
QLArray<KRPatch*> KRFastFindGrid::LayerPatches(uint16_t layer) const {
    QLArray<KRPatch*> patches;
    if (mpLayers != nullptr) {
        const KRgridList<KRPatch>& list = mpLayers[layer].mPatches;
        for (int i = 0; i < list.muwCount; ++i) patches.InsertLast(list.mpItems[i]);
    } else if (layer < mArrayLayerTemp.Count()) {
        patches = mArrayLayerTemp[layer].arrayPatches;
    }
    return patches;
}

bool KRFastFindGrid::SerializePatchPointer(QLFile& file, KRPatch*& patch) {
    uint16_t value = kNoReference;
    if (!file.mbRead && patch != nullptr) {
        const int index = mArrayPatches.Find(patch);
        if (index >= 0 && index < kNoReference) value = static_cast<uint16_t>(index);
    }
    if (!SerializeReference(file, value, "patch reference")) return false;
    if (file.mbRead) patch = value < mArrayPatches.Count() ? mArrayPatches[value] : nullptr;
    return true;
}

bool KRFastFindGrid::SerializeSightObstaclePointer(QLFile& file, KRSightObstacle** obstacle) {
    // The serial number less one: its place in layer 0's list while the
    // numbering follows the sight hunk.
    uint16_t value = *obstacle != nullptr ? static_cast<uint16_t>((*obstacle)->mulNumber - 1) : kNoReference;
    if (!SerializeReference(file, value, "sight obstacle reference")) return false;
    if (file.mbRead) *obstacle = value == kNoReference ? nullptr : FindSightObstacle(value + 1u);
    return true;
}

KRSightObstacle* KRFastFindGrid::FindSightObstacle(uint32_t number) const {
    // Searched by number, so that an obstacle numbered out of turn (a
    // vehicle's) cannot shift the others; the place is tried first.
    if (number == 0) return nullptr;
    const uint32_t place = number - 1;
    if (place < static_cast<uint32_t>(marrayLoadedSightObstacles.Count()) &&
        marrayLoadedSightObstacles[static_cast<int>(place)]->mulNumber == number)
        return marrayLoadedSightObstacles[static_cast<int>(place)];
    for (KRSightObstacle* obstacle : marrayLoadedSightObstacles)
        if (obstacle->mulNumber == number) return obstacle;
    return nullptr;
}

// Switches a zone off for a number of updates. An unknown number is ignored.
void KRFastFindGrid::DisableShadowZone(uint32_t serialNumber, uint32_t refreshes) {
    KRSightObstacle* zone = FindSightObstacle(serialNumber);
    if (zone == nullptr) return;
    zone->mbActive = 0;
    for (KRdisabledShadowZone& record : mListDisabledShadowZones)
        if (record.mpZone == zone) {
            // The zone is off already: it gets the new time, and since nothing visible changes, no
            // second record is made and no change is reported.
            record.mulRemaining = refreshes;
            return;
        }
    mListDisabledShadowZones.InsertLast({refreshes, zone});
    mbShadowZonesChanged = 1;
}

// Meant to be called once per refresh. It counts the records down and tells whether any zone has
// been switched since the last call. The flag is cleared on reading, so each change is reported
// once.
bool KRFastFindGrid::UpdateShadowZones() {
    bool changed = mbShadowZonesChanged != 0;
    mbShadowZonesChanged = 0;
    for (int i = 0; i < mListDisabledShadowZones.Count();) {
        KRdisabledShadowZone& record = mListDisabledShadowZones[i];
        // The zone comes back on the call after its count has reached 0. With 2 refreshes the
        // first call leaves 1, the second 0, and the third switches the zone on.
        if (record.mulRemaining != 0) {
            --record.mulRemaining;
            ++i;
            continue;
        }
        record.mpZone->mbActive = 1;
        // The index stays, as the next record moves into this place. `record` must not be used
        // after this.
        mListDisabledShadowZones.Delete(i);
        changed = true;
    }
    return changed;
}

void KRFastFindGrid::InitializeScriptSectorOccupants() {
    const KREngineInterface* engine = KREngineInterface::mpEngineInterface;
    // Needs the finalized grid, since the script zones are looked up by block.
    if (engine == nullptr || !IsReady()) return;
    for (int i = 0; i < engine->GetNumberOfElements(); ++i) {
        KRElementInterface* element = KRElementInterfaceOf(engine->GetElement(i));
        if (element == nullptr) continue;
        // The occupants are actors: objects and effects are not counted.
        KRElementActor* actor = (element->GetTypeBits() & 3) == 3 ? element->AsActor() : nullptr;
        if (actor == nullptr) continue;
        const QLGeoPoint2D point = element->GetMapPoint();
        const uint16_t layer = element->GetLevel();
        int32_t x = 0, y = 0;
        if (!mMapBox.IsInside_p(point) || layer > muwNumberOfLayers || !BlockOfPoint(point, x, y)) continue;
        QLListUnique<KRSector*> sectors;
        GetSectors(sectors, BlockNumber(layer, x, y), kScriptSector);
        for (KRSector* sector : sectors) {
            auto* zone = dynamic_cast<KRSectorScript*>(sector);
            // An actor already listed is not entered again, so the method may run after occupants
            // have been restored or set by other means.
            if (zone != nullptr && zone->IsInside_p(point) && zone->mlistOccupants.Find(actor) < 0)
                zone->mlistOccupants.InsertLast(actor);
        }
    }
}

// Finds the highest walkable top that appears at a map point. The pointer leads into the obstacle
// and must not be deleted. With no top there the answer is null and the height 0, the level of the
// ground.
QLGeoPlane3D* KRFastFindGrid::GetPlane(const QLGeoPoint2D& mapPoint, float& height) const {
    height = 0.0f;
    int32_t x = 0, y = 0;
    // Off the map there is no block to look in.
    if (!IsReady() || !BlockOfPoint(mapPoint, x, y)) return nullptr;
    QLListUnique<KRSector*> sectors;
    // LoadSightObstaclesFromFile files the plane sectors on layer 0, whatever layer their tops
    // belong to.
    GetSectors(sectors, BlockNumber(0, x, y), kPlaneSector);
    QLGeoPlane3D* best = nullptr;
    float bestHeight = -1000000.0f;
    for (KRSector* sector : sectors) {
        auto* plane = dynamic_cast<KRSectorPlane*>(sector);
        if (plane == nullptr || plane->mpObstacle == nullptr || !plane->IsInside_p(mapPoint)) continue;
        const float z = PlaneHeightAt(plane->mpObstacle->mTopPlane, mapPoint);
        // A plane seen edge-on gives no finite height and is passed over. Where several tops
        // overlap on the map, the highest hides the others.
        if (std::isfinite(z) && z > bestHeight) {
            bestHeight = z;
            best = &plane->mpObstacle->mTopPlane;
        }
    }
    if (best != nullptr) height = bestHeight;
    return best;
}

// Turns a map point into the point in space that is seen there. It follows the line of sight down
// to the ground and takes the first obstacle on it, or the ground if there is none.
void KRFastFindGrid::Convert2DTo3D(QLGeoPoint3D& result, const QLGeoPoint2D& mapPoint, uint32_t type) const {
    // From where the map point's projection ray leaves the top of the map
    // down to the ground under it.
    const float top = static_cast<float>(kBlockSize * muwHeightInBlocks);
    // Both ends have the same y - z and so the same place on the map. With a map 640 high and the
    // point (100, 200), the ray runs from (100, 640, 440) to (100, 200, 0), and the difference is
    // 200 at both.
    const QLGeoPoint3D from(mapPoint.x, top, top - mapPoint.y);
    const QLGeoPoint3D to(mapPoint.x, mapPoint.y, 0.0f);
    KRSightObstacle* obstacle = nullptr;
    QLGeoPoint3D impact;
    result = IsReachableImpact(from, to, impact, obstacle, type) ? to : impact;
}

QLGeoPoint3D KRFastFindGrid::PositionToPoint3D(const KRposition& position) const {
    const QLGeoPoint2D point(position.mfX, position.mfY);
    float height = 0.0f;
    auto* area = dynamic_cast<KRSectorMotionArea*>(position.mpSector);
    if (area != nullptr && (area->mulType & kRepulsiveBorder) != 0) {
        const KRSightObstacle* projection = area->GetProjectionArea(point);
        if (projection != nullptr) {
            const float z = PlaneHeightAt(projection->mTopPlane, point);
            if (std::isfinite(z)) height = z;
        }
    }
    // The map's y is the ground's y less the height, so the height has to be added back: map y 200
    // at a height of 30 becomes (x, 230, 30). Without a projection area at the point the height is
    // 0 and y stays as it is.
    return QLGeoPoint3D(point.x, point.y + height, height);
}

bool KRFastFindGrid::FindAutorizedPosition(QLGeoPoint3D& point, QLGeoBoundingBox2D&, KRSector*& sector,
                                           uint16_t& layer) const {
    // Lifts the point so that the probes start above the surface it may be lying on. This change
    // stays even when the method returns false. The box argument is not used.
    point.z += 5.0f;
    // Four short rays, slanting down to the four corners around the point. The first that leads to
    // a valid sector decides.
    static const QLGeoVector3D kProbes[] = {{10, 10, -10}, {10, -10, -10}, {-10, -10, -10}, {-10, 10, -10}};
    for (const QLGeoVector3D& probe : kProbes) {
        const QLGeoPoint3D end(point.x + probe.x, point.y + probe.y, point.z + probe.z);
        QLGeoPoint3D impact;
        KRSightObstacle* hit = nullptr;
        if (IsReachableImpact(point, end, impact, hit, KRsightObstacleProjectiles)) continue;
        // Only a walkable top can carry a position. The bare ground, which has no obstacle, is
        // passed over too.
        if (hit == nullptr || (hit->mulType & KRsightObstacleProjection) == 0) continue;
        const float dx = impact.x - point.x, dy = impact.y - point.y, dz = impact.z - point.z;
        // A probe is about 17.3 units long, the root of 300, and only hits less than 10 units away
        // count. The negated form also refuses a distance that is not a number.
        if (!(dx * dx + dy * dy + dz * dz < 100.0f)) continue;
        layer = hit->muwProjectionLayer;
        // From space back to the map: y less the height, since sectors are drawn in map
        // coordinates.
        const QLGeoPoint2D map(impact.x, impact.y - impact.z);
        int32_t x = 0, y = 0;
        if (layer > muwNumberOfLayers || !BlockOfPoint(map, x, y)) continue;
        QLListUnique<KRSector*> sectors;
        GetSectors(sectors, BlockNumber(layer, x, y), kRepulsiveBorder);
        for (KRSector* candidate : sectors)
            if (Contains(*candidate, map)) {
                // Success sets the sector and moves the point to the impact. `layer` was set
                // further up and may have changed even if the search fails in the end.
                sector = candidate;
                point = impact;
                return true;
            }
    }
    return false;
}

// Tests a shot and, if something stops it, leaves a mark at the impact and alerts the animals near
// it. A free way has no effects at all.
bool KRFastFindGrid::IsReachableRegisterImpact(const QLGeoPoint3D& from, const QLGeoPoint3D& to) {
    QLGeoPoint3D impact;
    KRSightObstacle* obstacle = nullptr;
    if (IsReachableImpact(from, to, impact, obstacle, 1)) return true;
    // The grid's own interface goes before the global one. With neither present the mark is left
    // out, but the alert is still given if there is an engine.
    KRTitbitsInterface* titbits = mpTitbits != nullptr ? mpTitbits : KRTitbitsInterface::mpTitbitsInterface;
    if (titbits != nullptr) titbits->AddTitbit(impact, 0, KRtitbitImpact, nullptr, 0, nullptr, false, 0);
    if (KREngineInterface::mpEngineInterface != nullptr) KREngineInterface::mpEngineInterface->ApplyAnimalAlert(impact, 20);
    return false;
}
