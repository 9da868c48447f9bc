// The villain-in-battle fixture: villains on duty, squad characters, a
// Gatling gun, a scarecrow, and the sequences the manager was handed.
#pragma once

#include <vector>

#include "VillainDutyTestSupport.h"
#include "game/objects/KRElementObject.h"

class VillainBattleTest : public VillainDutyTest {
protected:
    using Thing = Placed<KRElementObject>;

    void TearDown() override {
        KRArtificialIntelligence::mpTheScareCrow = nullptr;
        VillainDutyTest::TearDown();
    }
    // A plain object at the point: a Gatling gun at rest and shown when asked.
    Thing* ObjectAt(float x, float y, bool gun = false) {
        auto* thing = Make<Thing>(KRelementTypeObject);
        if (gun) {
            thing->SetObjectType(KRElementObject::kTypeGatling);
            thing->meAnimation = 0;
        }
        thing->mpSprite->SetPositionMap(QLGeoPoint2D(x, y));
        thing->mpSprite->mpSector = &mSector;
        thing->mpSprite->ComputePositionAll();
        return thing;
    }
    // The villain mans a gun beside him, in a firing substate.
    Thing* MansGun(TestVillain* v, KRsubstate substate = 180) {
        GiveRow(v, 68);
        Thing* gun = ObjectAt(v->mpSprite->mPositionMap.x + 10, v->mpSprite->mPositionMap.y, true);
        v->mpGattlingServed = gun;
        v->mulAIState = 10;
        v->mulSubstate = substate;
        return gun;
    }
    // The elements of the subject's sequences launched so far, in order.
    std::vector<KRSequenceElement*> Launched(const KRElement* subject) const {
        std::vector<KRSequenceElement*> elements;
        for (KRSequence* sequence : mpManager->mlstSequences)
            for (KRSequenceElement* element : sequence->mlstElements)
                if (element->mpSubject == subject) elements.push_back(element);
        return elements;
    }
    std::vector<uint32_t> LaunchedCommands(const KRElement* subject) const {
        std::vector<uint32_t> commands;
        for (KRSequenceElement* element : Launched(subject)) commands.push_back(element->meCommand);
        return commands;
    }
};
