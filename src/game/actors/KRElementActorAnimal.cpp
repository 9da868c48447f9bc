/*
 * Puts animals into a level: a factory function turns element kinds into species, and tables
 * indexed by species give each its distances, boxes and size. InitAnimal sets the starting mood,
 * the boxes around the body and the sprite radius, while ThisIsYourNewHome centres the territory
 * on where the animal stands. Two commands of its own, eating and acting, become one order each,
 * and everything else goes to the base actor. Refresh reports the current sound and draws the
 * sprite, as a silhouette when a night search finds it in a shadow zone. Serialize handles the
 * animal's layer first and then the base layer, so both directions must keep the same field order.
 */
#include "game/actors/KRElementActorAnimal.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/QLDrawManager.h"
#include "engine/QLFile.h"
#include "engine/QLFileField.h"
#include "engine/QLRecordReader.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/actors/KROrder.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRsequenceState.h"
#include "game/level/KRElementFactory.h"
#include "game/level/KRElementReference.h"
#include "game/level/KREngine.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRSightObstacle.h"
#include "game/sprite/KRSprite.h"
#include "game/sprite/KRspriteRenderingInfo.h"
#include "geometry/QLGeoVector2D.h"

namespace {

const char* const kAnimalSource = "game/actors/KRElementActorAnimal";

constexpr uint32_t kAnimalTypeWild = 3;
constexpr uint32_t kAnimalTypeCompanion = 515;
constexpr uint8_t kAnimalOutline = 140;

// Registered for the wild range and for the companion kind, which is tested first because it does
// not follow the linear numbering. A wild kind becomes its offset plus one: kFirstWildKind gives
// species 1, the next kind species 2. Species 0 therefore does not come from the wild range; it is
// what the default constructor sets.
KRElement* CreateAnimal(KREngine& /*engine*/, uint16_t kind) {
    if (kind == KRElementActorAnimal::kCompanionKind) return new KRElementActorAnimal(KRElementActorAnimal::kCompanion);
    return new KRElementActorAnimal(static_cast<uint32_t>(kind - KRElementActorAnimal::kFirstWildKind + 1));
}

// A box of half width h around the origin, flattened by the map's view;
// empty for h 0.
QLGeoBoundingBox2D AnimalRelativeBox(uint16_t edge) {
    QLGeoBoundingBox2D box;
    // Halving in integers drops an odd unit: an edge of 50 gives h 25, so x runs from -25 to 25
    // and y over the same span times the foreshortening. Table rows of 0 end in the empty box.
    const uint16_t h = edge >> 1;
    if (h == 0) return box;
    const float half = static_cast<float>(h);
    return QLGeoBoundingBox2D(-half, -KRElementActorAnimal::kForeshortening * half, half,
                              KRElementActorAnimal::kForeshortening * half);
}

// The element's own grid wins over the engine's. The answer is null when there is neither, so the
// caller has to check it.
const KRFastFindGrid* AnimalGrid(const KRElement& element) {
    if (element.mpFastFindGrid != nullptr) return element.mpFastFindGrid;
    const KREngine* engine = KREngine::mpEngine;
    return engine != nullptr ? engine->mpFastFindGrid : nullptr;
}

}  // namespace

// One row per species in all these tables, in the same order; a new species needs a row in each, a
// larger kSpecies and a look at GetAnimalSize, which has its own list.
const uint16_t KRElementActorAnimal::marrWalkDistance[kSpecies] = {20, 80, 60, 5, 20, 10, 60, 10, 80};
const uint16_t KRElementActorAnimal::marrWaitTime[kSpecies] = {50, 20, 50, 10, 20, 10, 80, 10, 50};
const uint16_t KRElementActorAnimal::marrMaxTurnAngle[kSpecies] = {2, 4, 1, 8, 3, 7, 1, 6, 2};
const uint16_t KRElementActorAnimal::marrRunProbability[kSpecies] = {5, 40, 5, 0, 30, 20, 10, 50, 30};
// Full edge lengths, halved on use: 200 reaches 100 to each side, 65432 reaches 32716.
const uint16_t KRElementActorAnimal::marrTerritoryEdgeLength[kSpecies] = {65432, 65432, 200, 80,   50,
                                                                          65432, 50,    65432, 65432};
