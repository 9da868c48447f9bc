// The villain's Think around its reactions: the opening and closing, the
// history, the task priority, the bookkeeping every stimulus gets, the
// considerations fed from the villain's traits, and the dispatch by AI
// state and kind.
#include <algorithm>
#include <cmath>

#include "game/actors/KRElementActor.h"
#include "game/level/KREngine.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/objects/KRElementObject.h"
#include "game/spatial/KRSector.h"
#include "game/sprite/KRSprite.h"
#include "game/villain/KRArtificialMalignity.h"

namespace {
// The command a character sleeps with, which some sights forgive.
constexpr int32_t kSleeping = 84;

// Elements whose low two type bits equal 1 are turned away before the cast, so a type of 5 gives
// null. Null comes back as null.
KRElementActor* AsActor(KRElement* element) {
    return element != nullptr && (element->mulType & 3) != 1 ? dynamic_cast<KRElementActor*>(element) : nullptr;
}

// Anything that is not an actor, null included, counts as not running the command. Callers can
// therefore pass an element they have not checked.
bool RunsCommand(KRElement* element, int32_t command) {
    const KRElementActor* actor = AsActor(element);
    return actor != nullptr && static_cast<int32_t>(KRArtificialMalignity::CurrentCommandOf(actor, 0)) == command;
}

// A missing sprite or sector counts as not being on a house floor.
bool OnHouseFloor(const KRElementActorNPC& npc) {
    const KRSector* sector = npc.mpSprite != nullptr ? npc.mpSprite->mpSector : nullptr;
    return sector != nullptr && (sector->mulType & KRsectorTypeBuilding) != 0;
}
}  // namespace

// Takes one stimulus through opening, history, priority and bookkeeping, and then to the reaction
// for his state. Each way out calls EndThink first, and a new early return must do the same. True
// is returned unless a reaction says otherwise.
bool KRArtificialMalignity::Think(KRStimulus& original) {
    // The steps below work on a copy, so a reaction that rewrites its stimulus leaves the caller's
    // untouched.
    KRStimulus stimulus = original;
    // Noted before StartThink can refuse, so even a stimulus that gets no further leaves its
    // state, substate and kind in the record.
    mslThinkRecord[0] = static_cast<int32_t>(mulAIState);
    mslThinkRecord[1] = static_cast<int32_t>(mulSubstate);
    mslThinkRecord[2] = static_cast<int32_t>(stimulus.mulKind);
    if (!StartThink(stimulus)) {
        EndThink();
        return true;
    }
    RecordInHistory(stimulus.mulKind);
    UpdateNewTaskPriority(stimulus);

    switch (stimulus.mulKind) {
        case kSees:
            // A sight wipes his curiosity unless it is of an actor who is asleep. A missing
            // element wipes it too, as it does not count as sleeping.
            if (!RunsCommand(stimulus.mpElement, kSleeping)) std::fill(std::begin(marrCuriosity), std::end(marrCuriosity), 0);
            break;
        case kHears: {
            const KRnoise& noise = stimulus.mnoise;
            switch (noise.mulType) {
                case 0: case 1: case 2: case 3:
                    // In state 10 these noises add a token stress of 1 and arouse no curiosity.
                    // Otherwise a fifth of the volume plus 10 is used, so a volume of 50 gives 20.
                    if (mulAIState == 10) {
                        Stress(1);
                    } else {
                        MakeCurious(0);
                        Stress(static_cast<uint8_t>(static_cast<uint32_t>(noise.muwVolume * 0.2 + 10) & 0xFF));
                    }
                    break;
                case 4: case 5:
                    MakeCurious(1);
                    // These noises weigh more at the base and less by loudness: a volume of 50
                    // gives 5 plus 30, or 35.
                    Stress(static_cast<uint8_t>(static_cast<uint32_t>(noise.muwVolume * 0.1 + 30) & 0xFF));
                    break;
                case 7: case 8: case 9: case 16: case 17: case 18: MakeCurious(7); break;
                case 10: {
                    // The source index of this noise names a playable character.
                    KRElement* character = noise.muwSourceIndex < GetNumberOfPC()
                                               ? GetPC(static_cast<uint8_t>(noise.muwSourceIndex))
                                               : nullptr;
                    // An index beyond the playable characters has become null by now, and
                    // RunsCommand answers false for that, so no stress is added.
                    if (RunsCommand(character, 196) || RunsCommand(character, 5)) Stress(15);
                    break;
                }
                case 13: MakeCurious(5); break;
                case 14: MakeCurious(6); break;
                default: break;
            }
            break;
        }
        case kComradeInTrouble: {
            KRElementActorNPC* comrade = PresentVillain(stimulus.mpElement);
            const KRElement* target = comrade != nullptr ? comrade->GetAITarget() : nullptr;
            // If the comrade is in state 5 over a character who already has a nonzero entry in the
            // per-character list, the stimulus ends here without a reaction. The bookkeeping above
            // has still been done.
            if (comrade != nullptr && comrade->mulAIState == 5 && target != nullptr) {
                const int index = target->GetListIndex();
                // The count is tested before the entry is read, so an index past the end simply
                // lets the stimulus through.
                if (index < marrPerPC.Count() && marrPerPC[index] != 0) {
                    EndThink();
                    return true;
                }
            }
            break;
        }
        default: break;
    }

    // Uses the state as it stands now, after the opening and the bookkeeping, not the one noted at
    // the top.
    const Reaction reaction = DispatchOf(mulAIState, mulSubstate, stimulus.mulKind);
    if (reaction != Reaction::None) {
        bool result = RunReaction(reaction, stimulus);
        EndThink();
        return result;
    }
    EndThink();
    return true;
}

