// Element references of saved sections: the creation number of the element,
// 0xFFFFFFFF for none. On reading the number is resolved among the live
// engine's elements, then its templates. A typed reference checks the type
// bits of the element it finds and takes none when they do not fit its
// class, so a damaged save cannot point an actor reference at an object.
//
// Each class's overload of KREngine::SerializeElementPointer is declared in
// KREngine.h (its class forward-declared) and defined in the class's folder,
// where the class is complete, by calling the template below.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/QLFile.h"

class KRElement;
class KRElementActor;
class KRElementActorAnimal;
class KRElementActorHorse;
class KRElementActorHuman;
class KRElementActorNPC;
class KRElementActorPC;
class KRElementObject;
class KRElementProjectile;
class QLRecordReader;

// The classes a reference can name, and the type bits each one accepts.
enum class KRreferenceClass : uint8_t {
    Element,
    Actor,
    Human,
    NPC,
    PC,
    Animal,
    Horse,
    Object,
    Projectile,
};

struct KRreferenceCheck {
    KRreferenceClass meClass;
    uint32_t mulMask;
    uint32_t mulValue;  // the type bits t fit when (t & mask) == value
};

// One entry per class, in the order of KRreferenceClass.
inline constexpr KRreferenceCheck kReferenceChecks[] = {
    {KRreferenceClass::Element, 0, 0},             // any element
    {KRreferenceClass::Actor, 0x3, 0x3},           // actors, animals, horses, people
    {KRreferenceClass::Human, 0x7, 0x7},           // people: NPCs and characters
    {KRreferenceClass::NPC, 0xF, 0x7},             // people but the characters
    {KRreferenceClass::PC, 0xF, 0xF},              // the playable characters
    {KRreferenceClass::Animal, 0x7, 0x3},          // animals and horses
    {KRreferenceClass::Horse, 0xFFFFFFFF, 0x103},  // horses only
    {KRreferenceClass::Object, 0x3, 0x1},          // objects and projectiles
    {KRreferenceClass::Projectile, 0x7, 0x5},      // projectiles only
};

constexpr bool KRReferenceChecksInOrder() {
    for (size_t i = 0; i < sizeof kReferenceChecks / sizeof kReferenceChecks[0]; ++i)
        if (static_cast<size_t>(kReferenceChecks[i].meClass) != i) return false;
    return true;
}
static_assert(KRReferenceChecksInOrder());

constexpr bool KRTypeFitsReference(uint32_t type, KRreferenceClass referenceClass) {
    const KRreferenceCheck& check = kReferenceChecks[static_cast<uint8_t>(referenceClass)];
    return (type & check.mulMask) == check.mulValue;
}

// The check of each class a reference may name; no other class has one.
template <class T>
struct KRReferenceClassOf;
template <>
struct KRReferenceClassOf<KRElement> {
    static constexpr KRreferenceClass value = KRreferenceClass::Element;
};
template <>
struct KRReferenceClassOf<KRElementActor> {
    static constexpr KRreferenceClass value = KRreferenceClass::Actor;
};
template <>
struct KRReferenceClassOf<KRElementActorHuman> {
    static constexpr KRreferenceClass value = KRreferenceClass::Human;
};
template <>
struct KRReferenceClassOf<KRElementActorNPC> {
    static constexpr KRreferenceClass value = KRreferenceClass::NPC;
};
template <>
struct KRReferenceClassOf<KRElementActorPC> {
    static constexpr KRreferenceClass value = KRreferenceClass::PC;
};
template <>
struct KRReferenceClassOf<KRElementActorAnimal> {
    static constexpr KRreferenceClass value = KRreferenceClass::Animal;
};
template <>
struct KRReferenceClassOf<KRElementActorHorse> {
    static constexpr KRreferenceClass value = KRreferenceClass::Horse;
};
template <>
struct KRReferenceClassOf<KRElementObject> {
    static constexpr KRreferenceClass value = KRreferenceClass::Object;
};
template <>
struct KRReferenceClassOf<KRElementProjectile> {
    static constexpr KRreferenceClass value = KRreferenceClass::Projectile;
};

// Writes the creation number of `element`, 0xFFFFFFFF for none.
bool KRWriteElementReference(QLFile& file, const KRElement* element);
// Reads a number and resolves it in the live engine; `element` is none for
// 0xFFFFFFFF, for a number that names no element and for an element whose
// type bits do not fit (reported). False only when the number cannot be read.
bool KRReadElementReference(QLRecordReader& reader, KRreferenceClass referenceClass, KRElement*& element);
// The same through a stream opened for reading.
bool KRReadElementReference(QLFile& file, KRreferenceClass referenceClass, KRElement*& element);

// Reads or writes a reference to a T by the stream's mode. T must be
// complete where this is instantiated.
template <class T>
bool SerializeElementPointerForEngine(QLFile& file, T** pointer) {
    if (!file.mbRead) return KRWriteElementReference(file, *pointer);
    KRElement* element = nullptr;
    const bool read = KRReadElementReference(file, KRReferenceClassOf<T>::value, element);
    // Type bits can lie in a damaged save: an element of another class reads as none.
    *pointer = dynamic_cast<T*>(element);
    return read;
}

template <class T>
bool ReadElementPointerForEngine(QLRecordReader& reader, T** pointer) {
    KRElement* element = nullptr;
    const bool read = KRReadElementReference(reader, KRReferenceClassOf<T>::value, element);
    *pointer = dynamic_cast<T*>(element);
    return read;
}