const uint16_t KRElementActorAnimal::marrStartleBoxEdgeLength[kSpecies] = {0, 20, 0, 30, 0, 50, 0, 0, 0};
const uint16_t KRElementActorAnimal::marrRestlessBoxEdgeLength[kSpecies] = {0, 200, 0, 200, 50, 50, 0, 0, 0};

uint16_t KRElementActorAnimal::muwRegisterNumberCounter = 0;
uint32_t* KRElementActorAnimal::mpUniversalFrameCounter = nullptr;
uint16_t KRElementActorAnimal::uwDanceFigure = 0;

// Leaves the type as the base constructor set it; the constructor with a species builds on this
// one and then overwrites both type and species.
KRElementActorAnimal::KRElementActorAnimal() {
    mulSpecies = 0;
    mbInPlay = 1;
}

KRElementActorAnimal::KRElementActorAnimal(uint32_t species) : KRElementActorAnimal() {
    mulType = species == kCompanion ? kAnimalTypeCompanion : kAnimalTypeWild;
    mulSpecies = species;
    // Equal components make a grey. The first of the three colours is also the mask colour Refresh
    // hands to the sprite.
    const uint16_t outline = QLDrawManager::CreateColor(kAnimalOutline, kAnimalOutline, kAnimalOutline);
    muwMinimapColour1 = muwMinimapColour2 = muwMinimapColour3 = outline;
}

// Restarts the shared numbering, so the next InitAnimal after a destruction hands out 0 again.
KRElementActorAnimal::~KRElementActorAnimal() { muwRegisterNumberCounter = 0; }

void KRElementActorAnimal::RegisterCreator() {
    KRElementFactory::RegisterRange(kFirstWildKind, kLastWildKind, CreateAnimal);
    KRElementFactory::Register(kCompanionKind, CreateAnimal);
}

// 2 is the largest class and 0 the smallest. Species from 8 up get 3, which is no class:
// InitAnimal then leaves the sprite's radius alone and GetRepulsiveObjects adds no point.
uint16_t KRElementActorAnimal::GetAnimalSize() const {
    static constexpr uint16_t kSizes[8] = {2, 1, 2, 0, 1, 0, 2, 0};
    return mulSpecies < 8 ? kSizes[mulSpecies] : 3;
}

void KRElementActorAnimal::InitAnimal() {
    muwRegisterNumber = muwRegisterNumberCounter++;
    // Starting from the register number staggers the animals: the first begins at 0, the second at
    // 1, so those initialised one after another do not count in step.
    muwWaitCounter = muwRegisterNumber;
    mulMood = kCalm;
    mulCountdownMood = kCalm;
    muwAlarmCount = 0;
    // A species beyond the tables uses row 0 rather than reading past their end.
    const uint32_t row = mulSpecies < kSpecies ? mulSpecies : 0;
    mboxStartle = AnimalRelativeBox(marrStartleBoxEdgeLength[row]);
    mboxRestless = AnimalRelativeBox(marrRestlessBoxEdgeLength[row]);
    // The cast finds a horse only once its own constructor has begun, so calling InitAnimal from a
    // base constructor would skip the parking. A species 0 that is not a horse is passed over.
    if (mulSpecies == 0)
        if (auto* horse = dynamic_cast<KRElementActorHorse*>(this)) horse->InitParking();
    // Stays negative for an animal without a size class, which keeps the radius the sprite already
    // has.
    float radius = -1.0f;
    switch (GetAnimalSize()) {
        case 2: radius = 15.0f; break;
        case 1: radius = 6.0f; break;
        case 0: radius = 2.0f; break;
        default: break;
    }
    if (radius >= 0.0f && mpSprite != nullptr) mpSprite->mfRadius = mpSprite->mfNominalRadius = radius;
}

// Unlike the startle and restless boxes, the territory is in map coordinates and not flattened.
// With an edge of 200, an animal at (500, 300) gets (400, 200) to (600, 400). The position must be
// set beforehand, and the box does not follow the animal until this is called again.
void KRElementActorAnimal::ThisIsYourNewHome() {
    const uint32_t row = mulSpecies < kSpecies ? mulSpecies : 0;
    const float h = static_cast<float>(marrTerritoryEdgeLength[row] >> 1);
    const QLGeoPoint2D here = GetMapPoint();
    mboxTerritory = QLGeoBoundingBox2D(here - QLGeoVector2D(h, h), here + QLGeoVector2D(h, h));
}

