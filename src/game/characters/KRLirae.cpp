#include "game/characters/KRLirae.h"

namespace {
constexpr uint16_t kLuminaKind = 0x110A;
}  // namespace

void KRLirae::SetItem(uint16_t kind, KRElement* item) {
    KRElementActorPC::SetItem(kind, item);
    if (kind == kLuminaKind) mpLuminaTemplate = item;
}

void KRLirae::SetItemCount(uint16_t kind, uint16_t count) {
    KRElementActorPC::SetItemCount(kind, count);
    if (kind == kLuminaKind) muwLuminaDoses = count;
}

// The peanuts come as her second item.
void KRLirae::SetSecondItem(KRElement* item) {
    KRElementActorPC::SetSecondItem(item);
    mpPeanutTemplate = item;
}

void KRLirae::SetSecondCount(uint16_t count) {
    KRElementActorPC::SetSecondCount(count);
    muwPeanuts = count;
}

uint16_t KRLirae::GetStock(KRpersistentProperty property) const {
    switch (property) {
        case KRpropertyLumina: return muwLuminaDoses;
        case KRpropertyPeanut: return muwPeanuts;
        default: return 0;
    }
}

bool KRLirae::SetStock(KRpersistentProperty property, uint16_t value) {
    switch (property) {
        case KRpropertyLumina: muwLuminaDoses = value; return true;
        case KRpropertyPeanut: muwPeanuts = value; return true;
        default: return false;
    }
}

bool KRLirae::HasSkillObject(KRskillItem item) const {
    return (item == KRskillItemLumina && mpLuminaTemplate != nullptr) ||
           (item == KRskillItemPeanut && mpPeanutTemplate != nullptr);
}

// Her animal is with her while it is not sent out.
bool KRLirae::IsSkillItemCarried(KRskillItem item) const { return item == KRskillItemAnimal && mbHasAnimal != 0; }
