/*
 * Gives each level element its number, script handle, sprite and base saved record. The
 * constructor takes the next creation number, copies the engine's managers and registers the
 * handle; the destructor takes these ties down again. Serialize handles the base record first,
 * with leading fields chosen by the file version, and then the sprite's. Queries about position,
 * sector, radius and animation are answered from the sprite, which must therefore exist for the
 * element's whole life. The comparison operators give the order in which elements are drawn.
 */
#include "game/level/KRElement.h"

#include <cmath>
#include <initializer_list>
#include <string>

#include "engine/QLDrawManager.h"
#include "engine/QLError.h"
#include "engine/QLFile.h"
#include "engine/QLFileField.h"
#include "engine/QLRecordReader.h"
#include "game/level/KRElementFXInterface.h"
#include "game/level/KREngine.h"
#include "game/level/KRGraphicConfig.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRSectorRailroad.h"
#include "game/spatial/KRSector.h"
#include "game/sprite/KRSprite.h"
#include "script/VMHandleRegistry.h"

namespace {
const char* const kSource = "game/level/KRElement";

// Where a save version starts the base record: older versions lack its
// first fields.
enum class RecordStart { CreationNumber, MinimapColour1, MinimapDot, InPlay };

// The enumerators run from the longest record to the shortest, so a test such as start <=
// MinimapDot means the field is present. Version 260 starts at the minimap dot, without creation
// number or colours. Versions in no listed range, 267 to 271 among them, get the full record.
RecordStart StartOfRecord(int32_t version) {
    if (version >= 256 && version <= 258) return RecordStart::InPlay;
    if ((version >= 259 && version <= 266) || (version >= 272 && version <= 277)) return RecordStart::MinimapDot;
    if (version >= 278 && version <= 281) return RecordStart::MinimapColour1;
    return RecordStart::CreationNumber;
}

// The shadow zone travels as 16 bits; 0xFFFF stands for none.
constexpr uint16_t kSavedNoShadowZone = 0xFFFF;
}  // namespace

uint32_t gulCreationCounter = 0;

namespace {
// Elements are made on the game's thread only.
uint64_t gullInstances = 0;
}  // namespace

// The number is taken before the counter moves on, so the first element after a restart at 0 gets
// 0. The instance count is raised first and starts at 1.
KRElement::KRElement()
    : mulCreationID(gulCreationCounter++),
      mullInstance(++gullInstances),
      mpSprite(new KRSprite), muwKeyColour(KREngine::kDefaultKeyColour) {
    // The managers are copied once, so a manager the engine replaces later is not picked up here.
    if (KREngine* engine = KREngine::mpEngine) {
        mpSequenceManager = engine->mpSequenceManager;
        mpDrawManager = engine->mpDrawManager;
        mpFastFindGrid = engine->mpFastFindGrid;
        mpFrameHolder = engine->mpFrameHolder;
        muwKeyColour = static_cast<uint16_t>(engine->StateGet(KRstateKeyColour));
    } else {
        QLError(false, kSource, __LINE__, "Element %u is built without a level engine: it has no managers.",
                mulCreationID);
    }
    // Scripts name elements by handle, made from the creation number.
    VMHandleRegistry::Register(VMhandleKind::Element, mulCreationID, this);
}

KRElement::~KRElement() {
    // The handle goes first, so that scripts cannot reach an element whose sprite is already
    // deleted.
    VMHandleRegistry::UnregisterObject(this);
    delete mpSprite;
    // An element built without an engine has no manager of its own, so the global one releases its
    // surfaces.
    QLDrawManager* draw = mpDrawManager != nullptr ? mpDrawManager : QLDrawManager::mpDrawManager;
    if (draw == nullptr) return;
    if (mulDrawSurface2 != kNoSurface) draw->DeleteSurface(mulDrawSurface2);
    if (mulDrawSurface != kNoSurface) draw->DeleteSurface(mulDrawSurface);
}

void KRElement::Renumber(uint32_t number) {
    if (number == mulCreationID) return;
    // The old handle is dropped before the new number is registered, otherwise the element would
    // answer to both.
    VMHandleRegistry::UnregisterObject(this);
    mulCreationID = number;
    VMHandleRegistry::Register(VMhandleKind::Element, mulCreationID, this);
}

