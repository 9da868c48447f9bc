// The base of the six player characters: what only a squad member has on
// top of the human. The six action flags the action bar and the scripts
// switch, the recorded quick action, the dodge-roll stance, the weapon's
// heat and jam, the horse jump's path, the footstep noise the NPCs hear,
// the remarks said lately, the selection highlight and the squad index;
// its level record, its start-of-level action, its saved record, dying
// and hits. Each character supplies its type bits, profile, firearm,
// number and remark timings. What the engine's tick and state queries
// read and the equipment the level file links go through
// KRElementActorPCInterface.
#pragma once

#include <cstdint>
#include <span>
#include <unordered_set>

#include "engine/QLList.h"
#include "game/actors/KRElementActorHuman.h"
#include "game/actors/KRpointTrajectory.h"
#include "game/characters/KRcharacterCommand.h"
#include "game/level/KRChange.h"
#include "game/level/KRElementActorPCInterface.h"
#include "game/level/KRnoise.h"
#include "geometry/QLGeoPoint2D.h"

class KRCharacterProfile;
class KRSequence;
class QLDisBox2D;

class KRElementActorPC : public KRElementActorHuman, public KRElementActorPCInterface {
public:
    // What the characters stab, punch, pick up or tie must stand nearer
    // than this (the larger of |dx| and |dy|).
    static constexpr float kReach = 40.0f;
    static constexpr uint16_t kActions = 6;
    // Bytes of the saved record before the human layer, without quick
    // action, seek follow-up and trajectory points.
    static constexpr int kRecordSize = 115;
    static constexpr int kNoiseRecordSize = 28;
    // The heat above which a weapon jams, whatever its catalogue says.
    static constexpr float kJamHeat = 1200.0f;
    // Start-of-level actions with a meaning of their own.
    static constexpr uint32_t kStartStanding = 0;
    static constexpr uint32_t kStartLying = 7;
    static constexpr uint32_t kStartMounted = 16;
    // The weapon stances.
    static constexpr uint32_t kStanceFirearm = 0;
    static constexpr uint32_t kStanceKneeling = 1;
    static constexpr uint32_t kStanceSniper = 3;
    static constexpr uint32_t kStanceGattling = 4;
    // The saved versions without the disabled-actions byte.
    static bool HasActionsDisabledByte(int32_t version) { return version < 256 || version > 263; }

    // Type bits 15, default order kind 0, active, 100 life points, the
    // outline colours; the immortality of the global options.
    KRElementActorPC();
    // The quick action, the seek follow-up and the trajectory points go
    // with it.
    ~KRElementActorPC() override;

    // Virtual operations of the lower layers.
    bool IsImmortal() const override { return mbImmortal != 0; }
    // Carrying a body (posture 11).
    bool IsTransporting() const override;
    bool IsDoubleTransporting() const override { return false; }
    uint16_t GetListIndex() const override { return mubListIndex; }
    // The sprite record (frame kind 0), bytes the game skips, the start
    // action; then the two work surfaces. A character built without its
    // profile or firearm is refused, naming what is missing.
    int LoadStateFromFile(QLRecordReader& record) override;
    // This layer's record, then the human's. False (reported) on a failed
    // transfer, a damaged record or a wrong end marker.
    bool Serialize(QLFile& file) override;
    // The recorded quick action forgets them too.
    void ForgetElements(const std::unordered_set<const KRElement*>& gone) override;
    // Every NPC's AI learns the character of this list position died, once
    // per death (a death order and the posture's change both call it); the
    // lower layers' Kill is not called.
    void Kill() override;
    bool IsObviouslyHostile() override;
    // Concussion by damage against life points; nothing when they sum to
    // 0 or less.
    void GotHit(uint16_t damage, KRElementActor* attacker, bool flag) override;
    // The profile's shooting skill (the human's without a profile).
    uint8_t GetShootingSkill() override;
    uint8_t GetSpecialShootingSkill() override;
    // Knocked out: deselected. Woken: gets up (default order kind 7).
    void SetConcussionOfTheBrain(uint16_t level, bool forcing) override;
    // The flags kept while the actions are off.
    void DisableAllActions() override;
    void ReEnableActions() override;

