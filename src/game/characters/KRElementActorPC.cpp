#include "game/characters/KRElementActorPC.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>

#include "engine/QLDrawManager.h"
#include "engine/QLError.h"
#include "engine/QLFile.h"
#include "engine/QLFileField.h"
#include "engine/QLListUnique.h"
#include "engine/QLRecordReader.h"
#include "game/IsOneOf.h"
#include "game/KRglobalOptions.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/actors/KRFirearmInterface.h"
#include "game/actors/KROrder.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/actors/KRWeaponCatalogInterface.h"
#include "game/characters/KRCharacterProfile.h"
#include "game/characters/KRPellam.h"
#include "game/characters/KRPsychoanalyst.h"
#include "game/level/KRElementActorNPCInterface.h"
#include "game/level/KRElementObjectInterface.h"
#include "game/level/KREngine.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRSector.h"
#include "game/spatial/KRSectorShadow.h"
#include "game/sprite/KRSprite.h"
#include "geometry/QLGeoBoundingBox2D.h"
#include "platform/zarsdlfw.h"

namespace {
const char* const kSource = "game/characters/KRElementActorPC";

bool IsItemKind(uint16_t kind) {
    return kind >= KRElementActorPCInterface::kFirstItemKind &&
           kind < KRElementActorPCInterface::kFirstItemKind + KRElementActorPCInterface::kItemKinds;
}

// A float truncated as a 32-bit integer would be, without the undefined
// cases: a value beyond that range or not a number gives 0.
int32_t Truncate(float value) {
    if (!(value > -2147483648.0f && value < 2147483648.0f)) return 0;
    return static_cast<int32_t>(value);
}

// Footstep volumes by ground material 0-6.
constexpr uint16_t kWalkingTable[7] = {40, 150, 100, 20, 65, 200, 75};
constexpr uint16_t kRunningTable[7] = {180, 300, 220, 80, 250, 400, 270};
constexpr uint16_t kKind18Table[7] = {180, 300, 220, 120, 250, 400, 270};
constexpr uint16_t kKind19Table[7] = {300, 400, 280, 200, 370, 500, 380};
constexpr uint16_t kQuietTable[7] = {50, 160, 110, 30, 75, 300, 85};

// The order kind of walking toward a sought target.
constexpr uint32_t kSeekWalk = 195;
// A mounted start takes no horse this far or farther.
constexpr uint16_t kNoHorseDistance = 54321;

// The outline colour of a character.
constexpr uint8_t kOutlineRed = 165, kOutlineGreen = 255, kOutlineBlue = 82;

template <class T>
bool Put(QLFile& file, T value) {
    return QLSerializeField(file, value) >= 0;
}

bool PutZeros(QLFile& file, int count) {
    uint8_t zero = 0;
    for (int i = 0; i < count; ++i)
        if (!Put(file, zero)) return false;
    return true;
}

bool ReadPoint(QLRecordReader& r, QLGeoPoint2D& point) { return r.Read(point.x) && r.Read(point.y); }

bool PutPoint(QLFile& file, const QLGeoPoint2D& point) { return Put(file, point.x) && Put(file, point.y); }
}  // namespace

// --- construction ------------------------------------------------------------------

KRElementActorPC::KRElementActorPC() {
    mulType = KRelementTypePC;
    meIdleAnimation = 0;
    mbInPlay = 1;
    mswLifePoints = 100;
    mpBuilding = nullptr;
    mslHulkTicksLeft = 0;
    const uint16_t outline = QLDrawManager::CreateColor(kOutlineRed, kOutlineGreen, kOutlineBlue);
    muwMinimapColour1 = muwMinimapColour2 = muwMinimapColour3 = outline;
    mnoiseProduced.mulType = KRnoise::kFootsteps;
    mbImmortal = gGlobalOptions.mbPCFlag;
}

KRElementActorPC::~KRElementActorPC() {
    mlistRemarkMemory.Destroy();
    DeleteTrajectory();
    DeleteQuickActions();
}

void KRElementActorPC::DeleteQuickActions() {
    for (KRSequence** sequence : {&mpQuickActionSequence, &mpPostQuickSeekSequence}) {
        if (*sequence == nullptr) continue;
        if (KRSequenceManager::mpInstance != nullptr) KRSequenceManager::mpInstance->ForgetLoaded(*sequence);
        delete *sequence;
        *sequence = nullptr;
    }
}

