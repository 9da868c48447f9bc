// The script services that change the characters and the NPCs at once:
// the counters that persist with a character, postures, freezing,
// switching an actor off, the action buttons, an NPC's path-walking
// style, the items Brannock and Tobin leave on the map, and the engine's
// character slots.
#include <array>

#include "engine/QLError.h"
#include "game/actors/KRElementActor.h"
#include "game/actors/KRElementActorHuman.h"
#include "game/characters/KRBrannock.h"
#include "game/characters/KRElementActorPC.h"
#include "game/characters/KRTobin.h"
#include "game/level/KRElement.h"
#include "game/level/KRElementActorPCInterface.h"
#include "game/level/KRElementObjectInterface.h"
#include "game/level/KREngine.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/objects/KRElementObject.h"
#include "game/objects/KRElementProjectile.h"
#include "game/scripting/KRScript.h"
#include "game/scripting/VMCoreCustom.h"
#include "game/session/KRGame.h"
#include "game/spatial/KRPointScript.h"
#include "game/sprite/KRSprite.h"
#include "script/VMNativeStack.h"
#include "script/VMNativeTable.h"

namespace {
// Goes to QLError with __LINE__, so that a report names the very refusal that raised it.
const char* const kItemsSource = "game/scripting/KRScriptCharacterItems";

// The gun whose ammunition property 11 counts.
constexpr uint16_t kItemsGatlingObject = 12;
// The per-character counters, ids 0 to 8: whose slot, which stock and the
// refusal's words.
struct ItemsCounter {
    // A pointer to a member of KREngine, not to a character: the table is a constant, while the
    // character behind the slot is read from the engine at each call. An entry therefore stays
    // right when the slot is emptied or filled again.
    KRElementActorPC* KREngine::*slot;
    // Handed as it stands to GetStock and SetStock of the owner's interface.
    KRpersistentProperty stock;
    // Fills the first %s of the refusal in ItemsOwner; owner fills the second.
    const char* what;
    const char* owner;
};
// The position in the table is the script's property id, so the order of the rows must not change:
// id 0 is Tobin's dynamite, id 4 Ysolde's cards, id 8 Quintaro's tequila. GetPersistentProperty
// also tests ids 5 and 6 by number, so those tests belong to the two Lirae rows. A further row
// would need the bound of 8 raised in both property services, and would take id 9.
const std::array<ItemsCounter, 9> kItemsCounters = {{
    {&KREngine::mpTobin, KRpropertyDynamite, "dynamite", "Tobin"},
    {&KREngine::mpPellam, KRpropertySniperBullets, "bullets", "Pellam"},
    {&KREngine::mpPellam, KRpropertyHeal, "healing dose", "Pellam"},
    {&KREngine::mpPellam, KRpropertyFlask, "flasks", "Pellam"},
    {&KREngine::mpYsolde, KRpropertyCard, "cards", "Ysolde"},
    {&KREngine::mpLirae, KRpropertyLumina, "lumina dose", "Lirae"},
    {&KREngine::mpLirae, KRpropertyPeanut, "peanuts", "Lirae"},
    {&KREngine::mpQuintaro, KRpropertyStone, "stones", "Quintaro"},
    {&KREngine::mpQuintaro, KRpropertyTequila, "tequila bottle", "Quintaro"},
}};

// Asks for the class and for the three low type bits together: a type of 0x17 passes, since 0x17 &
// 7 is 7, while a type of 3 fails. A null element gives null, because dynamic_cast of null is
// null. Nothing is reported here; each caller words its own refusal.
KRElementActorHuman* ItemsHuman(KRElement* element) {
    auto* human = dynamic_cast<KRElementActorHuman*>(element);
    return human != nullptr && (element->mulType & 7) == 7 ? human : nullptr;
}

// The counter's character when the element is that character's slot.
KRElementActorPCInterface* ItemsOwner(KRElement* element, const ItemsCounter& counter) {
    // Without an engine the slot counts as empty, so both cases end in the same report.
    const KREngine* engine = KRScript::mpEngine;
    KRElementActorPC* slot = engine != nullptr ? engine->*counter.slot : nullptr;
    // The element must be the very one in the slot; being some player character is not enough.
    // Tobin's element with id 1 is refused, because id 1 looks in mpPellam. The cast brings both
    // pointers to the same base type before they are compared.
    if (slot == nullptr || static_cast<KRElement*>(slot) != element) {
        QLError(false, kItemsSource, __LINE__, "Script Error: Trying to set the number of %s of a non %s character.",
                counter.what, counter.owner);
        return nullptr;
    }
    // The stocks are reached through the interface, so callers get that instead of the bare slot.
    return KRElementActorPCInterfaceOf(slot);
}

// The gun is known by its object type as well as its class, so any other object on the map gives
// null, as a null element does. Callers report it in their own words for reading or writing.
KRElementObjectInterface* ItemsGatling(KRElement* element) {
    auto* object = dynamic_cast<KRElementObject*>(element);
    return object != nullptr && object->GetObjectType() == kItemsGatlingObject ? object : nullptr;
}

// The common body of the six character getters. An empty slot and a missing engine are both
// reported and answered with 0; name and pronoun only serve that report.
int32_t ItemsSlot(KRElementActorPC* KREngine::*slot, const char* name, const char* pronoun) {
    const KREngine* engine = KRScript::mpEngine;
    KRElementActorPC* character = engine != nullptr ? engine->*slot : nullptr;
    if (character == nullptr) {
        QLError(false, kItemsSource, __LINE__, "Script Error: %s is not present in this level, you cannot get %s",
                name, pronoun);
        return 0;
    }
    // Scripts hold elements as words, not pointers; this is the same kind of word that FreezeAll
    // makes and that FindElement turns back into an element.
    return KRScript::ElementWord(character, "GetCharacter");
}

// A point location on the map; anything else, or a point in no sector,
// is reported with the service's text.
const KRPointScript* ItemsPlace(int32_t location, const char* service) {
    const KRPointScript* point = KRScript::FindPoint(location);
    // The sector is required because ItemsPut copies it to the sprite; a point without one would
    // leave the item on the map in no sector.
    if (point == nullptr || point->mpSector == nullptr) {
        QLError(false, kItemsSource, __LINE__, "Script Error: In %s you supplied a wrong kind of location", service);
        return nullptr;
    }
    return point;
}

// Moves the sprite to the point, then copies the point's level and sector, and only at the end
// brings the item into play, so it is fully placed by then. Callers must have found both item and
// point beforehand, since references cannot carry a missing one, and the item must own a sprite.
void ItemsPut(KRElement& item, const KRPointScript& point) {
    KRSprite& sprite = *item.mpSprite;
    sprite.SetPositionMap(point);
    sprite.ComputePositionAll();
    sprite.muwLevel = point.muwLevel;
    sprite.mpSector = point.mpSector;
    item.mbInPlay = 1;
}
}  // namespace

