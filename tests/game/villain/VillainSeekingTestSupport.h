// The fixture of the seeking and suspicious villain: villains that note the
// area searches they start, and the monkey.
#pragma once

#include <vector>

#include "VillainDutyTestSupport.h"
#include "game/actors/KRElementActorAnimal.h"

class SearchingVillain : public TestVillain {
public:
    struct Search {
        KRposition centre;
        uint16_t radius;
        uint16_t flags;
        uint16_t direction;
    };
    void SeekArea(KRposition centre, uint16_t radius, uint16_t flags, uint16_t direction) override {
        mSearches.push_back({centre, radius, flags, direction});
    }
    std::vector<Search> mSearches;
};

class TestMonkey : public Placed<KRElementActorAnimal> {
public:
    TestMonkey() : Placed<KRElementActorAnimal>(KRelementTypeAnimal) {}
    void Flee(bool far) override { mFled.push_back(far); }
    std::vector<bool> mFled;
};

class VillainSeekingTest : public VillainDutyTest {
protected:
    void TearDown() override {
        KRArtificialIntelligence::mpTheMonkey = nullptr;
        KRArtificialIntelligence::mpTheSnake = nullptr;
        VillainDutyTest::TearDown();
    }
    // In that state and substate at (x, y), sober, with the profile.
    SearchingVillain* Seeker(KRaIState state, KRsubstate substate, float x = 100, float y = 100) {
        auto* v = Make<SearchingVillain>();
        v->mpSprite->mMoveBox = QLGeoBoundingBox2D(-5, -5, 5, 5);
        v->mpSprite->mulPosture = 0;
        v->mpSprite->SetPositionMap(QLGeoPoint2D(x, y));
        v->mpSprite->mpSector = &mSector;
        v->mpSprite->ComputePositionAll();
        v->mPostPosition = QLGeoPoint2D(x, y);
        v->mpPostSector = &mSector;
        v->mpProfile = &mProfile;
        v->mulAIState = state;
        v->mulSubstate = substate;
        return v;
    }
    // The level's monkey at (x, y).
    TestMonkey* Monkey(float x, float y) {
        auto* monkey = Make<TestMonkey>();
        monkey->mpSprite->SetPositionMap(QLGeoPoint2D(x, y));
        monkey->mpSprite->mpSector = &mSector;
        monkey->mpSprite->ComputePositionAll();
        KRArtificialIntelligence::mpTheMonkey = monkey;
        return monkey;
    }
    // The look-around time the villain was given; 0 for none.
    uint32_t LookAroundTime(const KRElement* v) const {
        for (KRSequenceElement* element : Queue())
            if (element->mpSubject == v && element->meCommand == 153) return element->mulValue;
        return 0;
    }
};
