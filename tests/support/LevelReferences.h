// The references the running level holds to its elements, its command
// sequences, its path requests and its sound sources, one line each, every
// pointer written as the identifier of what it names: the creation number
// of an element, the id of a sequence, a sequence element or an order, the
// slot of a sound source in the sound's source manager. A pointer to nothing
// the level holds is "gone" and never followed. A saved game read into the
// level gives the same lines whatever the level held before the read; the
// tests and fuzz_saved_game compare them with the file read alone. The
// walk covers every field the list of tests/layout/HeldPointers.md
// names.
#pragma once

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "game/actors/KRElementActor.h"
#include "game/actors/KRElementActorAnimal.h"
#include "game/actors/KRElementActorHuman.h"
#include "game/actors/KROrder.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/characters/KRBrannock.h"
#include "game/characters/KRElementActorPC.h"
#include "game/characters/KRQuintaro.h"
#include "game/level/KRDialogue.h"
#include "game/level/KREngine.h"
#include "game/npc/KRArtificialIntelligence.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/objects/KRElementMobile.h"
#include "game/objects/KRElementProjectile.h"
#include "game/objects/KRElementTarget.h"
#include "game/objects/KRPowderMark.h"
#include "game/sound/KRSound.h"
#include "game/sound/KRSoundSourceManager.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRPathFinder.h"
#include "game/spatial/KRSectorBuilding.h"
#include "game/spatial/KRSectorRailroad.h"
#include "game/spatial/KRpathRequest.h"
#include "game/sprite/KRSprite.h"
#include "game/sprite/KRTitbits.h"
#include "game/villain/KRElementActorNPCVillain.h"
#include "script/VMHandleRegistry.h"