void KRElementActorPC::DeleteTrajectory() {
    for (KRpointTrajectory* point : mlistJumpTrajectory) delete point;
    mlistJumpTrajectory.Destroy();
}

void KRElementActorPC::TakeEquipment(int32_t profileID) {
    mlProfileID = profileID;
    mpProfile = nullptr;
    mpFirearm = nullptr;
    const KRPsychoanalyst* compendium = KRPsychoanalyst::mpTheOnlyPsychoanalistInTown;
    if (compendium == nullptr) return;
    mpProfile = compendium->GetCharacterFromCompendium(static_cast<uint32_t>(profileID));
    const KRWeaponCatalogInterface* catalog = KRWeaponCatalogInterface::mpWeaponCatalog;
    if (mpProfile == nullptr || catalog == nullptr) return;
    mpFirearm = catalog->GetFirearmFromCatalog(static_cast<uint32_t>(mpProfile->mlWeaponID));
    const KRFirearmInterface* firearm = KRFirearmInterfaceOf(mpFirearm);
    if (firearm == nullptr) return;
    muwMagazineSize = firearm->GetMagazineSize();
    muwNumberOfBullets = muwMagazineSize;
}

const char* KRElementActorPC::Name() const {
    switch (mulType) {
        case KRelementTypeBrannock: return "Brannock";
        case KRelementTypePellam: return "Pellam";
        case KRelementTypeTobin: return "Tobin";
        case KRelementTypeYsolde: return "Ysolde";
        case KRelementTypeQuintaro: return "Quintaro";
        case KRelementTypeLirae: return "Lirae";
        default: return "A player character";
    }
}

// --- the engine's interface ------------------------------------------------------------

void KRElementActorPC::SetItem(uint16_t kind, KRElement* item) {
    if (IsItemKind(kind)) mapItem[kind - kFirstItemKind] = item;
}

void KRElementActorPC::SetItemCount(uint16_t kind, uint16_t count) {
    if (IsItemKind(kind)) mauwItemCount[kind - kFirstItemKind] = count;
}

void KRElementActorPC::SetItemCarried(uint16_t kind, bool carried) {
    if (IsItemKind(kind)) mabItemCarried[kind - kFirstItemKind] = carried ? 1 : 0;
}

KRElementActorPCInterface* KRElementActorPCInterfaceOf(KRElementActorPC* character) { return character; }

KRElement* KRElementOf(KRElementActorPC* character) { return character; }

KRElementActorPC* KRElementActorPCOf(KRElement* element) { return dynamic_cast<KRElementActorPC*>(element); }

KRElementInterface* KRElementInterfaceOf(KRElementActorPC* character) { return character; }

uint32_t KRElementActorPC::GetCurrentActivity() const {
    if (mpCurrentOrder != nullptr) return mpCurrentOrder->meKind;
    return mpSprite != nullptr ? mpSprite->mulAnimation : kNoAnimation;
}

void KRElementActorPC::ComputeEyesPoint(QLGeoPoint3D& point, uint32_t posture) const {
    KRElementActorHuman::ComputeEyesPoint(point, posture);
}

// --- accessors ---------------------------------------------------------------------

bool KRElementActorPC::IsTransporting() const { return mpSprite->mulPosture == KRpostureCarrying; }

uint8_t KRElementActorPC::GetShootingSkill() {
    return mpProfile != nullptr ? (*mpProfile)[KRcharacterPropertyShootingSkill]
                                : KRElementActorHuman::GetShootingSkill();
}

uint8_t KRElementActorPC::GetSpecialShootingSkill() {
    return mpProfile != nullptr ? (*mpProfile)[KRcharacterPropertyShootingSkill]
                                : KRElementActorHuman::GetSpecialShootingSkill();
}

uint16_t KRElementActorPC::GetFrameToWaitForSkirmish() const {
    const float ticks = static_cast<float>(vardrand()) * 125.0f / 32767.0f + 50.0f;
    return static_cast<uint16_t>(ticks);
}

bool KRElementActorPC::WillShootLiveTarget() const { return vardrand() > 16383; }

uint16_t KRElementActorPC::GetWalkVolume() const {
    const uint32_t material = mpSprite->mulMaterial;
    return material < 7 ? kWalkingTable[material] : 0;
}

