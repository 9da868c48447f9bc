// A still element of a level that is not an actor: equipment, items,
// supplies and decoration. So far the class, its type bits and its current
// animation; the object types, records, use and drawing come with the level
// objects.
#pragma once

#include <cstdint>

#include "game/level/KRElement.h"
#include "game/level/KRElementObjectInterface.h"

class KRElementObject : public KRElement, public KRElementObjectInterface {
public:
    KRElementObject() { mulType = KRelementTypeObject; }

    const KRChange* MouseFocus(KRElement*) override { return nullptr; }
    const KRChange* MouseClicked(KRrawInput&, const QLGeoPoint2D&, uint16_t, KRElement*) override { return nullptr; }
    bool IsFocusable(const QLGeoPoint2D&, KRElement*, KRfocus) const override { return false; }
    const KRChange* Refresh(uint32_t, float, const QLGeoBoundingBox2D&, const KRrawInput&, uint32_t) override {
        return nullptr;
    }
    bool Hourglass() override { return true; }
    int LoadStateFromFile(QLRecordReader&) override { return 0; }

    // The object number the element factory gives each item kind.
    void SetObjectType(uint16_t type) { muwObjectType = type; }
    uint16_t GetObjectType() const override { return muwObjectType; }
    uint32_t GetObjectAnimation() const override { return meAnimation; }

    uint16_t muwObjectType = 0;
    // What the object's level-file record gives (read with its record).
    int16_t mwOwnerIndex = -1;        // the element carrying it, -1 none
    uint32_t mulAnimationValue = 0;  // taken from its sprite
    uint16_t muwCount = 0;

    // The resting row until the object acts.
    static constexpr uint32_t kRestingAnimation = 123;
    uint32_t meAnimation = kRestingAnimation;
};
