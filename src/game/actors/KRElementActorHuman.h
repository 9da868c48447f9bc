// Every person of a level: the player characters and the NPCs. The human
// layer adds life points, the concussion clock with knocking out and
// waking, riding, being carried as a body, the Gatling gun, buildings,
// the repulsive point it presents to others and the hidden outline's
// state; it translates the commands every person shares (blows, shots,
// blasts, crouching, surrendering) and weighs them against what runs.
#pragma once

#include <cstdint>
#include <optional>

#include "game/KRheroRemark.h"
#include "game/KRremark.h"
#include "game/actors/KRElementActor.h"
#include "game/actors/KRSequenceElement.h"
#include "game/sprite/KRspriteRenderingInfo.h"
#include "game/spatial/KRRepulsivePoint.h"
#include "geometry/QLGeoPoint3D.h"
#include "geometry/QLGeoVector3D.h"

class KRElementActorHorse;
class KRElementActorPC;
class KRElementObject;
class KRFirearm;
class KRSectorBuilding;

// From the middle of a lying body to its head, by facing direction; the
// feet lie at the opposite offset.
extern const float gpCrawlingOffsetsX[16];
extern const float gpCrawlingOffsetsY[16];

class KRElementActorHuman : public KRElementActor {
public:
    // Concussion: the most it holds, the floor of a carried body, the
    // level that knocks out and the most at which one wakes.
    static constexpr uint16_t kMaxConcussion = 300;
    static constexpr uint16_t kCarriedFloor = 30;
    static constexpr uint16_t kKnockOutLevel = 70;
    static constexpr uint16_t kWakeLevel = 29;
    // Damage of a dart: it takes exactly one life point.
    static constexpr uint16_t kDartDamage = 64870;
    // A sniper's hit: more than any life points.
    static constexpr uint16_t kSniperDamage = 12345;

    KRElementActorHuman();
    ~KRElementActorHuman() override = default;

    // Virtual operations of the lower layers, in slot order.
    bool Hourglass() override;
    float GetAverageSpeed() const override;
    bool Serialize(QLFile& file) override;
    void SendCondolationCard(KRSequenceElement* element) override;
    void ExecuteImmediately(KRSequenceElement* element) override;
    bool IsDangerousAsMenacer(KRElementActor* other) override;
    KRpriority DeterminePriority(KRSequenceElement* element) override;
    bool IsInMotion() override;
    void Translate(KRSequenceElement* element, KRcommand command) override;
    void GetTransitionFlags(KRSequenceElement* element, uint16_t& action, uint16_t& posture,
                            uint16_t& finalAction) override;
    bool MakeActionTransition(uint16_t flags, KRSequenceElement* element) override;
    bool MakePostureTransition(uint16_t flags, KRSequenceElement* element) override;
    void PostProcessPath(KRSequenceElement*) override {}
    bool HasUninterruptableWaitAction() override { return meIdleAnimation == 21; }

    // Virtual operations the human adds, in slot order.
    // The detection points (centre, head, feet) at the double scale.
    virtual void ComputeDetectionPointsLevel25(QLGeoPoint3D& centre, QLGeoPoint3D& head, QLGeoPoint3D& feet) const;
    // Shooting (KRElementActorHumanShoot.cpp). One trigger pull at an
    // element: whether the shot could hit (line of fire and range), not
    // whether a bullet hit. `special` picks the special skill (Pellam's
    // rifle).
    virtual bool Shoot(KRElement* target, const KRFirearm* firearm, bool special);
    // One trigger pull at a point: whether a bullet struck someone.
    virtual bool Shoot(const QLGeoPoint3D& point, const KRFirearm* firearm, bool special);
    // Whether a shot from the firing point would reach the element (or
    // the point) within the range.
    virtual bool CanShoot(KRElement* target, float range);
    virtual bool CanShoot(const QLGeoPoint3D& point, float range);
    virtual uint8_t GetShootingSkill() { return 100; }
    virtual uint8_t GetSpecialShootingSkill() { return 100; }
    // Leaves the Gatling gun: the gun stands where the gunner was and
    // takes his facing; nothing without a gun.
    virtual void StopGattlingUse();
    // Sets the concussion level, knocking out at 70 or more and waking at
    // 29 or less. `forcing` lets an NPC's level fall under the floor its
    // script holds.
    virtual void SetConcussionOfTheBrain(uint16_t level, bool forcing);
    virtual void SayRemark(KRremark /*remark*/, uint8_t /*flags*/) {}
    virtual void HeroSpeaking(uint16_t /*remark*/, uint16_t /*flags*/, uint16_t /*variant*/) {}
    virtual bool IsSnipering(bool /*special*/) { return false; }
    // Whether the element can still be carried out; `distance` asks for
    // the reach test.
    virtual bool CheckSequenceElementValidity(KRSequenceElement* element, bool distance);