// --- persistent properties -----------------------------------------------------------

int32_t KRScript::GetPersistentProperty(int32_t element, int32_t id) {
    // Ids 0 to 8 go through the counter table and ids 10 to 13 are read one by one. A refusal
    // gives -1, and so does an id without a reader, such as 9 or 14, though the latter is not
    // reported.
    KRElement* found = FindElement(element);
    if (found == nullptr) {
        QLError(false, kItemsSource, __LINE__, "Script Error: Trying to set the property of an invalid actor.");
        return -1;
    }
    // The range is tested before the cast to size_t, so a negative id cannot turn into a huge
    // index. Id 4, for instance, picks the fifth row: Ysolde's cards.
    if (id >= 0 && id <= 8) {
        const ItemsCounter& counter = kItemsCounters[static_cast<size_t>(id)];
        KRElementActorPCInterface* owner = ItemsOwner(found, counter);
        // ItemsOwner has already reported the mismatch, so no second message follows.
        if (owner == nullptr) return -1;
        // Lirae's doses and peanuts count only with their item in the level.
        if (id == 5 && !owner->HasSkillObject(KRskillItemLumina)) return 0;
        if (id == 6 && !owner->HasSkillObject(KRskillItemPeanut)) return 0;
        // For ids 5 and 6 this is reached only when the skill item is there; without it the answer
        // above is 0, not -1, as the owner is the right one and simply has nothing to count.
        return owner->GetStock(counter.stock);
    }
    switch (id) {
        case 10:
        case 12: {
            // Life points and concussion healing need the same human test; only the message and
            // the field read depend on the id.
            const KRElementActorHuman* human = ItemsHuman(found);
            if (human == nullptr) {
                QLError(false, kItemsSource, __LINE__, id == 10
                                                           ? "Script Error: Trying to get life points of a non-human."
                                                           : "Script Error: Trying to get concussion healing of a non-human.");
                return -1;
            }
            return id == 10 ? human->mswLifePoints : human->muwConcussionHealing;
        }
        case 11: {
            const KRElementObjectInterface* gun = ItemsGatling(found);
            if (gun == nullptr) {
                QLError(false, kItemsSource, __LINE__,
                        "Script Error: Trying to get the number of gattling ammo of a nongattling.");
                return -1;
            }
            // The gun's ammunition is the quantity of the object itself, the same value that
            // SetPersistentProperty writes for id 11.
            return gun->GetQuantity();
        }
        // Id 13 can be read but not written: SetPersistentProperty has no case for it and answers
        // false.
        case 13: {
            // The bullets a player character has left.
            const KRElementActorHuman* human = ItemsHuman(found);
            // Being human is not enough here; the type must pass IsPCType as well, and both
            // failures share one report.
            if (human == nullptr || !KRElement::IsPCType(found->mulType)) {
                QLError(false, kItemsSource, __LINE__,
                        "Script Error: unable to retrieve the amount of bullet from a non NPC.");
                return -1;
            }
            return human->muwNumberOfBullets;
        }
        // Unknown ids end here without a report, so a script sees only the -1.
        default:
            return -1;
    }
}

