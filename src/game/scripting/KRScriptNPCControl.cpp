// The script services that steer the NPCs: alert, AI state, attitude and
// levels, view cones and stares, the script lock, battle decisions, paths
// and posts, the level-wide alert figures, armies and who sees whom, the
// soldier lists, animal alerts and noises.
#include <cstdint>

#include "engine/QLError.h"
#include "game/actors/KRElementActorAnimal.h"
#include "game/level/KRElement.h"
#include "game/level/KREngine.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/scripting/KRScript.h"
#include "game/scripting/VMCoreCustom.h"
#include "game/spatial/KRposition.h"
#include "game/sprite/KRSprite.h"
#include "game/villain/KRArtificialMalignity.h"
#include "geometry/QLGeoVector2D.h"
#include "script/VMNativeStack.h"
#include "script/VMNativeTable.h"

namespace {
const char* const kSource = "game/scripting/KRScriptNPCControl";

// The actor posture of the dead.
constexpr uint32_t kDeadPosture = 14;
// A distance of a soldier list at or past this counts as none.
constexpr uint16_t kFarthestSoldier = 65432;
// The AI's two conscious levels among its suspect levels: S and T.
constexpr int kFirstConsciousLevel = 0;
// Both constants index muwSuspectLevels, where the alert ids 100 and 101 of SetAIAlertStatus clear
// one level each.
constexpr int kSecondConsciousLevel = 1;
// Animal stimulus of an unlocked animal.
constexpr uint32_t kAnimalUnlocked = 6;

// The NPC a word names, or null with the message of its refusal: the first
// when the word names no element, the second when the element is no NPC.
KRElementActorNPC* ControlledNPC(int32_t handle, const char* invalid, const char* notNPC) {
    // The shared way in for most services below. It reports a refusal itself, so a caller only has
    // to return on null. The messages go through "%s" and are therefore printed as text, even if
    // one held a percent sign.
    KRElement* element = KRScript::FindElement(handle);
    if (element == nullptr) {
        QLError(false, kSource, __LINE__, "%s", invalid);
        return nullptr;
    }
    // The type is tested before the element is converted. A wrong type and a failed conversion
    // both end as null and share the second message.
    KRElementActorNPC* npc = KRElement::IsNPCType(element->mulType) ? KRElementActorNPCOf(element) : nullptr;
    if (npc == nullptr) QLError(false, kSource, __LINE__, "%s", notNPC);
    return npc;
}

// The NPC of a word that CheckActorNPC has let through.
KRElementActorNPC* CheckedNPC(int32_t handle, const char* service) {
    // The word is looked up again here, since the check answers only yes or no. Callers still test
    // for null, because the conversion may give it.
    if (!KRScript::CheckActorNPC(handle, service)) return nullptr;
    return KRElementActorNPCOf(KRScript::FindElement(handle));
}

// Takes null, so the result of a conversion can be passed straight in. Besides IsVillain the class
// itself must match, so a non-null result can be used as a KRArtificialMalignity without a further
// test.
KRArtificialMalignity* VillainBrainOf(KRElementActorNPC* npc) {
    return npc != nullptr && npc->IsVillain() ? dynamic_cast<KRArtificialMalignity*>(npc) : nullptr;
}

// Death is read from the sprite's posture, so an element without a sprite counts as not dead.
bool LiesDead(const KRElement* element) {
    return element->mpSprite != nullptr && element->mpSprite->mulPosture == kDeadPosture;
}

// The soldier of the list nearest to the NPC's map point (the distances
// truncated to 16 bits, the first on equal ones); null for none.
template <class List, class NPCOf>
KRElementActorNPC* NearestSoldier(const KRElementActorNPC* from, const List& list, NPCOf npcOf) {
    // The starting NPC can be null when it comes from mpRecentlySeeingActor. The list may hold
    // records or plain pointers; npcOf turns an entry of either sort into its NPC.
    if (from == nullptr || from->mpSprite == nullptr) return nullptr;
    const QLGeoPoint2D origin = from->mpSprite->mPositionMap;
    KRElementActorNPC* nearest = nullptr;
    // The search starts from the limit and takes only smaller distances, so a soldier at exactly
    // 65432 is not chosen. Whole numbers are compared: at 10.2 and 10.9 both soldiers count as 10,
    // and the earlier in the list wins.
    uint16_t best = kFarthestSoldier;
    for (const auto& entry : list) {
        KRElementActorNPC* soldier = npcOf(entry);
        // Entries without an NPC or a sprite have no map point to measure to and are passed over.
        if (soldier == nullptr || soldier->mpSprite == nullptr) continue;
        const QLGeoVector2D d = soldier->mpSprite->mPositionMap - origin;
        const auto distance = static_cast<uint16_t>(static_cast<int32_t>(d.Norm()));
        if (distance < best) {
            best = distance;
            nearest = soldier;
        }
    }
    return nearest;
}

// The alert of the figures over the level: calm, suspicious or alarmed.
uint32_t OverallOf(KRalert alert) {
    // Folds six alert values into three. 0, 1 and 2 stand for themselves, while 3, 4 and 5 count
    // as 1, so only alert 2 gives the highest figure. A value past the table counts as 0.
    static const uint32_t kOverall[6] = {0, 1, 2, 1, 1, 1};
    return alert < 6 ? kOverall[alert] : 0;
}

// Finds the highest figure among the living NPCs of one side. Living NPCs with alerts 0, 4 and 2
// count as 0, 1 and 2 and give 2; if the one with alert 2 is dead, the result is 1.
uint32_t OverallAlert(bool villains) {
    const KREngine* engine = KREngine::mpEngine;
    uint32_t overall = 0;
    if (engine == nullptr) return 0;
    // With villains false the side is every NPC that is not a villain. The dead are left out, so
    // an alert still stored in a dead NPC cannot keep the figure up.
    for (KRElementActorNPC* npc : engine->mlistNPC)
        if (npc != nullptr && npc->IsVillain() == villains && !LiesDead(npc) && OverallOf(npc->mulAlertStatus) > overall)
            overall = OverallOf(npc->mulAlertStatus);
    return overall;
}

// Stops at the first dead NPC of the side. Only NPCs still in mlistNPC are looked at, so one taken
// off that list no longer counts.
bool AnyDead(bool villains) {
    const KREngine* engine = KREngine::mpEngine;
    if (engine == nullptr) return false;
    for (KRElementActorNPC* npc : engine->mlistNPC)
        if (npc != nullptr && npc->IsVillain() == villains && LiesDead(npc)) return true;
    return false;
}
}  // namespace