// Sorted, so that two levels compare line by line.
inline std::vector<std::string> LevelReferences(const KREngine& engine) {
    // Works in two passes: first each nameable object gets its text, keyed by address, then the
    // holders are walked and their pointers looked up. The map must be complete before the first
    // line is written, because a reference may point to something that comes later in the walk.
    std::unordered_map<const void*, std::string> names;
    // Templates are named so that a pointer to one does not read as gone, but the walk below
    // covers marrayElements only, so a template's own references give no lines.
    for (const QLArray<KRElement*>* elements : {&engine.marrayElements, &engine.marrayTemplates})
        for (const KRElement* element : *elements)
            if (element != nullptr) names[element] = "element " + std::to_string(element->mulCreationID);
    // The trajectory preview's projectile is the engine's own.
    if (const KRElement* preview = engine.mpPreviewProjectile.get())
        names[preview] = "element " + std::to_string(preview->mulCreationID);
    // May be null; then no sequence, step or order gets a name, and the go-queue is skipped
    // further down.
    const KRSequenceManager* manager = engine.mpSequenceManager.get();
    std::vector<const KRSequenceElement*> steps;
    if (manager != nullptr)
        for (const KRSequence* sequence : manager->mlstSequences) {
            names[sequence] = "sequence " + std::to_string(sequence->mulID);
            for (const QLList<KRSequenceElement*>* list : {&sequence->mlstElements, &sequence->mlstCopies})
                for (const KRSequenceElement* step : *list) {
                    names[step] = "sequence element " + std::to_string(step->mulID);
                    // The dialogue holds the command through its interface.
                    names[static_cast<const KRSequenceElementInterface*>(step)] = names[step];
                    // Kept for the second pass, so that the steps of both lists, the copies
                    // included, have their own references written.
                    steps.push_back(step);
                    for (const KROrder* order : step->mlstOrders) names[order] = "order " + std::to_string(order->mulID);
                }
        }
    // The number is the position in the vector, with empty slots counted: sources A, null, B give
    // "sound source 0" and "sound source 2".
    if (engine.mpSound != nullptr && engine.mpSound->mpSourceManager != nullptr) {
        const std::vector<KRSoundSource*>& sources = engine.mpSound->mpSourceManager->mvectorSources;
        for (size_t slot = 0; slot < sources.size(); ++slot)
            if (sources[slot] != nullptr) names[sources[slot]] = "sound source " + std::to_string(slot);
    }
    // Compares addresses and never reads through the pointer, so it can be given one whose object
    // has been deleted. Null gives "none", an address not in the map gives "gone".
    const auto name = [&names](const void* pointer) -> std::string {
        if (pointer == nullptr) return "none";
        const auto found = names.find(pointer);
        return found != names.end() ? found->second : "gone";
    };
    // A sequence an actor owns until it launches it is in no list: it
    // shows by its id.
    const auto owned = [](const KRSequence* sequence) -> std::string {
        // Unlike the lookup above, this reads the id through the pointer, so the sequence must
        // still be alive.
        return sequence == nullptr ? "none" : "owned sequence " + std::to_string(sequence->mulID);
    };
    std::vector<std::string> lines;
    // Writes, for example, "element 12 carried object: none". The pointer arrives as const void*,
    // so the compiler no longer adjusts it to a base class: it must already be the address the map
    // was keyed with. That is why callers cast pointers of derived types to KRElement first;
    // without the cast, a live object whose KRElement part lies at another address would read as
    // gone.
    const auto line = [&](const std::string& holder, const char* what, const void* pointer) {
        lines.push_back(holder + " " + what + ": " + name(pointer));
    };
    // An empty list gives no line at all, and a pointer listed twice gives two equal lines, so a
    // difference in length shows up in the comparison.
    const auto each = [&](const std::string& holder, const char* what, const auto& list) {
        for (const auto* pointer : list) line(holder, what, pointer);
    };
    // What the elements of an owned sequence aim at.
    const auto ownedAims = [&](const std::string& holder, const KRSequence* sequence) {
        // No owned sequence, no lines. Its steps were never put in the map, so the lines start
        // with the holder and the sequence's id instead of a step's name.
        if (sequence == nullptr) return;
        const std::string owner = holder + " owned sequence " + std::to_string(sequence->mulID);
        for (const KRSequenceElement* step : sequence->mlstElements) {
            line(owner, "subject", step->mpSubject);
            line(owner, "target", step->mpTarget);
            for (const KROrder* order : step->mlstOrders) line(owner, "order target", order->mpTarget);
        }
    };

    for (const KRElement* element : engine.marrayElements) {
        if (element == nullptr) continue;
        const std::string holder = name(element);
        line(holder, "carried object", element->mpCarriedObject);
        if (element->mpSprite != nullptr) line(holder, "followed element", element->mpSprite->mpFollowedElement);
        // The class checks from here on are independent, not alternatives: an element gives the
        // lines of every listed class it derives from, so a new check for a subclass needs only
        // the fields which that subclass adds.
        if (const auto* actor = dynamic_cast<const KRElementActor*>(element)) {
            line(holder, "running element", actor->mpRunningElement);
            line(holder, "current order", actor->mpCurrentOrder);
            line(holder, "seek target", actor->mpSeekTarget);
            // Written through owned() because a lookup in the map would call a sequence that is in
            // no list "gone".
            lines.push_back(holder + " post-seek sequence: " + owned(actor->mpPostSeekSequence));
            ownedAims(holder, actor->mpPostSeekSequence);
        }
        if (const auto* human = dynamic_cast<const KRElementActorHuman*>(element))
            line(holder, "carrier", static_cast<const KRElement*>(human->mpCarrier));
        if (const auto* character = dynamic_cast<const KRElementActorPC*>(element)) {
            lines.push_back(holder + " quick action sequence: " + owned(character->mpQuickActionSequence));
            lines.push_back(holder + " post-quick-seek sequence: " + owned(character->mpPostQuickSeekSequence));
            ownedAims(holder, character->mpQuickActionSequence);
            ownedAims(holder, character->mpPostQuickSeekSequence);
        }
        if (const auto* brannock = dynamic_cast<const KRBrannock*>(element)) {
            line(holder, "carried body", static_cast<const KRElement*>(brannock->mpCarriedBody));
            line(holder, "held object", static_cast<const KRElement*>(brannock->mpHeldObject));
            line(holder, "knife", static_cast<const KRElement*>(brannock->mpKnife));
        }
        if (const auto* quintaro = dynamic_cast<const KRQuintaro*>(element)) {
            line(holder, "carried body", static_cast<const KRElement*>(quintaro->mpCarriedBody));
            line(holder, "second body", static_cast<const KRElement*>(quintaro->mpSecondBody));
        }
        if (const auto* animal = dynamic_cast<const KRElementActorAnimal*>(element))
            each(holder, "peanut", animal->mlistPeanuts);
        if (const auto* npc = dynamic_cast<const KRElementActorNPC*>(element)) {
            line(holder, "knife", static_cast<const KRElement*>(npc->mpKnife));
            // The current view, the saved one and the one inside the saved go-to each keep a
            // target of their own, so each needs its line.
            line(holder, "view target", npc->mView.mpTargetElement);
            line(holder, "saved view target", npc->mSavedView.mpTargetElement);
            line(holder, "go-to view target", npc->mSavedGoto.mView.mpTargetElement);
            each(holder, "known object", npc->mlistKnownObjects);
            each(holder, "seen card", npc->mlistSeenCards);
            each(holder, "errand object", npc->mlistErrandObjects);
            line(holder, "object seen", static_cast<const KRElement*>(npc->mpObjectSeen));
            line(holder, "last object", static_cast<const KRElement*>(npc->mpLastObject));
            line(holder, "bottle handed over", static_cast<const KRElement*>(npc->mpBottleHandOver));
            line(holder, "counterpart", npc->mpCounterpart);
            line(holder, "stimulus source", npc->mpStimulusSource);
            line(holder, "attacker", npc->mpAttacker);
            // The stimuli are stored by value; only the element inside each is a reference.
            for (const KRStimulus& stimulus : npc->mlistPendingStimuli) line(holder, "pending stimulus", stimulus.mpElement);
        }
        if (const auto* villain = dynamic_cast<const KRElementActorNPCVillain*>(element)) {
            line(holder, "lost target", villain->mpLostTarget);
            each(holder, "foe", villain->mlistThem);
        }
        if (const auto* target = dynamic_cast<const KRElementTarget*>(element))
            line(holder, "knife", static_cast<const KRElement*>(target->mpKnife));
        if (const auto* projectile = dynamic_cast<const KRElementProjectile*>(element))
            line(holder, "knife target", projectile->mpKnifeTarget);
        // The class supplies a table of its sound fields, each a label with a pointer to member,
        // so a field added to that table is walked here without a change. The sources are named by
        // slot.
        if (const auto* mobile = dynamic_cast<const KRElementMobile*>(element))
            for (const KRElementMobile::SoundField& field : KRElementMobile::SoundFields())
                line(holder, field.name, mobile->*field.source);
    }
    // Next, postponed and relay name other steps, which works in either direction since all listed
    // steps were named beforehand.
    for (const KRSequenceElement* step : steps) {
        const std::string holder = name(step);
        line(holder, "subject", step->mpSubject);
        line(holder, "target", step->mpTarget);
        line(holder, "next", step->mpNext);
        line(holder, "postponed", step->mpPostponed);
        line(holder, "relay", step->mpRelay);
        line(holder, "sequence", step->mpSequence);
        // These lines start with the order's own name, not the step's, and so sort among the
        // orders.
        for (const KROrder* order : step->mlstOrders) {
            line(name(order), "owner", order->mpOwner);
            line(name(order), "target", order->mpTarget);
        }
    }
    // The entries carry no position: the sorted result shows which steps are queued and how often,
    // not in what order.
    if (manager != nullptr)
        for (const KRSequenceElement* queued : manager->mlstToGo) line("go-queue", "entry", queued);
    for (const KRSequenceElement* timed : engine.mlstTimedElements) line("engine", "timed element", timed);
    line("engine", "camera waiter", engine.mpCameraWaiter);
    line("dialogue", "sequence element", engine.mDialogue.mpSequenceElement);
    line("engine", "drag target", engine.mpDragTarget);
    line("engine", "remembered target", engine.mpRememberedTarget);
    line("engine", "beacon target", engine.mpBeaconTarget);
    line("engine", "watch candidate", engine.mpWatchCandidate);
    line("engine", "previous view cone element", engine.mpPreviousViewConeElement);
    line("engine", "followed", static_cast<const KRElement*>(engine.mpFollowed));
    for (const KRtitbitInfo& marker : engine.mTitbits.mlistTitbits) line("marker icon", "element", marker.mpElement);
    each("beacon", "candidate", engine.mBeacon.mlistCandidates);
    // The cast gives null both for a missing mark and for one of another class, so either case is
    // skipped.
    if (const auto* trail = dynamic_cast<const KRPowderMark*>(engine.mpPowderMark.get())) {
        line("powder trail", "source object", static_cast<const KRElement*>(trail->mpSourceObject));
        line("powder trail", "sequence", trail->mpSequence);
        each("powder trail", "fuse sound", trail->mlistFuseSounds);
    }
    if (engine.mpFastFindGrid != nullptr) {
        for (const KRSectorBuilding* building : engine.mpFastFindGrid->mArrayBuildings)
            if (building != nullptr) line("building", "knife", static_cast<const KRElement*>(building->mpKnife));
        // A null sector needs no check of its own, because dynamic_cast of a null pointer gives
        // null.
        for (const KRSector* sector : engine.mpFastFindGrid->mArraySectors)
            if (const auto* track = dynamic_cast<const KRSectorRailroad*>(sector))
                each("railroad " + std::to_string(track->mswNumber), "occupant", track->mlistOccupants);
    }
    // The scripts' element handles: each names a live element of its own
    // number, or is gone.
    for (const auto& [handle, object] : VMHandleRegistry::Entries()) {
        // The cast below from the registry's untyped pointer holds only for entries of the element
        // kind, so the others are passed over first.
        if (VMHandleRegistry::GetKind(handle) != VMhandleKind::Element) continue;
        const auto* element = static_cast<const KRElement*>(object);
        const auto found = names.find(element);
        // The order matters: the creation number is read only once the address is known to be a
        // live element's. The numbers must agree as well, since a new element may lie at an old
        // address: handle 41 leading to an element numbered 57 is written as "element handle 41:
        // gone".
        const bool own = found != names.end() && element->mulCreationID == VMHandleRegistry::GetNumber(handle);
        lines.push_back("element handle " + std::to_string(VMHandleRegistry::GetNumber(handle)) + ": " +
                        (own ? found->second : "gone"));
    }
    // This list and the stimulus queue after it are static members of the class, not part of the
    // engine passed in, so they describe whichever level is running.
    each("AI", "card on the heap", KRArtificialIntelligence::mlistCardsHeap);
    for (const KRStimulus& stimulus : KRArtificialIntelligence::mlistStaticStimulusQueue)
        line("AI", "queued stimulus", stimulus.mpElement);
    // Shared by the failed and the queued requests. The lines differ only in the holder's text,
    // and a request is not numbered.
    const auto requests = [&](const char* holder, const QLList<KRpathRequest*>& list) {
        for (const KRpathRequest* request : list) {
            // An element's own address, not its actor part's.
            line(holder, "actor", static_cast<const KRElement*>(request->mpActor));
            line(holder, "target", request->mpTarget);
            line(holder, "asking element", request->mpSequenceElement);
        }
    };
    requests("failed path request", engine.mlstFailedPathRequests);
    // Without a path finder even the line for the posted request is left out, rather than written
    // as "none".
    if (engine.mpPathFinder != nullptr) {
        requests("queued path request", engine.mpPathFinder->GetRequests());
        // The request posted to the worker, by its place in the queue.
        std::string posted = KRPathFinder::mlpPathRequest == nullptr ? "none" : "gone";
        // The text starts as "none" for a null pointer and "gone" otherwise, and is replaced only
        // if the posted request is found in the queue. The place counts from 0, so the third
        // request gives "queue entry 2".
        int at = 0;
        for (const KRpathRequest* request : engine.mpPathFinder->GetRequests()) {
            if (request == KRPathFinder::mlpPathRequest) posted = "queue entry " + std::to_string(at);
            ++at;
        }
        lines.push_back("path finder posted request: " + posted);
    }
    // Sorts as text, so "element 10" comes before "element 2"; that does no harm, as the lines are
    // only compared with others sorted the same way. Equal lines are kept, so their number counts
    // too.
    std::sort(lines.begin(), lines.end());
    return lines;
}
