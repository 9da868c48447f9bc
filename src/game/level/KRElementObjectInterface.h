// What the level's lower folders read of an object or projectile beyond
// KRElement's slots: its object type and current animation (the minimap
// hides some objects by them); the characters also read its quantity
// (supplies picked up) and set its animation (a scarecrow set down); a
// blast reads whether a keg is armed (the chain reaction); Tobin primes
// his keg and has his explosives warn the animals.
// KRElementObject (objects/) implements it.
#pragma once

#include <cstdint>

class KRElement;
class KRElementObject;

class KRElementObjectInterface {
public:
    KRElementObjectInterface() = default;
    KRElementObjectInterface(const KRElementObjectInterface&) = delete;
    KRElementObjectInterface& operator=(const KRElementObjectInterface&) = delete;
    virtual ~KRElementObjectInterface() = default;

    // A new level object copied from the template (Quintaro's bottles),
    // owned by the caller until the engine's list takes it; null without
    // the maker objects/ registers or when the template is no object.
    using Copier = KRElement* (*)(KRElement& from, bool active);
    static inline Copier mpCopier = nullptr;
    static KRElement* CopyOf(KRElement& from, bool active) {
        return mpCopier != nullptr ? mpCopier(from, active) : nullptr;
    }

    virtual uint16_t GetObjectType() const = 0;
    virtual uint32_t GetObjectAnimation() const = 0;
    virtual uint16_t GetQuantity() const = 0;
    virtual void SetQuantity(uint16_t quantity) = 0;
    // Its cached frame is dropped when the animation changes.
    virtual void SetObjectAnimation(uint32_t animation) = 0;
    virtual bool IsArmed() const = 0;
    // Tobin primes his keg as he sets it down.
    virtual void SetArmed(bool armed) = 0;
    // An explosive warns the animals near it, and gives them the all-clear
    // when it is taken away.
    virtual void WarnAnimals() = 0;
    virtual void GiveAnimalsAllClear() = 0;
    // A tether's knot: the horse it hangs on is tied up.
    virtual bool IsKnotted() const = 0;
    virtual void SetKnotted(bool knotted) = 0;
    // The watch's ticks before its music plays.
    virtual void SetCountdown(uint16_t ticks) = 0;
    // A Gatling gun's arc: true when it may face the direction, else the
    // direction becomes the nearer end of the arc.
    virtual bool CheckAndSetValidPositionForGattling(int16_t& direction) const = 0;
};

// The object side of an element; null for null and for any other class.
// Defined in objects/.
KRElementObjectInterface* KRElementObjectInterfaceOf(KRElement* element);
// The object as its interface, for callers that see the class only
// declared; null for null.
KRElementObjectInterface* KRElementObjectInterfaceOf(KRElementObject* object);
// The object as an element; null for null.
KRElement* KRElementOf(KRElementObject* object);
// The element as an object (projectiles too); null for anything else.
KRElementObject* KRElementObjectOf(KRElement* element);
