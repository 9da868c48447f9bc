// What the level engine's classes tell a command sequence element, which
// lies above them (actors/) and implements this.
#pragma once

class KRSequenceElementInterface {
public:
    KRSequenceElementInterface() = default;
    KRSequenceElementInterface(const KRSequenceElementInterface&) = delete;
    KRSequenceElementInterface& operator=(const KRSequenceElementInterface&) = delete;
    virtual ~KRSequenceElementInterface() = default;

    // The element's command has reached a state (0 with value 1: finished).
    virtual void SetState(int state, int value) = 0;
};