// --- alert, state, attitude and levels ------------------------------------------------

bool KRScript::SetAIAlertStatus(int32_t npc, int32_t id) {
    // The script's ids are not the stored alerts: 0 to 3 pass unchanged, 4 becomes 5, and 100 and
    // 101 are 0 and 1 with a suspect level cleared as well. GetAIAlertStatus translates the other
    // way.
    KRElement* element = FindElement(npc);
    if (element == nullptr) {
        QLError(false, kSource, __LINE__, "Script Error: Trying to set alert state of an invalid actor element.");
        return false;
    }
    // Tested ahead of the NPC type so that a PC gets its own message instead of the general one
    // for a non-NPC.
    if (KRElement::IsPCType(element->mulType)) {
        QLError(false, kSource, __LINE__, "Script Error: Trying to set alert state of a PC.");
        return false;
    }
    KRElementActorNPC* actor = KRElement::IsNPCType(element->mulType) ? KRElementActorNPCOf(element) : nullptr;
    if (actor == nullptr) {
        QLError(false, kSource, __LINE__, "Script Error: Trying to set alert state of a non-NPC.");
        return false;
    }
    switch (id) {
        case 0:
        case 1:
        case 2:
        case 3: actor->SetAlertStatus(static_cast<KRalert>(id), false); return true;
        // Id 4 means stored alert 5, so no id here asks for stored alert 4. GetAIAlertStatus
        // matches this by reading 5 back as 4.
        case 4: actor->SetAlertStatus(5, false); return true;
        // Sets the same alert as id 0 and then clears the first conscious level, which a plain 0
        // does not touch here.
        case 100:
            actor->SetAlertStatus(0, false);
            actor->muwSuspectLevels[kFirstConsciousLevel] = 0;
            return true;
        // The same as id 1, with the second conscious level cleared instead of the first.
        case 101:
            actor->SetAlertStatus(1, false);
            actor->muwSuspectLevels[kSecondConsciousLevel] = 0;
            return true;
        default:
            QLError(false, kSource, __LINE__, "Script Error: Trying to set an illegal alert state.");
            return false;
    }
}

int32_t KRScript::GetAIAlertStatus(int32_t npc) {
    const KRElementActorNPC* actor =
        ControlledNPC(npc, "Script Error: Trying to get alert state of an invalid actor element.",
                      "Script Error: Trying to get alert state of a non-NPC.");
    if (actor == nullptr) return 0;
    // Turns stored alerts back into script ids: 5 reads as 4, and both 3 and 4 read as 3. A value
    // past the table reads as 0, the same answer a refused NPC gives, so 0 alone does not prove a
    // calm NPC.
    static const int32_t kScriptAlert[6] = {0, 1, 2, 3, 3, 4};
    return actor->mulAlertStatus < 6 ? kScriptAlert[actor->mulAlertStatus] : 0;
}

// The ids fall into three groups: some are open to every NPC, some to villains only, and the rest
// are refused with a reason. Accepted ids return inside the switch, so the report at the end is
// reached only with a refusal set.
bool KRScript::SetAIState(int32_t npc, int32_t id) {
    KRElementActorNPC* actor = ControlledNPC(npc, "Script Error: Trying to set AI state of an invalid actor element.",
                                             "Script Error: Trying to set AI state of a non-NPC.");
    if (actor == nullptr) return false;
    const char* refusal = nullptr;
    switch (id) {
        case 0:
        case 1:
        case 2:
        case 4:
        // Naming the class calls that version of SetAIState directly; an override in a derived
        // class would not run. Dropping the qualifier could change which code handles the script's
        // request.
        case 8: actor->KRArtificialIntelligence::SetAIState(static_cast<KRaIState>(id), false); return true;
        case 3:
        case 6:
        case 11:
            // States 3, 6 and 11 belong to villains. For other NPCs the id picks the message
            // below, and the NPC keeps its state.
            if (actor->IsVillain()) {
                actor->KRArtificialIntelligence::SetAIState(static_cast<KRaIState>(id), false);
                return true;
            }
            refusal = id == 3   ? "Script Error: Seeking not implemented for civilists"
                      : id == 6 ? "Script Error: Looking for help not implemented for civilists"
                                : "Script Error: Berzerking not implemented for civilists";
            break;
        // Id 12 goes through SetState with fixed values, not through SetAIState as the others do.
        // GetAIState never answers 12, so a script cannot read this id back.
        case 12: actor->SetState(2, 149); return true;
        case 5: refusal = "Script Error: Menacing state cannot be set by script. (Menace whom?)"; break;
        case 7: refusal = "Script Error: Simulating is not implemented."; break;
        case 9: refusal = "Script Error: Surrendering state cannot be set by script. (Surrender for whom?)"; break;
        case 10: refusal = "Script Error: Attacking state cannot be set by script. (Attack whom?)"; break;
        default: refusal = "Script Error: Illegal AI substate"; break;
    }
    QLError(false, kSource, __LINE__, "%s", refusal);
    return false;
}

int32_t KRScript::GetAIState(int32_t npc) {
    const KRElementActorNPC* actor =
        ControlledNPC(npc, "Script Error: Trying to get AI state of an invalid actor element.",
                      "Script Error: Trying to get AI state of a non-NPC.");
    if (actor == nullptr) return 0;
    // Only states 0 to 11 are reported. A higher stored value reads as 0, which is also the answer
    // for a refused NPC.
    return actor->mulAIState < 12 ? static_cast<int32_t>(actor->mulAIState) : 0;
}