// Follows the same order as GetPersistentProperty: find the element, try the counter table, then
// the single properties. False stands for a refusal or for an id that cannot be written, such as 9
// or 13, and the latter is not reported.
bool KRScript::SetPersistentProperty(int32_t element, int32_t id, int32_t value) {
    KRElement* found = FindElement(element);
    if (found == nullptr) {
        QLError(false, kItemsSource, __LINE__, "Script Error: Trying to set the property of an invalid actor.");
        return false;
    }
    // Each property takes 16 bits, so the value is cut before any of them sees it: 70000 becomes
    // 4464 and -1 becomes 65535.
    const auto stored = static_cast<uint16_t>(value);
    if (id >= 0 && id <= 8) {
        const ItemsCounter& counter = kItemsCounters[static_cast<size_t>(id)];
        KRElementActorPCInterface* owner = ItemsOwner(found, counter);
        // The test of owner comes first, so SetStock is not called without one. SetStock's own
        // answer is passed on, so the right character can still yield false. The skill items that
        // the reader wants for ids 5 and 6 are not asked for here; a count set without the item
        // reads back as 0.
        return owner != nullptr && owner->SetStock(counter.stock, stored);
    }
    switch (id) {
        case 10:
        case 12: {
            KRElementActorHuman* human = ItemsHuman(found);
            if (human == nullptr) {
                QLError(false, kItemsSource, __LINE__, id == 10
                                                           ? "Script Error: Trying to set life points of a non-human."
                                                           : "Script Error: Trying to set concussion healing of a non-human.");
                return false;
            }
            // Life points are signed: a script's -1 was cut to 65535 above, and this cast makes it
            // -1 again. Concussion healing keeps the unsigned value.
            if (id == 10) human->mswLifePoints = static_cast<int16_t>(stored);
            else human->muwConcussionHealing = stored;
            return true;
        }
        case 11: {
            KRElementObjectInterface* gun = ItemsGatling(found);
            if (gun == nullptr) {
                QLError(false, kItemsSource, __LINE__,
                        "Script Error: Trying to set the number of gattling ammo of a nongattling.");
                return false;
            }
            // SetQuantity's outcome is not looked at, so true means only that the gun was found.
            gun->SetQuantity(stored);
            return true;
        }
        default:
            return false;
    }
}

// --- postures, freezing and switching off ---------------------------------------------

