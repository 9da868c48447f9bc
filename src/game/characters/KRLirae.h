// Lirae: the whistle, lumina, peanuts and her trained animal. So far what
// the engine's state queries read: her doses and peanuts with their
// templates, and whether her animal is with her.
#pragma once

#include <cstdint>

#include "game/characters/KRElementActorPC.h"

class KRLirae : public KRElementActorPC {
public:
    static constexpr int32_t kProfileID = -7;

    // Its profile, firearm and a full magazine.
    KRLirae() {
        mulType = KRelementTypeLirae;
        TakeEquipment(kProfileID);
    }

    uint16_t MyNumberIs() const override { return 5; }
    uint16_t CalculateTimeToForbid(uint16_t) const override { return 75; }

    void SetItem(uint16_t kind, KRElement* item) override;
    void SetItemCount(uint16_t kind, uint16_t count) override;
    void SetSecondItem(KRElement* item) override;
    void SetSecondCount(uint16_t count) override;
    uint16_t GetStock(KRpersistentProperty property) const override;
    bool SetStock(KRpersistentProperty property, uint16_t value) override;
    bool HasSkillObject(KRskillItem item) const override;
    bool IsSkillItemCarried(KRskillItem item) const override;

    uint16_t muwLuminaDoses = 0;
    KRElement* mpLuminaTemplate = nullptr;  // not owned
    uint16_t muwPeanuts = 0;
    KRElement* mpPeanutTemplate = nullptr;  // not owned
};