    // character slots: what the orders reach of a playable character,
    // which overrides them; nothing for other humans.
    // One shot's heat on the character's weapon.
    virtual void IncrementWeaponHeat() {}
    // A character's weapon stance becomes the Gatling gun's as it takes one.
    virtual void SetGatlingStance(bool /*manning*/) {}
    // A villain's view angle shakes after a burst.
    virtual void ShakeViewAfterBurst() {}
    // The first body a carrier holds, behind which a second one is drawn.
    virtual KRElementActorHuman* GetCarriedBody() { return nullptr; }
    // A second body carried with the first (Quintaro's); none.
    virtual KRElementActorHuman* GetSecondCarriedBody() { return nullptr; }

    // One tick of an order, or of the idle animation without one: the
    // kinds every person plays; the others go to the actor's.
    int32_t Execute(KROrder* order) override;
    // A playable character says its jammed-weapon remark; Lirae and
    // other humans say nothing.
    void PlayJammedSound();
    // The body's rendering into the surface: edges and masks as a person's,
    // and in a shadow zone one colour, the level's shadow.
    KRspriteRenderingInfo BodyRenderingInfo(uint32_t surface, uint32_t flags) const;
    // One bullet with scatter toward the aim point (not exact: on 50 past
    // it): true for a blank firearm or a scatter bullet that struck
    // someone. A miss leaves an impact marker where it lands.
    bool ShootSingleBullet(const QLGeoPoint3D& aim, const KRFirearm* firearm, bool special, bool exact);
    // The hit chance in percent at a distance given as a share of the
    // range; kept in mubHitProbability (not a sniper's).
    uint8_t GetHitProbability(float relativeDistance, bool hard, bool special);
    // The human a bullet from `start` to `end` strikes, or none.
    KRElementActorHuman* CheckForBulletVictim(const QLGeoPoint3D& start, const QLGeoPoint3D& end);
    // One bullet's damage to the target at the present distance.
    uint16_t CalculateRandomColtDamage(KRElement* target, const KRFirearm* firearm);
    // The Gatling gun's range while manning one, else the firearm's.
    int16_t GetFirearmRange() const;
    // The gun manned as an element, and the ammunition left in it; none and
    // 0 without a gun.
    KRElement* GatlingElement() const;
    uint16_t GetGatlingAmmunition() const;

    // Buildings (KRElementActorHumanBuilding.cpp). The building tells the
    // human when it enters (the clean-up runs again) and leaves (villains
    // waiting for a character who leaves are told).
    void EnterBuilding(KRSectorBuilding* building) override;
    void LeaveBuilding() override;
    // The clean-up, once the human no longer walks: false when it already
    // ran or did not run now.
    bool MaybeCleanBuilding();
    // Stages the fight between the characters and the NPCs inside; true
    // when it did.
    bool CleanBuilding();
    // What the clean-up asks of those inside; the NPCs and the villains
    // fill them. The NPC's number among the NPCs inside; a stimulus of that
    // kind about a character; the villain's house battle begins; it waits
    // in the house battle.
    virtual void SetIndexInHouse(uint16_t /*index*/) {}
    virtual void ThinkOfIntruder(uint32_t /*kind*/, KRElement* /*who*/) {}
    virtual void BeginHouseBattle() {}
    virtual bool IsInHouseBattle() const { return false; }

