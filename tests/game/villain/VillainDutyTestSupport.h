// The fixture of the villain on duty: villains at a post or on a path,
// characters of the squad, a profile of their traits, and what the
// manager was handed.
#pragma once

#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "PlacedCharacter.h"
#include "VillainTestSupport.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/characters/KRCharacterProfile.h"
#include "game/spatial/KRPath.h"
#include "game/spatial/KRWaypoint.h"

class VillainDutyTest : public VillainTest {
protected:
    void SetUp() override {
        VillainTest::SetUp();
        KRArtificialIntelligence::mlistForbiddenRemarks.Destroy();
        std::srand(7);
    }
    void TearDown() override {
        for (KRElementActorPC* character : mpEngine->mlistPC) character->mpRunningElement = nullptr;
        mpEngine->mlistPC.Destroy();
        for (KRSequence* sequence : mSequences) delete sequence;
        KRArtificialIntelligence::mlistForbiddenRemarks.Destroy();
        VillainTest::TearDown();
    }
    // On duty at its post where it stands, sober, with the profile.
    TestVillain* Guard(float x, float y, KRsubstate substate = 128) {
        TestVillain* v = At(x, y);
        v->mulAIState = 2;
        v->mulSubstate = substate;
        v->mPostPosition = QLGeoPoint2D(x, y);
        v->mpPostSector = &mSector;
        v->mpProfile = &mProfile;
        return v;
    }
    // A character of the squad at (x, y) facing that direction.
    PlacedCharacter* Character(float x, float y, uint32_t type = KRelementTypePC, uint16_t direction = 0) {
        auto* character = Make<PlacedCharacter>(type);
        character->mpSprite->SetPositionMap(QLGeoPoint2D(x, y));
        character->mpSprite->mpSector = &mSector;
        character->mpSprite->ComputePositionAll();
        character->mpSprite->muwDirection = direction;
        // Numbered by its place in the list, as the AI's start numbers them.
        character->mubListIndex = static_cast<uint8_t>(mpEngine->mlistPC.Count());
        mpEngine->mlistPC.InsertLast(character);
        return character;
    }
    // The actor runs the command (a launched element of it is its running one).
    void Runs(KRElementActor* actor, uint32_t command) {
        auto* element = new KRSequenceElement;
        element->AsQuickSequence(1, static_cast<KRcommand>(command), actor, 0, false, KRSequenceElement::kNoAnimation,
                                 false);
        auto* sequence = new KRSequence;
        element->AppendToSequence(sequence);
        mSequences.push_back(sequence);
        actor->mpRunningElement = element;
    }
    // A path of waypoints at these x (y 100) bound to the villain.
    void PathAt(KRArtificialIntelligence* v, std::initializer_list<int16_t> xs, KRPath::Waypoints& waypoints) {
        for (int16_t x : xs) {
            auto* waypoint = new KRWaypoint;
            waypoint->mswX = x;
            waypoint->mswY = 100;
            waypoint->mpSector = &mSector;
            waypoints.InsertLast(waypoint);
        }
        v->mPatrolPath.mpWaypoints = &waypoints;
        v->mPatrolPath.mubCurrentWaypoint = 0;
        v->mbHasPatrolPath = 1;
    }
    // Hands the waypoint a copy of the action bytes.
    static void Action(KRWaypoint* waypoint, const std::vector<uint8_t>& bytes) {
        delete[] waypoint->mpData;
        waypoint->mpData = new uint8_t[bytes.size()];
        std::copy(bytes.begin(), bytes.end(), waypoint->mpData);
        waypoint->muwDataSize = static_cast<uint16_t>(bytes.size());
    }
    static bool Think(KRArtificialIntelligence* v, uint32_t kind, KRElement* element = nullptr) {
        KRStimulus stimulus(kind, element != nullptr ? KRStimulus::kElement : KRStimulus::kNone);
        stimulus.mpElement = element;
        return v->Think(stimulus);
    }
    static bool Hear(KRArtificialIntelligence* v, uint32_t type, uint16_t volume, KRposition at = {}) {
        KRStimulus stimulus(3, KRStimulus::kNoise);
        stimulus.mnoise.mulType = type;
        stimulus.mnoise.muwVolume = volume;
        stimulus.mnoise.mposition = at;
        return v->Think(stimulus);
    }
    // The detection pass makes the element out for the villain: seen, then
    // identified, each told to his Think.
    // The scarecrow takes the index past the characters.
    void MakesOut(KRArtificialIntelligence* v, KRElement* element) {
        const int index = element == KRArtificialIntelligence::mpTheScareCrow ? mpEngine->mlistPC.Count()
                                                                              : element->GetListIndex();
        v->UpdateDetection(static_cast<uint8_t>(index), 2);
    }
    // The general timer runs out now.
    static bool Expire(KRArtificialIntelligence* v) {
        v->LaunchTimer(1);
        return Think(v, 8);
    }
    // The general timer's ticks left; 0 when none runs.
    static uint32_t Timer(const KRArtificialIntelligence* v) {
        return v->mbGeneralTimer != 0 ? v->mulGeneralTimerEnd - KRArtificialIntelligence::Frame() : 0;
    }
    // The commands waiting in the manager for that subject.
    std::vector<uint32_t> CommandsOf(const KRElement* subject) const {
        std::vector<uint32_t> commands;
        for (KRSequenceElement* element : Queue())
            if (element->mpSubject == subject) commands.push_back(element->meCommand);
        return commands;
    }
    KRposition Where(float x, float y) { return KRposition{x, y, &mSector, 0}; }

    KRCharacterProfile mProfile;
    KRPath::Waypoints mWaypoints;
    std::vector<KRSequence*> mSequences;
};