    // Virtual operations this class adds, in slot order.
    // The character's number 0-5: its speech bank and input-record slot.
    virtual uint16_t MyNumberIs() const = 0;
    // mchangeMouse as cursor 111.
    virtual const KRChange* DefaultActionFocus(KRElement* actor);
    // The level 0-100 shown while the player aims at the target, or the
    // point without one, for the engine's current action.
    virtual uint16_t CalculateShootingLevel(KRElement* target, const QLGeoPoint2D& point, uint16_t action,
                                            bool detailed);
    // 50 to 175 ticks, drawn from vardrand.
    virtual uint16_t GetFrameToWaitForSkirmish() const;
    // About half the time.
    virtual bool WillShootLiveTarget() const;
    virtual bool IsReallyCreeping() { return false; }
    virtual void DropCorpseInstantly() {}
    // Putting a carried body down (KRElementActorPCBodies.cpp). Whether
    // it may lie at the point: in a building anywhere; outside where the
    // grid frees a place for it lying, else crouched in the smaller
    // standing space (marked on its sprite), the point then the place's
    // centre. False, with the carrier's own point, when neither fits.
    bool IsCorpseDroppable(KRElementActorHuman* body, QLGeoPoint2D& point);
    // Lays the body down from the carrier's place, turned `turn` sixteenths
    // from his facing; it moves to the point at its next tick.
    void DropCorpse(KRElementActorHuman* body, const QLGeoPoint2D& point, uint16_t turn);
    // Where a carrier would put a body down: his sprite point plus the
    // drop row's point for his direction; his feet without the row.
    QLGeoPoint2D CarrierDropPoint() const;
    // Command 80 of a carrier: the drop at that point, where the body may
    // lie, always when inserted before another command or urgent (priority
    // 1 to 5); otherwise, or carrying nothing, the element fails.
    void TranslateDropBody(KRSequenceElement* element, bool own);
    // Carrying, the drop of the body goes before the element's own
    // orders; into the building through the element's door when the
    // posture word asks.
    void DropCarriedFirst(uint16_t flags, KRSequenceElement* element);
    // The start action of the level file, once the level is loaded.
    virtual void LastMinuteInitialization();
    // Ticks before a remark of 10 or more may be said again: the
    // character's own jammed-weapon remark may come again soon.
    uint16_t CalculateTimeToForbid(uint16_t remark) const;

    // The character's slot of the human.
    void IncrementWeaponHeat() override;
    void SetGatlingStance(bool manning) override { mulWeaponStance = manning ? kStanceGattling : kStanceFirearm; }

    // commands and orders (KRElementActorPCOrders.cpp): what the character
    // takes, at which priority and after which transitions, what its own
    // commands become and how its own orders play; the rest falls through
    // to the human.
    // A command whose row names an action bar slot that is off is
    // refused (fire and draw need slot 1); 88 ends at once with a remark.
    int Instruct(KRSequenceElement* element) override;
    // 171 says the remark of the element's value.
    void ExecuteImmediately(KRSequenceElement* element) override;
    // A reload that ends outside the roll stance stands the character up.
    void SendCondolationCard(KRSequenceElement* element) override;
    // The character's row, then this layer's, then the human's.
    KRpriority DeterminePriority(KRSequenceElement* element) override;
    void GetTransitionFlags(KRSequenceElement* element, uint16_t& action, uint16_t& posture,
                            uint16_t& finalAction) override;
    // Out of the roll's kneeling or lying first; no transition in posture 8.
    bool MakePostureTransition(uint16_t flags, KRSequenceElement* element) override;
    bool MakeActionTransition(uint16_t flags, KRSequenceElement* element) override;
    void Translate(KRSequenceElement* element, KRcommand command) override;
    int32_t Execute(KROrder* order) override;
    // Standing with the weapon drawn, by stance: kneeling (1) on the side
    // of the last roll, the Gatling's (4), the rifle's (3).
    uint32_t GetAimingIdleAnimation() const override;
    // Whether the element can still be carried out; `strict` adds the
    // reach tests.
    bool CheckSequenceElementValidity(KRSequenceElement* element, bool strict) override;
    // The weapon cools even when frozen; a frozen character does nothing
    // else. Immortals heal; the footsteps are heard.
    bool Hourglass() override;
    // Held at gunpoint: the menace stays while he keeps still and his
    // menacer menaces; any other order frees him and tells the menacer.
    void HeldAtGunpoint();

