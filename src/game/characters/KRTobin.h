// Tobin: dynamite, the TNT charge with its powder trail, the snake. So far
// what the engine's state queries read: his dynamite, the TNT charge and
// the snake.
#pragma once

#include <cstdint>

#include "game/characters/KRElementActorPC.h"

class KRTobin : public KRElementActorPC {
public:
    static constexpr int32_t kProfileID = -3;

    // Its profile, firearm and a full magazine.
    KRTobin() {
        mulType = KRelementTypeTobin;
        TakeEquipment(kProfileID);
    }

    uint16_t MyNumberIs() const override { return 1; }
    // Its own jammed-weapon remark may come again soon.
    uint16_t CalculateTimeToForbid(uint16_t remark) const override { return remark == 10 ? 12 : 75; }

    void SetItem(uint16_t kind, KRElement* item) override;
    void SetItemCount(uint16_t kind, uint16_t count) override;
    void SetItemCarried(uint16_t kind, bool carried) override;
    uint16_t GetStock(KRpersistentProperty property) const override;
    bool SetStock(KRpersistentProperty property, uint16_t value) override;
    bool HasSkillObject(KRskillItem item) const override;
    bool IsSkillItemCarried(KRskillItem item) const override;
    KRElement* GetSkillObject(KRskillItem item) const override {
        return item == KRskillItemSnake ? mpSnake : item == KRskillItemTNT ? mpTNT : nullptr;
    }

    uint8_t mubHasSnake = 0;  // in his bag
    uint8_t mubHasTNT = 0;    // in his bag
    int16_t mswDynamiteCount = 0;
    KRElement* mpTNT = nullptr;       // not owned
    KRElement* mpSnake = nullptr;     // not owned
    KRElement* mpDynamite = nullptr;  // the template every throw copies; not owned
};
