/*
 * Runs a marker placed in the level that gathers the NPCs able to detect its spot. Move places it
 * and empties the list; each Update then adds the NPCs that newly detect it, picks the sprite row
 * matching their number, draws the marker and returns the newest one. The next and previous calls
 * walk the same list through a shared cursor, so whatever shortens the list must clamp the
 * indices. The list only refers to elements of the level, so ForgetElements has to be told when
 * some go away. Sprite and surfaces belong to the beacon itself.
 */
#include "game/level/KRBeacon.h"

#include <algorithm>
#include <cmath>

#include "engine/QLArray.h"
#include "engine/QLDrawManager.h"
#include "engine/QLFile.h"
#include "engine/QLFileField.h"
#include "engine/QLRecordReader.h"
#include "game/level/KRElement.h"
#include "game/level/KRElementActorNPCInterface.h"
#include "game/level/KREngine.h"
#include "game/level/KRstate.h"
#include "game/sprite/KRFrameHolder.h"
#include "game/sprite/KRSprite.h"
#include "game/sprite/KRspriteRenderingInfo.h"
#include "game/sprite/KRspriteScript.h"
#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoPoint3D.h"
#include "geometry/QLGeoVector2D.h"

namespace {
const char* const kSource = "game/level/KRBeacon";
constexpr uint64_t kReferenceSize = 4;

}  // namespace

KRBeacon::KRBeacon()
    : mpSprite(new KRSprite()), mpFrameHolder(KRFrameHolder::mpFrameHolder), mpDrawManager(QLDrawManager::mpDrawManager) {}

KRBeacon::~KRBeacon() {
    if (mpDrawManager != nullptr) {
        // Both surfaces are owned here, and kNoSurface marks one that was not created.
        if (mulBeaconSurface != kNoSurface) mpDrawManager->DeleteSurface(mulBeaconSurface);
        if (mulOutlineSurface != kNoSurface) mpDrawManager->DeleteSurface(mulOutlineSurface);
    }
    delete mpSprite;
    mlistCandidates.Destroy();
}

// Can run again on a loaded beacon: old rows and surfaces are released before new ones take their
// place. It returns 0 on every path, so the result does not tell whether frames were loaded.
int KRBeacon::LoadFromResource(QLResourceManager* resources) {
    muwKeyColour = KREngine::mpEngine != nullptr
                       ? static_cast<uint16_t>(KREngine::mpEngine->StateGet(KRstateKeyColour))
                       : KREngine::kDefaultKeyColour;
    // The beacon may have been constructed before the frame holder existed, so the pointer is
    // looked up once more.
    if (mpFrameHolder == nullptr) mpFrameHolder = KRFrameHolder::mpFrameHolder;
    if (mpFrameHolder == nullptr || resources == nullptr) return 0;
    QLArray<QLGeoVector2D> offsets;
    QLGeoVector2D firstOffset(0.0f, 0.0f);
    // The array holds plain pointers, so the scripts are deleted one by one before it is emptied.
    for (KRspriteScript* row : mpSprite->marrayRows) delete row;
    mpSprite->marrayRows.Destroy();
    mpSprite->marrayRows.Resize(kRows);
    for (int row = 0; row < kRows; ++row) mpSprite->marrayRows[row] = nullptr;
    mpSprite->muwMaxWidth = 0;
    mpSprite->muwMaxHeight = 0;
    for (int row = 0; row < kRows; ++row) {
        // The row index is the candidate count: row 0 uses collection 84 and row 3 uses 87, while
        // row 10, which stands for ten or more, uses 83.
        const unsigned collection = row < 10 ? 84 + row : 83;
        uint16_t count = 0;
        // The array is shared by all passes and emptied so that no row inherits the offsets of the
        // one before.
        offsets.Destroy();
        muwRowFirst[row] = mpFrameHolder->AddRowFromResource(resources, collection, count, offsets);
        muwRowCount[row] = count;
        mpSprite->InitializeScriptRowFromLoadedFrame(static_cast<uint16_t>(row), muwRowFirst[row], count, 2, 0, offsets);
        if (row == 0 && offsets.Count() > 0) firstOffset = offsets[0];
    }
    muwCurrentRow = 0;
    // The surfaces are sized from the first frame of row 0, so without that frame or a draw
    // manager there is nothing to create.
    if (muwRowCount[0] == 0 || mpDrawManager == nullptr) return 0;
    const uint16_t width = mpFrameHolder->GetSpriteWidth(muwRowFirst[0]);
    const uint16_t height = mpFrameHolder->GetSpriteHeight(muwRowFirst[0]);
    if (mulBeaconSurface != kNoSurface) mpDrawManager->DeleteSurface(mulBeaconSurface);
    if (mulOutlineSurface != kNoSurface) mpDrawManager->DeleteSurface(mulOutlineSurface);
    mulBeaconSurface = mpDrawManager->CreateSurface(width, height, 16);
    // Two pixels larger in each direction than the beacon surface, which leaves room for the
    // outline around the frame: 40 by 60 gives 42 by 62.
    mulOutlineSurface = mpDrawManager->CreateSurface(static_cast<uint16_t>(width + 2), static_cast<uint16_t>(height + 2), 16);
    // CreateSurface's 0 is turned into kNoSurface, the one value that Draw and the destructor test
    // for.
    if (mulBeaconSurface == 0) mulBeaconSurface = kNoSurface;
    if (mulOutlineSurface == 0) mulOutlineSurface = kNoSurface;
    // With no offset and a 40 by 60 frame, halfX is 20 and halfY is 35, so the box runs from (-20,
    // -35) to (20, 35) and the hot spot is (20, 35).
    const float halfX = (firstOffset.x + width) * 0.5f;
    const float halfY = (firstOffset.y + height) * 0.5f + 5.0f;
    mpSprite->mboxScreen = QLGeoBoundingBox2D(-halfX, -halfY, halfX, halfY);
    mpSprite->mMoveBox = mpSprite->mboxScreen;
    mpSprite->mHotSpot = QLGeoVector2D(halfX, halfY);
    return 0;
}

