#include "game/characters/KRBrannock.h"

namespace {
constexpr uint16_t kWatchKind = 0x1105;
constexpr uint16_t kKnifeKind = 0x1107;
}  // namespace

void KRBrannock::SetItem(uint16_t kind, KRElement* item) {
    KRElementActorPC::SetItem(kind, item);
    if (kind == kWatchKind) mpWatch = item;
    if (kind == kKnifeKind) mpKnife = item;
}

void KRBrannock::SetItemCarried(uint16_t kind, bool carried) {
    KRElementActorPC::SetItemCarried(kind, carried);
    if (kind == kWatchKind) mubHasWatch = carried ? 1 : 0;
    if (kind == kKnifeKind) mubHasKnife = carried ? 1 : 0;
}

bool KRBrannock::HasSkillObject(KRskillItem item) const {
    return (item == KRskillItemWatch && mpWatch != nullptr) || (item == KRskillItemKnife && mpKnife != nullptr);
}

bool KRBrannock::IsSkillItemCarried(KRskillItem item) const {
    return (item == KRskillItemWatch && mubHasWatch != 0) || (item == KRskillItemKnife && mubHasKnife != 0);
}
