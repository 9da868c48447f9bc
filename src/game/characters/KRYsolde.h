// Ysolde: cards, the mirror, seducing, kicking and creeping. So far what
// the engine's state queries read: her cards and the card template.
#pragma once

#include <cstdint>

#include "game/characters/KRElementActorPC.h"

class KRYsolde : public KRElementActorPC {
public:
    static constexpr int32_t kProfileID = -5;

    // Its profile, firearm and a full magazine.
    KRYsolde() {
        mulType = KRelementTypeYsolde;
        TakeEquipment(kProfileID);
    }

    uint16_t MyNumberIs() const override { return 3; }
    // Its own jammed-weapon remark may come again soon.
    uint16_t CalculateTimeToForbid(uint16_t remark) const override { return remark == 12 ? 12 : 75; }

    void SetItem(uint16_t kind, KRElement* item) override;
    void SetItemCount(uint16_t kind, uint16_t count) override;
    uint16_t GetStock(KRpersistentProperty property) const override;
    bool SetStock(KRpersistentProperty property, uint16_t value) override;
    bool HasSkillObject(KRskillItem item) const override;

    int16_t mswCardCount = 0;
    KRElement* mpCardTemplate = nullptr;  // not owned
};