// Which attitudes are allowed depends on the side: a villain may have 1, 2 or 4, another NPC 0, 1,
// 3 or 4. A refused value leaves the old attitude in place.
bool KRScript::SetAIAttitude(int32_t npc, int32_t attitude) {
    KRElementActorNPC* actor = ControlledNPC(npc, "Script Error: Trying to set attitude of an invalid actor element.",
                                             "Script Error: Trying to set attitude of a non-NPC.");
    if (actor == nullptr) return false;
    const char* refusal = nullptr;
    // The range is tested first, so the later branches choose only among 0 to 4. The first branch
    // that matches supplies the message.
    if (attitude < 0 || attitude > 4)
        refusal = "Script Error: Trying to set illegal attitude.";
    else if (actor->IsVillain() && attitude == 0)
        refusal = "Script Error: Trying to set attitude of an enemy to 'friendly'. Real bandits are never friendly!";
    else if (actor->IsVillain() && attitude == 3)
        refusal = "Script Error: Trying to set attitude of an enemy to 'nervous'. Real bandits are never nervous!";
    else if (!actor->IsVillain() && attitude == 2)
        refusal = "Script Error: Trying to set attitude of a civilist to 'suspicious'. Use 'nervous' instead.";
    if (refusal != nullptr) {
        QLError(false, kSource, __LINE__, "%s", refusal);
        return false;
    }
    actor->mulAttitude = static_cast<uint32_t>(attitude);
    return true;
}

int32_t KRScript::GetAIAttitude(int32_t npc) {
    const KRElementActorNPC* actor =
        ControlledNPC(npc, "Script Error: Trying to get attitude of an invalid actor element.",
                      "Script Error: Trying to get attitude of a non-NPC.");
    if (actor == nullptr) return 0;
    // Attitudes above 4 read as 0. Since a refused NPC also gives 0, a villain reading 0 did not
    // get that value through SetAIAttitude.
    return actor->mulAttitude < 5 ? static_cast<int32_t>(actor->mulAttitude) : 0;
}

// One service for seven properties: id chooses the property and value is judged by that property's
// own rule. Ids 0 to 5 need a villain, id 6 works on any NPC.
bool KRScript::SetAILevel(int32_t npc, int32_t id, int32_t value) {
    KRElementActorNPC* actor = ControlledNPC(npc, "Script Error: Trying to set an AI level of an invalid actor element.",
                                             "Script Error: Trying to set an AI level of a non-NPC.");
    if (actor == nullptr) return false;
    // Keeps the id inside the table of refusals and the switch below. It is printed as unsigned,
    // so -1 appears in the message as 4294967295.
    if (id < 0 || id > 6) {
        QLError(false, kSource, __LINE__, "Script Error: Illegal ID %u for AI property", static_cast<unsigned>(id));
        return false;
    }
    KRArtificialMalignity* villain = VillainBrainOf(actor);
    // After this test villain is non-null for ids 0 to 5, and cases 3 and 4 rely on that. Id 6
    // never gets inside, so the six messages cover every id that can index them. A new villain
    // property needs a message here too.
    if (id != 6 && villain == nullptr) {
        static const char* const kCivilianRefusals[6] = {
            "Script Error: Trying to set tiredness for civilists.",
            "Script Error: Trying to make a civilist drunken.",
            "Script Error: Trying to make a civilist drunken.",
            "Script Error: Trying to set SOD of a civilist",
            "Script Error: Trying to set task priority of a civilist",
            "Script Error: Trying to set rider flag of a civilist",
        };
        QLError(false, kSource, __LINE__, "%s", kCivilianRefusals[id]);
        return false;
    }
    // Reading the value as unsigned lets one comparison cover both ends of a range: -1 becomes
    // 4294967295 and fails the test against 100 just as 101 does.
    const auto unsignedValue = static_cast<uint32_t>(value);
    switch (id) {
        case 0:
            if (unsignedValue > 100) {
                QLError(false, kSource, __LINE__, "Script Error: Illegal value %u for tiredness. (Must be in [0;100])",
                        unsignedValue);
                return false;
            }
            actor->SetTiredness(static_cast<uint8_t>(value));
            return true;
        case 1:
            if (unsignedValue > 100) {
                QLError(false, kSource, __LINE__,
                        "Script Error: Illegal value %u for blood alcohol. (Must be in [0;100])", unsignedValue);
                return false;
            }
            actor->SetBloodAlcohol(static_cast<uint8_t>(value));
            return true;
        case 2:
            // 255 is the most the one-byte counter can hold; without the test 256 would be stored
            // as 0.
            if (unsignedValue > 255) {
                QLError(false, kSource, __LINE__, "Script Error: Illegal value %u for tequila gulps.", unsignedValue);
                return false;
            }
            actor->mubDrinksLeft = static_cast<uint8_t>(value);
            return true;
        // Works as a switch: any value but 0 stores 100, so 1, 7 and -3 all have the same effect.
        case 3: villain->mubHobby = value != 0 ? 100 : 0; return true;
        case 4:
            // Both priorities get the same value, so the current one and the duty one agree after
            // the call. Only the low 16 bits are kept: 70000 is stored as 4464.
            villain->muwTaskPriority = villain->muwDutyTaskPriority = static_cast<uint16_t>(value);
            return true;
        // Only a positive value turns this on. A negative one turns it off, unlike id 3, where any
        // value but 0 counts.
        case 5: actor->mbMountedPatroller = value > 0 ? 1 : 0; return true;
        // Only id 6 can arrive here, since the other ids have their cases and the rest were
        // refused above. The value plays no part.
        default: actor->ResetAcousticalPCDetections(); return true;
    }
}

// --- view cones and where an NPC looks ---------------------------------------------------

bool KRScript::SetViewCone(int32_t npc, int32_t id) {
    // Most ids choose a cone type, but 12 to 14 act on the eyes or the cone factors instead and
    // leave the type alone. They are therefore tested before the table is used.
    KRElementActorNPC* actor = ControlledNPC(npc, "Script Error: Trying to set viewcone of an invalid actor element.",
                                             "Script Error: Trying to set viewcone of a non-NPC.");
    if (actor == nullptr) return false;
    // Turns script ids into cone types, which skip some numbers: id 6 gives 7, id 8 gives 10 and
    // id 15 gives 16. The -1 entries keep the places of ids 12 to 14, so that 15 still finds its
    // own entry.
    static const int32_t kConeTypes[16] = {0, 1, 2, 3, 4, 5, 7, 8, 10, 11, 13, 14, -1, -1, -1, 16};
    if (id == 12) {
        actor->CloseEyes();
    } else if (id == 13) {
        // The first factor is set, not multiplied, so repeating id 13 does not make it grow. The
        // second factor stays as it is.
        actor->mfViewConeFactors[0] = 1.3f;
    } else if (id == 14) {
        // Puts both factors at 1, which also undoes the 1.3 of id 13.
        actor->mfViewConeFactors[0] = actor->mfViewConeFactors[1] = 1.0f;
        actor->mbViewConeFactorsSet = 1;
    } else if (id >= 0 && id < 16 && kConeTypes[id] >= 0) {
        // The range is checked ahead of the table read in the same condition, so an id such as -1
        // or 16 never indexes the table and ends as illegal.
        actor->SetViewCone(kConeTypes[id]);
    } else {
        QLError(false, kSource, __LINE__, "Script Error: Illegal ID %u for viewcone", static_cast<unsigned>(id));
        return false;
    }
    return true;
}

