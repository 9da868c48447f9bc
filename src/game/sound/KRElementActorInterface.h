// What the sound calls of an actor that speaks: the end of its remark. The
// actors lie above the sound and implement this.
#pragma once

#include <cstdint>

class KRElementActorInterface {
public:
    KRElementActorInterface() = default;
    KRElementActorInterface(const KRElementActorInterface&) = delete;
    KRElementActorInterface& operator=(const KRElementActorInterface&) = delete;
    // Forgets the channels that would tell this speaker of their end, so a
    // remark outliving its speaker never calls it.
    virtual ~KRElementActorInterface();

    // A remark this actor started has ended, was stopped or could not start;
    // `remark` is the remark id (the speech id's low 16 bits).
    virtual void SoundIsFinished(uint16_t remark) = 0;
};