// --- drawing, repulsion and shadow --------------------------------------------------

const KRChange* KRElementActorAnimal::Refresh(uint32_t surface, float zoom, const QLGeoBoundingBox2D& view,
                                              const KRrawInput& /*input*/, uint32_t /*flags*/) {
    KRSprite& sprite = *mpSprite;
    // An animal out of play is neither drawn nor heard, but its bounding box is still brought up
    // to date.
    if (!mbInPlay) {
        mbShown = 0;
        sprite.UpdateBoundingBox();
        return nullptr;
    }
    // Out again (Lirae's animal sent off), it is seen again.
    mbShown = 1;
    const KRChange* result = nullptr;
    // The sound is settled before the screen test, so an animal outside the view is still heard.
    // The result points at the member mChange, which a later call overwrites; the caller does not
    // own it.
    if (const uint16_t sound = sprite.GetCurrentSoundID()) {
        mChange.SetAsSound(sound, sprite.mPositionMap, static_cast<KRmaterial>(sprite.mulMaterial), nullptr);
        result = &mChange;
    }
    if (!sprite.IsOnScreen(view, zoom) || mulDrawSurface == kNoSurface) return result;
    KRspriteRenderingInfo info;
    info.mulSurface = mulDrawSurface;
    info.muwMaskColour = muwMinimapColour1;
    info.mulFlags = 1;
    // GetShadowZone can answer with a zone only at night, so by day this branch is not taken.
    if (GetShadowZone() != kNoShadowZone) {
        info.mulFlags |= KRspriteRenderingInfo::kSilhouette;
        const KREngine* engine = KREngine::mpEngine;
        info.muwSilhouetteColour =
            engine != nullptr ? static_cast<uint16_t>(engine->StateGet(KRstateKeyColour)) : muwKeyColour;
    }
    QLDrawManager* draw = mpDrawManager != nullptr ? mpDrawManager : QLDrawManager::mpDrawManager;
    QLGeoBoundingBox2D source, destination;
    // The tests run in order: without a draw manager no target sprite is made, and without a blit
    // box nothing is drawn. The sound found above is returned in each case.
    if (draw == nullptr || !sprite.CreateTargetSprite(info) || !sprite.GenerateBlitBox(view, zoom, source, destination))
        return result;
    if (mbAlphaKeying)
        draw->BlitAlphaKeying(mulDrawSurface, &source, surface, &destination, muwKeyColour, 100,
                              QLDrawManager::kBlitColorKey);
    else
        draw->Blit(mulDrawSurface, &source, surface, &destination, QLDrawManager::kBlitColorKey);
    return result;
}

void KRElementActorAnimal::GetRepulsiveObjects(QLList<KRRepulsivePoint*>& points, QLList<KRRepulsiveLine*>& /*lines*/,
                                               KRPositionInterface* asker) {
    // An animal must not be pushed away by its own point.
    if (asker == mpSprite) return;
    switch (GetAnimalSize()) {
        case 2: mrepulsivePoint.SetForce(15.0f, 20.0f); break;
        case 1: mrepulsivePoint.SetForce(6.0f, 10.0f); break;
        case 0: mrepulsivePoint.SetForce(2.0f, 4.0f); break;
        default: return;
    }
    // The list receives the address of a member, not a copy, so the point is moved to the animal's
    // present place at each query and the entry is valid only as long as the animal lives.
    const QLGeoPoint2D here = GetMapPoint();
    mrepulsivePoint.x = here.x;
    mrepulsivePoint.y = here.y;
    points.InsertLast(&mrepulsivePoint);
}