// Writes the priority through a reference, and kinds without a case leave the earlier value
// standing. The same holds for noise and object types that match no row.
void KRArtificialMalignity::UpdateNewTaskPriority(const KRStimulus& stimulus) {
    uint16_t& p = muwNewTaskPriority;
    switch (stimulus.mulKind) {
        case kSees:
        case kLosesSight: {
            KRElement* seen = stimulus.mpElement;
            const bool sleeper = seen != nullptr && (seen->mulType & 0xF) == KRelementTypePC && RunsCommand(seen, kSleeping);
            const KRElementActorNPC& npc = *mpOwner;
            // A sleeping character passes with priority 3 if the villain has drunk past 50, or if
            // he is shown, off a house floor and has an IQ of 89 or less. A sober one with an IQ
            // of 95 gives it 10.
            const bool unnoticed = mubBloodAlcohol > 50 || (npc.mbShown != 0 && !OnHouseFloor(npc) && mubIQ <= 89);
            p = sleeper && unnoticed ? 3 : 10;
            break;
        }
        case 1: case 16: case 18: case 36: p = 10; break;
        case kHears: {
            const uint32_t type = stimulus.mnoise.mulType;
            // Types 6 to 9 and those above 18 match no branch, so the priority is not changed for
            // them.
            if (type <= 5) p = 7;
            else if (type == 10 || (type >= 13 && type <= 18)) p = 3;
            else if (type == 11 || type == 12) p = 9;
            break;
        }
        case kSeesBody: p = 6; break;
        case kSeesObject: {
            const auto* object = dynamic_cast<const KRElementObject*>(stimulus.mpElement);
            if (object == nullptr) break;
            switch (object->GetObjectType()) {
                case 1: case 4: case 10: case 11: case 13: p = 2; break;
                case 2: case 3: case 8: case 15: p = 3; break;
                case 5: case 7: case 9: case 14: p = 4; break;
                case 6: p = 9; break;
                case 12: p = 11; break;
                default: break;
            }
            break;
        }
        case 13: case 25: p = 2; break;
        case 14: p = 8; break;
        case 22: case 43: p = 3; break;
        case 23: case 31: case 37: case 38: case 39: case 40: case 41: p = 9; break;
        case 29: p = 1; break;
        case 35:
            // This kind also lowers or raises the current priority to that of his duty, so the new
            // 2 is set against duty and not against whatever he was doing.
            muwTaskPriority = muwDutyTaskPriority;
            p = 2;
            break;
        default: break;
    }
}

// The size of the code picks the trait and its sign tells whether the trait speaks for or against:
// -20 weighs courage negatively. Zero and unlisted codes return without adding a consideration.
void KRArtificialMalignity::Consider(int8_t code, uint8_t weight) {
    const bool positive = code > 0;
    uint8_t value = 0;
    uint8_t threshold = 0;
    switch (std::abs(static_cast<int>(code))) {
        case 10: value = mubIQ; break;
        case 20: value = mubCourage; break;
        case 30: {
            // Added up in an int because several byte values could overflow a byte. The total is
            // held to 100 before narrowing.
            int sum = 0;
            for (uint8_t c : marrCuriosity) sum += c;
            value = static_cast<uint8_t>(std::min(sum, 100));
            break;
        }
        case 40: value = mubShootingSkill; break;
        // The one case with a threshold: tiredness is passed on together with his fitness.
        case 50: value = mubTiredness; threshold = mubFitness; break;
        case 60: value = mubLaziness; break;
        case 61: value = mubFitness; break;
        case 70: value = mubStress; break;
        case 80: case 82: value = mubBloodAlcohol; break;
        // Levels 1 to 19 scale to 5 to 95, so 7 gives 35. None at all, or 20 and more, gives the
        // middle value of 50.
        case 81: value = mubBloodAlcohol >= 1 && mubBloodAlcohol <= 19 ? static_cast<uint8_t>(mubBloodAlcohol * 5) : 50; break;
        case 100: {
            KRElementActorNPC& npc = *mpOwner;
            int energy = npc.GetEnergy();
            // Below 100 the share is worked out again from his life points: 45 of 60 gives 75. The
            // zero test guards the division, and the clamp below covers both sources.
            if (energy <= 99 && mubEnergy != 0) energy = npc.mswLifePoints * 100 / mubEnergy;
            value = static_cast<uint8_t>(std::clamp(energy, 0, 100));
            break;
        }
        default: return;
    }
    ConsiderValue(positive, value, weight, threshold);
}

