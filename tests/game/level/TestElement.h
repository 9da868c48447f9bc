// A small element class for the tests of the element base: the pure
// operations do nothing, Kill is counted, the type bits are given.
#pragma once

#include "game/level/KRElement.h"

class TestElement : public KRElement {
public:
    explicit TestElement(uint32_t type = KRelementTypeElement) { mulType = type; }

    const KRChange* MouseFocus(KRElement*) override { return nullptr; }
    const KRChange* MouseClicked(KRrawInput&, const QLGeoPoint2D&, uint16_t, KRElement*) override { return nullptr; }
    bool IsFocusable(const QLGeoPoint2D&, KRElement*, KRfocus) const override { return false; }
    const KRChange* Refresh(uint32_t, float, const QLGeoBoundingBox2D&, const KRrawInput&, uint32_t) override {
        return nullptr;
    }
    bool Hourglass() override { return true; }
    int LoadStateFromFile(QLRecordReader&) override { return 0; }
    void Kill() override { ++mKills; }

    int mKills = 0;
};
