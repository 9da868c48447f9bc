// What the element factory sets on the player characters while it reads
// the level file: the equipment linked to them by kind, its counts and
// carried flags, and Lirae's animal. The characters lie above the level
// engine and implement this; KRElementActorPCInterfaceOf reaches it from a
// character pointer (defined in characters/).
#pragma once

#include <cstdint>

class KRElement;
class KRElementActorPC;

class KRElementActorPCInterface {
public:
    // The item kinds of the level file, 0x1101 to 0x1117.
    static constexpr uint16_t kFirstItemKind = 0x1101;
    static constexpr uint16_t kItemKinds = 0x17;

    KRElementActorPCInterface() = default;
    KRElementActorPCInterface(const KRElementActorPCInterface&) = delete;
    KRElementActorPCInterface& operator=(const KRElementActorPCInterface&) = delete;
    virtual ~KRElementActorPCInterface();

    // Kinds outside the item kinds are ignored.
    virtual void SetItem(uint16_t kind, KRElement* item) = 0;
    virtual void SetItemCount(uint16_t kind, uint16_t count) = 0;
    virtual void SetItemCarried(uint16_t kind, bool carried) = 0;
    virtual void SetSecondItem(KRElement* item) = 0;
    virtual void SetSecondCount(uint16_t count) = 0;
    // Lirae's animal, and her flag for having it.
    virtual void SetAnimal(KRElement* animal) = 0;
};

// Null for null.
KRElementActorPCInterface* KRElementActorPCInterfaceOf(KRElementActorPC* character);
// The character as an element; null for null.
KRElement* KRElementOf(KRElementActorPC* character);
// The element as a player character; null for any other element.
KRElementActorPC* KRElementActorPCOf(KRElement* element);