// Word 0 clears the candidate, since shown then stays null. A word that names no NPC is reported
// and returns early, so a mistake keeps the earlier candidate and does not clear it.
void KRScript::EnableViewCone(int32_t npc) {
    KREngine* engine = KREngine::mpEngine;
    KRElementActorNPC* shown = nullptr;
    if (npc != 0) {
        shown = ControlledNPC(npc, "Script Error: Trying to enable view cone of invalid actor.",
                              "Script Error: Trying to enable view cone of non-NPC");
        if (shown == nullptr) return;
    }
    if (engine == nullptr) return;
    // There is one candidate for the whole level, so choosing an NPC replaces the one chosen
    // before.
    engine->mpWatchCandidate = shown;
}

// Three checks in turn: the NPC's word names an element, the target is listed in the script table,
// and the first element is an NPC. The view target is set only when all three hold.
void KRScript::StareActor(int32_t npc, int32_t element, bool turn) {
    if (FindElement(npc) == nullptr) {
        QLError(false, kSource, __LINE__,
                "Script Error: Trying to get stare actor command for an invalid actor element.");
        return;
    }
    KRElement* target = FindElement(element);
    // The target must be the element its own script index points to in marrayElement; one that
    // carries another's index is refused. A null target gets kNoScriptIndex, and the cast to
    // unsigned turns a negative index into a large one for the bound test below. That test must
    // come before the table read.
    const auto index = target != nullptr ? static_cast<uint16_t>(target->mwScriptIndex) : kNoScriptIndex;
    if (index >= marrayElement.Count() || marrayElement[index] != target) {
        QLError(false, kSource, __LINE__,
                "Script Error: Trying to get stare actor command for an invalid target actor element.");
        return;
    }
    // The first message can be empty because a word without an element has already been reported
    // and left the function.
    KRElementActorNPC* actor = ControlledNPC(npc, "", "Script Error: Trying to stare actor command for a non-NPC.");
    if (actor != nullptr) actor->SetViewTarget(target, turn);
}

void KRScript::StareLocation(int32_t npc, int32_t location, bool) {
    KRElementActorNPC* actor =
        ControlledNPC(npc, "Script Error: Trying to get stare location command for an invalid actor element.",
                      "Script Error: Trying to stare location command for a non-NPC.");
    if (actor == nullptr) return;
    // A line or a zone gives null here as well, so the NPC can be told to stare only at a point.
    const KRPointScript* point = KRScript::FindPoint(location);
    if (point == nullptr) {
        QLError(false, kSource, __LINE__, "Script Error: You tried to stare at an illegal location type");
        return;
    }
    actor->SetViewTarget(KRScript::PointPosition(*point), true);
}

// --- the script lock, battle decisions, paths and posts -------------------------------------

void KRScript::LockAI(int32_t actor, bool keepStimuli) {
    // Takes animals as well as NPCs, which keep their lock in different ways, so the kind of
    // element must be settled before a lock is set.
    KRElement* element = FindElement(actor);
    if (element == nullptr) {
        QLError(false, kSource, __LINE__, "Script Error: You tried to lock the AI of an illegal actor");
        return;
    }
    // The low three bits of the type mark an animal: 11 passes (11 & 7 is 3), 7 does not. If the
    // cast fails, the element goes on to the NPC test below.
    if (auto* animal = (element->mulType & 7) == 3 ? dynamic_cast<KRElementActorAnimal*>(element) : nullptr) {
        // For an animal the lock is only this flag, so keepStimuli has no bearing on it.
        animal->mbAILocked = 1;
        return;
    }
    KRElementActorNPC* npc = KRElement::IsNPCType(element->mulType) ? KRElementActorNPCOf(element) : nullptr;
    // Whatever is neither animal nor NPC ends here, so the message speaks of a PC for an object
    // too.
    if (npc == nullptr) {
        QLError(false, kSource, __LINE__, "Script Error: You tried to lock the AI of a PC.");
        return;
    }
    // The NPC does its own locking, and keepStimuli is handed on to it unchanged.
    npc->ScriptLockAI(keepStimuli);
}

void KRScript::UnlockAI(int32_t actor) {
    // The tests run in the same order as in LockAI, so an element that one takes as an animal is
    // taken as an animal by the other.
    KRElement* element = FindElement(actor);
    if (element == nullptr) {
        QLError(false, kSource, __LINE__, "Script Error: You tried to unlock the AI of an illegal actor");
        return;
    }
    if (auto* animal = (element->mulType & 7) == 3 ? dynamic_cast<KRElementActorAnimal*>(element) : nullptr) {
        // The flag is lowered first, so the animal already counts as unlocked when it gets its new
        // home and is told to think. Home comes before thinking, so that the thinking starts with
        // the new home in place.
        animal->mbAILocked = 0;
        animal->ThisIsYourNewHome();
        animal->Think(kAnimalUnlocked);
        return;
    }
    KRElementActorNPC* npc = KRElement::IsNPCType(element->mulType) ? KRElementActorNPCOf(element) : nullptr;
    if (npc == nullptr) {
        QLError(false, kSource, __LINE__, "Script Error: You tried to unlock the AI of a PC.");
        return;
    }
    // An NPC may be unlocked only while it is locked, so a second unlock is reported and
    // ScriptUnlockAI does not run again. Animals are not held to this: each unlock gives them a
    // new home and makes them think.
    if (npc->mbScriptLocked == 0) {
        QLError(false, kSource, __LINE__, "Script Error: You tried to unlock the AI a NPC which is not locked.");
        return;
    }
    npc->ScriptUnlockAI();
}