// Tells which reaction, if any, answers a kind in the given state, and changes nothing itself. A
// kind missing from a row gets no reaction in Think, so a new case in a reaction needs its kind
// listed here as well.
KRArtificialMalignity::Reaction KRArtificialMalignity::DispatchOf(KRaIState state, KRsubstate substate, uint32_t kind) {
    auto in = [kind](std::initializer_list<uint32_t> kinds) { return std::find(kinds.begin(), kinds.end(), kind) != kinds.end(); };
    auto between = [kind](uint32_t a, uint32_t b) { return kind >= a && kind <= b; };
    switch (state) {
        case 0:
            if (substate == 4) return in({8, 11, 32}) ? Reaction::Calm : Reaction::None;
            return in({3, 6, 8, 14, 15, 30, 32, 37, 39}) ? Reaction::Calm : Reaction::None;
        case 1:
            return in({0, 1, 3, 4, 5, 8, 10, 11, 12, 13, 14, 15, 26, 29, 30, 31, 32, 35, 37, 39, 43, 44, 46})
                       ? Reaction::Calm
                       : Reaction::None;
        case 2:
            // Every kind reacts on duty but these: the patrol and post step
            // takes those without a reaction of their own.
            return in({2, 5, 22, 23, 25}) || kind > KRStimulus::kLastKind ? Reaction::None : Reaction::Calm;
        case 3:
            return between(0, 6) || in({8, 10, 11, 13, 14, 20, 22, 23, 24, 25, 26, 27, 29, 31, 32, 35, 36, 37, 39,
                                        40, 41, 42, 44, 45})
                       ? Reaction::Seeking
                       : Reaction::None;
        // Close to the row for state 3 but not equal: 12 and 30 are answered here and not there,
        // while 22, 40, 41, 42 and 45 are answered there and not here.
        case 4:
            return between(0, 6) || in({8, 10, 11, 12, 13, 14, 20, 23, 24, 25, 26, 27, 29, 30, 31, 32, 35, 36, 37, 39, 44})
                       ? Reaction::Suspicious
                       : Reaction::None;
        case 5:
            if (substate == 189) return in({3, 8, 18, 26, 38}) ? Reaction::Menacing : Reaction::None;
            if (substate >= 190 && substate <= 196)
                return in({0, 1, 3, 4, 5, 6, 8, 11, 18, 38}) ? Reaction::Menacing : Reaction::None;
            return Reaction::None;
        case 6: return in({0, 4, 5, 6, 11, 13, 14, 26, 39}) ? Reaction::LookingForHelp : Reaction::None;
        case 7: return in({0, 11, 13, 14, 22, 26, 37, 39, 44}) ? Reaction::Simulating : Reaction::None;
        case 8: return in({0, 1, 3, 4, 5, 8, 11, 14, 22, 26}) ? Reaction::Panicking : Reaction::None;
        case 9: return in({0, 2, 8, 19, 22, 26, 39, 44}) ? Reaction::Surrendering : Reaction::None;
        case 10:
            // In state 10 the substate alone decides, and each kind is passed on. Outside 151 to
            // 188 there is no reaction.
            if (substate >= 151 && substate <= 169) return Reaction::Fight;
            if (substate >= 170 && substate <= 188) return Reaction::Hunt;
            return Reaction::None;
        case 11:
            // This kind is answered in any substate of state 11. The other four need a substate
            // from 218 to 224.
            if (kind == 15) return Reaction::Berserk;
            return in({4, 5, 6, 8}) && substate >= 218 && substate <= 224 ? Reaction::Berserk : Reaction::None;
        default: return Reaction::None;
    }
}

// Hands the stimulus to the chosen reaction and returns its answer. For a fight the timer part
// goes first, and ThinkFight runs only if that part returns false.
bool KRArtificialMalignity::RunReaction(Reaction reaction, KRStimulus& stimulus) {
    switch (reaction) {
        case Reaction::Calm: return ThinkCalm(stimulus);
        case Reaction::Seeking: return ThinkSeeking(stimulus);
        case Reaction::Suspicious: return ThinkSuspicious(stimulus);
        case Reaction::Menacing: return ThinkMenacing(stimulus);
        case Reaction::LookingForHelp: return ThinkLookingForHelp(stimulus);
        case Reaction::Simulating: return ThinkSimulating(stimulus);
        case Reaction::Panicking: return ThinkPanicking(stimulus);
        case Reaction::Surrendering: return ThinkSurrendering(stimulus);
        // The fight's timer rows on the way to the decisions, then the rest.
        case Reaction::Fight: return ThinkFightTimer(stimulus) || ThinkFight(stimulus);
        case Reaction::Hunt: return ThinkHunt(stimulus);
        case Reaction::Berserk: return ThinkBerserk(stimulus);
        case Reaction::None: break;
    }
    return true;
}