uint32_t KRElementActorAnimal::SearchShadowZone() const {
    const KRFastFindGrid* grid = AnimalGrid(*this);
    if (grid == nullptr) return kNoShadowZone;
    const QLGeoVector3D& at = mpSprite->mPosition3D;
    // The largest animals are tested 15 units above their feet. On ground at z 0, a zone resting
    // on the ground with its top at 10 covers a small animal (height 0) but not a horse-sized one
    // (height 15).
    const float height = at.z + (GetAnimalSize() == 2 ? 15.0f : 0.0f);
    const QLGeoPoint2D ground(at.x, at.y);
    // Off the map there is no grid block to look in, so the search ends before one is asked for.
    if (!grid->mMapBox.IsInside_p(ground)) return kNoShadowZone;
    int32_t bx = 0, by = 0;
    if (!grid->BlockOfPoint(ground, bx, by)) return kNoShadowZone;
    QLListUnique<KRSightObstacle*> zones;
    grid->GetObstacles(zones, grid->BlockNumber(0, bx, by), KRsightObstacleSight);
    for (const KRSightObstacle* zone : zones) {
        if ((zone->mubFlag & 1) != 0) continue;
        // The bounding box is the cheap test and spares the polygon test for zones that are
        // plainly elsewhere.
        if (!zone->mBoundingBox.IsInside_p(ground) || !zone->mPolygon.IsInside_p(ground)) continue;
        const float top = zone->mTopPlane.ComputeZ(ground.x, ground.y);
        // A zone on the ground needs only its top at or above the height. A raised one must
        // enclose it: with bottom 20 and top 60, a height of 15 is outside and 30 is inside. The
        // planes may slope, so both are computed at the animal's point. The first zone that fits
        // wins.
        const bool inside = zone->mbOnGround != 0 ? top >= height
                                                  : zone->mBottomPlane.ComputeZ(ground.x, ground.y) <= height &&
                                                        height <= top;
        if (inside) return zone->mulNumber;
    }
    return kNoShadowZone;
}

uint32_t KRElementActorAnimal::GetShadowZone() {
    const KREngine* engine = KREngine::mpEngine;
    if (engine == nullptr || engine->mbNight == 0) return kNoShadowZone;
    KRSprite& sprite = *mpSprite;
    const QLGeoVector3D &now = sprite.mPosition3D, &before = sprite.mPreviousPosition3D;
    const auto posture = static_cast<int32_t>(sprite.mulPosture);
    // The search is costly, so an animal that has neither moved nor changed posture gets the
    // stored zone. A new posture on the spot is remembered and searched once; a move always
    // searches again.
    if (now.x == before.x && now.y == before.y && now.z == before.z) {
        if (posture == mlShadowZonePosture) return mulShadowZone;
        mlShadowZonePosture = posture;
    }
    mulShadowZone = SearchShadowZone();
    return mulShadowZone;
}

uint32_t KRElementActorAnimal::InitializeShadowZone() {
    const KREngine* engine = KREngine::mpEngine;
    if (engine == nullptr || engine->mbNight == 0) {
        mulShadowZone = kNoShadowZone;
        return mulShadowZone;
    }
    // The search reads the sprite's 3D position, which has to be computed first.
    mpSprite->ComputePositionAll();
    mulShadowZone = SearchShadowZone();
    return mulShadowZone;
}

// --- commands ----------------------------------------------------------------------

KRpriority KRElementActorAnimal::DeterminePriority(KRSequenceElement* element) {
    const uint32_t command = element->meCommand;
    // Both animal commands carry the fixed priority 8; any other command is weighed by the base
    // class.
    if (command == KRcommandAnimalEat || command == KRcommandAnimalAct) return 8;
    return KRElementActor::DeterminePriority(element);
}

void KRElementActorAnimal::Translate(KRSequenceElement* element, KRcommand argument) {
    // KRcommandTranslateOwn stands for the element's own command; any other argument replaces it,
    // which is how transitions insert their orders.
    const uint32_t command =
        argument == KRcommandTranslateOwn ? static_cast<uint32_t>(element->meCommand) : static_cast<uint32_t>(argument);
    if (command != KRcommandAnimalEat && command != KRcommandAnimalAct) {
        KRElementActor::Translate(element, argument);
        return;
    }
    auto* order = new KROrder;
    order->meKind = command == KRcommandAnimalEat ? 93 : 132;
    order->mpTarget = element->mpTarget;
    order->mbFirstTick = 0;
    element->InsertOrderAsLast(order);
    if (command == KRcommandAnimalAct && element->mpTarget != nullptr) {
        const QLGeoVector2D toTarget = element->mpTarget->GetMapPoint() - GetMapPoint();
        const auto sector = static_cast<uint16_t>(toTarget.GetSector0to15(1.0f) & 15);
        // Setting the current and the desired direction together makes the animal face its target
        // at once, with no turn left over. This happens at translation, before the order runs.
        mpSprite->muwDirection = mpSprite->muwDesiredDirection = sector;
    }
}

