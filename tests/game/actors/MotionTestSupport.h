// The actor motion tests share an actor that walks on rows made in memory,
// on a ready grid of its own, beside a level engine and its sequence
// manager.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "DataFolderTest.h"
#include "game/actors/KRElementActor.h"
#include "game/actors/KROrder.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/level/KREngine.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/sprite/KRSprite.h"
#include "game/sprite/KRspriteScript.h"

// An actor with the base tick and execution; it records what each
// Execute saw and answered.
class MotionActor : public KRElementActor {
public:
    explicit MotionActor(uint32_t type = 0x17) { mulType = type; }
    const KRChange* MouseFocus(KRElement*) override { return nullptr; }
    const KRChange* MouseClicked(KRrawInput&, const QLGeoPoint2D&, uint16_t, KRElement*) override { return nullptr; }
    bool IsFocusable(const QLGeoPoint2D&, KRElement*, KRfocus) const override { return false; }
    const KRChange* Refresh(uint32_t, float, const QLGeoBoundingBox2D&, const KRrawInput&, uint32_t) override {
        return nullptr;
    }
    int LoadStateFromFile(QLRecordReader&) override { return 0; }
    int32_t Execute(KROrder* order) override {
        mNewOrder.push_back(mbNewOrder != 0);
        const int32_t result = KRElementActor::Execute(order);
        mResults.push_back(result);
        return result;
    }
    std::vector<bool> mNewOrder;
    std::vector<int32_t> mResults;
};

namespace MotionTest {

// Rows for an animation in all 16 directions: `frames` frames of one tick,
// each a step of `step` map units, the action frame the last.
inline void AddRows(KRSprite& sprite, uint32_t animation, uint16_t frames = 2, uint16_t step = 2) {
    const auto first = static_cast<uint16_t>(sprite.marrayRows.Count());
    for (int direction = 0; direction < 16; ++direction) {
        auto* row = new KRspriteScript;
        row->Resize(frames);
        for (uint16_t i = 0; i < frames; ++i) {
            row->marrayFrameIDs[i] = i;
            row->marrayDurations[i] = 0;
            row->marraySteps[i] = step;
        }
        row->muwActionFrame = static_cast<uint16_t>(frames - 1);
        row->ComputeAverageSpeed();
        sprite.marrayRows.InsertLast(row);
    }
    sprite.marrayRowOfAnimation[animation] = first;
}

// Rows of three frames for each animation, the action frame the middle one.
inline void AddActionRows(KRSprite& sprite, std::initializer_list<uint32_t> animations) {
    for (uint32_t animation : animations) {
        AddRows(sprite, animation, 3);
        const uint16_t first = sprite.marrayRowOfAnimation[animation];
        for (int row = 0; row < 16; ++row) sprite.marrayRows[first + row]->muwActionFrame = 1;
    }
}

// The walking body: standing, walking, running, crawling and the lift.
inline void AddBody(KRSprite& sprite) {
    for (uint32_t animation : {0u, 3u, 5u, 7u, 9u, 11u}) AddRows(sprite, animation);
}

inline KROrder* Order(uint32_t kind, QLGeoPoint2D point = {}) {
    auto* order = new KROrder;
    order->meKind = kind;
    order->mPoint = point;
    return order;
}

// The commands of a sequence's elements in order.
inline std::vector<uint32_t> Commands(const KRSequence& sequence) {
    std::vector<uint32_t> commands;
    for (const KRSequenceElement* element : sequence.mlstElements) commands.push_back(element->meCommand);
    return commands;
}

}  // namespace MotionTest

class MotionFixture : public DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        mpEngine = std::make_unique<KREngine>();
        mpManager = std::make_unique<KRSequenceManager>();
        mpGrid = std::make_unique<KRFastFindGrid>();
        mpGrid->SizeMap(8, 8);
        mpGrid->SizeLayers(1);
    }
    void TearDown() override {
        mpManager.reset();
        mpEngine.reset();
        mpGrid.reset();
        DataFolderTest::TearDown();
    }

    MotionActor* Actor(QLGeoPoint2D at, uint32_t type = 0x17) {
        auto* actor = new MotionActor(type);
        mpEngine->marrayElements.InsertLast(actor);
        actor->mpFastFindGrid = mpGrid.get();
        actor->mpSequenceManager = mpManager.get();
        MotionTest::AddBody(*actor->mpSprite);
        actor->mpSprite->mMoveBox = QLGeoBoundingBox2D(-4, -4, 4, 4);
        actor->mpSprite->SetPositionMap(at);
        actor->mpSprite->ComputePositionAll();
        return actor;
    }
    // A running element of the actor holding these orders.
    KRSequenceElement* Running(KRElementActor* actor, std::vector<KROrder*> orders,
                               KRcommand command = KRcommandMove) {
        auto* sequence = new KRSequence;
        auto* element = new KRSequenceElement;
        element->AsQuickSequence(1, command, actor, 0, false, KRSequenceElement::kNoAnimation, false);
        element->AppendToSequence(sequence);
        for (KROrder* order : orders) element->InsertOrderAsLast(order);
        mpManager->LaunchSequence(sequence);
        element->SetState(KRsequenceStateRunning, 1);
        actor->mpRunningElement = element;
        return element;
    }

    std::unique_ptr<KREngine> mpEngine;
    std::unique_ptr<KRSequenceManager> mpManager;
    std::unique_ptr<KRFastFindGrid> mpGrid;
};
