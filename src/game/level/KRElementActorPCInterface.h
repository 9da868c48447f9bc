// What the level engine sets and reads of the player characters: the
// equipment the element factory links to them by kind, its counts and
// carried flags, and Lirae's animal; and what the tick and the state
// queries read (life, action flags, saved action, activity, bullets,
// stocks and skill objects). The characters lie above the level engine and
// implement this; KRElementActorPCInterfaceOf reaches it from a character
// pointer (defined in characters/).
#pragma once

#include <cstdint>

#include "game/level/KRpersistentProperty.h"

class KRrawInput;
class QLGeoBoundingBox2D;
class QLGeoPoint3D;

// The objects and carried items the skills test.
enum KRskillItem : uint16_t {
    KRskillItemWatch,      // Brannock
    KRskillItemKnife,      // Brannock
    KRskillItemScarecrow,  // Pellam
    KRskillItemFlask,      // Pellam
    KRskillItemDynamite,   // Tobin
    KRskillItemSnake,      // Tobin
    KRskillItemTNT,        // Tobin
    KRskillItemStone,      // Quintaro
    KRskillItemCard,       // Ysolde
    KRskillItemLumina,     // Lirae
    KRskillItemPeanut,     // Lirae
    KRskillItemAnimal,     // Lirae
};

class KRElement;
struct KRnoise;
class KRElementActorPC;
class KRSequence;

class KRElementActorPCInterface {
public:
    // The item kinds of the level file, 0x1101 to 0x1117.
    static constexpr uint16_t kFirstItemKind = 0x1101;
    static constexpr uint16_t kItemKinds = 0x17;

    KRElementActorPCInterface() = default;
    KRElementActorPCInterface(const KRElementActorPCInterface&) = delete;
    KRElementActorPCInterface& operator=(const KRElementActorPCInterface&) = delete;
    virtual ~KRElementActorPCInterface();

    // Kinds outside the item kinds are ignored.
    virtual void SetItem(uint16_t kind, KRElement* item) = 0;
    virtual void SetItemCount(uint16_t kind, uint16_t count) = 0;
    virtual void SetItemCarried(uint16_t kind, bool carried) = 0;
    virtual void SetSecondItem(KRElement* item) = 0;
    virtual void SetSecondCount(uint16_t count) = 0;
    // Lirae's animal, and her flag for having it.
    virtual void SetAnimal(KRElement* animal) = 0;
    // Ysolde creeps from when she is placed and whenever she steps onto
    // ground of a material; the others ignore it.
    virtual void SwitchCreepMode(uint32_t /*material*/) {}
    // The horse jump's points drawn as dots (the engine's jump preview).

    // What the engine reads.
    virtual int16_t GetLifePoints() const = 0;
    virtual bool IsUnconscious() const = 0;
    // Action flag 0 to 5; false for another number.
    virtual bool GetActionFlag(uint16_t flag) const = 0;
    // The action that was current when the character was deselected.
    virtual uint16_t GetSavedAction() const = 0;
    virtual void SetSavedAction(uint16_t action) = 0;
    // The kind of the current order, else the current animation.
    virtual uint32_t GetCurrentActivity() const = 0;
    virtual uint16_t GetLoadedBullets() const = 0;
    virtual uint16_t GetWeaponCapacity() const = 0;
    // The bullets of the Gatling gun the character mans; 0 without one.
    virtual uint16_t GetGatlingBullets() const = 0;
    // The character's own stocks; 0 and false for another character's.
    virtual uint16_t GetStock(KRpersistentProperty property) const = 0;
    virtual bool SetStock(KRpersistentProperty property, uint16_t value) = 0;
    // Whether the character has the object of a skill (its template or the
    // object it places), and whether it carries the item; false for
    // another character's.
    virtual bool HasSkillObject(KRskillItem item) const = 0;
    virtual bool IsSkillItemCarried(KRskillItem item) const = 0;
    // The object of a skill the character has (Tobin's snake and keg,
    // which a blast reaches); none for another character's.
    virtual KRElement* GetSkillObject(KRskillItem) const { return nullptr; }
    // The eye point for a posture.
    virtual void ComputeEyesPoint(QLGeoPoint3D& point, uint32_t posture) const = 0;
    // The character says a line (5: no path was found).
    virtual void HeroSpeaking(uint16_t line, uint16_t variant, uint16_t volume) = 0;
    // The selected character's outline, drawn after every element.
    virtual void ShowSelection(const QLGeoBoundingBox2D& view, float zoom) = 0;

    // What the selection operations read and set: the scripts' active
    // flag (an inactive character cannot be selected); the action state
    // (4: the firearm drawn); the actions switched off, always or only
    // while climbing or in a building (true then); the hidden outline
    // shown again from the start; the stored stand-up or crawl switch (0
    // none, 1 crawl, 2 stand up); and the gait switches and the stop that
    // player input asks for.
    virtual bool IsActive() const = 0;
    // What the noise display shows of a character: the noise it makes and
    // how far it stands from the edge of the material sector it is in.
    virtual const KRnoise* GetNoiseProduced() const { return nullptr; }
    virtual float GetDistanceToMaterialBoundary() { return 0.0f; }
    virtual uint32_t GetActionState() const = 0;
    virtual void DisableAllActions() = 0;
    virtual bool DisableActionsIfIsClimbingOrInBuilding() = 0;
    virtual void RestartHiddenOutline() = 0;
    virtual void SetStoredGaitSwitch(uint32_t gaitSwitch) = 0;
    virtual void SwitchToCrawling(bool drawWeapon) = 0;
    virtual void SwitchToWalking(bool drawWeapon) = 0;
    virtual void StopForPlayer(int32_t priority) = 0;
    // A recorded quick action and the seek that follows it, which an
    // object's click records; each replaces (and deletes) the one held.
    // False while Brannock is still gathering his shots.
    virtual bool SetQuickActionSequence(KRSequence* sequence) = 0;
    virtual void SetPostQuickSeekSequence(KRSequence* sequence) = 0;
    // The barrel the character hides in; none (only Lirae hides).
    virtual KRElement* GetHidingBarrel() const { return nullptr; }

    // The recorded quick action (a sequence or a stored gait switch):
    // whether there is one, firing it (the record gets the started or
    // failed byte) and discarding it.
    virtual bool HasQuickAction() const = 0;
    virtual void StartQuickAction(KRrawInput& input) = 0;
    virtual void AbortQuickAction() = 0;
    // The character mans a Gatling gun.
    virtual bool UsesGatling() const = 0;
};

// Null for null.
KRElementActorPCInterface* KRElementActorPCInterfaceOf(KRElementActorPC* character);
// The character as an element; null for null.
KRElement* KRElementOf(KRElementActorPC* character);
// The element as a player character; null for any other element.
KRElementActorPC* KRElementActorPCOf(KRElement* element);