float KRElement::GetAverageSpeed() const { return mpSprite->GetCurrentAverageSpeed(); }

void KRElement::ComputeDetectionPoints(QLGeoPoint3D& first, QLGeoPoint3D& second, QLGeoPoint3D& third) const {
    const QLGeoVector3D& p = mpSprite->mPosition3D;
    first = second = third = QLGeoPoint3D(p.x, p.y, p.z);
}

void KRElement::ForgetElements(const std::unordered_set<const KRElement*>& gone) {
    // The pointers are compared and not followed, so the set may name elements that are already
    // deleted.
    if (gone.count(mpCarriedObject) != 0) mpCarriedObject = nullptr;
    if (mpSprite != nullptr && gone.count(mpSprite->mpFollowedElement) != 0) mpSprite->mpFollowedElement = nullptr;
}

bool KRElement::Serialize(QLFile& file) {
    // The stream's mode picks the direction. A failed base record stops here, before the sprite
    // reads from a position that no longer fits.
    if (file.mbRead) {
        QLRecordReader reader(file, "element " + std::to_string(mulCreationID));
        if (!ReadRecord(reader, file.mlVersion)) return false;
    } else if (!WriteRecord(file, file.mlVersion)) {
        return false;
    }
    return mpSprite->Serialize(file);
}

bool KRElement::ReadRecord(QLRecordReader& reader, int32_t version) {
    const RecordStart start = StartOfRecord(version);
    if (start == RecordStart::CreationNumber) {
        uint32_t stored = 0;
        if (!reader.Read(stored)) return false;
        // A record of another element: the file is not the one these
        // elements were built from.
        if (stored != mulCreationID) return reader.Fail("STRENG VERBOTEN ! Creation order error !");
    }
    // Fields are taken only once the whole record has been read.
    uint16_t colour1 = muwMinimapColour1, colour2 = muwMinimapColour2, colour3 = muwMinimapColour3;
    if (start <= RecordStart::MinimapColour1 &&
        !(reader.Read(colour1) && reader.Read(colour2) && reader.Read(colour3)))
        return false;
    uint16_t dot = muwMinimapDot;
    if (start <= RecordStart::MinimapDot && !reader.Read(dot)) return false;
    uint8_t inPlay = 0, relocate = 0, outOfGame = 0;
    uint16_t kind = 0, zone = 0, marker = 0;
    float x = 0.0f, y = 0.0f;
    int16_t scriptIndex = 0;
    if (!(reader.Read(inPlay) && reader.Read(relocate) && reader.Read(kind) && reader.Read(x) && reader.Read(y) &&
          reader.Read(outOfGame) && reader.Read(scriptIndex) && reader.Read(zone) && reader.Read(marker)))
        return false;
    // The marker is the record's last field. Any other value there means that an earlier field was
    // read with the wrong size or order, and the element is left unchanged.
    if (marker != kRecordMarker) return reader.Fail("Read error: File has shifted.");

    muwMinimapColour1 = colour1;
    muwMinimapColour2 = colour2;
    muwMinimapColour3 = colour3;
    muwMinimapDot = dot;
    mbInPlay = inPlay;
    mbRelocate = relocate;
    muwKind = kind;
    mpointRelocate = QLGeoPoint2D(x, y);
    mbOutOfGame = outOfGame;
    mwScriptIndex = scriptIndex;
    // The 16-bit none is widened to the 32-bit one; taken as it stands it would name zone 65535.
    mulShadowZone = zone == kSavedNoShadowZone ? kNoShadowZone : zone;
    return true;
}