// --- the action flags ------------------------------------------------------------------

void KRElementActorPC::DisableAllActions() {
    if (mbActionsDisabled != 0) return;
    std::copy(std::begin(marrayActionAvailable), std::end(marrayActionAvailable), marraySavedActionAvailable);
    std::fill(std::begin(marrayActionAvailable), std::end(marrayActionAvailable), 0);
    mbActionsDisabled = 1;
}

void KRElementActorPC::ReEnableActions() {
    if (mbActionsDisabled == 0) return;
    std::copy(std::begin(marraySavedActionAvailable), std::end(marraySavedActionAvailable), marrayActionAvailable);
    mbActionsDisabled = 0;
}

bool KRElementActorPC::DisableActionsIfIsClimbingOrInBuilding() {
    const uint32_t posture = mpSprite->mulPosture;
    const KRSector* sector = mpSprite->mpSector;
    if (posture != KRpostureOnLift && posture != KRpostureOnLadder &&
        (sector == nullptr || (sector->mulType & KRsectorTypeBuilding) == 0))
        return false;
    DisableAllActions();
    return true;
}

// --- the level -----------------------------------------------------------------------

int KRElementActorPC::LoadStateFromFile(QLRecordReader& record) {
    // Refused rather than built with nothing to shoot or say.
    if (mpProfile == nullptr)
        return record.Fail("%s: the character compendium has no profile %d", Name(), mlProfileID), -1;
    if (mpFirearm == nullptr)
        return record.Fail("%s: the weapon catalogue has no firearm for weapon %d of profile %d", Name(),
                           mpProfile->mlWeaponID, mlProfileID),
               -1;
    const int sprite = mpSprite->LoadSpriteFromFile(record, KRframeKindActor);
    if (sprite < 0) return -1;
    uint16_t skipped = 0, initial = 0;
    if (!record.Read(skipped) || !record.Skip(skipped) || !record.Read(initial)) return -1;
    mulInitialAction = initial;

    QLDrawManager* draw = mpDrawManager != nullptr ? mpDrawManager : QLDrawManager::mpDrawManager;
    if (draw != nullptr) {
        if (mulDrawSurface != kNoSurface) draw->DeleteSurface(mulDrawSurface);
        if (mulDrawSurface2 != kNoSurface) draw->DeleteSurface(mulDrawSurface2);
        const uint16_t width = std::max<uint16_t>(mpSprite->muwMaxWidth, 1);
        const uint16_t height = std::max<uint16_t>(mpSprite->muwMaxHeight, 1);
        mulDrawSurface = draw->CreateSurface(width, height, 0);
        mulDrawSurface2 = draw->CreateSurface(static_cast<uint16_t>(std::min(width + 4, 0xFFFF)), height, 0);
    }
    return sprite + 2 + skipped + 2;
}

void KRElementActorPC::LastMinuteInitialization() {
    switch (mulInitialAction) {
        case kStartStanding:
            return;
        case kStartLying:
            SetPosture(KRpostureLying);
            meIdleAnimation = kStartLying;
            return;
        case kStartMounted: {
            // The nearest free horse; the first found wins a tie.
            KRElementActorHorse* nearest = nullptr;
            uint16_t best = kNoHorseDistance;
            if (KREngine* engine = KREngine::mpEngine) {
                const QLGeoVector3D& here = mpSprite->mPosition3D;
                for (KRElement* element : engine->marrayElements) {
                    if (element == nullptr || element->mulType != KRelementTypeHorse) continue;
                    auto* horse = dynamic_cast<KRElementActorHorse*>(element);
                    if (horse == nullptr || horse->mpRider != nullptr) continue;
                    const QLGeoVector3D d = horse->mpSprite->mPosition3D - here;
                    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
                    const auto distance = static_cast<uint16_t>(Truncate(length));
                    if (length < static_cast<float>(kNoHorseDistance) && distance < best) {
                        best = distance;
                        nearest = horse;
                    }
                }
            }
            if (nearest != nullptr) {
                SitOnHorse(nearest);
                return;
            }
            // The character stays on foot and the level goes on.
            const QLGeoPoint2D& at = mpSprite->mPositionMap;
            QLError(true, kSource, __LINE__, "Hero on (%u, %u) didn't find a horse !",
                    static_cast<unsigned>(static_cast<uint16_t>(Truncate(at.x))),
                    static_cast<unsigned>(static_cast<uint16_t>(Truncate(at.y))));
            return;
        }
        default:
            meIdleAnimation = mulInitialAction;
            return;
    }
}