void KRElementActorAnimal::GetTransitionFlags(KRSequenceElement* element, uint16_t& action, uint16_t& posture,
                                              uint16_t& final) {
    const uint32_t command = element->meCommand;
    // The three outputs stay as the caller set them, so the caller must initialise them.
    if (command == KRcommandAnimalEat || command == KRcommandAnimalAct) return;
    KRElementActor::GetTransitionFlags(element, action, posture, final);
}

void KRElementActorAnimal::ExecuteImmediately(KRSequenceElement* element) {
    const uint32_t command = element->meCommand;
    if (command == KRcommandLockAI) {
        mbAILocked = 1;
    } else if (command == KRcommandUnlockAI) {
        mbAILocked = 0;
        // The animal may have been moved while locked, so its territory is centred anew on where
        // it stands when released.
        ThisIsYourNewHome();
    } else {
        KRElementActor::ExecuteImmediately(element);
        return;
    }
    // Reached by the two lock commands only; for the others the base class settles the element's
    // state.
    element->SetState(KRsequenceStateDone, 1);
}

// --- records -----------------------------------------------------------------------

int KRElementActorAnimal::LoadStateFromFile(QLRecordReader& record) {
    // A negative result is a failure and is passed on as -1; otherwise it is the sprite's share of
    // the total returned below.
    const int sprite = mpSprite->LoadSpriteFromFile(record, KRframeKindActor);
    if (sprite < 0) return -1;
    uint16_t skipped = 0, ignored = 0;
    // The skipped bytes stay inside the record like every read.
    if (!record.Read(skipped) || !record.Skip(skipped) || !record.Read(ignored)) return -1;
    QLDrawManager* draw = mpDrawManager != nullptr ? mpDrawManager : QLDrawManager::mpDrawManager;
    if (draw != nullptr) {
        // Both surfaces depend on the sprite's largest frame, so the old ones are released before
        // new ones of the right size are made. A width or height of 0 becomes 1.
        if (mulDrawSurface != kNoSurface) draw->DeleteSurface(mulDrawSurface);
        if (mulDrawSurface2 != kNoSurface) draw->DeleteSurface(mulDrawSurface2);
        const uint16_t width = std::max<uint16_t>(mpSprite->muwMaxWidth, 1);
        const uint16_t height = std::max<uint16_t>(mpSprite->muwMaxHeight, 1);
        mulDrawSurface = draw->CreateSurface(width, height, 0);
        mulDrawSurface2 = draw->CreateSurface(width, height, 0);
    }
    ThisIsYourNewHome();
    // The two counts of 2 are the 16-bit fields read around the skipped block: a sprite share of
    // 1000 and 6 skipped bytes give 1010.
    return sprite + 2 + skipped + 2;
}