void KRScript::SetActorPosture(int32_t element, int32_t posture) {
    // An unknown element, a non-human and an id outside 0 to 17 are refused before anything
    // changes. Past these tests the switch sets the sprite's posture together with the matching
    // idle animation or wait action, and sets the concussion only where the posture calls for it.
    KRElement* found = FindElement(element);
    if (found == nullptr) {
        QLError(false, kItemsSource, __LINE__, "Script Error: Trying to set the posture of an invalid actor.");
        return;
    }
    KRElementActorHuman* human = ItemsHuman(found);
    if (human == nullptr) {
        QLError(false, kItemsSource, __LINE__, "Script Error: You can only set the posture of a human.");
        return;
    }
    // Passing this range does not mean the posture can be set: only 0, 2, 5, 7, 10, 14, 16 and 17
    // have a case. Posture 3 gets through here and is turned down by the default below.
    if (posture < 0 || posture > 17) {
        QLError(false, kItemsSource, __LINE__, "Script Error: Illegal ID %u for setting posture",
                static_cast<uint32_t>(posture));
        return;
    }
    // Either cast may give null, so the cases test npc and character before they use them.
    auto* npc = dynamic_cast<KRElementActorNPC*>(found);
    auto* character = dynamic_cast<KRElementActorPC*>(found);
    KRSprite& sprite = *human->mpSprite;
    // Waking means a concussion of 0. The upright cases call it; the lying postures 5 and 7 leave
    // the concussion as it is, and 17 sets one of its own.
    auto wake = [human]() { human->SetConcussionOfTheBrain(0, true); };
    switch (posture) {
        case 0:
            // Looks at the posture the human had until now, so it must run before mulPosture is
            // overwritten. Only an NPC that was lying announces its return.
            if (sprite.mulPosture == KRpostureLying && npc != nullptr) npc->InformEveryoneOnMyResurrection();
            // Also depends on the old posture. A player character lets go of the body while still
            // in the carrying posture, and standing is set after that. This path returns early and
            // does not touch the concussion.
            if (sprite.mulPosture == KRpostureCarrying) {
                if (character != nullptr) character->DropCorpseInstantly();
                sprite.mulPosture = KRpostureStanding;
                human->SetDefaultWaitAction(true);
                return;
            }
            sprite.mulPosture = KRpostureStanding;
            human->SetDefaultWaitAction(true);
            wake();
            return;
        case 2:
        case 10:
            // For 2 and 10 the script's id is itself the sprite's posture value, with no constant
            // in between, so these two ids hold only as long as the posture numbers stay the same.
            sprite.mulPosture = static_cast<uint32_t>(posture);
            human->SetDefaultWaitAction(true);
            wake();
            return;
        case 5:
            sprite.mulPosture = KRpostureLying;
            // The lying animation is set directly; SetDefaultWaitAction is left out here and in
            // the other lying cases.
            human->meIdleAnimation = 84;
            return;
        case 7:
            // Lying as a body: scripts read this back as posture 7.
            sprite.mulPosture = KRpostureLying;
            // The sprite's posture is the same as for 5, so the action state and the idle
            // animation carry the difference between lying and lying as a body.
            human->meActionState = 6;
            human->meIdleAnimation = 139;
            return;
        case 14: {
            sprite.mulPosture = KRpostureAtGatling;
            // At the gun the cart carries: a level's other carts and trains
            // do not count.
            const bool cart = mpEngine != nullptr && mpEngine->mpBigGattling != nullptr;
            if (cart) human->meIdleAnimation = 154;
            else human->SetDefaultWaitAction(true);
            wake();
            return;
        }
        case 16:
            sprite.mulPosture = KRpostureHeldPose;
            // Waking comes before the wait action here, the reverse of cases 0, 2, 10 and 14, so
            // the wait action is the last thing set.
            wake();
            human->SetDefaultWaitAction(true);
            return;
        case 17:
            // The human is stopped before being laid down, and only then gets a concussion of 300.
            human->Stop(5, false);
            sprite.mulPosture = KRpostureLying;
            human->meIdleAnimation = 211;
            human->SetConcussionOfTheBrain(300, true);
            // Sent last, when the NPC already lies there with its concussion, so whoever reacts
            // finds the finished state.
            if (npc != nullptr) {
                npc->ReceiveStimulus(17);
                npc->MyDearFriendsPleasePleaseDetectMe();
            }
            return;
        default:
            // Reached by ids within the range that have no case, such as 1 or 15. QLError gets
            // true as its first argument here, where the other refusals pass false.
            QLError(true, kItemsSource, __LINE__, "Script Error: Actually you cannot set posture %u",
                    static_cast<uint32_t>(posture));
            return;
    }
}

