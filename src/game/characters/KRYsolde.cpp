#include "game/characters/KRYsolde.h"

namespace {
constexpr uint16_t kCardKind = 0x1106;
}  // namespace

void KRYsolde::SetItem(uint16_t kind, KRElement* item) {
    KRElementActorPC::SetItem(kind, item);
    if (kind == kCardKind) mpCardTemplate = item;
}

void KRYsolde::SetItemCount(uint16_t kind, uint16_t count) {
    KRElementActorPC::SetItemCount(kind, count);
    if (kind == kCardKind) mswCardCount = static_cast<int16_t>(count);
}

uint16_t KRYsolde::GetStock(KRpersistentProperty property) const {
    return property == KRpropertyCard ? static_cast<uint16_t>(mswCardCount) : 0;
}

bool KRYsolde::SetStock(KRpersistentProperty property, uint16_t value) {
    if (property != KRpropertyCard) return false;
    mswCardCount = static_cast<int16_t>(value);
    return true;
}

bool KRYsolde::HasSkillObject(KRskillItem item) const { return item == KRskillItemCard && mpCardTemplate != nullptr; }
