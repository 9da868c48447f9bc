// The villain NPC: construction, the read-outs of its personality, its
// own commands' orders and transition flags, its death, the Gatling gun.
#include "game/villain/KRElementActorNPCVillain.h"

#include <type_traits>

#include "engine/QLDrawManager.h"
#include "game/actors/KRtransitionFlags.h"
#include "game/actors/KROrder.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/level/KREngine.h"
#include "game/level/KRElementFactory.h"
#include "game/objects/KRElementObject.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/sprite/KRSprite.h"
#include "platform/zarsdlfw.h"

namespace {
// A map y as an isometric screen direction reads it.
constexpr float kIsometric = 0.57357645f;
// A shot translated into a firing order.
constexpr uint16_t kAimedShot = 10;

// Whether the NPC class has a drawing of its own to hand the villain to.
template <class NPC>
concept DrawsItsNPCs = std::is_same_v<decltype(&NPC::Refresh),
                                      const KRChange* (NPC::*)(uint32_t, float, const QLGeoBoundingBox2D&,
                                                               const KRrawInput&, uint32_t)>;

// The concept holds only when the class itself declares Refresh with this exact signature. An
// inherited Refresh gives a member pointer of the base class's type, so the comparison fails. The
// function is a template so that the branch not taken is discarded and never has to compile.
template <class NPC>
const KRChange* DrawAsNPC(NPC& npc, uint32_t surface, float zoom, const QLGeoBoundingBox2D& view,
                          const KRrawInput& input, uint32_t flags) {
    // The qualified call bypasses virtual dispatch. A plain npc.Refresh would come back to the
    // villain's own override and recurse without end.
    if constexpr (DrawsItsNPCs<NPC>)
        return npc.NPC::Refresh(surface, zoom, view, input, flags);
    else
        return nullptr;
}

KRElement* CreateVillain(KREngine& /*engine*/, uint16_t /*kind*/) { return new KRElementActorNPCVillain; }

// The order goes into the element's list first and is returned afterwards, so a caller can still
// fill in its target or point. Passing false for clearSecond keeps mbOption2 as the KROrder
// constructor left it.
KROrder* Append(KRSequenceElement* element, uint32_t kind, bool clearSecond = true) {
    auto* order = new KROrder;
    order->meKind = kind;
    if (clearSecond) order->mbOption2 = 0;
    element->InsertOrderAsLast(order);
    return order;
}
}  // namespace

KRElementActorNPCVillain::KRElementActorNPCVillain() {
    mulType = KRelementTypeVillain;
    const uint16_t outline = QLDrawManager::CreateColor(kOutlineRed, 0, 0);
    muwMinimapColour1 = muwMinimapColour2 = muwMinimapColour3 = outline;
    // The level record brings the firearm.
    mpFirearm = nullptr;
}

const KRChange* KRElementActorNPCVillain::Refresh(uint32_t surface, float zoom, const QLGeoBoundingBox2D& view,
                                                  const KRrawInput& input, uint32_t flags) {
    return DrawAsNPC<KRElementActorNPC>(*this, surface, zoom, view, input, flags);
}

void KRElementActorNPCVillain::RegisterCreator() { KRElementFactory::Register(kKind, CreateVillain); }

// Drops the villain's pointers to elements listed in `gone`. They are only compared here and never
// followed. The list of foes is walked from its end, so a deletion does not shift the entries
// still to be checked.
void KRElementActorNPCVillain::ForgetElements(const std::unordered_set<const KRElement*>& gone) {
    KRElementActorNPC::ForgetElements(gone);
    if (gone.count(mpLostTarget) != 0) mpLostTarget = nullptr;
    // A comrade's counterpart joins the villain's foes, and may be a thrown object.
    for (int at = mlistThem.Count() - 1; at >= 0; --at)
        if (gone.count(mlistThem[at]) != 0) mlistThem.Delete(at);
}

uint8_t KRElementActorNPCVillain::GetShootingSkill() {
    if (mubBloodAlcohol == 0) return mubShootingSkill;
    // A level may give more than 100 % alcohol: such a villain hits nothing.
    if (mubBloodAlcohol >= 100) return 0;
    // The product is cut down to a whole number: a skill of 75 at 50 % alcohol gives 37.5 and so
    // 37. The early return at 100 and above keeps the factor from going negative before the cast
    // to an unsigned byte.
    return static_cast<uint8_t>((1.0 - 0.01 * mubBloodAlcohol) * mubShootingSkill);
}

// Returns the larger of tiredness and drink, not their sum. Shown tiredness 70 against fitness 40
// gives 0.3, and alcohol 50 gives 0.5, so the result is 0.5. Tiredness counts only at alert status
// 0 and above the fitness, while drink counts at any alert status.
float KRElementActorNPCVillain::GetViewConeTiredness() {
    float t = 0.0f;
    const int difference = static_cast<int>(mubShownTiredness) - static_cast<int>(mubFitness);
    if (mulAlertStatus == 0 && difference > 0) t = static_cast<float>(difference) * 0.01f;
    const float drink = static_cast<float>(mubBloodAlcohol) * 0.01f;
    return mubBloodAlcohol != 0 && drink > t ? drink : t;
}