    // What an NPC does at the end of a fall: an unconscious one asks the
    // others to notice it; and after a hurt fall, any NPC does. Nothing for
    // the other humans.
    virtual void FallEndNotices() {}
    virtual void NoticeMeAgain() {}

    // What the marker icons read.
    bool IsConcussed() const override { return mbUnconscious != 0; }
    uint16_t GetStunCountdown() const override { return muwConcussion; }
    // Over the actions of lying, crouching, being hit down and being
    // carried (unless the body lies as a body, action state 6).
    bool CanHaveUnconsciousStars() const override;
    // Body points (KRElementActorHumanBodyPoints.cpp). Each plain form
    // gives the double-scale values itself in the level drawn at twice
    // the scale; the Level25 forms always give them.
    // The eyes for a posture; 15 is the current one, above 15 the bare
    // position.
    void ComputeEyesPoint(QLGeoPoint3D& point, uint32_t posture) const;
    void ComputeEyesPointLevel25(QLGeoPoint3D& point, uint32_t posture) const;
    void ComputeFeetPoint(QLGeoPoint3D& point) const override;
    void ComputeFeetPointLevel25(QLGeoPoint3D& point) const;
    void ComputeBeltPoint(QLGeoPoint3D& point) const override;
    void ComputeBeltPointLevel25(QLGeoPoint3D& point) const;
    // The hand from the current frame's hand mark, or from the mark of an
    // animation's row for a direction. Carried (posture 6) or above 14,
    // the point keeps the height it came with.
    void ComputeHandPoint(QLGeoPoint3D& point) const;
    void ComputeHandPoint(QLGeoPoint3D& point, uint16_t direction, uint32_t animation, uint32_t posture) const;
    void ComputeHandPointLevel25(QLGeoPoint3D& point) const;
    void ComputeHandPointLevel25(QLGeoPoint3D& point, uint16_t direction, uint32_t animation,
                                 uint32_t posture) const;
    // Where shots leave; direction and animation change nothing.
    void ComputeFirearmPoint(QLGeoPoint3D& point) const;
    void ComputeFirearmPoint(QLGeoPoint3D& point, uint16_t direction, uint32_t animation, uint32_t posture) const;
    void ComputeFirearmPointLevel25(QLGeoPoint3D& point) const;
    void ComputeFirearmPointLevel25(QLGeoPoint3D& point, uint16_t direction, uint32_t animation,
                                    uint32_t posture) const;
    // Where the stars of unconsciousness circle.
    void ComputeStarsPoint(QLGeoPoint3D& point) const override;
    void ComputeStarsPointLevel25(QLGeoPoint3D& point) const;
    // Centre, head and feet: what bullets, shadow zones and sight test.
    void ComputeDetectionPoints(QLGeoPoint3D& centre, QLGeoPoint3D& head, QLGeoPoint3D& feet) const override;
    // The barrel a human hides in (posture 3): Lirae's, whose class fills
    // this; none for everybody else.
    virtual const KRElement* GetHidingBarrel() const { return nullptr; }
    bool IsUnconscious() const override { return mbUnconscious != 0; }
    bool IsRiding() const override { return mpHorse != nullptr; }

