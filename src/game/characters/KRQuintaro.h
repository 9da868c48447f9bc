// Quintaro: tequila, stones, the siesta and carrying two bodies. So far
// what the engine's state queries read: his bottles and stones and the
// stone template.
#pragma once

#include <cstdint>

#include "game/characters/KRElementActorPC.h"

class KRQuintaro : public KRElementActorPC {
public:
    static constexpr int32_t kProfileID = -6;

    // Its profile, firearm and a full magazine.
    KRQuintaro() {
        mulType = KRelementTypeQuintaro;
        TakeEquipment(kProfileID);
    }

    uint16_t MyNumberIs() const override { return 4; }
    // Its own jammed-weapon remark may come again soon.
    uint16_t CalculateTimeToForbid(uint16_t remark) const override { return remark == 11 ? 12 : 75; }

    void SetItem(uint16_t kind, KRElement* item) override;
    void SetItemCount(uint16_t kind, uint16_t count) override;
    void SetSecondItem(KRElement* item) override;
    void SetSecondCount(uint16_t count) override;
    uint16_t GetStock(KRpersistentProperty property) const override;
    bool SetStock(KRpersistentProperty property, uint16_t value) override;
    bool HasSkillObject(KRskillItem item) const override;

    int16_t mswBottleCount = 0;
    int16_t mswStoneCount = 0;
    KRElement* mpBottle = nullptr;  // not owned
    KRElement* mpStone = nullptr;   // not owned
};
