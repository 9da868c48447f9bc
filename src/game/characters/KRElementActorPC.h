// The six player characters. So far the step the engine takes with each
// before the first frame of a level, and the equipment the level file
// links to them.
#pragma once

#include <cstdint>

#include "game/actors/KRElementActorHuman.h"
#include "game/level/KRElementActorPCInterface.h"

class KRElementActorPC : public KRElementActorHuman, public KRElementActorPCInterface {
public:
    // What a character settles once the level is loaded; nothing so far.
    virtual void LastMinuteInitialization() {}

    void SetItem(uint16_t kind, KRElement* item) override;
    void SetItemCount(uint16_t kind, uint16_t count) override;
    void SetItemCarried(uint16_t kind, bool carried) override;
    void SetSecondItem(KRElement* item) override { mpSecondItem = item; }
    void SetSecondCount(uint16_t count) override { muwSecondCount = count; }
    void SetAnimal(KRElement* animal) override {
        mpAnimal = animal;
        mbHasAnimal = animal != nullptr;
    }

    // By kind - kFirstItemKind; not owned (the engine's arrays own them).
    KRElement* mapItem[kItemKinds] = {};
    uint16_t mauwItemCount[kItemKinds] = {};
    uint8_t mabItemCarried[kItemKinds] = {};
    KRElement* mpSecondItem = nullptr;
    uint16_t muwSecondCount = 0;
    KRElement* mpAnimal = nullptr;
    uint8_t mbHasAnimal = 0;
};
