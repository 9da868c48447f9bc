// Pellam: the sniper rifle, healing, the scarecrow, flasks and balloons.
// So far what the engine's state queries read: his stocks, the flask
// template and the scarecrow.
#pragma once

#include <cstdint>

#include "game/characters/KRElementActorPC.h"

class KRPellam : public KRElementActorPC {
public:
    static constexpr int32_t kProfileID = -4;

    // Its profile, firearm and a full magazine.
    KRPellam() {
        mulType = KRelementTypePellam;
        TakeEquipment(kProfileID);
    }

    uint16_t MyNumberIs() const override { return 2; }
    // Its own jammed-weapon remark may come again soon.
    uint16_t CalculateTimeToForbid(uint16_t remark) const override { return remark == 13 ? 12 : 75; }

    void SetItem(uint16_t kind, KRElement* item) override;
    void SetItemCount(uint16_t kind, uint16_t count) override;
    void SetItemCarried(uint16_t kind, bool carried) override;
    uint16_t GetStock(KRpersistentProperty property) const override;
    bool SetStock(KRpersistentProperty property, uint16_t value) override;
    bool HasSkillObject(KRskillItem item) const override;
    bool IsSkillItemCarried(KRskillItem item) const override;

    uint8_t mbHasScarecrow = 0;         // carried, not set down
    int16_t mswHealCharges = 3;
    int16_t mswFlasks = 3;              // spent by flasks and balloons alike
    KRElement* mpFlaskTemplate = nullptr;  // not owned
    KRElement* mpScarecrow = nullptr;      // not owned
    int16_t mswSniperCartridges = 3;
};
