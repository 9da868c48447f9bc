#include "game/characters/KRTobin.h"

namespace {
constexpr uint16_t kDynamiteKind = 0x1101;
constexpr uint16_t kSnakeKind = 0x1104;
constexpr uint16_t kTNTKind = 0x1108;
}  // namespace

void KRTobin::SetItem(uint16_t kind, KRElement* item) {
    KRElementActorPC::SetItem(kind, item);
    if (kind == kDynamiteKind) mpDynamite = item;
    if (kind == kSnakeKind) mpSnake = item;
    if (kind == kTNTKind) mpTNT = item;
}

void KRTobin::SetItemCount(uint16_t kind, uint16_t count) {
    KRElementActorPC::SetItemCount(kind, count);
    if (kind == kDynamiteKind) mswDynamiteCount = static_cast<int16_t>(count);
}

void KRTobin::SetItemCarried(uint16_t kind, bool carried) {
    KRElementActorPC::SetItemCarried(kind, carried);
    if (kind == kSnakeKind) mubHasSnake = carried ? 1 : 0;
    if (kind == kTNTKind) mubHasTNT = carried ? 1 : 0;
}

uint16_t KRTobin::GetStock(KRpersistentProperty property) const {
    return property == KRpropertyDynamite ? static_cast<uint16_t>(mswDynamiteCount) : 0;
}

bool KRTobin::SetStock(KRpersistentProperty property, uint16_t value) {
    if (property != KRpropertyDynamite) return false;
    mswDynamiteCount = static_cast<int16_t>(value);
    return true;
}

bool KRTobin::HasSkillObject(KRskillItem item) const {
    return (item == KRskillItemDynamite && mpDynamite != nullptr) || (item == KRskillItemSnake && mpSnake != nullptr) ||
           (item == KRskillItemTNT && mpTNT != nullptr);
}

bool KRTobin::IsSkillItemCarried(KRskillItem item) const {
    return (item == KRskillItemSnake && mubHasSnake != 0) || (item == KRskillItemTNT && mubHasTNT != 0);
}