void KRBeacon::ForgetCandidates() {
    mlistCandidates.Destroy();
    mbCandidateReturned = 0;
}

void KRBeacon::ForgetElements(const std::unordered_set<const KRElement*>& gone) {
    // Runs backwards so that a deletion does not shift entries still to be visited. Elements are
    // compared by address alone and are not read here.
    for (int at = mlistCandidates.Count() - 1; at >= 0; --at)
        if (gone.count(mlistCandidates[at]) != 0) mlistCandidates.Delete(at);
    if (mlistCandidates.IsEmpty()) mbCandidateReturned = 0;
    ClampIndices();
    // The row follows the shortened list; twelve candidates still show row 10.
    muwCurrentRow = static_cast<uint16_t>(std::min(mlistCandidates.Count(), 10));
}

// The type test and the cast make sure the element can be asked about detection, and the search
// makes sure the engine's element list holds it. Without an engine the answer is false.
bool KRBeacon::IsLevelNPC(KRElement* element) {
    const KREngine* engine = KREngine::mpEngine;
    return element != nullptr && KRElement::IsNPCType(element->mulType) &&
           dynamic_cast<KRElementActorNPCInterface*>(element) != nullptr && engine != nullptr &&
           engine->marrayElements.Find(element) >= 0;
}

bool KRBeacon::Move(const QLGeoVector3D& point, uint16_t layer, KRSightObstacle* obstacle) {
    mbActive = 1;
    // The candidates detected the old spot, so they say nothing about the new one.
    ForgetCandidates();
    mpSprite->muwLevel = layer;
    mpObstacle = obstacle;
    mpSprite->mPosition3D = point;
    // Marks the 3D position alone as valid, so it must be set before ComputePositionAll works out
    // the other positions from it.
    mpSprite->mulPositionValidity = KRSprite::kValid3D;
    mpSprite->ComputePositionAll();
    // Its depth among the elements' comes from its own point.
    mpSprite->ComputeDisplayOrder(nullptr, true);
    return true;
}

bool KRBeacon::SetActive(bool active) {
    mbActive = active ? 1 : 0;
    if (!active) ForgetCandidates();
    return true;
}

// Candidates are only added here, so an NPC that stops detecting the spot stays listed until the
// list is forgotten. When several join in one frame only the last is returned; the others are
// reached through the next and previous calls. Null means that nobody joined or the beacon is
// inactive.
KRElement* KRBeacon::Update(unsigned surface, float zoom, const QLGeoBoundingBox2D& view,
                            QLArray<KRElement*>& elements) {
    if (!mbActive) return nullptr;
    const QLGeoVector3D& spot = mpSprite->mPosition3D;
    // Detection is tested one unit above the spot, not on the ground point itself.
    const QLGeoPoint3D eye(spot.x, spot.y, spot.z + 1.0f);
    const int before = mlistCandidates.Count();
    for (KRElement* element : elements) {
        if (element == nullptr || !KRElement::IsNPCType(element->mulType) || mlistCandidates.Find(element) >= 0)
            continue;
        auto* npc = dynamic_cast<KRElementActorNPCInterface*>(element);
        if (npc != nullptr && npc->IsDetecting(eye, mpObstacle)) mlistCandidates.InsertLast(element);
    }
    const int count = mlistCandidates.Count();
    // Set before Draw so that the marker shows the new number in the same frame.
    muwCurrentRow = static_cast<uint16_t>(std::min(count, 10));
    Draw(surface, zoom, view);
    if (count == before) return nullptr;
    mbCandidateReturned = 1;
    // The cursor moves to the newcomer, so the next and previous calls continue from there.
    muwCursor = muwLastReturned = static_cast<uint16_t>(count - 1);
    return mlistCandidates[count - 1];
}

