// The level engine's part that reaches the NPCs: one class over topic
// files, as the command operations are.
#include "game/actors/KRElementActorAnimal.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/level/KREngine.h"
#include "game/npc/KRArtificialIntelligence.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/scripting/KRScript.h"
#include "game/sprite/KRSprite.h"

// Yields null for a null element as well as for one that is no NPC, so callers can test the result
// alone.
KRElementActorNPC* KRElementActorNPCOf(KRElement* element) { return dynamic_cast<KRElementActorNPC*>(element); }

void KREngine::PublishUniversalFrameCounter(uint32_t* counter) { KRElementActorNPC::SetUniversalFrameCounter(counter); }

// The animals and horses near the disturbance alert the NPCs the script
// registered for them.
void KREngine::ApplyAnimalAlert(const QLGeoPoint3D& point, uint16_t radius) {
    // Without a sequence manager there is nothing to launch the events on, so the whole alert is
    // dropped.
    KRSequenceManager* manager = KRSequenceManager::mpInstance;
    if (manager == nullptr) return;
    // Widened before multiplying: a radius of 65535 squares to 4294836225, which a 32-bit int
    // can't hold.
    const int64_t limit = static_cast<int64_t>(radius) * radius;
    for (KRElementActor* actor : marrayActors) {
        if (actor == nullptr || (actor->mulType & 7) != 3 || actor->mpSprite == nullptr) continue;
        const QLGeoVector3D& at = actor->mpSprite->mPosition3D;
        const float dx = at.x - point.x, dy = at.y - point.y, dz = at.z - point.z;
        // The comparison is strict, so an actor exactly at the radius is left out and a radius of
        // 0 reaches none.
        if (!(dx * dx + dy * dy + dz * dz < static_cast<float>(limit))) continue;
        for (const KRanimalAlert* alert : mlstAnimalAlerts) {
            // Matched by identity, one event per registration: an animal registered for three NPCs
            // launches three elements, each carrying its own alert's value.
            if (static_cast<KRElementActor*>(alert->mpAnimal) != actor) continue;
            auto* element = new KRSequenceElement;
            element->AsQuickSequence(KRScript::muwSequenceLevel, KRcommandCustomEvent, alert->mpNPC, alert->muwValue,
                                     false, KRSequenceElement::kNoAnimation, false);
            manager->LaunchSequenceElement(element);
        }
    }
}

void KREngine::PublishPerception(const uint32_t colours[3], uint16_t viewRadius, float hearingFactor) {
    // The three colours vary with the caller, while the fourth and the civilian ones below are
    // fixed.
    KRElementActorNPC::InitColors(colours[0], colours[1], colours[2], 0xFFA0FF);
    KRElementActorNPC::InitCivilianColors(0xAFFFAF, 0xA0F8FF, 0x618EFF);
    KRArtificialIntelligence::muwStandardViewPolygonRadius = viewRadius;
    KRElementActorNPC::mfHearingFactor = hearingFactor;
}

// These lists are static and so outlast any one engine; entries left in them would carry over to
// the next user of the class.
void KREngine::ForgetNPCStimuli() {
    KRArtificialIntelligence::mlistStaticStimulusQueue.Destroy();
    KRArtificialIntelligence::mlistPrisoners.Destroy();
    KRArtificialIntelligence::mlistMenacers.Destroy();
}