// Takes a script's word, so it serves scripts directly as well as FreezeAll. Setting the same flag
// twice changes nothing.
void KRScript::Freeze(int32_t element, bool flag) {
    KRElement* found = FindElement(element);
    if (found == nullptr) {
        QLError(false, kItemsSource, __LINE__, "Script Error: Trying to freeze invalid actor element.");
        return;
    }
    if (ItemsHuman(found) == nullptr) {
        QLError(false, kItemsSource, __LINE__, "Script Error: Trying to freeze a non-human. (Fried chicken not allowed)");
        return;
    }
    // NPCs and player characters each keep an mbFrozen of their own, so the class decides which
    // one is written. A human that is neither passes without a change or a report.
    if (auto* npc = dynamic_cast<KRElementActorNPC*>(found)) npc->mbFrozen = flag ? 1 : 0;
    else if (auto* character = dynamic_cast<KRElementActorPC*>(found)) character->mbFrozen = flag ? 1 : 0;
}

// Hands each element of the list to Freeze with the same flag, so whatever Freeze refuses, such as
// a horse or an object, is left alone here too.
void KRScript::FreezeAll(bool flag) {
    for (KRElement* element : marrayElement) {
        if (element == nullptr) continue;
        // Freeze expects a script's word, so the pointer is turned into one and looked up again
        // there.
        Freeze(ElementWord(element, "FreezeAll"), flag);
    }
}

// Works differently by class: a plain element is taken out of play, while an actor keeps mbInPlay
// and merely stops being selectable. True means the element was found.
bool KRScript::Deactivate(int32_t element) {
    KRElement* found = FindElement(element);
    if (found == nullptr) {
        QLError(false, kItemsSource, __LINE__, "Script Error: You tried to deactivate an illegal actor");
        return false;
    }
    auto* actor = dynamic_cast<KRElementActor*>(found);
    if (actor == nullptr) {
        found->mbInPlay = 0;
        return true;
    }
    actor->mbSelectable = 0;
    // A player character also loses its recorded quick actions; this comes before the icons are
    // cleaned up, so the clean-up sees them gone.
    if (auto* character = dynamic_cast<KRElementActorPC*>(found)) character->SetQuickActionSequence(nullptr);
    // Runs for every actor, not just player characters, and is skipped when there is no game
    // instance.
    if (KRGame::mpInstance != nullptr) KRGame::mpInstance->CleanUpQAIcon();
    return true;
}

// --- action buttons and path walking -------------------------------------------------

bool KRScript::SetActionAvailable(int32_t element, int32_t action, bool flag) {
    // An unknown element gives null from FindElement and stays null through the cast, so it shares
    // one refusal with elements that are not player characters.
    auto* character = dynamic_cast<KRElementActorPC*>(FindElement(element));
    if (character == nullptr) {
        QLError(false, kItemsSource, __LINE__,
                "Script Error: Trying to set the availability of an actor who is not a playable one");
        return false;
    }
    // Guards the array access below; kActions itself is already one too many.
    if (action < 0 || action >= KRElementActorPC::kActions) {
        QLError(false, kItemsSource, __LINE__,
                "Script Error: Trying to set the availability of an action that doesn't exist");
        return false;
    }
    character->marrayActionAvailable[action] = flag ? 1 : 0;
    // Raised on every successful call, even when the button already had that state. Without an
    // engine the new state is still stored and the answer is still true.
    if (mpEngine != nullptr) mpEngine->mbActionAvailabilityChanged = 1;
    return true;
}

bool KRScript::IsActionAvailable(int32_t element, int32_t action) {
    const auto* character = dynamic_cast<const KRElementActorPC*>(FindElement(element));
    if (character == nullptr) {
        QLError(false, kItemsSource, __LINE__,
                "Script Error: Trying to set the availability of an actor who is not a playable one");
        return false;
    }
    // The bounds are tested first, so the array is not read with a bad index. An action that does
    // not exist is simply not available, without the report that SetActionAvailable makes for it.
    return action >= 0 && action < KRElementActorPC::kActions && character->marrayActionAvailable[action] != 0;
}

