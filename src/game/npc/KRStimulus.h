// What an NPC thinks about: one event with its payload, and what NPCs pass
// on about a suspect. Plain values copied freely; they own nothing.
#pragma once

#include <cstdint>

#include "game/KRremark.h"
#include "game/level/KRnoise.h"
#include "game/spatial/KRposition.h"

class KRElement;
class KRElementActorNPC;
class QLFile;

// The AI's enumerations are plain numbers.
using KRaIState = uint32_t;
using KRsubstate = uint32_t;
using KRalert = uint32_t;
using KRdetection = uint32_t;
using KRquestion = uint32_t;

struct KRhint {
    KRposition mposition;  // the suspect's last known position
    uint32_t mulFrame = 0;
    KRElementActorNPC* mpInformant = nullptr;  // not owned
    uint8_t mbFlag = 0;
    KRquestion mulQuestion = 10;
};

struct KRStimulus {
    // Payload types.
    static constexpr uint32_t kNone = 0;
    static constexpr uint32_t kNoise = 1;
    static constexpr uint32_t kPosition = 2;
    static constexpr uint32_t kElement = 3;
    static constexpr uint32_t kActor = 4;
    static constexpr uint32_t kHint = 5;
    static constexpr uint32_t kObject = 6;
    static constexpr uint32_t kAttack = 7;  // the attacker, then where
    static constexpr uint32_t kValue = 8;
    static constexpr uint32_t kHorse = 9;
    // The kinds run 0 to 47.
    static constexpr uint32_t kLastKind = 47;

    KRStimulus() = default;
    explicit KRStimulus(uint32_t kind, uint32_t payloadType = kNone) : mulKind(kind), mulPayloadType(payloadType) {}

    // The payload: the fields of its type are meaningful, the others stay
    // at their defaults. Types 3, 4, 6, 7 and 9 keep their element in
    // mpElement, type 7 its place in mposition.
    KRnoise mnoise;
    KRposition mposition;
    KRElement* mpElement = nullptr;  // not owned
    KRhint mhint;
    uint16_t muwValue = 0;

    uint32_t mulKind = 0;
    uint32_t mulPayloadType = kNone;
    // The NPC that is to think it when queued; none when thought at once.
    KRElementActorNPC* mpAddressee = nullptr;

    // Kind, payload type, addressee, the payload by its type and a marker,
    // by the stream's mode. Noises of saves before version 266 carry no
    // sector and take the selected character's. False after a report on
    // a cut or shifted record, a failed reference, or (silently) a payload
    // type above 9.
    bool Serialize(QLFile& file);
};
