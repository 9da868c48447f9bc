// The command pipeline's tests share a level engine with its sequence
// manager, actors that record what the pipeline tells them, and the
// saved records written to and read from bytes.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "DataFolderTest.h"
#include "FileBytes.h"
#include "LittleEndianWriter.h"
#include "engine/QLFile.h"
#include "game/actors/KRElementActor.h"
#include "game/actors/KROrder.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/level/KREngine.h"

// An actor whose answers the test sets and whose calls it counts.
class PipelineActor : public KRElementActor {
public:
    const KRChange* MouseFocus(KRElement*) override { return nullptr; }
    const KRChange* MouseClicked(KRrawInput&, const QLGeoPoint2D&, uint16_t, KRElement*) override { return nullptr; }
    bool IsFocusable(const QLGeoPoint2D&, KRElement*, KRfocus) const override { return false; }
    const KRChange* Refresh(uint32_t, float, const QLGeoBoundingBox2D&, const KRrawInput&, uint32_t) override {
        return nullptr;
    }
    bool Hourglass() override { return true; }
    int LoadStateFromFile(QLRecordReader&) override { return 0; }

    // Accepts the element and, with mbEndAtOnce, finds it has no order.
    int Instruct(KRSequenceElement* element) override {
        mInstructed.push_back(element);
        if (mbAccept) element->SetState(KRsequenceStateRunning, 1);
        if (mbEndAtOnce) element->SetState(KRsequenceStateDone, 1);
        return 1;
    }
    void ExecuteImmediately(KRSequenceElement* element) override { mImmediate.push_back(element); }
    void SendCondolationCard(KRSequenceElement* element) override { mCondolences.push_back(element); }
    // mDecision against mpDecisionFor (any element when none); else postpone.
    int DecidePriorities(KRSequenceElement* running, KRSequenceElement*) override {
        return mpDecisionFor == nullptr || running == mpDecisionFor ? mDecision : 1;
    }

    bool mbAccept = false;
    bool mbEndAtOnce = false;
    int mDecision = 1;
    KRSequenceElement* mpDecisionFor = nullptr;
    std::vector<KRSequenceElement*> mInstructed;
    std::vector<KRSequenceElement*> mImmediate;
    std::vector<KRSequenceElement*> mCondolences;
};

class PipelineTest : public DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        mpEngine = new KREngine;
        mpManager = new KRSequenceManager;
    }
    void TearDown() override {
        delete mpManager;
        delete mpEngine;
        DataFolderTest::TearDown();
    }

    PipelineActor* Actor() {
        auto* actor = new PipelineActor;
        mpEngine->marrayElements.InsertLast(actor);
        return actor;
    }

    // A queued command (none of the instant ones) of the subject.
    static KRSequenceElement* Element(uint16_t step, KRElement* subject = nullptr,
                                      KRcommand command = KRcommandMove) {
        auto* element = new KRSequenceElement;
        element->AsQuickSequence(step, command, subject, 0, false, KRSequenceElement::kNoAnimation, false);
        return element;
    }

    // A sequence of elements with these steps, all of the subject.
    static KRSequence* Sequence(std::initializer_list<uint16_t> steps, KRElement* subject = nullptr) {
        auto* sequence = new KRSequence;
        for (uint16_t step : steps) Element(step, subject)->AppendToSequence(sequence);
        return sequence;
    }

    static KROrder* Order(uint32_t kind) {
        auto* order = new KROrder;
        order->meKind = kind;
        return order;
    }

    std::vector<KRSequenceElement*> Queue() const {
        return std::vector<KRSequenceElement*>(mpManager->mlstToGo.begin(), mpManager->mlstToGo.end());
    }

    // What `write` writes to a stream of the version.
    Bytes Written(const std::function<bool(QLFile&)>& write, int32_t version = kVersion) {
        {
            QLFile file("out.bin", QLFile::kWriteNew);
            file.mlVersion = version;
            EXPECT_TRUE(write(file));
        }
        Bytes bytes;
        EXPECT_TRUE(ReadFileBytes("out.bin", bytes));
        return bytes;
    }
    // Reads the bytes with `read`; its answer, and the bytes it consumed.
    bool ReadBack(const Bytes& bytes, const std::function<bool(QLFile&)>& read, int32_t version = kVersion,
                  uint32_t* consumed = nullptr) {
        EXPECT_TRUE(WriteFileBytes("in.bin", bytes));
        QLFile file("in.bin", QLFile::kRead);
        file.mlVersion = version;
        const bool ok = read(file);
        if (consumed != nullptr) *consumed = file.mulPosition;
        return ok;
    }

    static constexpr int32_t kVersion = 295;
    KREngine* mpEngine = nullptr;
    KRSequenceManager* mpManager = nullptr;
};