// --- life and death ----------------------------------------------------------------

void KRElementActorPC::Kill() {
    KREngine* engine = KREngine::mpEngine;
    if (engine == nullptr) return;
    const int index = engine->mlistPC.Find(this);
    // A character the engine does not list has nothing to be mourned by.
    if (index < 0 || mbMourned != 0) return;
    mbMourned = 1;
    for (KRElementActorNPC* npc : engine->mlistNPC)
        if (KRElementActorNPCInterface* ai = KRElementActorNPCInterfaceOf(npc))
            ai->CondoleOn(static_cast<uint8_t>(index));
}

void KRElementActorPC::GotHit(uint16_t damage, KRElementActor* /*attacker*/, bool /*flag*/) {
    const int32_t sum = static_cast<int32_t>(damage) + mswLifePoints;
    // Nothing to weigh the damage against: the concussion stays.
    if (sum <= 0) return;
    const int32_t level = static_cast<int32_t>(damage) * 1000 / sum + muwConcussion;
    SetConcussionOfTheBrain(static_cast<uint16_t>(level), false);
}

void KRElementActorPC::SetConcussionOfTheBrain(uint16_t level, bool forcing) {
    const bool wasUnconscious = mbUnconscious != 0;
    KRElementActorHuman::SetConcussionOfTheBrain(level, forcing);
    if (mbUnconscious != 0) {
        if (KREngine* engine = KREngine::mpEngine) engine->StateUnSelectActor(this);
    } else if (wasUnconscious) {
        meIdleAnimation = kStartLying;
    }
}

bool KRElementActorPC::IsObviouslyHostile() {
    const uint32_t kind = GetCurrentKind();
    if (kind >= 62 && kind <= 71) return true;
    if (kind >= 141 && kind <= 147) return true;
    return IsOneOf(kind, {8, 17, 27, 28, 29, 35, 36, 41, 42, 43, 49, 54, 55, 56, 57, 60, 82, 89, 90, 95, 118});
}

// --- weapon heat -------------------------------------------------------------------

void KRElementActorPC::IncrementWeaponHeat() {
    const KRFirearmInterface* firearm = KRFirearmInterfaceOf(mpFirearm);
    if (firearm == nullptr) return;
    mfWeaponHeat += static_cast<float>(firearm->GetHeatIncrement());
    if (mfWeaponHeat > kJamHeat) mbWeaponJammed = 1;
}

void KRElementActorPC::DecrementWeaponHeat() {
    const KRFirearmInterface* firearm = KRFirearmInterfaceOf(mpFirearm);
    if (firearm == nullptr) return;
    if (static_cast<int16_t>(Truncate(mfWeaponHeat)) <= 0) return;
    mfWeaponHeat += static_cast<float>(firearm->GetHeatDecrement());
    if (mfWeaponHeat < static_cast<float>(firearm->GetMaxHeat())) mbWeaponJammed = 0;
    if (static_cast<int16_t>(Truncate(mfWeaponHeat)) < 0) mfWeaponHeat = 0.0f;
}

uint16_t KRElementActorPC::GetWeaponHeat() const {
    if (!(mfWeaponHeat > 0.0f)) return 0;
    return static_cast<uint16_t>(std::min(mfWeaponHeat, kJamHeat));
}

uint16_t KRElementActorPC::GetGatlingBullets() const {
    const KRElementObjectInterface* gun = KRElementObjectInterfaceOf(mpGattling);
    return gun != nullptr ? gun->GetQuantity() : 0;
}

bool KRElementActorPC::IsWeaponOK() const {
    switch (mulWeaponStance) {
        case kStanceFirearm:
        case kStanceKneeling:
        case 2:
            return muwNumberOfBullets != 0 && mbWeaponJammed == 0;
        case kStanceSniper: {
            const auto* pellam = dynamic_cast<const KRPellam*>(this);
            return pellam != nullptr && pellam->mswSniperCartridges != 0 && mbWeaponJammed == 0;
        }
        case kStanceGattling:
            return GetGatlingBullets() != 0;
        default:
            return false;
    }
}

