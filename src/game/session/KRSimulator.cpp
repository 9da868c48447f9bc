/*
 * Plays the level by feeding it random orders. The engine reaches the single simulator through a
 * function pointer that RegisterEngineCreator installs, and the first call through it makes the
 * object. Each evaluation of the input either lets the current walk run on or draws a new
 * behaviour: a walk is one move order plus a countdown, a volley is a set of shot sequences
 * launched at once.
 */
#include "game/session/KRSimulator.h"

#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/characters/KRElementActorPC.h"
#include "game/level/KREngine.h"
#include "game/level/KRrawInput.h"
#include "game/npc/KRArtificialIntelligence.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/sprite/KRSprite.h"

namespace {
// Brannock's selection bit; the walk's animation; the shot command.
constexpr uint16_t kSimulatorBrannockBit = 1;
constexpr KRanimation kSimulatorWalk = 3;

KRSimulatorInterface* SimulatorRunning() { return KRSimulator::GetInstance(); }
}  // namespace

KRSimulator* KRSimulator::mpInstance = nullptr;

// The engine pointer is taken once, when the simulator is first asked for, so the engine has to
// exist by then; with null, behaviours are drawn but nothing is ordered.
KRSimulator::KRSimulator() : mpEngine(KREngine::mpEngine) {}

KRSimulator* KRSimulator::GetInstance() {
    if (mpInstance == nullptr) mpInstance = new KRSimulator;
    return mpInstance;
}

void KRSimulator::RegisterEngineCreator() { KRSimulatorInterface::mpInstanceOf = SimulatorRunning; }

uint32_t KRSimulator::ChooseRandomBehaviour(KRrawInput& input) {
    const auto behaviour = static_cast<uint32_t>(KRArtificialIntelligence::RandomValue(0, 0, 2));
    KREngine* engine = mpEngine;
    KRElementActorPC* brannock = engine != nullptr ? engine->mpBrannock : nullptr;
    // A level without Brannock or without NPCs gives him nothing to do.
    if (brannock == nullptr || engine->mlistNPC.IsEmpty() || brannock->mpSprite == nullptr) return behaviour;
    const KRSprite& from = *brannock->mpSprite;
    if (behaviour == kWalk) {
        // The countdown starts even if the chosen NPC turns out to have no sprite; Brannock then
        // gets no order until it has run out.
        mulCountdown = kWalkFrames;
        // The engine's selection list and the input's selection bits are set together, so both
        // name Brannock alone when the move is performed.
        engine->mlistSelection.Destroy();
        engine->mlistSelection.InsertLast(brannock);
        input.muwSelection = kSimulatorBrannockBit;
        const int count = engine->mlistNPC.Count();
        // The bound is passed as a 16-bit number, hence the cap at 32767; the next line also holds
        // the index to the last NPC.
        const int index = KRArtificialIntelligence::RandomValue(0, 0, static_cast<int16_t>(count < 32767 ? count : 32767));
        KRElementActorNPC* npc = engine->mlistNPC[index < count ? index : count - 1];
        if (npc != nullptr && npc->mpSprite != nullptr) {
            const KRSprite& to = *npc->mpSprite;
            engine->PerformMove(input, brannock, kSimulatorWalk, from.mPositionMap, from.mpSector, from.muwLevel,
                                to.mPositionMap, to.mpSector, to.muwLevel);
        }
        return behaviour;
    }
    KRSequenceManager* manager = engine->mpSequenceManager.get();
    if (manager == nullptr) return behaviour;
    for (KRElementActorNPC* npc : engine->mlistNPC) {
        if (npc == nullptr || npc->mpSprite == nullptr) continue;
        const QLGeoPoint2D& at = npc->mpSprite->mPositionMap;
        const float dx = at.x - from.mPositionMap.x;
        const float dy = at.y - from.mPositionMap.y;
        // Squares are compared, which saves the root. The limit itself is outside: offsets of 150
        // and 200 give 62500, equal to 250 squared, and the NPC is skipped.
        if (dx * dx + dy * dy >= kShootRange * kShootRange) continue;
        // Each target gets a sequence of its own holding a single shot.
        auto* sequence = new KRSequence;
        auto* shot = new KRSequenceElement;
        shot->AsInteraction(1, KRcommandFire, brannock, npc, 0, 0, 0);
        shot->AppendToSequence(sequence);
        manager->LaunchSequence(sequence);
    }
    return behaviour;
}

void KRSimulator::SimulateForPerformEvaluateInput(KRrawInput& input) {
    if (DoesWeChangeBehaviour()) {
        mulBehaviour = ChooseRandomBehaviour(input);
        // A volley needs no countdown: any behaviour but the walk makes the next call draw again.
        if (mulBehaviour != kWalk) return;
    }
    // The call that starts a walk already counts, taking 750 to 749, so the 751st call draws anew.
    // The test keeps a walk that was never started, its countdown still 0, from wrapping round.
    if (mulCountdown > 0) --mulCountdown;
}