KRElement* KRBeacon::GetNextCandidate() {
    const int count = mlistCandidates.Count();
    if (count == 0) return nullptr;
    // Wraps at the end: with three candidates, cursor 2 goes to 0.
    muwCursor = static_cast<uint16_t>(muwCursor + 1 >= count ? 0 : muwCursor + 1);
    mbCandidateReturned = 1;
    muwLastReturned = muwCursor;
    return mlistCandidates[muwCursor];
}

KRElement* KRBeacon::GetPreviousCandidate() {
    const int count = mlistCandidates.Count();
    if (count == 0) return nullptr;
    mbCandidateReturned = 1;
    if (muwCursor >= count) muwCursor = 0;
    // Wraps at the start: with three candidates, cursor 0 goes to 2.
    muwCursor = static_cast<uint16_t>(muwCursor == 0 ? count - 1 : muwCursor - 1);
    muwLastReturned = muwCursor;
    return mlistCandidates[muwCursor];
}

uint16_t KRBeacon::GetIndexOfLastReturnedCandidate() const {
    // Counts from 1, so that 0 can mean that no candidate has been returned since the list was
    // last emptied.
    return mbCandidateReturned ? static_cast<uint16_t>(muwLastReturned + 1) : 0;
}

bool KRBeacon::IsFocused(const QLGeoPoint2D& mapPoint) const {
    const float dx = mapPoint.x - mpSprite->mPositionMap.x;
    const float dy = mapPoint.y - mpSprite->mPositionMap.y;
    // Compares squares to avoid a root; the radius is 40 map units and the edge is outside. An
    // offset of (24, 32) gives 576 + 1024 = 1600 and is not focused.
    return dx * dx + dy * dy < 1600.0f;
}

const QLGeoVector3D& KRBeacon::GetPosition() const { return mpSprite->mPosition3D; }

const QLGeoPoint2D& KRBeacon::GetPositionMap() const { return mpSprite->mPositionMap; }

float KRBeacon::GetDisplayOrder() const { return mpSprite->mfDisplayOrder; }

int16_t KRBeacon::GetPriorityOrder() const {
    // Truncates toward zero: y 100.7 and z 20.6 give 121.
    return static_cast<int16_t>(std::trunc(mpSprite->mPosition3D.y + mpSprite->mPosition3D.z));
}

void KRBeacon::ClampIndices() {
    const int count = mlistCandidates.Count();
    // If five candidates shrink to three, an index of 4 becomes 2; an empty list gives 0.
    if (muwCursor >= count) muwCursor = static_cast<uint16_t>(count > 0 ? count - 1 : 0);
    if (muwLastReturned >= count) muwLastReturned = static_cast<uint16_t>(count > 0 ? count - 1 : 0);
}

// Reading and writing must keep the same field order: state and indices, count, candidates,
// returned flag, sprite, marker. On reading, the beacon's own fields go into locals first, so a
// failure before the sprite leaves the beacon as it was.
bool KRBeacon::Serialize(QLFile& file) {
    if (file.mbRead) {
        QLRecordReader reader(file, "beacon");
        uint8_t active = 0, returned = 0;
        uint16_t reserved1 = 0, reserved2 = 0, cursor = 0, last = 0;
        uint32_t count = 0;
        if (!reader.Read(active) || !reader.Read(reserved1) || !reader.Read(reserved2) || !reader.Read(cursor) ||
            !reader.Read(last) || !reader.Read(count) || !reader.CheckCount(count, kReferenceSize, "candidates"))
            return false;
        QLList<KRElement*> candidates;
        for (uint32_t i = 0; i < count; ++i) {
            KRElement* element = nullptr;
            if (!KREngine::ReadElementPointer(reader, element)) return false;
            // The beacon gathers the level's NPCs alone: a save naming
            // anything else here is damaged.
            if (element == nullptr) return reader.Fail("candidate %u names no element of the level", i);
            if (!IsLevelNPC(element))
                return reader.Fail("candidate %u, element %u, is no NPC of the level", i, element->mulCreationID);
            // A candidate named twice is kept once, so the list can end up shorter than the stored
            // count.
            if (candidates.Find(element) < 0) candidates.InsertLast(element);
        }
        if (!reader.Read(returned)) return false;
        mlistCandidates = std::move(candidates);
        mbActive = active;
        muwReserved1 = reserved1;
        muwReserved2 = reserved2;
        muwCursor = cursor;
        muwLastReturned = last;
        mbCandidateReturned = returned;
        // The stored indices may lie past the list just built, so they are clamped before use.
        ClampIndices();
        // The row is not stored; it follows from the number of candidates.
        muwCurrentRow = static_cast<uint16_t>(std::min(mlistCandidates.Count(), 10));
        if (!mpSprite->Serialize(file)) return false;
        QLRecordReader tail(file, "beacon marker");
        uint16_t marker = 0;
        if (!tail.Read(marker)) return false;
        // A different value here means that the sprite's reader and writer disagree on length, so
        // everything after it would be misread.
        if (marker != kMarker) return tail.Fail("Read error: File has shifted.");
        return true;
    }
    uint32_t count = static_cast<uint32_t>(mlistCandidates.Count());
    if (QLSerializeField(file, mbActive) < 0 || QLSerializeField(file, muwReserved1) < 0 ||
        QLSerializeField(file, muwReserved2) < 0 || QLSerializeField(file, muwCursor) < 0 ||
        QLSerializeField(file, muwLastReturned) < 0 || QLSerializeField(file, count) < 0)
        return file.ReportFailure(kSource, __LINE__);
    for (KRElement* element : mlistCandidates)
        if (!KREngine::SerializeElementPointer(file, element)) return false;
    if (QLSerializeField(file, mbCandidateReturned) < 0) return file.ReportFailure(kSource, __LINE__);
    if (!mpSprite->Serialize(file)) return false;
    uint16_t marker = kMarker;
    if (QLSerializeField(file, marker) < 0) return file.ReportFailure(kSource, __LINE__);
    return true;
}

