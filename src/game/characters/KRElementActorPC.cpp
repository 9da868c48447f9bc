#include "game/characters/KRElementActorPC.h"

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