void KRScript::SetPathWalkingStyle(int32_t element, int32_t style) {
    KRElement* found = FindElement(element);
    if (found == nullptr) {
        QLError(false, kItemsSource, __LINE__,
                "Script Error: Trying to set path walking style of an invalid actor element.");
        return;
    }
    // Only NPCs carry a walking style; a player character is refused like any other element.
    auto* npc = dynamic_cast<KRElementActorNPC*>(found);
    if (npc == nullptr) {
        QLError(false, kItemsSource, __LINE__, "Script Error: Trying to set path walking style of a non-NPC.");
        return;
    }
    // Only the four styles exist; another is refused, the style kept.
    if (style < 0 || style > 3) {
        QLError(false, kItemsSource, __LINE__, "Script Error: Trying to set path walking style %d, which is no style.",
                style);
        return;
    }
    // Styles 0, 1 and 2 are stored as they are, but 3 is stored as 8192, so code that reads the
    // field must compare with 8192 for the fourth style. The range test above makes the cast to 16
    // bits lossless.
    npc->muwPathWalkingStyle = static_cast<uint16_t>(style == 3 ? 8192 : style);
}

// --- items on the map ----------------------------------------------------------------

bool KRScript::CallKnife() {
    // The engine is tested in the same expression, so a brannock that is not null also vouches for
    // mpEngine in the loop below.
    auto* brannock = mpEngine != nullptr ? dynamic_cast<KRBrannock*>(mpEngine->mpBrannock) : nullptr;
    // A missing Brannock or knife is a plain false without a report, and nothing has changed by
    // then.
    if (brannock == nullptr || brannock->mpKnife == nullptr) return false;
    // The knife leaves the map, goes back to its owner, and is then taken from any NPC it is stuck
    // in, so that it is not in two places at once.
    KRElementOf(brannock->mpKnife)->mbInPlay = 0;
    brannock->mubHasKnife = 1;
    for (KRElementActorNPC* npc : mpEngine->mlistNPC)
        if (npc != nullptr && npc->HasKnifeStuck()) npc->SetKnife(nullptr);
    return true;
}

// The location is checked first, so a bad one is reported even in a level without Tobin. A missing
// Tobin or snake only gives false. Nothing is changed until all these tests have passed.
bool KRScript::PutSnakeOnMap(int32_t location) {
    const KRPointScript* point = ItemsPlace(location, "PutSnakeOnMap");
    if (point == nullptr) return false;
    auto* tobin = mpEngine != nullptr ? dynamic_cast<KRTobin*>(mpEngine->mpTobin) : nullptr;
    if (tobin == nullptr || tobin->mpSnake == nullptr) return false;
    // Tobin gives up the snake as it goes onto the map. Whether he still had it is not asked, so a
    // second call just moves a snake that already lies there.
    tobin->mubHasSnake = 0;
    ItemsPut(*tobin->mpSnake, *point);
    return true;
}

// The same steps as PutSnakeOnMap, with Brannock as the owner: place, owner and item are tested
// before the first change.
bool KRScript::PutWatchOnMap(int32_t location) {
    const KRPointScript* point = ItemsPlace(location, "PutWatchOnMap");
    if (point == nullptr) return false;
    auto* brannock = mpEngine != nullptr ? dynamic_cast<KRBrannock*>(mpEngine->mpBrannock) : nullptr;
    if (brannock == nullptr || brannock->mpWatch == nullptr) return false;
    // Cleared together with the placing, so the watch is not counted as carried while it lies on
    // the map; a repeated call moves it.
    brannock->mubHasWatch = 0;
    ItemsPut(*brannock->mpWatch, *point);
    return true;
}

// --- the character slots ------------------------------------------------------------

int32_t KRScript::GetBrannock() { return ItemsSlot(&KREngine::mpBrannock, "Brannock", "him"); }
// The getters differ only in the slot and in the words of the report. A script should compare the
// result with 0 before using it as an element.
int32_t KRScript::GetTobin() { return ItemsSlot(&KREngine::mpTobin, "Tobin", "him"); }
int32_t KRScript::GetPellam() { return ItemsSlot(&KREngine::mpPellam, "Pellam", "him"); }
int32_t KRScript::GetYsolde() { return ItemsSlot(&KREngine::mpYsolde, "Ysolde", "her"); }
int32_t KRScript::GetQuintaro() { return ItemsSlot(&KREngine::mpQuintaro, "Quintaro", "him"); }
int32_t KRScript::GetLirae() { return ItemsSlot(&KREngine::mpLirae, "Lirae", "her"); }

// --- natives -------------------------------------------------------------------------