void KRScript::ForceBattleDecision(int32_t villain, int32_t id) {
    KRElement* element = FindElement(villain);
    if (element == nullptr) {
        QLError(false, kSource, __LINE__, "Script Error: You tried to force battle decision of an illegal actor");
        return;
    }
    // The type is tested before the element is converted, and VillainBrainOf then asks for the
    // class. Failing either gives null and the one message below.
    KRArtificialMalignity* brain =
        KRElement::IsVillainType(element->mulType) ? VillainBrainOf(KRElementActorNPCOf(element)) : nullptr;
    if (brain == nullptr) {
        QLError(false, kSource, __LINE__, "Script Error: You tried to force battle decisions of a non-Villain.");
        return;
    }
    // Ids 0 to 99 are one-shot forms of 100 to 199. Id 2 becomes 102, which picks kDecisions[2],
    // that is 9, with mbResetTactic raised; id 102 picks the same 9 with the flag down.
    const bool oneShot = id >= 0 && id < 100;
    const int32_t lasting = oneShot ? id + 100 : id;
    static const uint32_t kDecisions[8] = {7, 3, 9, 6, 5, 4, 8, 10};
    // 0 stays in place for id 199, and for its one-shot form 99, and means no forced decision from
    // the table.
    uint32_t decision = 0;
    if (lasting >= 100 && lasting <= 107)
        decision = kDecisions[lasting - 100];
    else if (lasting != 199) {
        // Everything but 100 to 107 and 199 is refused after the shift, so id 8, which became 108,
        // ends here. The message shows the id as the script gave it, and the villain keeps its
        // earlier decision.
        QLError(false, kSource, __LINE__, "Script Error: Illegal identifier %u for battle decision.",
                static_cast<unsigned>(id));
        return;
    }
    // Both fields are written together and only for an accepted id. Writing the flag each time
    // matters: a lasting decision must also lower a flag left by an earlier one-shot.
    brain->mulTactic = decision;
    brain->mbResetTactic = oneShot ? 1 : 0;
}

// Only the low 16 bits of the path number are passed on, so 65537 would arrive as 1.
void KRScript::AssignPath(int32_t npc, int32_t path) {
    KRElementActorNPC* actor = ControlledNPC(npc, "Script Error: Trying to set patrol path for invalid actor element.",
                                             "Script Error: Trying to set patrol path for non-NPC.");
    if (actor != nullptr) actor->AssignNewPatrolPath(static_cast<uint16_t>(path));
}

void KRScript::AssignPost(int32_t npc, int32_t location, int32_t value) {
    KRElementActorNPC* actor = ControlledNPC(npc, "Script Error: Trying to set post for invalid actor element.",
                                             "Script Error: Trying to set post for non-NPC.");
    if (actor == nullptr) return;
    // A word that is no point gives no post rather than a read through it.
    const KRPointScript* point = KRScript::FindPoint(location);
    if (point == nullptr) {
        QLError(false, kSource, __LINE__, "Script Error: AssignPost needs a point location.");
        return;
    }
    // The post gets a position built from the point's fields, so it does not need the script's
    // point to stay in the capped location storage.
    actor->AssignNewPost(KRScript::PointPosition(*point), static_cast<uint16_t>(value));
}

// --- the level-wide figures --------------------------------------------------------------

int32_t KRScript::GetOverallEnemyAlert() { return static_cast<int32_t>(OverallAlert(true)); }
// Covers every NPC that is not a villain, whatever else it is, because OverallAlert knows only the
// two sides.
int32_t KRScript::GetOverallCivilianAlert() { return static_cast<int32_t>(OverallAlert(false)); }
bool KRScript::IsAnyEnemyDead() { return AnyDead(true); }
bool KRScript::IsAnyCivilianDead() { return AnyDead(false); }

// --- armies and who sees whom ------------------------------------------------------------

void KRScript::JoinArmy(int32_t npc, int32_t army) {
    // The NPC is checked before the army number, and armies are 1 and 2 only. If either check
    // fails the soldier keeps its present army.
    KRElementActorNPC* soldier = CheckedNPC(npc, "JoinArmy");
    if (soldier == nullptr || !CheckInt(army, 1, 2, "JoinArmy")) return;
    soldier->muwArmy = static_cast<uint16_t>(army);
}

// Divides the villains by their place in marrayElement: those listed before the declaring NPC get
// army 1, those after it army 2. With villains in slots 3, 5 and 9 and the declaring NPC in slot
// 6, the first two join army 1 and the last army 2. Changing the order of the table therefore
// changes the sides.
void KRScript::DeclareWar(int32_t npc) {
    const KRElementActorNPC* declaring = CheckedNPC(npc, "DeclareWar");
    if (declaring == nullptr) return;
    uint16_t army = 1;
    for (KRElement* element : marrayElement) {
        // Compared before the villain test, so the change to army 2 happens at the declaring NPC's
        // slot even if it is not a villain.
        if (element == declaring) {
            army = 2;
            continue;
        }
        // The table can have empty slots, so null is tested before the type is read. Elements that
        // are not villains keep their army.
        if (element == nullptr || !KRElement::IsVillainType(element->mulType)) continue;
        if (KRElementActorNPC* villain = KRElementActorNPCOf(element)) villain->muwArmy = army;
    }
}

// A refused NPC gives 0, which JoinArmy and DeclareWar never assign, so it can be told from the
// armies 1 and 2.
int32_t KRScript::GetArmy(int32_t npc) {
    const KRElementActorNPC* soldier = CheckedNPC(npc, "GetArmy");
    return soldier != nullptr ? soldier->muwArmy : 0;
}

// Each argument is checked under its own label, so a refusal can be traced to the right one. The
// second is looked up only after the first has passed.
void KRScript::SetSoldierSeesSoldier(int32_t first, int32_t second, bool sees) {
    KRElementActorNPC* a = CheckedNPC(first, "SetSoldierSeesSoldier (argument 1)");
    if (a == nullptr) return;
    KRElementActorNPC* b = CheckedNPC(second, "SetSoldierSeesSoldier (argument 2)");
    if (b == nullptr) return;
    KRElementActorNPC::SetSoldierSeesSoldier(a, b, sees);
}

// The NPC is checked first and the army second, in the order of the arguments. The army number is
// narrowed to 16 bits only after it is known to be 1 or 2.
void KRScript::SetSoldierSeesArmy(int32_t npc, int32_t army, bool sees) {
    KRElementActorNPC* a = CheckedNPC(npc, "SetSoldierSeesArmy");
    if (a == nullptr || !CheckInt(army, 1, 2, "SetSoldierSeesArmy")) return;
    KRElementActorNPC::SetSoldierSeesArmy(a, static_cast<uint16_t>(army), sees);
}