    // Disables the actions when climbing (postures 4 and 9) or standing in
    // a building sector; true then, also when they were already off.
    bool DisableActionsIfIsClimbingOrInBuilding() override;
    // The walking table's volume for the ground under the sprite.
    uint16_t GetWalkVolume() const;

    // Weapon heat: a tick of cooling; the heat for the gauge (at most
    // 1200); jammed; whether the weapon of the stance can fire.
    void DecrementWeaponHeat();
    uint16_t GetWeaponHeat() const;
    bool IsWeaponJammed() const { return mbWeaponJammed != 0; }
    bool IsWeaponOK() const;
    // The footstep noise of this tick, from the sprite and the order.
    void RefreshProducedNoise();
    // One step of turning toward the point; always true. A rider has the
    // horse turn instead.
    bool LookAt(const QLGeoPoint2D& point);

    // The jump onto a horse (KRElementActorPCJump.cpp): the velocity per
    // step of a flight over `d` rising to `height`; the flight's points
    // from the start (at most 50, the last at the landing); one tick of
    // the jump (order 119); the flight drawn as dots.
    static QLGeoVector3D ComputeInitialHorseJumpVelocity(const QLGeoVector3D& d, float height, float gravityFactor);
    static void ComputeTrajectoryHorseJump(QLList<KRpointTrajectory*>* list, const QLGeoPoint3D& start,
                                           const QLGeoPoint3D& landing, const QLGeoVector3D& velocity);
    int32_t PerformHorseJump(KROrder* order, uint32_t animation);
    // Empties the jump's points.
    void DeleteTrajectory();

    // What the engine sets and reads.
    void SetItem(uint16_t kind, KRElement* item) override;
    void SetItemCount(uint16_t kind, uint16_t count) override;
    void SetItemCarried(uint16_t kind, bool carried) override;
    void SetSecondItem(KRElement* item) override { mpSecondItem = item; }
    void SetSecondCount(uint16_t count) override { muwSecondCount = count; }
    void SetAnimal(KRElement* animal) override {
        mpAnimal = animal;
        mbHasAnimal = animal != nullptr;
    }

    int16_t GetLifePoints() const override { return mswLifePoints; }
    bool IsUnconscious() const override { return mbUnconscious != 0; }
    bool GetActionFlag(uint16_t flag) const override { return ActionAvailable(flag); }
    uint16_t GetSavedAction() const override { return muwSavedCurrentAction; }
    void SetSavedAction(uint16_t action) override { muwSavedCurrentAction = action; }
    uint32_t GetCurrentActivity() const override;
    uint16_t GetLoadedBullets() const override { return muwNumberOfBullets; }
    uint16_t GetWeaponCapacity() const override { return muwMagazineSize; }
    // The manned gun's own ammunition; none without a gun.
    uint16_t GetGatlingBullets() const override;
    // Each character answers its own stocks and skill objects.
    uint16_t GetStock(KRpersistentProperty) const override { return 0; }
    bool SetStock(KRpersistentProperty, uint16_t) override { return false; }
    bool HasSkillObject(KRskillItem) const override { return false; }
    bool IsSkillItemCarried(KRskillItem) const override { return false; }
    // The human's eyes, for what reaches a character through its interface.
    void ComputeEyesPoint(QLGeoPoint3D& point, uint32_t posture) const override;

    bool IsActive() const override { return mbSelectable != 0; }
    const KRnoise* GetNoiseProduced() const override { return &mnoiseProduced; }
    float GetDistanceToMaterialBoundary() override { return GetDistanceToBoundaryOfMaterialSector(); }
    uint32_t GetActionState() const override { return meActionState; }
    // The outline seen through walls starts again, fading out.
    void RestartHiddenOutline() override {
        mbHulkFading = 1;
        mfHulkDuration = 1.0f;
        mbSelectionShown = 0;
    }
    void SetStoredGaitSwitch(uint32_t gaitSwitch) override { mulPendingGaitSwitch = gaitSwitch; }
    void SwitchToCrawling(bool drawWeapon) override { MakeCrawling(drawWeapon); }
    void SwitchToWalking(bool drawWeapon) override { MakeWalking(drawWeapon); }
    void StopForPlayer(int32_t priority) override { Stop(priority, false); }

