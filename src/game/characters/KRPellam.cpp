#include "game/characters/KRPellam.h"

namespace {
constexpr uint16_t kScarecrowKind = 0x1102;
constexpr uint16_t kFlaskKind = 0x1109;
}  // namespace

void KRPellam::SetItem(uint16_t kind, KRElement* item) {
    KRElementActorPC::SetItem(kind, item);
    if (kind == kScarecrowKind) mpScarecrow = item;
    if (kind == kFlaskKind) mpFlaskTemplate = item;
}

void KRPellam::SetItemCount(uint16_t kind, uint16_t count) {
    KRElementActorPC::SetItemCount(kind, count);
    if (kind == kFlaskKind) mswFlasks = static_cast<int16_t>(count);
}

void KRPellam::SetItemCarried(uint16_t kind, bool carried) {
    KRElementActorPC::SetItemCarried(kind, carried);
    if (kind == kScarecrowKind) mbHasScarecrow = carried ? 1 : 0;
}

uint16_t KRPellam::GetStock(KRpersistentProperty property) const {
    switch (property) {
        case KRpropertySniperBullets: return static_cast<uint16_t>(mswSniperCartridges);
        case KRpropertyHeal: return static_cast<uint16_t>(mswHealCharges);
        case KRpropertyFlask: return static_cast<uint16_t>(mswFlasks);
        default: return 0;
    }
}

bool KRPellam::SetStock(KRpersistentProperty property, uint16_t value) {
    switch (property) {
        case KRpropertySniperBullets: mswSniperCartridges = static_cast<int16_t>(value); return true;
        case KRpropertyHeal: mswHealCharges = static_cast<int16_t>(value); return true;
        case KRpropertyFlask: mswFlasks = static_cast<int16_t>(value); return true;
        default: return false;
    }
}

bool KRPellam::HasSkillObject(KRskillItem item) const {
    return (item == KRskillItemScarecrow && mpScarecrow != nullptr) ||
           (item == KRskillItemFlask && mpFlaskTemplate != nullptr);
}

bool KRPellam::IsSkillItemCarried(KRskillItem item) const {
    return item == KRskillItemScarecrow && mbHasScarecrow != 0;
}
