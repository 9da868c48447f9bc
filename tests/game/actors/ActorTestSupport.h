// The actor tests share the pipeline's engine and manager, a grid of one
// layer (8 x 8 blocks) that motion lines may wall in, and actors made
// concrete: a plain actor whose class answers the test sets, and an NPC
// whose AI state and target the test sets.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>

#include "TestBrainNPC.h"
#include "spatial/GridTestSupport.h"
#include "PipelineTestSupport.h"
#include "PlacedElement.h"
#include "game/actors/KRElementActor.h"
#include "game/actors/KRElementActorHuman.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRLine.h"
#include "game/sprite/KRSprite.h"

// An actor of the given type bits standing at (100, 100), facing up, with a
// standing box of half extents 5 and a lying one of 15 by 5.
class TestActor : public Placed<KRElementActor> {
public:
    explicit TestActor(uint32_t type = KRelementTypeActor) : Placed<KRElementActor>(type) {
        mpSprite->mulPosture = 0;
        mpSprite->mMoveBox = QLGeoBoundingBox2D(-5, -5, 5, 5);
        mpSprite->mAlternateMoveBox = QLGeoBoundingBox2D(-15, -5, 15, 5);
        mpSprite->muwPathFinderIndex = 0;
        mpSprite->muwAlternatePathFinderIndex = 0;
        mpSprite->SetPositionMap(QLGeoPoint2D(100, 100));
        mpSprite->ComputePositionAll();
    }
    bool HasUninterruptableWaitAction() override { return mbUninterruptable; }
    bool mbUninterruptable = false;
};

using TestHuman = Placed<KRElementActorHuman>;

class TestNPC : public Placed<TestBrainNPC> {
public:
    TestNPC() : Placed<TestBrainNPC>(KRelementTypeNPC) {}
    const KRElement* GetAITarget() const override { return mpTarget; }
    const KRElement* mpTarget = nullptr;
};

class ActorTest : public PipelineTest {
protected:
    void SetUp() override {
        PipelineTest::SetUp();
        GridTest::Prepare(mGrid, 8, 8, 1);
        mpEngine->mpFastFindGrid = &mGrid;
    }

    // Walls the grid in with these motion lines (x1, y1, x2, y2 each).
    void Walls(std::initializer_list<std::array<float, 4>> walls) {
        for (const std::array<float, 4>& w : walls) {
            auto* line = new KRLine;
            line->p1 = QLGeoPoint2D(w[0], w[1]);
            line->p2 = QLGeoPoint2D(w[2], w[3]);
            line->mulType = kLineMotion;
            ASSERT_TRUE(mGrid.AddLine(line, 0, true));
        }
        ASSERT_TRUE(mGrid.Finalize());
    }

    // An actor owned by the engine.
    template <class T = TestActor, class... Args>
    T* Make(Args... args) {
        auto* actor = new T(args...);
        mpEngine->marrayElements.InsertLast(actor);
        return actor;
    }

    // A queued command of the actor.
    static KRSequenceElement* Command(KRElement* subject, uint32_t command, KRpriority priority = 10) {
        auto* element = new KRSequenceElement;
        element->AsQuickSequence(1, static_cast<KRcommand>(command), subject, 0, false,
                                 KRSequenceElement::kNoAnimation, false);
        element->mePriority = priority;
        return element;
    }

    // A launched one-element sequence of the command, its element queued;
    // the manager owns it.
    KRSequenceElement* Launched(KRElement* subject, uint32_t command, KRpriority priority = 10) {
        KRSequenceElement* element = Command(subject, command, priority);
        auto* sequence = new KRSequence;
        element->AppendToSequence(sequence);
        mpManager->LaunchSequence(sequence);
        return element;
    }

    KRFastFindGrid mGrid;
};
