// What the clicks on level objects and script targets share: the click
// flags and speeds, the character's remarks, and a sequence of one element.
#pragma once

#include <cstdint>

#include "game/KRheroRemark.h"
#include "game/actors/KRElementActor.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/KRcommand.h"
#include "game/level/KRElementActorPCInterface.h"
#include "game/level/KRpointer.h"
#include "game/level/KRrawInput.h"
#include "game/spatial/KRTitbitsInterface.h"
#include "game/sprite/KRSprite.h"
#include "geometry/QLGeoPoint3D.h"

namespace KRClickSteps {

constexpr uint16_t kDoubleClick = 0x08;
// The walk's animation: walking, or running after a double click.
constexpr uint32_t kWalking = 3;
constexpr uint32_t kRunning = 5;
constexpr uint16_t kAnyVariant = 255;
// A thing Brannock may take his knife back from (KRcommandPickUpKnife): its
// pointer and quick-action icon; else the plain click's pointer and icon.
constexpr uint16_t kKnifePointer = KRpointerTakeKnife;
constexpr uint16_t kKnifeIcon = 19;
constexpr uint16_t kClickPointer = KRpointerCarry;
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
inline void Speak(KRElement* actor, KRheroRemark remark) {
    if (KRElementActorPCInterface* character = KRElementActorPCInterfaceOf(KRElementActorPCOf(actor)))
        character->HeroSpeaking(remark, 0, kAnyVariant);
}

inline KRSequence* OneElement(KRSequenceElement* element) {
    auto* sequence = new KRSequence;
    element->AppendToSequence(sequence);
    return sequence;
}

// The quick action's marker over the clicked element, with its icon.
inline void MarkQuickAction(KRElement* clicked, KRElementActor* actor, uint16_t icon, uint32_t speed) {
    if (KRTitbitsInterface* titbits = KRTitbitsInterface::mpTitbitsInterface)
        titbits->AddTitbit(QLGeoPoint3D(0.0f, 0.0f, 0.0f), 0, KRtitbitQuickAction, clicked, icon,
                           KRElementActorPCOf(actor), speed == kRunning, 0);
}

// A sequence walking the actor to within the distance of the clicked
// element, its next step in `step`; none, with the no-way remark, when no
// way leads there.
inline KRSequence* WalkTo(KRElementActor* actor, uint32_t speed, KRElement* clicked, float distance, uint16_t& step) {
    const KRSprite& own = *clicked->mpSprite;
    const KRSprite& from = *actor->mpSprite;
    auto* sequence = new KRSequence;
    step = 1;
    if (!sequence->AppendMoveToSequence(step, actor, speed, from.mPositionMap, from.mpSector, from.muwLevel,
                                        own.mPositionMap, own.mpSector, own.muwLevel, clicked, distance, false, false)) {
        Speak(actor, KRheroRemarkNoWay);
        delete sequence;
        return nullptr;
    }
    return sequence;
}

// The clicked element's sequence launched (or dropped without a manager),
// and the character's acknowledgement.
inline void Launch(KRElement& clicked, KRSequence* sequence, KRElement* actor) {
    if (KRSequenceManager* manager = KRSequenceManager::Of(clicked))
        manager->LaunchSequence(sequence);
    else
        delete sequence;
    Speak(actor, KRheroRemarkAcknowledged);
}

}  // namespace KRClickSteps
