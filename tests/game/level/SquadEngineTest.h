// An engine with the sequence manager registered and three test characters
// in its element list: Brannock, Pellam and Lirae, in that order.
#pragma once

#include <gtest/gtest.h>

#include "EngineTestActor.h"
#include "LogCapture.h"
#include "game/actors/KRSequenceManager.h"
#include "game/characters/KRBrannock.h"
#include "game/characters/KRLirae.h"
#include "game/characters/KRPellam.h"
#include "game/level/KREngine.h"
#include "game/level/KRManagerFactory.h"

class SquadEngineTest : public ::testing::Test {
protected:
    template <class T>
    using Character = EngineTestCharacter<T>;

    void SetUp() override {
        KRSequenceManager::RegisterEngineCreator();
        mpEngine = new KREngine;
        mpBrannock = Add(new Character<KRBrannock>);
        mpPellam = Add(new Character<KRPellam>);
        mpLirae = Add(new Character<KRLirae>);
        mpEngine->mpBrannock = mpBrannock;
        mpEngine->mpPellam = mpPellam;
        mpEngine->mpLirae = mpLirae;
    }
    void TearDown() override {
        delete mpEngine;
        KRManagerFactory::UnregisterAll();
    }
    // An element owned by the engine, made ready by the fixture.
    template <class T>
    T* Add(T* element) {
        mpEngine->marrayElements.InsertLast(element);
        Prepare(*element);
        return element;
    }
    virtual void Prepare(KRElement&) {}

    LogCapture mLog;
    KREngine* mpEngine = nullptr;
    Character<KRBrannock>* mpBrannock = nullptr;
    Character<KRPellam>* mpPellam = nullptr;
    Character<KRLirae>* mpLirae = nullptr;
};
