// The NPC tests' brain and fixture: an NPC whose Think is the framework's
// opening and closing step around a reaction the test may give, and which
// records what it was handed, what got through and what it was asked;
// the actors' engine with its manager and a grid.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "TestBrainNPC.h"
#include "actors/ActorTestSupport.h"
#include "game/npc/KRArtificialIntelligence.h"
#include "game/npc/KRElementActorNPC.h"

class Brain : public TestBrainNPC {
public:
    explicit Brain(uint32_t type = KRelementTypeCivilian) { mulType = type; }

    const KRChange* Refresh(uint32_t, float, const QLGeoBoundingBox2D&, const KRrawInput&, uint32_t) override {
        return nullptr;
    }

    bool Think(KRStimulus& stimulus) override {
        mHanded.push_back(stimulus.mulKind);
        const bool goesOn = StartThink(stimulus);
        if (goesOn) {
            mReacted.push_back(stimulus.mulKind);
            if (mReaction) mReaction(*this, stimulus);
        }
        EndThink();
        return goesOn;
    }
    void ReturnToDutyStandardProcedure() override { ++miDuty; }
    void The16thFrame(uint8_t) override { mSixteenth.push_back(Frame()); }

    std::function<void(Brain&, KRStimulus&)> mReaction;
    std::vector<uint32_t> mHanded;
    std::vector<uint32_t> mReacted;
    std::vector<uint32_t> mSixteenth;
    int miDuty = 0;
};

class NPCTest : public ActorTest {
protected:
    void SetUp() override {
        ActorTest::SetUp();
        KRArtificialIntelligence::mlistStaticStimulusQueue.Destroy();
        KRArtificialIntelligence::mCurrentOverallAlertStatus = 0;
        KRArtificialIntelligence::mCurrentOverallVillainAlertStatus = 0;
        KRArtificialIntelligence::mslThinkMethodRecursionDepth = 0;
        KRArtificialIntelligence::mulFrameOfLastThinkCall = 0xFFFFFFFF;
    }
    void TearDown() override {
        KRArtificialIntelligence::mlistStaticStimulusQueue.Destroy();
        ActorTest::TearDown();
    }

    Brain* NPC(uint32_t type = KRelementTypeCivilian) { return Make<Brain>(type); }
    static KRStimulus To(Brain* addressee, uint32_t kind) {
        KRStimulus stimulus(kind);
        stimulus.mpAddressee = addressee;
        return stimulus;
    }
};