    // Whether the character's profile and firearm were found when it was
    // built.
    bool IsEquipped() const { return mpProfile != nullptr && mpFirearm != nullptr; }

    // Fields, in the order of the class's table.
    uint8_t mbActionsDisabled = 0;
    uint8_t marraySavedActionAvailable[kActions] = {};
    uint8_t marrayActionAvailable[kActions] = {1, 1, 1, 1, 1, 1};
    uint16_t muwSavedCurrentAction = 0;
    // What the NPC whose view cone is shown sees of the character.
    uint8_t mbSeenEyes = 0;
    uint8_t mbSeenBelt = 0;
    uint8_t mbSeenFeet = 0;
    uint8_t mbShowRollGhost = 0;  // draw the roll preview at the next refresh
    int16_t mswCurrentSpeech = -1;
    // Low 16 bits the remark, high 16 bits the ticks before it may come again.
    QLList<uint32_t> mlistRemarkMemory;
    uint16_t muwAfterimageTicks = 0;
    uint16_t muwAfterimageDuration = 0;
    QLGeoPoint2D mpointAfterimage{0.0f, 0.0f};
    bool LeaveAfterimage() override;
    void ShowTeleportSparkles() override;
    void PrepareDoorFade(float step) override;
    uint16_t muwQuickActionShots = 0;
    KRSequence* mpQuickActionSequence = nullptr;    // owned
    KRSequence* mpPostQuickSeekSequence = nullptr;  // owned
    // 0 none, 1 to crawling, 2 standing up (carried out as running).
    uint32_t mulPendingGaitSwitch = 0;
    uint8_t mbRollGhostSide = 0;
    QLGeoPoint2D mpointRollGhost{0.0f, 0.0f};
    uint16_t muwRollGhostDirection = 0;
    uint32_t mulWeaponStance = kStanceFirearm;
    uint8_t mbRollSide = 0;
    QLGeoPoint2D mpointBeforeRoll{0.0f, 0.0f};
    uint8_t mubJumpPhase = 0;
    uint16_t muwJumpSegmentTicks = 0;
    uint16_t muwJumpTicksToApex = 0;
    uint16_t muwJumpTicksAfterApex = 0;
    uint16_t muwJumpStepA = 0;
    uint16_t muwJumpStepB = 0;
    uint16_t muwJumpStepCountdown = 0;
    QLList<KRpointTrajectory*> mlistJumpTrajectory;  // owned
    uint8_t mbFrozen = 0;  // the tick only cools the weapon
    KRnoise mnoiseProduced;
    float mfWeaponHeat = 0.0f;
    uint8_t mbWeaponJammed = 0;
    KRChange mchangeMouse;
    uint8_t mbImmortal = 0;
    KRCharacterProfile* mpProfile = nullptr;  // the compendium's; not owned
    uint16_t muwMagazineSize = 0;
    uint8_t mbSelectionShown = 0;
    uint8_t mubListIndex = 0;
    // The NPCs have been told of this death. Not saved: a character read
    // back dead has been mourned already.
    uint8_t mbMourned = 0;
    uint32_t mulInitialAction = kStartStanding;

    // By kind - kFirstItemKind; not owned (the engine's arrays own them).
    KRElement* mapItem[kItemKinds] = {};
    uint16_t mauwItemCount[kItemKinds] = {};
    uint8_t mabItemCarried[kItemKinds] = {};
    KRElement* mpSecondItem = nullptr;
    uint16_t muwSecondCount = 0;
    KRElement* mpAnimal = nullptr;
    uint8_t mbHasAnimal = 0;

    // speech and drawing
    // Remark flags: cut into the line being said; say it though remembered.
    static constexpr uint16_t kSpeechInterrupt = 2;
    static constexpr uint16_t kSpeechForce = 4;
    static constexpr uint16_t kAnyVariant = 255;
    static constexpr uint32_t kSelectedFlag = 0x80000000u;

    // Says the remark unless remembered (without kSpeechForce), silenced
    // by the player's talkativeness, or cutting into a line (without
    // kSpeechInterrupt).
    void HeroSpeaking(uint16_t remark, uint16_t flags, uint16_t variant) override;
    bool CanHeroSay(uint16_t remark) const;
    // One tick of the remark memory.
    void RefreshHeroMouth();
    void SoundIsFinished(uint16_t remark) override;
    // How long a remark stays in the memory.
    uint16_t TimeToForbid(uint16_t remark) const;

