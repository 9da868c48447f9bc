// What the level engine's tick asks of the sequence manager, which lies
// above it (actors/) and implements this.
#pragma once

#include <cstdint>

class KRElement;
class KRSequence;
class KRSequenceElement;
class KRSequenceManager;

class KRSequenceManagerEngineInterface {
public:
    KRSequenceManagerEngineInterface() = default;
    KRSequenceManagerEngineInterface(const KRSequenceManagerEngineInterface&) = delete;
    KRSequenceManagerEngineInterface& operator=(const KRSequenceManagerEngineInterface&) = delete;
    virtual ~KRSequenceManagerEngineInterface() = default;

    // Every queued sequence element goes.
    virtual void Hourglass() = 0;
    // Deletes the finished sequences.
    virtual void FridayEveningCleanUp() = 0;
    // New elements for the caller to launch (or delete).
    virtual KRSequenceElement* CreateQuickSequence(uint16_t step, uint32_t command, KRElement* subject,
                                                   uint32_t value, bool optionA, uint32_t animation,
                                                   bool optionB) = 0;
    virtual KRSequenceElement* CreateInteraction(uint16_t step, uint32_t command, KRElement* subject,
                                                 KRElement* target, uint16_t p1, uint16_t p2, uint16_t p3) = 0;
    // A new sequence of these elements in order, taken over and launched.
    virtual void LaunchSequenceOf(KRSequenceElement* const* elements, int count) = 0;
    // One element in a sequence of its own, taken over and launched.
    virtual KRSequence* LaunchSequenceElement(KRSequenceElement* element) = 0;
    // A deferred reference whose holder goes (a failed path request).
    virtual void ForgetSlot(KRSequenceElement** slot) = 0;
};

// Null for null. Defined in actors/.
KRSequenceManagerEngineInterface* KRSequenceManagerEngineInterfaceOf(KRSequenceManager* manager);
