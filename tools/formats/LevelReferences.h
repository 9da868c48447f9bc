// The references the running level holds to its elements and its command
// sequences, one line each, every pointer written as the identifier of
// what it names: the creation number of an element, the id of a sequence,
// a sequence element or an order. A pointer to nothing the level holds is
// "gone" and never followed. A saved game read into the level gives the
// same lines whatever the level held before the read; the tests and
// fuzz_saved_game compare them with the file read alone.
#pragma once

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "game/actors/KRElementActor.h"
#include "game/actors/KROrder.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/level/KREngine.h"
#include "game/spatial/KRPathFinder.h"
#include "game/spatial/KRpathRequest.h"

// Sorted, so that two levels compare line by line.
inline std::vector<std::string> LevelReferences(const KREngine& engine) {
    std::unordered_map<const void*, std::string> names;
    for (const QLArray<KRElement*>* elements : {&engine.marrayElements, &engine.marrayTemplates})
        for (const KRElement* element : *elements)
            if (element != nullptr) names[element] = "element " + std::to_string(element->mulCreationID);
    const KRSequenceManager* manager = engine.mpSequenceManager.get();
    std::vector<const KRSequenceElement*> steps;
    if (manager != nullptr)
        for (const KRSequence* sequence : manager->mlstSequences) {
            names[sequence] = "sequence " + std::to_string(sequence->mulID);
            for (const QLList<KRSequenceElement*>* list : {&sequence->mlstElements, &sequence->mlstCopies})
                for (const KRSequenceElement* step : *list) {
                    names[step] = "sequence element " + std::to_string(step->mulID);
                    steps.push_back(step);
                    for (const KROrder* order : step->mlstOrders) names[order] = "order " + std::to_string(order->mulID);
                }
        }
    const auto name = [&names](const void* pointer) -> std::string {
        if (pointer == nullptr) return "none";
        const auto found = names.find(pointer);
        return found != names.end() ? found->second : "gone";
    };
    std::vector<std::string> lines;
    const auto line = [&](const std::string& holder, const char* what, const void* pointer) {
        lines.push_back(holder + " " + what + ": " + name(pointer));
    };

    for (const KRElement* element : engine.marrayElements)
        if (const auto* actor = dynamic_cast<const KRElementActor*>(element)) {
            line(name(element), "running element", actor->mpRunningElement);
            line(name(element), "current order", actor->mpCurrentOrder);
        }
    for (const KRSequenceElement* step : steps) {
        const std::string holder = name(step);
        line(holder, "subject", step->mpSubject);
        line(holder, "target", step->mpTarget);
        line(holder, "next", step->mpNext);
        line(holder, "postponed", step->mpPostponed);
        line(holder, "relay", step->mpRelay);
        line(holder, "sequence", step->mpSequence);
        for (const KROrder* order : step->mlstOrders) {
            line(name(order), "owner", order->mpOwner);
            line(name(order), "target", order->mpTarget);
        }
    }
    if (manager != nullptr)
        for (const KRSequenceElement* queued : manager->mlstToGo) line("go-queue", "entry", queued);
    for (const KRSequenceElement* timed : engine.mlstTimedElements) line("engine", "timed element", timed);
    line("engine", "camera waiter", engine.mpCameraWaiter);
    const auto requests = [&](const char* holder, const QLList<KRpathRequest*>& list) {
        for (const KRpathRequest* request : list) {
            // An element's own address, not its actor part's.
            line(holder, "actor", static_cast<const KRElement*>(request->mpActor));
            line(holder, "target", request->mpTarget);
            line(holder, "asking element", request->mpSequenceElement);
        }
    };
    requests("failed path request", engine.mlstFailedPathRequests);
    if (engine.mpPathFinder != nullptr) requests("queued path request", engine.mpPathFinder->GetRequests());
    std::sort(lines.begin(), lines.end());
    return lines;
}