// --- shooting level ------------------------------------------------------------------

uint16_t KRElementActorPC::CalculateShootingLevel(KRElement* target, const QLGeoPoint2D& point, uint16_t action,
                                                  bool detailed) {
    if (action == 10) return 100;
    // The level of any other action is not one the engine asks for.
    if (action != 1 && action != 29 && action != 30) return 0;
    const QLGeoPoint2D aimed = target != nullptr ? target->GetMapPoint() : point;
    QLGeoVector2D offset = aimed - mpSprite->mPositionMap;
    offset.y *= 1.33f;
    const float d = offset.Norm();
    const float radius = static_cast<float>(KRElementActorNPCInterface::GetStandardViewPolygonRadius());
    if (d > radius) return 100;
    const float nearest = (detailed ? 0.125f : 0.25f) * radius;
    if (!(d >= nearest) || !(radius > nearest)) return 0;
    if (!detailed) return static_cast<uint16_t>((d - nearest) / (radius - nearest) * 100.0f);

    // A shadow near the aimed point that the eyes can reach hides the
    // target better: the level fills up only farther away.
    float shadow = 0.5f;
    const KRFastFindGrid* grid = GetGrid();
    if (grid != nullptr) {
        int32_t layer = -1;
        if (target != nullptr) {
            layer = target->mpSprite->muwLevel;
        } else {
            KRSector* sector = nullptr;
            uint16_t level = 0;
            if (grid->GetSectorScreen(aimed, sector, level) >= 0) layer = level;
        }
        QLGeoBoundingBox2D box(aimed.x - 100.0f, aimed.y - 100.0f, aimed.x + 100.0f, aimed.y + 100.0f);
        box = box.Clip(grid->mMapBox);
        if (layer >= 0 && box.IsSomewhere()) {
            QLGeoPoint3D eyes;
            ComputeEyesPoint(eyes, 15);
            QLListUnique<KRSector*> sectors;
            grid->GetSectors(sectors, static_cast<uint16_t>(layer), box, KRsectorTypeShadow);
            for (KRSector* sector : sectors) {
                const auto* zone = dynamic_cast<const KRSectorShadow*>(sector);
                if (zone == nullptr) continue;
                const QLGeoPoint3D reference(zone->mPosition3D.x, zone->mPosition3D.y, zone->mPosition3D.z);
                if (!grid->IsReachable(eyes, reference, true)) continue;
                const float m = (aimed - zone->mCenter).Norm();
                const float f = m < 10.0f ? 1.0f : m > 110.0f ? 0.5f : 1.05f - 0.005f * m;
                shadow = std::max(shadow, f);
            }
        }
    }
    const float level = (d - nearest) * 100.0f / (radius * shadow - nearest);
    if (!(level >= 0.0f)) return 0;
    return static_cast<uint16_t>(std::min(level, 100.0f));
}

// --- footstep noise ------------------------------------------------------------------

void KRElementActorPC::RefreshProducedNoise() {
    mpSprite->GetPosition(mnoiseProduced.mposition);
    mnoiseProduced.muwValue = static_cast<uint16_t>(Truncate(mpSprite->mPosition3D.z));
    mnoiseProduced.muwSourceIndex = mubListIndex;
    if (mpBuilding != nullptr) {
        mnoiseProduced.muwVolume = 0;
        return;
    }
    const uint32_t kind = GetCurrentKind();
    const uint32_t material = mpSprite->mulMaterial;
    if (material < 7) {
        const uint16_t* table = nullptr;
        if (IsOneOf(kind, {3, 4, kSeekWalk}))
            table = IsReallyCreeping() ? nullptr : kWalkingTable;
        else if (IsOneOf(kind, {12, 14, 20, 42, 46, 47, 64, 89, 194, 198, 230, 231}))
            table = kWalkingTable;
        else if (IsOneOf(kind, {5, 21, 196}))
            table = kRunningTable;
        else if (kind == 18)
            table = kKind18Table;
        else if (kind == 19)
            table = kKind19Table;
        else if (IsOneOf(kind, {43, 63, 90}))
            table = kQuietTable;
        mnoiseProduced.muwVolume = kind == 0 ? 15 : table != nullptr ? table[material] : 0;
    }
    if (kind == kSeekWalk && mpSeekTarget == nullptr) mnoiseProduced.muwVolume = 0;
}

