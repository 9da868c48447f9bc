// The base of the six player characters. So far the step the engine takes
// with each before the first frame of a level, the equipment the level
// file links to them, and what the engine's tick and state queries read:
// the action flags, the saved action, the activity, the bullets.
#pragma once

#include <cstdint>

#include "game/actors/KRElementActorHuman.h"
#include "game/level/KRElementActorPCInterface.h"

class KRElementActorPC : public KRElementActorHuman, public KRElementActorPCInterface {
public:
    KRElementActorPC() {
        mulType = KRelementTypePC;
        mswLifePoints = 100;
    }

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

    int16_t GetLifePoints() const override { return mswLifePoints; }
    bool IsUnconscious() const override { return mbUnconscious != 0; }
    bool GetActionFlag(uint16_t flag) const override {
        return flag < kActions && marrayActionAvailable[flag] != 0;
    }
    uint16_t GetSavedAction() const override { return muwSavedCurrentAction; }
    void SetSavedAction(uint16_t action) override { muwSavedCurrentAction = action; }
    uint32_t GetCurrentActivity() const override;
    uint16_t GetLoadedBullets() const override { return muwNumberOfBullets; }
    uint16_t GetWeaponCapacity() const override { return muwMagazineSize; }
    // The gun's count comes with the Gatling gun.
    uint16_t GetGatlingBullets() const override { return 0; }
    // Each character answers its own stocks and skill objects.
    uint16_t GetStock(KRpersistentProperty) const override { return 0; }
    bool SetStock(KRpersistentProperty, uint16_t) override { return false; }
    bool HasSkillObject(KRskillItem) const override { return false; }
    bool IsSkillItemCarried(KRskillItem) const override { return false; }
    // Standing heights; the lying body's head offset comes with the body
    // points.
    void ComputeEyesPoint(QLGeoPoint3D& point, uint32_t posture) const override;
    // The lines come with the characters' speech.
    void HeroSpeaking(uint16_t, uint16_t, uint16_t) override {}

    static constexpr uint16_t kActions = 6;
    uint8_t marrayActionAvailable[kActions] = {1, 1, 1, 1, 1, 1};
    uint16_t muwSavedCurrentAction = 0;
    uint16_t muwMagazineSize = 0;

    // By kind - kFirstItemKind; not owned (the engine's arrays own them).
    KRElement* mapItem[kItemKinds] = {};
    uint16_t mauwItemCount[kItemKinds] = {};
    uint8_t mabItemCarried[kItemKinds] = {};
    KRElement* mpSecondItem = nullptr;
    uint16_t muwSecondCount = 0;
    KRElement* mpAnimal = nullptr;
    uint8_t mbHasAnimal = 0;
};
