// Fixture of the script services' tests: a live level engine, elements of
// every class placed in its element array and the script's element table,
// and the handles scripts would hold for them.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "TestBrainNPC.h"
#include "PlacedCharacter.h"
#include "PlacedElement.h"
#include "ScriptFixture.h"
#include "game/actors/KRElementActorHuman.h"
#include "game/actors/KRElementActorAnimal.h"
#include "game/characters/KRElementActorPC.h"
#include "game/level/KREngine.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/objects/KRElementMobile.h"
#include "game/objects/KRElementObject.h"
#include "game/scripting/KRScript.h"

using TestEffect = Placed<KRElement>;
using TestObject = Placed<KRElementObject>;
using TestCart = Placed<KRElementMobile>;
using TestAnimal = Placed<KRElementActorAnimal>;
using TestHuman = Placed<KRElementActorHuman>;
using TestPC = PlacedCharacter;
using TestNPC = Placed<TestBrainNPC>;

class ScriptServiceFixture : public ScriptFixture {
protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        mpEngine = std::make_unique<KREngine>();
        ClearLog();
    }
    void TearDown() override {
        mpEngine.reset();
        ScriptFixture::TearDown();
    }

    // A new element in the engine's array and, as a level-file record, in
    // the script's element table.
    template <class T>
    T* Add(uint32_t type, bool inLevelFile = true) {
        auto* element = new T(type);
        mpEngine->marrayElements.InsertLast(element);
        if (inLevelFile) KRScript::AddElement(element);
        return element;
    }
    static int32_t Word(const KRElement* element) { return KRScript::ElementWord(element, "test"); }

    std::unique_ptr<KREngine> mpEngine;
};