// --- turning -------------------------------------------------------------------------

bool KRElementActorPC::LookAt(const QLGeoPoint2D& point) {
    QLGeoVector2D toPoint = point - mpSprite->mPositionMap;
    // At the character's own point there is no direction to take.
    if (toPoint.x == 0.0f && toPoint.y == 0.0f) return true;
    toPoint.Normalize();
    uint16_t wanted = KRPositionInterface::DirectionOf(toPoint);
    // A gun on its stand turns only within its arc; Quintaro carries his.
    if (mpGattling != nullptr && mulType != KRelementTypeQuintaro) {
        if (const KRElementObjectInterface* gun = KRElementObjectInterfaceOf(mpGattling)) {
            auto direction = static_cast<int16_t>(wanted);
            gun->CheckAndSetValidPositionForGattling(direction);
            wanted = static_cast<uint16_t>(direction & 15);
        }
    }
    const uint16_t facing = mpSprite->muwDirection & 15;
    if (wanted == facing) return true;
    if (IsRiding()) {
        // The horse turns, and the rider with it.
        if (KRSequenceManager* manager = KRSequenceManager::Of(*this)) {
            auto* turn = new KRSequenceElement;
            turn->AsQuickSequence(1, KRcommandTurn, mpHorse, wanted, false, KRSequenceElement::kNoAnimation, false);
            manager->LaunchSequenceElement(turn);
        }
        return true;
    }
    const int clockwise = (wanted - facing) & 15;
    const int counter = (facing - wanted) & 15;
    const uint16_t next = static_cast<uint16_t>((clockwise < counter ? facing + 1 : facing - 1) & 15);
    mpSprite->muwDirection = next;
    mpSprite->muwDesiredDirection = next;
    return true;
}

// --- saved record --------------------------------------------------------------------

bool KRElementActorPC::Serialize(QLFile& file) {
    if (!(file.mbRead ? ReadRecord(file, file.mlVersion) : WriteRecord(file, file.mlVersion))) return false;
    if (!KRElementActorHuman::Serialize(file)) return false;
    // The noise's place in the file means nothing: it follows the sprite.
    if (file.mbRead) {
        RefreshProducedNoise();
        mbMourned = mpSprite->mulPosture == KRpostureDead;
    }
    return true;
}

bool KRElementActorPC::WriteRecord(QLFile& file, int32_t version) {
    bool ok = true;
    for (uint8_t flag : marrayActionAvailable) ok = ok && Put(file, flag);
    for (uint8_t flag : marraySavedActionAvailable) ok = ok && Put(file, flag);
    ok = ok && Put(file, muwSavedCurrentAction) && Put(file, mbSelectionShown) && Put(file, mbSeenBelt) &&
         Put(file, mbShowRollGhost) && Put(file, mbSeenFeet) && Put(file, mbSeenEyes) && Put(file, mbImmortal) &&
         Put(file, mbRollGhostSide) && Put(file, mbRollSide) && Put(file, mbFrozen) && Put(file, mubListIndex) &&
         Put(file, muwAfterimageTicks) && Put(file, mubJumpPhase) && Put(file, muwJumpSegmentTicks) &&
         Put(file, muwJumpTicksToApex) && Put(file, muwJumpTicksAfterApex) && Put(file, muwJumpStepA) &&
         Put(file, muwJumpStepB) && Put(file, muwJumpStepCountdown) && Put(file, mulWeaponStance) &&
         Put(file, mulPendingGaitSwitch) && PutPoint(file, mpointBeforeRoll) && PutPoint(file, mpointRollGhost) &&
         PutPoint(file, mpointAfterimage) && Put(file, muwQuickActionShots);
    if (!ok) return file.ReportFailure(kSource, __LINE__);
    for (KRSequence* sequence : {mpQuickActionSequence, mpPostQuickSeekSequence}) {
        if (!Put(file, static_cast<uint8_t>(sequence != nullptr ? 1 : 0))) return file.ReportFailure(kSource, __LINE__);
        if (sequence != nullptr && !sequence->Write(file, false)) return false;
    }
    if (!Put(file, static_cast<uint32_t>(mlistJumpTrajectory.Count()))) return file.ReportFailure(kSource, __LINE__);
    for (const KRpointTrajectory* point : mlistJumpTrajectory)
        if (!(Put(file, point->muwTicks) && Put(file, point->mPoint.x) && Put(file, point->mPoint.y) &&
              Put(file, point->mPoint.z)))
            return file.ReportFailure(kSource, __LINE__);
    // The sector reference and the reserved halves are written as zeros.
    const KRnoise& noise = mnoiseProduced;
    ok = Put(file, noise.mposition.mfX) && Put(file, noise.mposition.mfY) && PutZeros(file, 4) &&
         Put(file, noise.mposition.muwLevel) && PutZeros(file, 2) && Put(file, noise.mulType) &&
         Put(file, noise.muwVolume) && Put(file, noise.muwValue) && Put(file, noise.muwSourceIndex) &&
         PutZeros(file, 2) && Put(file, mfWeaponHeat) && Put(file, mbWeaponJammed) &&
         (!HasActionsDisabledByte(version) || Put(file, mbActionsDisabled)) && Put(file, kRecordMarker);
    if (!ok) return file.ReportFailure(kSource, __LINE__);
    return true;
}