    // A conscious human whose level would pass 70 with that blow.
    bool WillLoseConsciousnessFrom(uint16_t blow) const;
    // One tick of the delayed blow (a blast's shock wave): at its end the
    // blow knocks the human out or adds to the concussion. A character's
    // tick runs it; an NPC's tick has its own.
    void CountDownDelayedBlow();
    // Riding (KRElementActorHumanRiding.cpp). Seats the human on the horse
    // at once (a level or an AI state starting with a rider).
    void SitOnHorse(KRElementActorHorse* horse);
    // Drawn just in front of the horse, or of the load it carries.
    void DrawOnHorse(KRElementActorHorse* horse);
    void RideHorse(bool) {}
    void StopRidingHorse() { meIdleAnimation = 16; }
    // A hit on a rider, settled before the horse takes it as command 43:
    // false for a hit of nothing, which goes no further.
    bool SettleRiderHit(KRSequenceElement* element);
    // Command 51's check: the horse near enough (with `distance`), saddled,
    // free and not awaited by someone else; the human then awaits it.
    bool CheckMount(KRSequenceElement* element, bool distance);
    // Shadow zones, hidden outline and repulsion (KRElementActorHumanShadow.cpp).
    // The night zone hiding the body, or none; the stored zone is kept
    // while neither the position nor the posture changed.
    uint32_t GetShadowZone() override;
    // The zone searched afresh, without the shortcuts (a night level's start).
    uint32_t InitializeShadowZone() override;
    // One tick of the outline's fading: 40 to 100 percent.
    void RefreshHulk();
    // The outline over the scenery while its countdown runs, or always
    // with `full` (at full opacity then).
    void ShowHulk(const QLGeoBoundingBox2D& view, float zoom, uint16_t maskLevel, uint16_t colour, bool full);
    // The drawing surface as last rendered onto the target: alpha-keyed
    // when the element asks for it, else copied.
    void BlitDrawSurface(uint32_t target, float zoom, const QLGeoBoundingBox2D& view);
    // A 2-pixel outline of the frame last rendered with its edge map,
    // drawn in the outline surface and blended over the target at `alpha`
    // percent (above 100 copied opaque). False when nothing was drawn.
    bool BlitOutline(uint32_t target, float zoom, const QLGeoBoundingBox2D& view, uint16_t colour, uint16_t alpha);
    // The human's own point, sized by its posture; none for the asker itself.
    void GetRepulsiveObjects(QLList<KRRepulsivePoint*>& points, QLList<KRRepulsiveLine*>& lines,
                             KRPositionInterface* asker) override;
    // The first shadow zone holding the detection points; none without one.
    uint32_t SearchShadowZone() const;
    // The posture of the last zone test.
    int32_t mslShadowZonePosture = -1;

    // A character picks up (or, with none, puts down) this body.
    void SetCarrier(KRElementActorPC* carrier);
    // Marks the body as blocking a door when it lies where one of the
    // grid's doors would be blocked; a flag already set stays.
    void DisableAnticollisionIffBlockingDoor();
    // The order's kind, else the idle animation.
    uint32_t GetCurrentAction() const;
    // Carried as a body (actions 108 to 110).
    bool IsBeingCarried() const;
    // Turns the attacks of playable characters on civilians into the
    // civilians' stimuli; nothing while there are no NPCs to tell.
    static void CheckIfViolationOfInternationalWar(KRElement* striker, KRElement* victim);
    // The element as a human (type bits 7), else none.
    static KRElementActorHuman* AsHuman(KRElement* element);