    // quick actions (KRElementActorPCQuickAction.cpp)
    // Takes the recorded sequence (owned from now on). Brannock gathers up
    // to three shots into one quick action: false while he is still
    // gathering, true once the recording is complete. Climbing or in a
    // building, the actions are then disabled.
    bool SetQuickActionSequence(KRSequence* sequence) override;
    // The seek's follow-up; replaces (and deletes) the one held.
    void SetPostQuickSeekSequence(KRSequence* sequence) override;
    // Brannock's next recorded shot starts a new gathering.
    void ResetNumberOfQuickActionShots() { muwQuickActionShots = 3; }
    // Fires copies of the recording, each step checked again (Brannock's
    // refused shots are skipped). A step that cannot run keeps the
    // recording and sets the character's failed byte in the record; a
    // start sets its started byte.
    void StartQuickAction(KRrawInput& input) override;
    // Discards the recording, its markers and a pending gait switch.
    void AbortQuickAction() override;
    // The commands that bring the character back to its normal posture and
    // action state after the sequence, all in one step.
    void AppendPostureRecovery(KRSequence* sequence);
    bool HasQuickAction() const override { return mpQuickActionSequence != nullptr || mulPendingGaitSwitch != 0; }
    bool UsesGatling() const override { return mpGattling != nullptr; }

