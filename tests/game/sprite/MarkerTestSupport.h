// Elements for the marker tests: a person, a playable character and a
// plain element of given type bits, placed in the running engine.
#pragma once

#include "game/actors/KRElementActorHuman.h"
#include "game/characters/KRElementActorPC.h"
#include "game/level/KRElement.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/sprite/KRSprite.h"

template <class Base>
class MarkerPlaced : public Base {
public:
    explicit MarkerPlaced(uint32_t type) { this->mulType = type; }
    const KRChange* MouseFocus(KRElement*) override { return nullptr; }
    const KRChange* MouseClicked(KRrawInput&, const QLGeoPoint2D&, uint16_t, KRElement*) override { return nullptr; }
    bool IsFocusable(const QLGeoPoint2D&, KRElement*, KRfocus) const override { return false; }
    const KRChange* Refresh(uint32_t, float, const QLGeoBoundingBox2D&, const KRrawInput&, uint32_t) override {
        return nullptr;
    }
    bool Hourglass() override { return true; }
    int LoadStateFromFile(QLRecordReader&) override { return 0; }
};

using MarkerHuman = MarkerPlaced<KRElementActorNPC>;
using MarkerCharacter = MarkerPlaced<KRElementActorPC>;
using MarkerThing = MarkerPlaced<KRElementActorHuman>;
