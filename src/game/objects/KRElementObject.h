// A still element of a level that is not an actor: equipment, items,
// supplies and decoration. So far the class, its type bits, its object
// type with the typed animation, its active flag (the element's in-play
// flag, clear until the level or a maker sets it), its quantity, and
// `Create`, which makes a fresh object a copy of a template; records, use
// and drawing come with the level objects.
#pragma once

#include <cstdint>

#include "game/level/KRElement.h"
#include "game/level/KRElementObjectInterface.h"

class KRElementObject : public KRElement, public KRElementObjectInterface {
public:
    KRElementObject() {
        mulType = KRelementTypeObject;
        mbInPlay = 0;
    }

    const KRChange* MouseFocus(KRElement*) override { return nullptr; }
    const KRChange* MouseClicked(KRrawInput&, const QLGeoPoint2D&, uint16_t, KRElement*) override { return nullptr; }
    bool IsFocusable(const QLGeoPoint2D&, KRElement*, KRfocus) const override { return false; }
    const KRChange* Refresh(uint32_t, float, const QLGeoBoundingBox2D&, const KRrawInput&, uint32_t) override {
        return nullptr;
    }
    bool Hourglass() override { return true; }
    int LoadStateFromFile(QLRecordReader&) override { return 0; }

    // The object number the element factory gives each item kind, with its
    // resting animation (7 for the snake and the tether).
    void SetObjectType(uint16_t type);
    // Makes this untyped object a copy of `from` (a thrower's projectile
    // from its template): kind, type, active flag, surfaces of the same
    // sizes and the sprite's rows, at map point (0, 0); the caller places
    // it. False, and nothing changed, when this object already has a type.
    bool Create(bool active, const KRElementObject& from);
    uint16_t GetObjectType() const override { return muwObjectType; }
    uint32_t GetObjectAnimation() const override { return meAnimation; }
    uint16_t GetQuantity() const override { return muwCount; }
    void SetObjectAnimation(uint32_t animation) override;

    uint16_t muwObjectType = 0;
    // What the object's level-file record gives (read with its record).
    int16_t mwOwnerIndex = -1;        // the element carrying it, -1 none
    uint32_t mulAnimationValue = 0;  // taken from its sprite
    uint16_t muwCount = 0;           // its quantity: a template's stock, a supply's size
    const KRElementObject* mpTemplate = nullptr;  // the template it was copied from; not owned

    // The resting row until the object acts.
    static constexpr uint32_t kRestingAnimation = 123;
    uint32_t meAnimation = kRestingAnimation;
};