    // The change record when the frame has a sound, else null.
    const KRChange* Refresh(uint32_t surface, float zoom, const QLGeoBoundingBox2D& view, const KRrawInput& input,
                            uint32_t flags) override;
    // The selection outline over the character, after it is drawn.
    void ShowSelection(const QLGeoBoundingBox2D& view, float zoom) override;
    // The body's rendering record, which also notes a jump onto a horse.
    KRspriteRenderingInfo BodyRenderingInfo(uint32_t surface, uint32_t flags) const;
    const KRChange* MouseFocus(KRElement* actor) override;
    bool IsFocusable(const QLGeoPoint2D& point, KRElement* actor, KRfocus mode) const override;
    // Another squad member ordered onto this character: Pellam heals it,
    // Brannock and Quintaro pick it up. Always null.
    const KRChange* MouseClicked(KRrawInput& input, const QLGeoPoint2D& point, uint16_t flags,
                                 KRElement* actor) override;

protected:
    // The character's table of its own commands, read before this layer's.
    virtual std::span<const KRcharacterCommand> OwnCommands() const { return {}; }
    // Unconscious or dead, the character keeps only the elements of
    // priority 5 or less: true when the element is not one.
    bool KnockedOutFor(const KRSequenceElement* element) const;
    // The action bar's slot of an action is on.
    bool ActionAvailable(uint16_t flag) const { return flag < kActions && marrayActionAvailable[flag] != 0; }
    // A command whose action bar slot `flag` (-1: none) is off is refused:
    // the element fails with `reason`. True when refused.
    bool RefusedForItsSlot(KRSequenceElement* element, int flag, uint16_t reason);
    // A character's own order of the kind appended last to the element,
    // its first-tick flag cleared unless kept.
    static KROrder* AppendOwnOrder(KRSequenceElement* element, uint32_t kind, bool keepFirstTick = false);
    // The larger of |dx| and |dy| between the element's map point and the
    // character's is below the reach; false for none.
    bool WithinReach(const KRElement* element) const;
    // A vector's squared length with the screen's vertical axis counted
    // 1.33 times, as throws and mirrors measure.
    static float IsometricLengthSquared(const QLGeoVector3D& v);
    // Neither running order 108, 109 nor 110 (an actor on a shoulder).
    static bool IsNotCarried(KRElement* element);
    // The subclass's constructor: the profile of that ID from the
    // compendium, its firearm from the catalogue and a full magazine. A
    // missing one leaves the character unequipped, and its level record
    // is refused.
    void TakeEquipment(int32_t profileID);

private:
    bool ReadRecord(QLFile& file, int32_t version);
    bool WriteRecord(QLFile& file, int32_t version);
    void DeleteQuickActions();
    // Orders (KRElementActorPCOrders.cpp).
    // An order of the kind appended to the element; the point-given flag
    // cleared unless it carries a point.
    KROrder* AppendOrder(KRSequenceElement* element, uint32_t kind, bool redirected, bool withPoint = false);
    void TranslateFire(KRSequenceElement* element, bool redirected);
    void TranslateDraw(KRSequenceElement* element, bool own, bool redirected);
    void TranslateLieDown(KRSequenceElement* element, bool redirected);
    void TranslateRollBack(KRSequenceElement* element, bool redirected);
    bool CheckFire(KRSequenceElement* element);
    // Aims a firing order at its target or its 3D point.
    void AimAt(KROrder* order);
    // The shot at the action frame of kinds 8, 190 and 191. 0.
    int32_t FireShot(KROrder* order);
    int32_t ExecuteFire(KROrder* order, uint32_t animation, uint32_t posture, bool kneeling);
    int32_t ExecuteReload(KROrder* order, uint32_t animation, uint32_t posture);
    int32_t ExecuteRoll(KROrder* order, uint32_t kind);
    int32_t ExecuteOutline(KROrder* order);
    int32_t ExecuteStandingAnimation(KROrder* order, uint32_t kind);
    int32_t ExecuteDiveToLying(KROrder* order);
    int32_t ExecuteCrawl(KROrder* order);
    int32_t ExecuteStandUpFromLying(KROrder* order);
    int32_t ExecuteKneelingStance(KROrder* order, uint32_t kind);
    int32_t ExecuteCountedWaitLying(KROrder* order);
    int32_t ExecuteTurnLying(KROrder* order);
    // The bodies a carrier holds take its fade.
    void HandFadeToCarriedBodies();
    // 90: off the Gatling gun; the gun is released where he leaves it.
    int32_t ExecuteLeaveGatling(KROrder* order);
    void ReleaseGatling();
    // Whether the manned gun turns toward the point (not a question for
    // Quintaro, who carries his).
    bool GatlingCanTurnTo(const QLGeoPoint2D& point);
    // The second order of the running element; none.
    KROrder* NextOrderOfElement() const;
    // Command 84's check: the horse in play, free and not awaited by
    // another; the character then awaits it.
    bool CheckJumpOnto(KRSequenceElement* element);
    // Order 119: the jump onto the horse; order 232: the target horse
    // follows the ridden one.
    int32_t ExecuteHorseJump(KROrder* order);
    void ExecuteLetHorseFollow(KROrder* order);
    // The jump's steps: the horse told to catch the rider (once), and the
    // character set in the saddle at the landing.
    void TellHorseToCatch(KRElement* horse);
    void PlaceOnHorse(KRElementActorHorse* horse);
    // PerformHorseJump's steps and phases.
    void JumpNextSegment(KRElementActorHorse* horse);
    int32_t JumpTakeOff(KROrder* order, uint32_t animation, KRElementActorHorse* horse);
    int32_t JumpRising(KRElementActorHorse* horse);
    int32_t JumpFalling(KRElementActorHorse* horse);
    int32_t JumpMove();
    void JumpStepFrames(int times);
    void JumpLands(KRElementActorHorse* horse);
    // The character's name for reports.
    const char* Name() const;

    int32_t mlProfileID = 0;

    // speech and drawing
    // Renders the current frame into the first work surface.
    bool RenderFrame(const KRrawInput& input, uint32_t flags);
    // Blits the first work surface onto the target at `alpha` percent, or
    // as the element asks when `alpha` is above 100.
    void BlitFrame(uint32_t surface, float zoom, const QLGeoBoundingBox2D& view, uint32_t alpha);
    // Draws the sprite as it would be at `point`, blended at `alpha`.
    void DrawGhost(uint32_t surface, float zoom, const QLGeoBoundingBox2D& view, const QLGeoPoint2D& point,
                   uint32_t flags, uint32_t alpha, uint32_t animation);
    // The current order is one of the bodies' carrying kinds.
    bool IsBusyForFocus() const;

public:
    // The outline of the parts the watched NPC sees (seen-parts outline).
    // The lying body's boxes in frame pixels: 0 none, 1 or 2 boxes, or
    // the whole outline.
    static constexpr int kWholeOutline = 3;
    int SeenPartsBoxes(QLDisBox2D& first, QLDisBox2D& second) const;
    void ShowSeenParts(const QLGeoBoundingBox2D& view, float zoom);
    void ShowSelectionFade(const QLGeoBoundingBox2D& view, float zoom);
};