bool KRElementActorAnimal::Serialize(QLFile& file) {
    if (file.mbRead) {
        // The whole layer is read into locals and copied to the members only after the end marker
        // matches, so a damaged animal record leaves this layer's fields as they were.
        QLRecordReader r(file, "animal " + std::to_string(mulCreationID));
        uint16_t countdown = 0, radius = 0, alarms = 0, reg = 0, wait = 0, failed = 0, marker = 0;
        uint32_t countdownMood = 0, species = 0, mood = 0;
        uint8_t fleeing = 0, restless = 0, locked = 0;
        float dx = 0.0f, dy = 0.0f;
        int32_t peanuts = 0;
        if (!(r.Read(dx) && r.Read(dy) && r.Read(countdown) && r.Read(countdownMood) && r.Read(radius) &&
              r.Read(alarms) && r.Read(fleeing) && r.Read(species) && r.Read(mood) && r.Read(reg) && r.Read(wait) &&
              r.Read(failed)))
            return false;
        // The tables have nine rows.
        if (species >= kSpecies) return r.Fail("animal species %u is outside the tables", species);
        QLGeoBoundingBox2D boxes[3];
        for (QLGeoBoundingBox2D& box : boxes) {
            float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
            if (!(r.Read(x1) && r.Read(y1) && r.Read(x2) && r.Read(y2))) return false;
            box = QLGeoBoundingBox2D(x1, y1, x2, y2);
        }
        if (!(r.Read(restless) && r.Read(locked) && r.Read(peanuts))) return false;
        // Each peanut takes four bytes: a count beyond what is left is damage.
        if (peanuts < 0 || static_cast<uint64_t>(peanuts) * 4 > r.Left())
            return r.Fail("animal peanut count %d is damaged", peanuts);
        QLList<KRElement*> list;
        for (int32_t i = 0; i < peanuts; ++i) {
            KRElement* peanut = nullptr;
            if (!KREngine::ReadElementPointer(r, peanut)) return false;
            // A peanut eaten meanwhile reads as none.
            if (peanut != nullptr) list.InsertLast(peanut);
        }
        if (!r.Read(marker)) return false;
        if (marker != kRecordMarker) return r.Fail("Read error: File has shifted.");
        mpointDanger = QLGeoPoint2D(dx, dy);
        muwCountdown = countdown;
        mulCountdownMood = countdownMood;
        muwDangerRadius = radius;
        muwAlarmCount = alarms;
        mbFleeing = fleeing;
        mulSpecies = species;
        mulMood = mood;
        muwRegisterNumber = reg;
        muwWaitCounter = wait;
        muwFailedWalks = failed;
        // A box that never held anything reads back empty.
        mboxTerritory = boxes[0];
        // The writer stores an empty box as four zeros, so equal corners are turned back into an
        // empty box here instead of a box holding the single point (0, 0).
        mboxStartle = boxes[1].GetMin() == boxes[1].GetMax() ? QLGeoBoundingBox2D() : boxes[1];
        mboxRestless = boxes[2].GetMin() == boxes[2].GetMax() ? QLGeoBoundingBox2D() : boxes[2];
        mbRestless = restless;
        mbAILocked = locked;
        mlistPeanuts.Destroy();
        for (KRElement* peanut : list) mlistPeanuts.InsertLast(peanut);
    } else {
        uint16_t marker = kRecordMarker;
        // The count goes out ahead of the pointers because the reader needs it to know how many
        // follow.
        auto peanuts = static_cast<int32_t>(mlistPeanuts.Count());
        if (QLSerializeField(file, mpointDanger.x) < 0 || QLSerializeField(file, mpointDanger.y) < 0 ||
            QLSerializeField(file, muwCountdown) < 0 || QLSerializeField(file, mulCountdownMood) < 0 ||
            QLSerializeField(file, muwDangerRadius) < 0 || QLSerializeField(file, muwAlarmCount) < 0 ||
            QLSerializeField(file, mbFleeing) < 0 || QLSerializeField(file, mulSpecies) < 0 ||
            QLSerializeField(file, mulMood) < 0 || QLSerializeField(file, muwRegisterNumber) < 0 ||
            QLSerializeField(file, muwWaitCounter) < 0 || QLSerializeField(file, muwFailedWalks) < 0)
            return file.ReportFailure(kAnimalSource, __LINE__);
        for (const QLGeoBoundingBox2D* box : {&mboxTerritory, &mboxStartle, &mboxRestless}) {
            float corners[4] = {box->GetMin().x, box->GetMin().y, box->GetMax().x, box->GetMax().y};
            // An empty box has no meaningful corners, so zeros are written and the record keeps
            // its size.
            if (!box->IsSomewhere()) corners[0] = corners[1] = corners[2] = corners[3] = 0.0f;
            for (float& corner : corners)
                if (QLSerializeField(file, corner) < 0) return file.ReportFailure(kAnimalSource, __LINE__);
        }
        if (QLSerializeField(file, mbRestless) < 0 || QLSerializeField(file, mbAILocked) < 0 ||
            QLSerializeField(file, peanuts) < 0)
            return file.ReportFailure(kAnimalSource, __LINE__);
        for (KRElement* peanut : mlistPeanuts)
            if (!KREngine::SerializeElementPointer(file, peanut)) return false;
        if (QLSerializeField(file, marker) < 0) return file.ReportFailure(kAnimalSource, __LINE__);
    }
    // The base layer follows the animal's marker in both directions; calling it earlier would
    // shift each field after it.
    return KRElementActor::Serialize(file);
}

bool KREngine::SerializeElementPointer(QLFile& file, KRElementActorAnimal*& animal) {
    return SerializeElementPointerForEngine(file, &animal);
}

bool KREngine::ReadElementPointer(QLRecordReader& reader, KRElementActorAnimal*& animal) {
    return ReadElementPointerForEngine(reader, &animal);
}