// Must write the same fields in the same order as ReadRecord, for every version StartOfRecord
// tells apart. A field added to one has to be added to the other.
bool KRElement::WriteRecord(QLFile& file, int32_t version) {
    const RecordStart start = StartOfRecord(version);
    float x = mpointRelocate.x, y = mpointRelocate.y;
    // Cutting kNoShadowZone to 16 bits gives 0xFFFF, the saved mark for none. A real zone must
    // stay below that number to survive a save.
    uint16_t zone = static_cast<uint16_t>(mulShadowZone);
    uint16_t marker = kRecordMarker;
    // A negative result is a failed field. Each later step depends on ok, so nothing more is
    // written after the first failure.
    bool ok = start != RecordStart::CreationNumber || QLSerializeField(file, mulCreationID) >= 0;
    if (ok && start <= RecordStart::MinimapColour1)
        ok = QLSerializeField(file, muwMinimapColour1) >= 0 && QLSerializeField(file, muwMinimapColour2) >= 0 &&
             QLSerializeField(file, muwMinimapColour3) >= 0;
    if (ok && start <= RecordStart::MinimapDot) ok = QLSerializeField(file, muwMinimapDot) >= 0;
    ok = ok && QLSerializeField(file, mbInPlay) >= 0 && QLSerializeField(file, mbRelocate) >= 0 &&
         QLSerializeField(file, muwKind) >= 0 && QLSerializeField(file, x) >= 0 && QLSerializeField(file, y) >= 0 &&
         QLSerializeField(file, mbOutOfGame) >= 0 && QLSerializeField(file, mwScriptIndex) >= 0 &&
         QLSerializeField(file, zone) >= 0 && QLSerializeField(file, marker) >= 0;
    if (!ok)
        file.ReportFailure(kSource, __LINE__);
    return ok;
}

QLGeoBoundingBox2D* KRElement::GetBoundingBox() { return &mpSprite->mboxScreen; }

uint16_t KRElement::GetSectorNumber() const {
    const KRSector* sector = mpSprite->mpSector;
    return sector != nullptr ? static_cast<uint16_t>(sector->mswNumber) : kNoSector;
}

uint16_t KRElement::GetLevel() const { return mpSprite->muwLevel; }

QLGeoPoint2D KRElement::GetMapPoint() const { return mpSprite->mPositionMap; }

uint32_t KRElement::GetSpriteAnimation() const { return mpSprite->mulAnimation; }

int32_t KRElement::GetDisplayOrderBias() const { return mpSprite->mlDisplayOrderBias; }

void KRElement::SetDisplayOrderBias(int32_t bias) { mpSprite->mlDisplayOrderBias = bias; }

void KRElement::UpdateRailroads() {
    const KRFastFindGrid* grid = GetGrid();
    // Only elements on level 0 and inside the map box can enter a railroad.
    if (grid == nullptr || mpSprite->muwLevel != 0 || !grid->mMapBox.IsInside_p(mpSprite->mPositionMap)) return;
    // Grid blocks are 64 map units wide: x = 200 falls in block 3.
    const int32_t x = static_cast<int16_t>(mpSprite->mPositionMap.x) >> 6;
    const int32_t y = static_cast<int16_t>(mpSprite->mPositionMap.y) >> 6;
    // The map box and the block table are separate limits, so the block is checked again before
    // its number is formed.
    if (x < 0 || y < 0 || x >= grid->muwWidthInBlocks || y >= grid->muwHeightInBlocks) return;
    QLListUnique<KRSector*> sectors;
    grid->GetSectors(sectors, grid->BlockNumber(0, x, y), KRsectorTypeRailroad);
    for (KRSector* sector : sectors)
        if (auto* railroad = dynamic_cast<KRSectorRailroad*>(sector)) railroad->Enter(this);
}

float KRElement::GetRadius() const { return mpSprite->mfRadius; }

KRPositionInterface* KRElement::GetPositionInterface() { return mpSprite; }

KRElementInterface* KRElementInterfaceOf(KRElement* element) { return element; }

// Gives null for an element that is not an effect, so callers can use it as a test.
KRPatchEffectInterface* KRPatchEffectOf(KRElement* element) { return dynamic_cast<KRElementFXInterface*>(element); }

KRFastFindGrid* KRElement::GetGrid() const {
    return mpFastFindGrid != nullptr ? mpFastFindGrid : KRFastFindGrid::mpFastFindGrid;
}

void KRElement::SetSector(uint16_t number) {
    // Looks in the level's grid and not in the element's own, unlike GetGrid. Without a grid the
    // sprite ends up with no sector.
    const KRFastFindGrid* grid = KRFastFindGrid::mpFastFindGrid;
    // 0xFFFF, and a number no sector has, give none.
    mpSprite->mpSector = grid != nullptr ? grid->GetSector(number) : nullptr;
}