bool KRElementActorPC::ReadRecord(QLFile& file, int32_t version) {
    QLRecordReader r(file, "character " + std::to_string(mulCreationID));
    bool ok = true;
    for (uint8_t& flag : marrayActionAvailable) ok = ok && r.Read(flag);
    for (uint8_t& flag : marraySavedActionAvailable) ok = ok && r.Read(flag);
    ok = ok && r.Read(muwSavedCurrentAction) && r.Read(mbSelectionShown) && r.Read(mbSeenBelt) &&
         r.Read(mbShowRollGhost) && r.Read(mbSeenFeet) && r.Read(mbSeenEyes) && r.Read(mbImmortal) &&
         r.Read(mbRollGhostSide) && r.Read(mbRollSide) && r.Read(mbFrozen) && r.Read(mubListIndex) &&
         r.Read(muwAfterimageTicks) && r.Read(mubJumpPhase) && r.Read(muwJumpSegmentTicks) &&
         r.Read(muwJumpTicksToApex) && r.Read(muwJumpTicksAfterApex) && r.Read(muwJumpStepA) &&
         r.Read(muwJumpStepB) && r.Read(muwJumpStepCountdown) && r.Read(mulWeaponStance) &&
         r.Read(mulPendingGaitSwitch) && ReadPoint(r, mpointBeforeRoll) && ReadPoint(r, mpointRollGhost) &&
         ReadPoint(r, mpointAfterimage) && r.Read(muwQuickActionShots);
    if (!ok) return false;

    DeleteQuickActions();
    for (KRSequence** sequence : {&mpQuickActionSequence, &mpPostQuickSeekSequence}) {
        uint8_t present = 0;
        if (!r.Read(present)) return false;
        if (present > 1) return r.Fail("the sequence flag is %u", present);
        if (present == 0) continue;
        *sequence = new KRSequence;
        if (!(*sequence)->Read(r, false, version)) return false;
    }

    uint32_t count = 0;
    if (!r.Read(count) || !r.CheckCount(count, 14, "trajectory points")) return false;
    DeleteTrajectory();
    for (uint32_t i = 0; i < count; ++i) {
        auto* point = new KRpointTrajectory;
        mlistJumpTrajectory.InsertLast(point);
        if (!(r.Read(point->muwTicks) && r.Read(point->mPoint.x) && r.Read(point->mPoint.y) &&
              r.Read(point->mPoint.z)))
            return false;
    }

    // Only the noise type outlives the load; the rest follows the sprite.
    KRnoise& noise = mnoiseProduced;
    ok = r.Read(noise.mposition.mfX) && r.Read(noise.mposition.mfY) && r.Skip(4) && r.Read(noise.mposition.muwLevel) &&
         r.Skip(2) && r.Read(noise.mulType) && r.Read(noise.muwVolume) && r.Read(noise.muwValue) &&
         r.Read(noise.muwSourceIndex) && r.Skip(2) && r.Read(mfWeaponHeat) && r.Read(mbWeaponJammed) &&
         (!HasActionsDisabledByte(version) || r.Read(mbActionsDisabled));
    noise.mposition.mpSector = nullptr;
    uint16_t marker = 0;
    if (!ok || !r.Read(marker)) return false;
    if (marker != kRecordMarker) return r.Fail("Read error: File has shifted.");
    return true;
}
