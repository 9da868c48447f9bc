// What the level engine's classes read and tell of a command sequence
// element, which lies above them (actors/) and implements this.
#pragma once

#include <cstdint>

class KRElement;
class KRSequenceElement;
class QLGeoPoint2D;

class KRSequenceElementInterface {
public:
    KRSequenceElementInterface() = default;
    KRSequenceElementInterface(const KRSequenceElementInterface&) = delete;
    KRSequenceElementInterface& operator=(const KRSequenceElementInterface&) = delete;
    virtual ~KRSequenceElementInterface() = default;

    // The element's command has reached a state (0 with value 1: finished).
    virtual void SetState(int state, int value) = 0;
    virtual uint32_t GetState() const = 0;
    // The command number: a move waiting for its path is 25, 24 once the
    // path is delivered.
    virtual uint32_t GetCommand() const = 0;
    virtual void SetCommand(uint32_t command) = 0;
    // The 32-bit value; a wait counts it down.
    virtual uint32_t GetValue() const = 0;
    virtual void SetValue(uint32_t value) = 0;
    virtual void SetFirstOption(bool option) = 0;
    // One order of a delivered path: with `reuseLast` the last order the
    // element holds takes a new identifier and is written again (a new one
    // when it holds none); otherwise a new order is appended.
    virtual void AppendPathOrder(bool reuseLast, uint32_t kind, uint8_t flag, const QLGeoPoint2D& point) = 0;
    // The last order's parameter and target element.
    virtual void SetLastOrderTarget(float parameter, KRElement* target) = 0;
};

// Null for null. Defined in actors/.
KRSequenceElementInterface* KRSequenceElementInterfaceOf(KRSequenceElement* element);
