// Any element class made concrete for tests: the pure operations do
// nothing and the type bits are given.
#pragma once

#include <cstdint>

#include "game/level/KRElement.h"

template <class Base>
class Placed : public Base {
public:
    explicit Placed(uint32_t type) { this->mulType = type; }
    const KRChange* MouseFocus(KRElement*) override { return nullptr; }
    const KRChange* MouseClicked(KRrawInput&, const QLGeoPoint2D&, uint16_t, KRElement*) override { return nullptr; }
    bool IsFocusable(const QLGeoPoint2D&, KRElement*, KRfocus) const override { return false; }
    const KRChange* Refresh(uint32_t, float, const QLGeoBoundingBox2D&, const KRrawInput&, uint32_t) override {
        return nullptr;
    }
    bool Hourglass() override { return true; }
    int LoadStateFromFile(QLRecordReader&) override { return 0; }
};
