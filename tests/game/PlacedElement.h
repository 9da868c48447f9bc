// Any element class made concrete for tests: the pure operations do
// nothing and the type bits are given.
#pragma once

#include <cstdint>

#include "game/level/KRElement.h"

// The pure operations of an element class answered with nothing, the
// class's own tick kept.
template <class Base>
class Concrete : public Base {
public:
    const KRChange* MouseFocus(KRElement*) override { return nullptr; }
    const KRChange* MouseClicked(KRrawInput&, const QLGeoPoint2D&, uint16_t, KRElement*) override { return nullptr; }
    bool IsFocusable(const QLGeoPoint2D&, KRElement*, KRfocus) const override { return false; }
    const KRChange* Refresh(uint32_t, float, const QLGeoBoundingBox2D&, const KRrawInput&, uint32_t) override {
        return nullptr;
    }
    int LoadStateFromFile(QLRecordReader&) override { return 0; }
};

// Concrete, with the given type bits and a tick that does nothing.
template <class Base>
class Placed : public Concrete<Base> {
public:
    explicit Placed(uint32_t type) { this->mulType = type; }
    bool Hourglass() override { return true; }
};
