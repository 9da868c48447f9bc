// The sight tests' fixture: NPCs and characters standing on the actors'
// grid, a standard view radius of 300, and a hearing factor of 1.
#pragma once

#include <cmath>

#include "NPCTestSupport.h"
#include "PlacedCharacter.h"
#include "game/spatial/KRSightObstacle.h"

// A brain that keeps every stimulus it is handed, payload and all.
class Listener : public Brain {
public:
    bool Think(KRStimulus& stimulus) override {
        mStimuli.push_back(stimulus);
        return Brain::Think(stimulus);
    }
    std::vector<KRStimulus> Of(uint32_t kind) const {
        std::vector<KRStimulus> found;
        for (const KRStimulus& s : mStimuli)
            if (s.mulKind == kind) found.push_back(s);
        return found;
    }
    std::vector<KRStimulus> mStimuli;
};

class NPCSightTest : public NPCTest {
protected:
    static constexpr float kPi = 3.14159265f;

    void SetUp() override {
        NPCTest::SetUp();
        mSavedRadius = KRArtificialIntelligence::muwStandardViewPolygonRadius;
        mSavedHearing = KRElementActorNPC::mfHearingFactor;
        KRArtificialIntelligence::muwStandardViewPolygonRadius = 300;
        KRElementActorNPC::mfHearingFactor = 1.0f;
        KRSightObstacle::ResetLastViewedGround();
    }
    void TearDown() override {
        for (KRElementActorPC* character : mpEngine->mlistPC) character->mpRunningElement = nullptr;
        mpEngine->mlistPC.Destroy();
        KRArtificialIntelligence::muwStandardViewPolygonRadius = mSavedRadius;
        KRElementActorNPC::mfHearingFactor = mSavedHearing;
        NPCTest::TearDown();
    }

    static void Stand(KRElement* element, float x, float y, uint16_t direction = 0) {
        element->mpSprite->SetPositionMap(QLGeoPoint2D(x, y));
        element->mpSprite->ComputePositionAll();
        element->mpSprite->muwDirection = direction;
    }

    // An NPC at (x, y) facing that direction (0 up the screen, 4 right),
    // its cone looking straight ahead and refreshed once.
    template <class T = Brain>
    T* Watcher(float x, float y, uint16_t direction = 0) {
        T* npc = Make<T>();
        Stand(npc, x, y, direction);
        npc->muwLastFacing = direction;
        npc->mView.mubViewStatus = 1;
        npc->mView.mbStatusChanged = 0;
        npc->RefreshView();
        return npc;
    }

    // A character of the squad at (x, y).
    PlacedCharacter* Character(float x, float y, uint32_t type = KRelementTypePC) {
        auto* character = Make<PlacedCharacter>(type);
        Stand(character, x, y);
        mpEngine->mlistPC.InsertLast(character);
        return character;
    }

    uint16_t mSavedRadius = 0;
    float mSavedHearing = 1.0f;
};