void KRScript::SetArmySeesSoldier(int32_t army, int32_t npc, bool sees) {
    // Here the army is the first argument and so is checked first; with a bad army the NPC's word
    // is not looked up at all.
    if (!CheckInt(army, 1, 2, "SetArmySeesSoldier")) return;
    KRElementActorNPC* b = CheckedNPC(npc, "SetArmySeesSoldier");
    if (b == nullptr) return;
    KRElementActorNPC::SetArmySeesSoldier(static_cast<uint16_t>(army), b, sees);
}

void KRScript::SetArmySeesArmy(int32_t first, int32_t second, bool sees) {
    // The second army is checked only if the first has passed, so a call with two bad numbers
    // fails on argument 1. Nothing is set unless both are 1 or 2.
    if (!CheckInt(first, 1, 2, "SetArmySeesArmy (argument 1)") || !CheckInt(second, 1, 2, "SetArmySeesArmy (argument 2)"))
        return;
    KRElementActorNPC::SetArmySeesArmy(static_cast<uint16_t>(first), static_cast<uint16_t>(second), sees);
}

// 0 can mean that nobody is in sight or that the NPC was refused. A count above 0 gives the valid
// indexes for GetVisibleSoldier: 3 allows 0 to 2.
int32_t KRScript::GetNumberOfVisibleSoldiers(int32_t npc) {
    const KRElementActorNPC* soldier = CheckedNPC(npc, "GetNumberOfVisibleSoldiers");
    return soldier != nullptr ? soldier->mlistSeenSoldiers.Count() : 0;
}

// For an empty list the upper bound is -1, so the range 0 to -1 has no member and every index is
// refused. The index refers to the list as it is now; if the list has changed since the script
// asked for the count, the same index may name another soldier.
int32_t KRScript::GetVisibleSoldier(int32_t npc, int32_t index) {
    const KRElementActorNPC* soldier = CheckedNPC(npc, "GetVisibleSoldier");
    if (soldier == nullptr || !CheckInt(index, 0, soldier->mlistSeenSoldiers.Count() - 1, "GetVisibleSoldier"))
        return 0;
    return ElementWord(soldier->mlistSeenSoldiers[index].mpNPC, "GetVisibleSoldier");
}

// Uses the list of soldiers seen at present, not the one made by CreateListOfRecentlySeenSoldiers,
// so it needs no earlier call and does not disturb that list.
int32_t KRScript::GetNearestVisibleSoldier(int32_t npc) {
    const KRElementActorNPC* soldier = CheckedNPC(npc, "GetNearestVisibleSoldier");
    if (soldier == nullptr) return 0;
    return ElementWord(NearestSoldier(soldier, soldier->mlistSeenSoldiers,
                                      [](const KRsoldierInfo& info) { return info.mpNPC; }),
                       "GetNearestVisibleSoldier");
}

// Builds the one list that the recently-seen services below read. All scripts share it, so a call
// for a second NPC replaces the list of the first; a script should finish reading before the next
// one is made.
int32_t KRScript::CreateListOfRecentlySeenSoldiers(int32_t npc, int32_t window) {
    KRElementActorNPC* soldier = CheckedNPC(npc, "CreateListOfRecentlySeenSoldiers");
    if (soldier == nullptr) return 0;
    // Remembered so that GetNearestRecentlySeenSoldier knows whom to measure from. A refused NPC
    // has returned before this line, which leaves the former list and its actor together.
    mpRecentlySeeingActor = soldier;
    mlistRecentlySeenSoldiers.Destroy();
    // A soldier may stand in both the seen and the watched list, or more than once in the watched
    // one, so a pointer already listed is not added again. The count is thus of different
    // soldiers.
    const auto append = [](KRElementActorNPC* seen) {
        if (seen != nullptr && mlistRecentlySeenSoldiers.Find(seen) < 0) mlistRecentlySeenSoldiers.InsertLast(seen);
    };
    // Soldiers seen at present go in first and without a look at their tick, so they hold the
    // lowest indexes and belong to the list however small the window is.
    for (const KRsoldierInfo& info : soldier->mlistSeenSoldiers) append(info.mpNPC);
    // Without an engine the present is taken as tick 0, and then every watched entry passes the
    // test below.
    const uint32_t now = KREngine::mpEngine != nullptr ? KREngine::mpEngine->mulTick : 0;
    // A watched soldier is recent while its tick plus the window has not fallen behind the
    // present. With tick 900 and now 1000, a window of 200 gives 1100 and lets it in, one of 50
    // gives 950 and leaves it out; a window of exactly 100 still lets it in.
    for (const KRsoldierInfo& info : soldier->mlistWatchedSoldiers)
        if (info.mulTick + static_cast<uint32_t>(window) >= now) append(info.mpNPC);
    return mlistRecentlySeenSoldiers.Count();
}

// Reads the shared list as the last accepted CreateListOfRecentlySeenSoldiers left it; soldiers
// seen since then are not in it.
int32_t KRScript::GetNumberOfRecentlySeenSoldiers() { return mlistRecentlySeenSoldiers.Count(); }

int32_t KRScript::GetRecentlySeenSoldier(int32_t index) {
    // As in GetVisibleSoldier, an empty list makes the upper bound -1 and refuses every index, so
    // the read below always finds an entry.
    if (!CheckInt(index, 0, mlistRecentlySeenSoldiers.Count() - 1, "GetRecentlySeenSoldier")) return 0;
    return ElementWord(mlistRecentlySeenSoldiers[index], "GetRecentlySeenSoldier");
}

// Who is listed was settled when the list was made, but the distances are measured now: the result
// can change between two calls as the soldiers move. The entries are already NPC pointers, so the
// function passed in returns them as they are.
int32_t KRScript::GetNearestRecentlySeenSoldier() {
    return ElementWord(NearestSoldier(mpRecentlySeeingActor, mlistRecentlySeenSoldiers,
                                      [](KRElementActorNPC* seen) { return seen; }),
                       "GetNearestRecentlySeenSoldier");
}

// --- animal alerts and noises ------------------------------------------------------------