void KRElement::SetPosture(KRposture posture) {
    // Death is final: a later posture change, or a second death, stops here and does not call Kill
    // again.
    if (mpSprite->mulPosture == KRpostureDead) return;
    mpSprite->SetPosture(posture);
    // No deaths while the level loads or during its first tick.
    const KREngine* engine = KREngine::mpEngine;
    // The sprite takes its posture first, so Kill runs after the change. Without an engine Kill is
    // not called either.
    if (posture == KRpostureDead && engine != nullptr && engine->mulTick >= 2) Kill();
}

void KRElement::CopyPositionMapEtc(const KRElement* other, bool fromCurrentRowPoint) {
    // Copying from itself would gain nothing, and null leaves the element where it is.
    if (other == nullptr || other == this) return;
    KRSprite& mine = *mpSprite;
    const KRSprite& theirs = *other->mpSprite;
    mine.SetObstacle(theirs.mpSightObstacle);
    mine.muwLevel = theirs.muwLevel;
    mine.mpSector = theirs.mpSector;
    // Directions run from 0 to 15, so the mask turns 17 into 1. Setting the desired direction as
    // well keeps the sprite from turning back to an older one.
    mine.muwDirection = mine.muwDesiredDirection = static_cast<uint16_t>(theirs.muwDirection & 15);
    // A sprite without rows has no row point: its map point then.
    if (fromCurrentRowPoint && theirs.muwRow < theirs.GetRows().Count()) {
        // The row point can differ from the other sprite's map point, so the depth is worked out
        // anew and not copied.
        mine.SetPositionMap(theirs.GetCurrentPointMap());
        mine.InitializeDisplayOrder(false);
    } else if (fromCurrentRowPoint) {
        mine.SetPositionMap(theirs.mPositionMap);
        mine.InitializeDisplayOrder(false);
    } else {
        mine.SetPositionMap(theirs.mPositionMap);
        // At the same map point the depth and bias are copied, which leaves the two tied;
        // operator< then settles them by creation number.
        mine.mfDisplayOrder = theirs.mfDisplayOrder;
        mine.mlDisplayOrderBias = theirs.mlDisplayOrderBias;
    }
    // Comes last, when obstacle, level, sector and map point are all in place.
    mine.ComputePositionAll();
}

bool KRElement::operator<(const KRElement& other) const {
    const KRSprite& a = *mpSprite;
    const KRSprite& b = *other.mpSprite;
    // The bias outranks depth: bias -1 at depth 900 is drawn before bias 0 at depth 10.
    if (a.mlDisplayOrderBias != b.mlDisplayOrderBias) return a.mlDisplayOrderBias < b.mlDisplayOrderBias;
    const bool aNaN = std::isnan(a.mfDisplayOrder);
    const bool bNaN = std::isnan(b.mfDisplayOrder);
    // When just one depth is not a number, the element with a real depth comes first. Two such
    // depths fall through to the creation number.
    if (aNaN != bNaN) return bNaN;
    if (!aNaN && a.mfDisplayOrder != b.mfDisplayOrder) return a.mfDisplayOrder < b.mfDisplayOrder;
    return mulCreationID < other.mulCreationID;
}

// Not the mirror of operator<: equal depths, or one that is not a number, give false without a
// look at the creation number.
bool KRElement::operator>(const KRElement& other) const {
    const KRSprite& a = *mpSprite;
    const KRSprite& b = *other.mpSprite;
    if (a.mlDisplayOrderBias != b.mlDisplayOrderBias) return a.mlDisplayOrderBias > b.mlDisplayOrderBias;
    return a.mfDisplayOrder > b.mfDisplayOrder;
}

void KRElement::SetGraphicConfig(const KRGraphicConfig& config) { mbAlphaKeying = config.mbAlphaKeyingOption ? 1 : 0; }

KRElement* ConvertToPointer(uint32_t creationID, QLArray<KRElement*>& first, QLArray<KRElement*>& second) {
    // The arrays are searched in order, so a match in the first hides one in the second.
    for (QLArray<KRElement*>* array : {&first, &second})
        for (KRElement* element : *array)
            if (element != nullptr && element->mulCreationID == creationID) return element;
    return nullptr;
}

// Follows both pointers, so the list being sorted must hold no empty entries.
bool PredEngine(KRElement* a, KRElement* b) { return *a < *b; }
