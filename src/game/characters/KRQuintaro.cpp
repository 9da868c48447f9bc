#include "game/characters/KRQuintaro.h"

namespace {
constexpr uint16_t kBottleKind = 0x1103;
}  // namespace

void KRQuintaro::SetItem(uint16_t kind, KRElement* item) {
    KRElementActorPC::SetItem(kind, item);
    if (kind == kBottleKind) mpBottle = item;
}

void KRQuintaro::SetItemCount(uint16_t kind, uint16_t count) {
    KRElementActorPC::SetItemCount(kind, count);
    if (kind == kBottleKind) mswBottleCount = static_cast<int16_t>(count);
}

// The stones come as his second item.
void KRQuintaro::SetSecondItem(KRElement* item) {
    KRElementActorPC::SetSecondItem(item);
    mpStone = item;
}

void KRQuintaro::SetSecondCount(uint16_t count) {
    KRElementActorPC::SetSecondCount(count);
    mswStoneCount = static_cast<int16_t>(count);
}

uint16_t KRQuintaro::GetStock(KRpersistentProperty property) const {
    switch (property) {
        case KRpropertyStone: return static_cast<uint16_t>(mswStoneCount);
        case KRpropertyTequila: return static_cast<uint16_t>(mswBottleCount);
        default: return 0;
    }
}

bool KRQuintaro::SetStock(KRpersistentProperty property, uint16_t value) {
    switch (property) {
        case KRpropertyStone: mswStoneCount = static_cast<int16_t>(value); return true;
        case KRpropertyTequila: mswBottleCount = static_cast<int16_t>(value); return true;
        default: return false;
    }
}

bool KRQuintaro::HasSkillObject(KRskillItem item) const { return item == KRskillItemStone && mpStone != nullptr; }