void KRScript::DefineAnimalAlert(int32_t animal, int32_t npc, int32_t event) {
    // Both words are looked up before either type is judged, so a word that names nothing is
    // reported ahead of a wrong kind of element.
    KRElement* beast = FindElement(animal);
    if (beast == nullptr) {
        QLError(false, kSource, __LINE__, "Script Error: Trying to define animal alert for invalid animal actor.");
        return;
    }
    KRElement* master = FindElement(npc);
    if (master == nullptr) {
        QLError(false, kSource, __LINE__, "Script Error: Trying to define animal alert for invalid master actor.");
        return;
    }
    // The same test for an animal as in LockAI: type bits first, then the cast, so a wrong class
    // ends as null.
    auto* alerting = (beast->mulType & 7) == 3 ? dynamic_cast<KRElementActorAnimal*>(beast) : nullptr;
    if (alerting == nullptr) {
        QLError(false, kSource, __LINE__, "Script Error: Trying to define animal alert with non-animal.");
        return;
    }
    // Any NPC may be the master, a villain or not.
    KRElementActorNPC* alerted = KRElement::IsNPCType(master->mulType) ? KRElementActorNPCOf(master) : nullptr;
    if (alerted == nullptr) {
        QLError(false, kSource, __LINE__, "Script Error: Trying to define animal alert with non-NPC master.");
        return;
    }
    // The pair is recorded in the level's engine, so without one nothing is kept. The event is cut
    // to its low 16 bits.
    if (KREngine::mpEngine != nullptr)
        KREngine::mpEngine->AddAnimalAlertInfo(alerting, alerted, static_cast<uint16_t>(event));
}

void KRScript::MakeNoise(int32_t location, int32_t id) {
    // Script ids run without gaps while the noise types skip some numbers: id 5 gives 5, id 6
    // gives 8, id 9 gives 13 and id 14 gives 18.
    static const uint32_t kNoiseTypes[15] = {0, 1, 2, 3, 4, 5, 8, 9, 10, 13, 14, 15, 16, 17, 18};
    const auto unsignedId = static_cast<uint32_t>(id);
    // As unsigned, -1 becomes 4294967295, so this one test refuses negative ids too. Its limit is
    // the last index of the table and has to grow with it.
    if (unsignedId > 14) {
        QLError(false, kSource, __LINE__, "Illegal noise ID %u", unsignedId);
        return;
    }
    const KRPointScript* point = KRScript::FindPoint(location);
    if (point == nullptr) {
        QLError(false, kSource, __LINE__, "Script Error: MakeNoise needs a point location.");
        return;
    }
    // The noise is given a type and a place but no element as its source, so a script can make one
    // where nobody stands.
    KRElementActorNPC::Noise(kNoiseTypes[unsignedId], KRScript::PointPosition(*point));
}

// --- natives -----------------------------------------------------------------------------

int32_t VMCoreCustom::ISetAIAlertStatus(VMNativeStack* stack) {
    // As in the other script files, the wrappers only fetch arguments by position and pass the
    // result on. A bool result becomes 1 or 0, so a script can test whether the setting was
    // accepted.
    return SetAIAlertStatus(stack->GetInt(0), stack->GetInt(1));
}
int32_t VMCoreCustom::IGetAIAlertStatus(VMNativeStack* stack) { return GetAIAlertStatus(stack->GetInt(0)); }
int32_t VMCoreCustom::ISetAIState(VMNativeStack* stack) { return SetAIState(stack->GetInt(0), stack->GetInt(1)); }
int32_t VMCoreCustom::IGetAIState(VMNativeStack* stack) { return GetAIState(stack->GetInt(0)); }
int32_t VMCoreCustom::ISetAIAttitude(VMNativeStack* stack) {
    return SetAIAttitude(stack->GetInt(0), stack->GetInt(1));
}
int32_t VMCoreCustom::IGetAIAttitude(VMNativeStack* stack) { return GetAIAttitude(stack->GetInt(0)); }
int32_t VMCoreCustom::ISetAILevel(VMNativeStack* stack) {
    // The order on the stack is NPC, property id, value; the value is fetched even for id 6, which
    // makes no use of it.
    return SetAILevel(stack->GetInt(0), stack->GetInt(1), stack->GetInt(2));
}
int32_t VMCoreCustom::ISetViewCone(VMNativeStack* stack) { return SetViewCone(stack->GetInt(0), stack->GetInt(1)); }
int32_t VMCoreCustom::IEnableViewCone(VMNativeStack* stack) {
    // The service has no result, so the 0 returned here does not tell the script whether the NPC
    // was accepted.
    EnableViewCone(stack->GetInt(0));
    return 0;
}
int32_t VMCoreCustom::IStareActor(VMNativeStack* stack) {
    StareActor(stack->GetInt(0), stack->GetInt(1), stack->GetBool(2));
    return 0;
}
int32_t VMCoreCustom::IStareLocation(VMNativeStack* stack) {
    StareLocation(stack->GetInt(0), stack->GetInt(1), stack->GetBool(2));
    return 0;
}
int32_t VMCoreCustom::IAssignPath(VMNativeStack* stack) {
    AssignPath(stack->GetInt(0), stack->GetInt(1));
    return 0;
}
int32_t VMCoreCustom::IAssignPost(VMNativeStack* stack) {
    AssignPost(stack->GetInt(0), stack->GetInt(1), stack->GetInt(2));
    return 0;
}
int32_t VMCoreCustom::ILockAI(VMNativeStack* stack) {
    // Argument 1 asks to keep the stimuli and is meant for NPCs; for an animal it changes nothing.
    LockAI(stack->GetInt(0), stack->GetBool(1));
    return 0;
}
int32_t VMCoreCustom::IUnlockAI(VMNativeStack* stack) {
    UnlockAI(stack->GetInt(0));
    return 0;
}
int32_t VMCoreCustom::IForceBattleDecision(VMNativeStack* stack) {
    ForceBattleDecision(stack->GetInt(0), stack->GetInt(1));
    return 0;
}
int32_t VMCoreCustom::IMakeNoise(VMNativeStack* stack) {
    MakeNoise(stack->GetInt(0), stack->GetInt(1));
    return 0;
}
int32_t VMCoreCustom::IGetOverallEnemyAlert(VMNativeStack*) { return GetOverallEnemyAlert(); }
int32_t VMCoreCustom::IGetOverallCivilianAlert(VMNativeStack*) { return GetOverallCivilianAlert(); }
int32_t VMCoreCustom::IIsAnyEnemyDead(VMNativeStack*) { return IsAnyEnemyDead(); }
int32_t VMCoreCustom::IIsAnyCivilianDead(VMNativeStack*) { return IsAnyCivilianDead(); }
int32_t VMCoreCustom::IJoinArmy(VMNativeStack* stack) {
    JoinArmy(stack->GetInt(0), stack->GetInt(1));
    return 0;
}
int32_t VMCoreCustom::IDeclareWar(VMNativeStack* stack) {
    DeclareWar(stack->GetInt(0));
    return 0;
}
int32_t VMCoreCustom::IGetArmy(VMNativeStack* stack) { return GetArmy(stack->GetInt(0)); }
int32_t VMCoreCustom::ISetSoldierSeesSoldier(VMNativeStack* stack) {
    SetSoldierSeesSoldier(stack->GetInt(0), stack->GetInt(1), stack->GetBool(2));
    return 0;
}
int32_t VMCoreCustom::ISetSoldierSeesArmy(VMNativeStack* stack) {
    SetSoldierSeesArmy(stack->GetInt(0), stack->GetInt(1), stack->GetBool(2));
    return 0;
}
int32_t VMCoreCustom::ISetArmySeesSoldier(VMNativeStack* stack) {
    // The army comes first and the NPC second, the reverse of ISetSoldierSeesArmy. Both are plain
    // words, so the compiler would not notice a swap.
    SetArmySeesSoldier(stack->GetInt(0), stack->GetInt(1), stack->GetBool(2));
    return 0;
}
int32_t VMCoreCustom::ISetArmySeesArmy(VMNativeStack* stack) {
    SetArmySeesArmy(stack->GetInt(0), stack->GetInt(1), stack->GetBool(2));
    return 0;
}
int32_t VMCoreCustom::IGetNumberOfVisibleSoldiers(VMNativeStack* stack) {
    return GetNumberOfVisibleSoldiers(stack->GetInt(0));
}
int32_t VMCoreCustom::IGetVisibleSoldier(VMNativeStack* stack) {
    return GetVisibleSoldier(stack->GetInt(0), stack->GetInt(1));
}
int32_t VMCoreCustom::IGetNearestVisibleSoldier(VMNativeStack* stack) {
    return GetNearestVisibleSoldier(stack->GetInt(0));
}
int32_t VMCoreCustom::ICreateListOfRecentlySeenSoldiers(VMNativeStack* stack) {
    // The list's length stays with the service: the script asks for it.
    CreateListOfRecentlySeenSoldiers(stack->GetInt(0), stack->GetInt(1));
    return 0;
}
int32_t VMCoreCustom::IGetNumberOfRecentlySeenSoldiers(VMNativeStack*) { return GetNumberOfRecentlySeenSoldiers(); }
int32_t VMCoreCustom::IGetRecentlySeenSoldier(VMNativeStack* stack) {
    return GetRecentlySeenSoldier(stack->GetInt(0));
}
int32_t VMCoreCustom::IGetNearestRecentlySeenSoldier(VMNativeStack*) { return GetNearestRecentlySeenSoldier(); }
int32_t VMCoreCustom::IDefineAnimalAlert(VMNativeStack* stack) {
    DefineAnimalAlert(stack->GetInt(0), stack->GetInt(1), stack->GetInt(2));
    return 0;
}

