#include "game/characters/KRElementActorPC.h"

#include "game/actors/KROrder.h"
#include "game/sprite/KRSprite.h"

namespace {
bool IsItemKind(uint16_t kind) {
    return kind >= KRElementActorPCInterface::kFirstItemKind &&
           kind < KRElementActorPCInterface::kFirstItemKind + KRElementActorPCInterface::kItemKinds;
}
}  // namespace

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

uint32_t KRElementActorPC::GetCurrentActivity() const {
    if (mpCurrentOrder != nullptr) return mpCurrentOrder->meKind;
    return mpSprite != nullptr ? mpSprite->mulAnimation : kNoAnimation;
}

void KRElementActorPC::ComputeEyesPoint(QLGeoPoint3D& point, uint32_t posture) const {
    const QLGeoVector3D& at = mpSprite->mPosition3D;
    point = QLGeoPoint3D(at.x, at.y, at.z);
    if (posture == 15) posture = mpSprite->mulPosture;
    if (posture > 14) return;
    if (posture == 1)
        point.z += 46.0f;
    else if (posture == 2 || posture == KRpostureDead)
        point.z += 2.0f;
    else
        point.z += 32.0f;
}
KRElementInterface* KRElementInterfaceOf(KRElementActorPC* character) { return character; }
