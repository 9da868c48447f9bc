// Brannock: the knife and the watch. So far what the engine's state
// queries read: his watch and knife and whether he carries them.
#pragma once

#include <cstdint>

#include "game/characters/KRElementActorPC.h"

class KRBrannock : public KRElementActorPC {
public:
    static constexpr int32_t kProfileID = -2;

    // Its profile, firearm and a full magazine.
    KRBrannock() {
        mulType = KRelementTypeBrannock;
        TakeEquipment(kProfileID);
    }

    uint16_t MyNumberIs() const override { return 0; }
    // Its own jammed-weapon remark may come again soon.
    uint16_t CalculateTimeToForbid(uint16_t remark) const override { return remark == 11 ? 12 : 75; }

    void SetItem(uint16_t kind, KRElement* item) override;
    void SetItemCarried(uint16_t kind, bool carried) override;
    bool HasSkillObject(KRskillItem item) const override;
    bool IsSkillItemCarried(KRskillItem item) const override;

    KRElement* mpWatch = nullptr;  // not owned
    KRElement* mpKnife = nullptr;  // not owned
    uint8_t mubHasWatch = 0;       // in his pocket, not placed
    uint8_t mubHasKnife = 0;       // in his hand, not thrown

    // The body on his shoulder (posture 11); null when none. Not owned.
    KRElementActorHuman* mpCarriedBody = nullptr;
    KRElementActorHuman* GetCarriedBody() override { return mpCarriedBody; }
};