    uint16_t muwConcussion = 0;     // 0 to 300
    uint8_t mbUnconscious = 0;      // knocked out
    uint8_t mbHorseUseEnabled = 1;  // scripts switch it
    int16_t mswLifePoints = 666;    // 0 or less: dead
    KRElementActorHorse* mpHorse = nullptr;  // ridden or mounted; not owned
    KRElementActorPC* mpCarrier = nullptr;   // carrying this body; not owned
    KRElementObject* mpGattling = nullptr;   // the gun manned; not owned
    uint8_t mubGattlingBurstTicks = 0;
    KRSectorBuilding* mpBuilding = nullptr;  // the building it is inside; not owned
    uint8_t mbBuildingCleaned = 0;
    uint16_t muwNumberOfBullets = 0;
    KRFirearm* mpFirearm = nullptr;  // from the weapon catalogue; not owned
    KRRepulsivePoint mrepulsivePoint;
    // The hidden outline's showing.
    int32_t mslHulkTicksLeft = 0;
    uint32_t mulHulkTicksTotal = 0;
    int16_t mswHulkAlpha = 0;
    uint8_t mbHulkFading = 1;
    float mfHulkDuration = 1.0f;
    // Its death by a blow that carries the excuse does not lose the level.
    uint8_t mbDeathExcused = 0;
    uint16_t muwConcussionHealing = 4;  // scripts set it

protected:
    // The remark a playable character says when its weapon jams; none for
    // Lirae and other humans.
    std::optional<KRheroRemark> JammedWeaponRemark() const;
    // The damage bookkeeping of blows, shots and blasts: the life points
    // fall (not an immortal's), the damage counted shows as a number.
    void TakeDamage(uint16_t damage);
    void ShowDamage(uint16_t damage);

private:
    // Appends an order of that kind to the element; flag 3 cleared unless
    // `keepFlag3`.
    KROrder* AppendOrder(KRSequenceElement* element, uint32_t kind, bool keepFlag3 = false);
    // The goal direction toward the element's target, when it has one.
    void FaceTarget(const KRSequenceElement* element);
    void TranslateBlow(KRSequenceElement* element, KRcommand command);
    void TranslateStrike(KRSequenceElement* element);
    void TranslateShot(KRSequenceElement* element);
    void TranslateFire(KRSequenceElement* element);
    void TranslateConcussion(KRSequenceElement* element);
    void TranslateBlast(KRSequenceElement* element);
    void TranslatePunch(KRSequenceElement* element);
    void TranslateMount(KRSequenceElement* element);
    void TranslateDismount(KRSequenceElement* element);
    void TranslateBitten(KRSequenceElement* element, uint32_t posture);
    void TranslateCrouch(KRSequenceElement* element, uint32_t posture, bool own);
    void TranslateRiseFromCrouch(KRSequenceElement* element, uint32_t posture, bool own);
    void TranslateGetUp(KRSequenceElement* element, uint32_t posture);
    // Heard by the NPCs around.
    void Noise();
    // A shooter is no longer hidden in its shadow zone.
    void GiveAwayShadowZone();
    // Command 47 on the victim with the damage, launched alone.
    void LaunchBulletHit(KRElement* victim, uint16_t damage);
    // Shots at a script target or an object: whether the line is free.
    bool ShootAtThing(KRElement* target, const KRFirearm* firearm, bool special);