void KRBeacon::Draw(unsigned surface, float zoom, const QLGeoBoundingBox2D& view) {
    KRSprite& sprite = *mpSprite;
    const QLArray<KRspriteScript*>& rows = sprite.GetRows();
    if (!mbActive || mpDrawManager == nullptr || mulBeaconSurface == kNoSurface) return;
    const uint16_t row = std::min<uint16_t>(muwCurrentRow, static_cast<uint16_t>(kRows - 1));
    if (row >= rows.Count() || rows[row] == nullptr || rows[row]->GetFrameCount() == 0) return;
    // The old frame index belongs to another row, so a change of row starts the animation from its
    // first frame.
    if (sprite.muwRow != row) {
        sprite.muwRow = row;
        sprite.muwFrame = 0;
        sprite.muwWait = 0xFFFF;
    }
    if (sprite.muwFrame >= rows[row]->GetFrameCount()) sprite.muwFrame = 0;
    // Off screen, the animation stands still and a requested outline stays pending.
    if (!sprite.IsOnScreen(view, zoom)) return;
    const bool outline = mbOutlineRequested != 0 && mulOutlineSurface != kNoSurface;
    KRspriteRenderingInfo info;
    info.mulSurface = mulBeaconSurface;
    info.mbApplyMasks = 1;
    info.mulMaskQuery = KRspriteRenderingInfo::kMasksOfCharacter;
    if (outline) {
        info.muwMaskColour = QLDrawManager::CreateColor(64, 128, 192);
        // The edge map is asked for only with an outline, which is built from it further down.
        info.mulFlags = KRspriteRenderingInfo::kEdgeMap;
    }
    QLGeoBoundingBox2D source, destination;
    if (sprite.CreateTargetSprite(info) && sprite.GenerateBlitBox(view, zoom, source, destination)) {
        const uint16_t strength = mpFrameHolder != nullptr ? mpFrameHolder->muwQuickActionStrength
                                                           : KRFrameHolder::kDefaultQuickActionStrength;
        mpDrawManager->BlitAlphaKeying(mulBeaconSurface, &source, surface, &destination, muwKeyColour, strength, 1);
        if (outline) {
            // Filling with the surface's own key colour removes the outline left from an earlier
            // draw.
            mpDrawManager->Fill(mulOutlineSurface, nullptr, mpDrawManager->GetColorKeyingForSurface(mulOutlineSurface), 0);
            QLGeoVector2D margin(0.0f, 0.0f);
            sprite.ApplyEdgeMapToCreateOutline(mulOutlineSurface, kOutlineColour, 2, margin, 1);
            QLGeoBoundingBox2D outlineSource, outlineDestination;
            // The margin from the outline step is passed on so that the boxes match the larger
            // surface.
            if (sprite.GenerateBlitBox(view, zoom, outlineSource, outlineDestination, margin))
                mpDrawManager->Blit(mulOutlineSurface, &outlineSource, surface, &outlineDestination, 1);
            // A request is good for one drawn outline; it has to be raised again for the next.
            mbOutlineRequested = 0;
        }
    }
    // Advances the animation after drawing, so the frame chosen above is the one shown.
    sprite.PerformVirginIncrement(KRframeProgression(0));
}
