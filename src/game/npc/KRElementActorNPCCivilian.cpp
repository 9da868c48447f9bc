/*
 * Creates townspeople for the element factory and plays a few orders in their own way; Execute
 * tries its own cases first and hands whatever it declines to the NPC layer.
 */
#include "game/npc/KRElementActorNPCCivilian.h"

#include "engine/QLDrawManager.h"
#include "game/actors/KROrder.h"
#include "game/actors/KRactionState.h"
#include "game/level/KRElementFactory.h"
#include "game/sprite/KRSprite.h"

namespace {
constexpr uint8_t kOutlineRed = 0;
constexpr uint8_t kOutlineGreen = 190;
constexpr uint8_t kOutlineBlue = 255;

KRElement* CreateCivilian(KREngine& /*engine*/, uint16_t /*kind*/) { return new KRElementActorNPCCivilian; }
}  // namespace

KRElementActorNPCCivilian::KRElementActorNPCCivilian() {
    mulType = KRelementTypeCivilian;
    const uint16_t outline = QLDrawManager::CreateColor(kOutlineRed, kOutlineGreen, kOutlineBlue);
    muwMinimapColour1 = muwMinimapColour2 = muwMinimapColour3 = outline;
}

void KRElementActorNPCCivilian::RegisterCreator() { KRElementFactory::Register(kKind, CreateCivilian); }

int32_t KRElementActorNPCCivilian::Execute(KROrder* order) {
    // With no order the idle animation picks the case, so the sprite calls below can receive null.
    const uint32_t kind = order != nullptr ? order->meKind : meIdleAnimation;
    KRSprite& sprite = *mpSprite;
    switch (kind) {
        case 266:
            sprite.PerformAction(order, 33, static_cast<KRframeProgression>(12), false);
            return 3;
        case 105: {
            if (GetPosture() != 0) return 2;
            const int result = sprite.PerformAction(order, 0, static_cast<KRframeProgression>(11), false);
            if (result != 1) return result;
            SetStates(0, 0);
            muwDazzleDirection = sprite.muwDesiredDirection;
            // Flipping bit 3 of the 16 directions gives the opposite one: 3 becomes 11, 12 becomes
            // 4. The desired direction is saved first because this overwrites it.
            sprite.muwDesiredDirection = static_cast<uint16_t>((sprite.muwDirection & 15) ^ 8);
            return 1;
        }
        case 34: {
            const QLArray<uint16_t>& rows = sprite.marrayRowOfAnimation;
            // The count is tested first, so a short table is not read past its end. A sprite with
            // its own row 34 leaves the order to the NPC layer.
            const bool hasOwn = rows.Count() > 34 && rows[34] != KRSprite::kNoRow;
            if (hasOwn || sprite.mulAnimation != 32) break;
            sprite.PerformAction(order, 0, static_cast<KRframeProgression>(11), false);
            SetStates(0, 0);
            return 3;
        }
        default: break;
    }
    return KRElementActorNPC::Execute(order);
}