// KRcommandTranslateOwn stands for the command stored in the element; any other value is used as
// passed. Each of the villain's own commands appends a single order, whose kind later selects the
// branch in Execute.
void KRElementActorNPCVillain::Translate(KRSequenceElement* element, KRcommand command) {
    switch (command == KRcommandTranslateOwn ? element->meCommand : command) {
        case KRcommandFire: {
            // Other shots go straight to the human class, passing over the NPC class's Translate.
            if (element->muwParameter1 != kAimedShot) {
                KRElementActorHuman::Translate(element, command);
                return;
            }
            KROrder* order = Append(element, 8, false);
            order->mpTarget = element->mpTarget;
            // With a target, ExecuteShot reads the position itself on its first tick. Without one,
            // the aim point has to be stored in the order here, because mVector3D is what gives
            // the shot its direction. If there is no grid, the point keeps the height 0.
            if (element->mpTarget == nullptr) {
                QLGeoPoint3D lifted(element->mPoint.x, element->mPoint.y, 0.0f);
                if (const KRFastFindGrid* grid = GetGrid()) grid->Convert2DTo3D(lifted, element->mPoint, 8);
                order->mVector3D = QLGeoVector3D(lifted.x, lifted.y, lifted.z);
                order->mPoint = element->mPoint;
            }
            return;
        }
        case KRcommandTakeCover: Append(element, 6); return;
        case KRcommandRiseFromKneeling: Append(element, 10); return;
        case KRcommandDrink: Append(element, 106); return;
        case KRcommandVillainKick: Append(element, 107); return;
        case KRcommandShout: Append(element, 104); return;
        case KRcommandUseGatling: Append(element, 67); return;
        case KRcommandWakeComrade: Append(element, 206)->mpTarget = element->mpTarget; return;
        // No order is appended for this command; it only passes the event on to the brain.
        case KRcommandActionDone: ThinkOn(kActionDone); return;
        default: KRElementActorNPC::Translate(element, command); return;
    }
}

// The words are changed only where a case assigns them. Rising and the done signal leave all three
// as the caller set them, and the first group leaves `third` alone. A new villain command needs a
// case here as well as in Translate, or it gets the NPC's flags.
void KRElementActorNPCVillain::GetTransitionFlags(KRSequenceElement* element, uint16_t& first, uint16_t& second,
                                                  uint16_t& third) {
    switch (static_cast<uint32_t>(element->meCommand)) {
        case KRcommandTakeCover: case KRcommandDrink: case KRcommandVillainKick: case KRcommandShout:
        case KRcommandDoze: case KRcommandUseGatling: case KRcommandWakeComrade:
            first = KRactionWord(KRtransitionHandsFree);
            second = KRpostureWord(KRtransitionExaminePosture);
            return;
        case KRcommandRiseFromKneeling: case KRcommandActionDone: return;
        case KRcommandFire:
            first = KRactionWord(KRtransitionHandsFree);
            second = KRpostureWord(KRtransitionExaminePosture | KRtransitionRiderMayStay | KRtransitionKneelingMayStay |
                                   KRtransitionGatlingMayStay);
            third = KRfinalWord(KRtransitionFirearmDrawn);
            return;
        default: KRElementActorNPC::GetTransitionFlags(element, first, second, third); return;
    }
}