    // Order execution (KRElementActorHumanExecute.cpp).
    // One tick of animation `animation` in frame mode `mode`.
    int32_t Play(KROrder* order, uint32_t animation, uint32_t mode);
    // States posture/actionState when the animation began; the result passed on.
    int32_t SetStatesIfBegun(int32_t result, uint32_t posture, uint32_t actionState);
    // On a lift both directions take the lift's.
    void FaceLift();
    // The end of a move: states posture/0, then the door step. 3.
    int32_t HandOffWalk(uint32_t posture);
    // At the first tick of a fall at the big vehicle's gun: the vehicle
    // back in play, the gunner beside it.
    void FallFromBigGatling();
    // A walk (command 22) passes the door the sprite is at, or arrives
    // when this was its last order.
    void PassDoorOfWalk();
    // The goal direction toward the order's target (its 3D point copied
    // into the order) or the order's 3D point.
    void Aim(KROrder* order);
    // The shot at the action frame of a firing order.
    void FireAtActionFrame(KROrder* order);
    // The eyes for the current posture.
    QLGeoPoint3D EyesPoint() const;
    // The flight of a fall out of a lift: false outside a lift sector.
    bool TakeOffFromLift(uint32_t animation);
    int32_t ExecuteLiftMove(KROrder* order, uint32_t animation);
    int32_t ExecuteStepOntoLift(KROrder* order);
    int32_t ExecuteLiftStep(KROrder* order);
    int32_t ExecuteFireStanding(KROrder* order);
    int32_t ExecuteStandStill(KROrder* order);
    int32_t ExecuteKnockedDown(KROrder* order);
    int32_t ExecuteIdleAtGun(KROrder* order);
    int32_t ExecuteBlownAway(KROrder* order, bool dead);
    int32_t ExecuteHurtInLift(KROrder* order, bool dead);
    int32_t ExecuteSlap(KROrder* order);
    int32_t ExecuteWalk(KROrder* order);
    int32_t ExecuteHandsUp(KROrder* order);
    int32_t ExecuteHitStanding(KROrder* order);
    int32_t ExecuteHitLying(KROrder* order);
    int32_t ExecuteDrawFirearm(KROrder* order);
    int32_t ExecuteHurtFall(KROrder* order);
    int32_t ExecuteKilled(KROrder* order);
    int32_t ExecuteGetUp(KROrder* order);
    int32_t ExecuteWhirl(KROrder* order);
    int32_t ExecuteCrouchDown(KROrder* order);
    int32_t ExecuteCrouched(KROrder* order);
    int32_t ExecuteStandUp(KROrder* order);
    int32_t ExecuteCarried(KROrder* order, uint32_t kind);
    int32_t ExecuteStruckDownAtGun(KROrder* order);
    int32_t ExecuteLyingUnconscious(KROrder* order);
    int32_t ExecuteDrawAtGatling(KROrder* order);
    int32_t ExecuteShowOutline(KROrder* order);
    int32_t ExecuteHitWhileUnconscious(KROrder* order);
    int32_t ExecuteDieAtOnce(KROrder* order);
    int32_t ExecuteLieDownAgain(KROrder* order);
    // The Gatling gun (KRElementActorHumanGatling.cpp).
    void TranslateTakeGatling(KRSequenceElement* element);
    void GatlingNoise();
    // One tick's fire of the special firearm at the order's target or point.
    void GatlingVolley(KROrder* order, int16_t firearmId);
    int32_t ExecuteTakeGatling(KROrder* order);
    int32_t ExecuteGatlingBurst(KROrder* order);
    int32_t ExecuteBigGatlingBurst(KROrder* order);
    int32_t ExecuteHitAtGatling(KROrder* order);
    int32_t ExecuteWaitAtGatling(KROrder* order);
    int32_t ExecuteIdleManningGatling(KROrder* order);
    int32_t ExecuteStayBeside(KROrder* order);
    // Mounting, riding, getting off and being thrown: 15 to 21 and 114.
    int32_t ExecuteRiding(KROrder* order, uint32_t kind);
    int32_t ExecuteMount(KROrder* order);
    int32_t ExecuteFireFromSaddle(KROrder* order);
    int32_t ExecuteThrownOff(KROrder* order);
    int32_t ExecuteFailedMount(KROrder* order);

    // Body points at either scale.
    bool IsDoubleScale() const;
    // The lying body's offset factor: 1, 0.5 crawling compactly, 2 at
    // the double scale.
    float CrawlingFactor(bool doubleScale) const;
    // The map point of a hand mark (the sprite point plus the mark); no
    // mark without the row.
    QLGeoPoint2D HandMarkMap(uint16_t row) const;
    void EyesAt(QLGeoPoint3D& point, uint32_t posture, bool doubleScale) const;
    void FeetAt(QLGeoPoint3D& point, bool doubleScale) const;
    void BeltAt(QLGeoPoint3D& point, bool doubleScale) const;
    void HandAt(QLGeoPoint3D& point, uint16_t row, uint32_t posture, bool doubleScale) const;
    void FirearmAt(QLGeoPoint3D& point, uint32_t posture, bool doubleScale) const;
    void StarsAt(QLGeoPoint3D& point, bool doubleScale) const;
    void DetectionAt(QLGeoPoint3D& centre, QLGeoPoint3D& head, QLGeoPoint3D& feet, bool doubleScale) const;
    bool ReadRecord(QLFile& file, int32_t version);
    bool WriteRecord(QLFile& file, int32_t version);
};
