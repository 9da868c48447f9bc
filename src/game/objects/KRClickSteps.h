// What the clicks on level objects and script targets share: the click
// flags and speeds, the character's remarks, and a sequence of one element.
#pragma once

#include <cstdint>

#include "game/actors/KRElementActor.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRcommand.h"
#include "game/level/KRElementActorPCInterface.h"
#include "game/level/KRrawInput.h"

namespace KRClickSteps {

constexpr uint16_t kDoubleClick = 0x08;
// The walk's animation: walking, or running after a double click.
constexpr uint32_t kWalking = 3;
constexpr uint32_t kRunning = 5;
constexpr uint16_t kRemarkAcknowledged = 1;
constexpr uint16_t kRemarkNoWay = 5;
constexpr uint16_t kAnyVariant = 255;
constexpr KRcommand kSeek = static_cast<KRcommand>(81);
// A thing Brannock may take his knife back from: its pointer, quick-action
// icon and command; else the plain click's pointer and icon.
constexpr uint16_t kKnifePointer = 179;
constexpr uint16_t kKnifeIcon = 19;
constexpr KRcommand kTakeKnife = static_cast<KRcommand>(95);
constexpr uint16_t kClickPointer = 116;
constexpr uint16_t kClickIcon = 22;

// How a click opens: the clicking actor and the walk's speed. No actor when
// the clicker is none, or for the second click of a double click outside a
// recording, which only makes the walk under way a run.
struct Opening {
    KRElementActor* actor = nullptr;
    uint32_t speed = kWalking;
};

inline Opening OpenClick(const KRrawInput& input, uint16_t clicks, KRElement* clicker) {
    KRElementActor* actor = clicker != nullptr ? clicker->AsActor() : nullptr;
    if (actor == nullptr) return {};
    const bool second = (clicks & kDoubleClick) != 0;
    if (second && !input.mubRecording) {
        actor->MakeRunning();
        return {};
    }
    return {actor, second ? kRunning : kWalking};
}

// The character says the remark; nothing for any other element.
inline void Speak(KRElement* actor, uint16_t remark) {
    if (KRElementActorPCInterface* character = KRElementActorPCInterfaceOf(KRElementActorPCOf(actor)))
        character->HeroSpeaking(remark, 0, kAnyVariant);
}

inline KRSequence* OneElement(KRSequenceElement* element) {
    auto* sequence = new KRSequence;
    element->AppendToSequence(sequence);
    return sequence;
}

}  // namespace KRClickSteps