// Bends each walk or run leg by putting an extra point near its middle, so that p to q becomes p
// to c to q. Alcohol 70 gives three passes (70, 40, 10), and each pass works on the legs left by
// the one before, so one leg can become up to eight. Paths through doors stay as they were found.
void KRElementActorNPCVillain::PostProcessPath(KRSequenceElement* element) {
    const int alcohol = mubBloodAlcohol;
    const KRFastFindGrid* grid = GetGrid();
    if (element == nullptr || grid == nullptr || alcohol == 0 || element->meCommand == KRcommandPassDoor) return;
    const uint16_t layer = GetLevel();
    const QLGeoBoundingBox2D& box = *mpSprite->GetMoveBox(GetPosture());
    const QLGeoVector2D half((box.GetMax().x - box.GetMin().x) / 2.0f, (box.GetMax().y - box.GetMin().y) / 2.0f);
    // A pass for every 30 of drink begun.
    for (int left = alcohol; left > 0; left -= 30) {
        QLGeoPoint2D p = GetMapPoint();
        for (int i = 0; i < element->mlstOrders.Count(); ++i) {
            KROrder* order = element->mlstOrders[i];
            // Orders of other kinds are skipped and do not move p, so the next leg is still
            // measured from the last walk or run point.
            if (order->meKind != 3 && order->meKind != 5) continue;
            const QLGeoPoint2D q = order->mPoint;
            const QLGeoVector2D v(q.x - p.x, q.y - p.y);
            const QLGeoPoint2D middle(p.x + v.x / 2.0f, p.y + v.y / 2.0f);
            for (int attempt = 0; attempt < 3; ++attempt) {
                QLGeoVector2D offset;
                offset.SetSector0to15(static_cast<uint8_t>(vardrand() & 15), 1.0f);
                offset.y *= kIsometric;
                // The sideways shift grows with the leg's length and the drink. For a leg whose
                // larger extent is 100, at alcohol 50 and a roll of 10, it is 10 * 100 * 0.03 *
                // 0.5 = 15. A roll of 0 leaves the point at the exact middle.
                const float length = static_cast<float>(vardrand() & 15) * v.MaxNorm() * 0.03f * (0.01f * alcohol);
                const QLGeoPoint2D c(middle.x + offset.x * length, middle.y + offset.y * length);
                // Both halves must be passable for the villain's box. After three failed attempts
                // the leg stays straight, so drink never blocks a path.
                if (grid->IsStraightMovementAutorized(p, c, layer, box) && grid->IsReachableThick(c, q, layer, half)) {
                    // The copy keeps the leg's kind and options and changes only the point. It
                    // goes in front of the original, which moves to i + 1; the extra step of i
                    // passes over it. Otherwise the loop would meet it again as a leg of length
                    // zero.
                    auto* detour = new KROrder(*order);
                    detour->mPoint = c;
                    element->InsertOrder(detour, static_cast<uint16_t>(i));
                    ++i;
                    break;
                }
            }
            p = q;
        }
    }
}

void KRElementActorNPCVillain::UseGattling(KRElementObject* gattling) {
    if (gattling == nullptr) return;
    const QLGeoPoint2D here = GetMapPoint();
    const QLGeoPoint2D there = gattling->GetMapPoint();
    // Only the ratio of the two parts matters for a direction, so shrinking x has the same effect
    // as stretching the foreshortened y. An offset of 100 across and 57 down becomes about 57 by
    // 57, a diagonal.
    const auto d = static_cast<uint16_t>(QLGeoVector2D((there.x - here.x) * kIsometric, there.y - here.y).GetSector0to15(1.0f) & 15);
    gattling->mpSprite->muwDirection = gattling->mpSprite->muwDesiredDirection = d;
    mpSprite->mpSector = gattling->mpSprite->mpSector;
    PlaceAtGattling(*gattling, d);
    // By now the gun is turned and the villain stands at it. Without a manager that remains, but
    // no command is launched to start using the gun.
    KRSequenceManager* manager = KRSequenceManager::mpInstance;
    if (manager == nullptr) return;
    auto* element = new KRSequenceElement;
    element->AsQuickSequence(1, KRcommandUseGatling, this, 0, false, KRSequenceElement::kNoAnimation, false);
    manager->LaunchSequenceElement(element);
}

void KRElementActorNPCVillain::PlaceAtGattling(KRElementObject& gattling, uint16_t direction) {
    mpSprite->muwDirection = mpSprite->muwDesiredDirection = direction;
    QLGeoPoint2D place = gattling.GetMapPoint();
    // The sprite needs a row for this direction counted from its first animation row: with rows[0]
    // at 32 and direction 5 it must have at least 38 rows. Failing that, the villain stands on the
    // gun's own map point.
    const QLArray<uint16_t>& rows = gattling.mpSprite->marrayRowOfAnimation;
    // The gun's special point for that direction, where its sprite has one.
    if (rows.Count() > 0 && rows[0] != KRSprite::kNoRow && gattling.mpSprite->GetRows().Count() > rows[0] + direction)
        place = place + QLGeoVector2D(gattling.mpSprite->GetPoint(static_cast<uint32_t>(0), static_cast<int16_t>(direction)));
    mpSprite->muwLevel = gattling.mpSprite->muwLevel;
    mpSprite->SetPositionMap(place);
    mpSprite->ComputePositionAll();
}

// Gives up the gun being served. A second call does nothing, because the pointer is cleared at the
// end. The flag can only set mbBodyBlocksDoor; passing false leaves it as it was.
void KRElementActorNPCVillain::LoseGattling(bool flag) {
    KRElementObject* gun = mpGattlingServed;
    if (gun == nullptr) return;
    // The other NPCs may notice the gun again.
    if (gun->mbShown != 0) AddObjectForAllNPC(gun);
    // The previous holder is overwritten only when there is a current one, so a gun that nobody
    // holds keeps the record of its last holder.
    if (gun->mpHolder != nullptr) gun->mpPreviousHolder = gun->mpHolder;
    gun->mpHolder = nullptr;
    if (flag) mbBodyBlocksDoor = 1;
    mpGattlingServed = nullptr;
}