namespace {
// The natives here take their arguments from the stack by position, in the order of the service's
// parameters. A service without a result answers 0.
int32_t IItemsFreezeAll(VMNativeStack* s) {
    KRScript::FreezeAll(s->GetBool(0));
    return 0;
}
int32_t IItemsSetActorPosture(VMNativeStack* s) {
    KRScript::SetActorPosture(s->GetInt(0), s->GetInt(1));
    return 0;
}
int32_t IItemsGetBrannock(VMNativeStack*) { return KRScript::GetBrannock(); }
int32_t IItemsGetTobin(VMNativeStack*) { return KRScript::GetTobin(); }
int32_t IItemsGetPellam(VMNativeStack*) { return KRScript::GetPellam(); }
int32_t IItemsGetYsolde(VMNativeStack*) { return KRScript::GetYsolde(); }
int32_t IItemsGetQuintaro(VMNativeStack*) { return KRScript::GetQuintaro(); }
int32_t IItemsGetLirae(VMNativeStack*) { return KRScript::GetLirae(); }
// The bool turns into 1 or 0 on return; the other natives over bool services do the same.
int32_t IItemsDeactivate(VMNativeStack* s) { return KRScript::Deactivate(s->GetInt(0)); }
int32_t IItemsSetActionAvailable(VMNativeStack* s) {
    return KRScript::SetActionAvailable(s->GetInt(0), s->GetInt(1), s->GetBool(2));
}
int32_t IItemsIsActionAvailable(VMNativeStack* s) { return KRScript::IsActionAvailable(s->GetInt(0), s->GetInt(1)); }
int32_t IItemsSetPersistentProperty(VMNativeStack* s) {
    return KRScript::SetPersistentProperty(s->GetInt(0), s->GetInt(1), s->GetInt(2));
}
int32_t IItemsGetPersistentProperty(VMNativeStack* s) {
    return KRScript::GetPersistentProperty(s->GetInt(0), s->GetInt(1));
}
int32_t IItemsFreeze(VMNativeStack* s) {
    KRScript::Freeze(s->GetInt(0), s->GetBool(1));
    return 0;
}
int32_t IItemsSetPathWalkingStyle(VMNativeStack* s) {
    KRScript::SetPathWalkingStyle(s->GetInt(0), s->GetInt(1));
    return 0;
}
int32_t IItemsPutSnakeOnMap(VMNativeStack* s) { return KRScript::PutSnakeOnMap(s->GetInt(0)); }
int32_t IItemsPutWatchOnMap(VMNativeStack* s) { return KRScript::PutWatchOnMap(s->GetInt(0)); }
int32_t IItemsCallKnife(VMNativeStack*) { return KRScript::CallKnife(); }
}  // namespace

// Each row ties a number and a name to a function. The registered names lack the Items of the C++
// names, so the functions can be renamed without touching the scripts' side. The numbers do not
// collide with those of the globals, horse and kind natives; a new row must keep it so.
void VMCoreCustom::RegisterCharacterItemNatives(VMNativeTable& table) {
    table.Register({
        {13, IItemsFreezeAll, "IFreezeAll"},
        {28, IItemsSetActorPosture, "ISetActorPosture"},
        {29, IItemsGetBrannock, "IGetBrannock"},
        {30, IItemsGetTobin, "IGetTobin"},
        {31, IItemsGetPellam, "IGetPellam"},
        {32, IItemsGetYsolde, "IGetYsolde"},
        {33, IItemsGetQuintaro, "IGetQuintaro"},
        {34, IItemsGetLirae, "IGetLirae"},
        {42, IItemsDeactivate, "IDeactivate"},
        {44, IItemsSetActionAvailable, "ISetActionAvailable"},
        {45, IItemsIsActionAvailable, "IIsActionAvailable"},
        {46, IItemsSetPersistentProperty, "ISetPersistentProperty"},
        {47, IItemsGetPersistentProperty, "IGetPersistentProperty"},
        {64, IItemsFreeze, "IFreeze"},
        {130, IItemsSetPathWalkingStyle, "ISetPathWalkingStyle"},
        {149, IItemsPutSnakeOnMap, "IPutSnakeOnMap"},
        {150, IItemsPutWatchOnMap, "IPutWatchOnMap"},
        {159, IItemsCallKnife, "ICallKnife"},
    });
}