// Each number must belong to the wrapper beside it and be used once over all the Register
// functions. The order of the rows here follows the numbers, not the order in which the wrappers
// are defined above.
void VMCoreCustom::RegisterNPCControlNatives(VMNativeTable& table) {
    table.Register({
        {9, IIsAnyCivilianDead, "IIsAnyCivilianDead"},
        {10, IIsAnyEnemyDead, "IIsAnyEnemyDead"},
        {11, IGetOverallEnemyAlert, "IGetOverallEnemyAlert"},
        {12, IGetOverallCivilianAlert, "IGetOverallCivilianAlert"},
        {48, ISetAIAlertStatus, "ISetAIAlertStatus"},
        {49, IGetAIAlertStatus, "IGetAIAlertStatus"},
        {50, ISetAIState, "ISetAIState"},
        {51, IGetAIState, "IGetAIState"},
        {52, ISetAIAttitude, "ISetAIAttitude"},
        {53, IGetAIAttitude, "IGetAIAttitude"},
        {54, ISetAILevel, "ISetAILevel"},
        {55, ISetViewCone, "ISetViewCone"},
        {56, IStareActor, "IStareActor"},
        {57, IStareLocation, "IStareLocation"},
        {58, IAssignPath, "IAssignPath"},
        {59, IAssignPost, "IAssignPost"},
        {60, ILockAI, "ILockAI"},
        {61, IUnlockAI, "IUnlockAI"},
        {62, IForceBattleDecision, "IForceBattleDecision"},
        {63, IMakeNoise, "IMakeNoise"},
        {135, IJoinArmy, "IJoinArmy"},
        {136, IDeclareWar, "IDeclareWar"},
        {137, IGetArmy, "IGetArmy"},
        {138, ISetSoldierSeesSoldier, "ISetSoldierSeesSoldier"},
        {139, ISetSoldierSeesArmy, "ISetSoldierSeesArmy"},
        {140, ISetArmySeesSoldier, "ISetArmySeesSoldier"},
        {141, ISetArmySeesArmy, "ISetArmySeesArmy"},
        {142, IGetNumberOfVisibleSoldiers, "IGetNumberOfVisibleSoldiers"},
        {143, IGetVisibleSoldier, "IGetVisibleSoldier"},
        {144, IGetNearestVisibleSoldier, "IGetNearestVisibleSoldier"},
        {145, ICreateListOfRecentlySeenSoldiers, "ICreateListOfRecentlySeenSoldiers"},
        {146, IGetNumberOfRecentlySeenSoldiers, "IGetNumberOfRecentlySeenSoldiers"},
        {147, IGetRecentlySeenSoldier, "IGetRecentlySeenSoldier"},
        {148, IGetNearestRecentlySeenSoldier, "IGetNearestRecentlySeenSoldier"},
        {163, IDefineAnimalAlert, "IDefineAnimalAlert"},
        {183, IEnableViewCone, "IEnableViewCone"},
    });
}
