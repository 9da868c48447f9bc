// The base of everything in a level that takes commands and moves by
// itself: people, animals and horses. It runs the command pipeline's end:
// it weighs a new sequence element against the one it runs, inserts the
// transitions the element needs, translates it into orders and switches
// the gait of what it runs. It holds the state other subsystems park on an
// actor (alerts, menaces, selection, the last hit chance, the seek and the
// railroad step-aside) and saves its layer of the element's record.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "engine/QLList.h"
#include "game/KRcommand.h"
#include "game/level/KRElement.h"
#include "game/sound/KRElementActorInterface.h"
#include "game/spatial/KRActorInterface.h"
#include "geometry/QLGeoPoint2D.h"
#include "geometry/QLGeoPoint3D.h"

class KRDoor;
class KRElevationLine;
class KRLine;
class KRSectorRailroad;
class KRElementActorNPC;
class KRElementObject;
class KRElementProjectile;
class KRProjectileInterface;
class KROrder;
class KRSector;
class KRSequence;
class KRSeekPoint;
class KRSequenceElement;
class KRSightObstacle;
class QLRecordReader;

// 0 to 9 as the subject decides; 10 not decided yet.
using KRpriority = int32_t;

class KRElementActor : public KRElement, public KRActorInterface, public KRElementActorInterface {
public:
    // The idle animation still to be chosen, and the point no actor
    // reaches, so that the first material query computes.
    static constexpr uint32_t kIdleToChoose = 187;
    static constexpr float kNowhere = 19841984.0f;
    // Bytes of the saved record without post-seek sequence and points.
    static constexpr int kRecordSize = 106;
    // The old versions whose records start at the action state.
    static bool HasLastOrderID(int32_t version) { return version != 256 && version != 257; }
    // Decisions of DecidePriorities.
    enum KRdecision : int { kRefuse = 0, kPostpone = 1, kInterrupt = 2, kReplace = 3 };

    // Type bits 3, the engine's path finder; joins the engine's actors.
    KRElementActor();

    // Virtual operations, in slot order.
    // Deletes the post-seek sequence; leaves the engine's actors.
    ~KRElementActor() override;
    QLGeoVector2D GetMotionDirection() override;
    const KRChange* MouseFocus(KRElement*) override { return nullptr; }
    const KRChange* MouseClicked(KRrawInput&, const QLGeoPoint2D&, uint16_t, KRElement*) override { return nullptr; }
    // This layer's record, then the element's. False (reported) on a
    // failed transfer, a damaged record or a wrong end marker.
    bool Serialize(QLFile& file) override;
    void SendCondolationCard(KRSequenceElement* element) override;
    void ForgetElements(const std::unordered_set<const KRElement*>& gone) override;
    // 1 when the element runs, waits or was finished by its translation;
    // 0 when it was refused or failed.
    int Instruct(KRSequenceElement* element) override;
    virtual KRpriority DeterminePriority(KRSequenceElement* element);
    virtual bool IsIgnored() { return false; }
    virtual void SetKnife(KRElementProjectile*) {}
    // The goal differs from the map point and is not (0, 0).
    virtual bool IsInMotion();
    // Turns the element into orders: its own command for 175, else the
    // given command translated into it (transitions insert theirs so).
    virtual void Translate(KRSequenceElement* element, KRcommand command);
    virtual void GetTransitionFlags(KRSequenceElement* element, uint16_t& action, uint16_t& posture,
                                    uint16_t& final);
    virtual bool MakeActionTransition(uint16_t action, KRSequenceElement* element);
    virtual bool MakePostureTransition(uint16_t posture, KRSequenceElement* element);
    virtual bool MakeFinalActionTransition(uint16_t final, KRSequenceElement* element);
    virtual void GotHit(uint16_t /*damage*/, KRElementActor* /*hitter*/, bool /*flag*/) {}
    // A bullet or dart that left it alive reaches its mind: an NPC thinks
    // over who shot (when known), and a dart's poison works at the point.
    virtual void ThinkOverShot(KRElement* /*shooter*/, const QLGeoPoint2D& /*at*/, bool /*dart*/) {}
    // Called once a path became orders; nothing at this layer.
    void PostProcessPath(KRSequenceElement*) override {}
    virtual bool HasUninterruptableWaitAction() { return false; }
    // A teleport of a playable character: it leaves its afterimage where
    // it stood and answers whether none was showing, so that sparkles
    // mark both places. Other actors leave nothing.
    virtual bool LeaveAfterimage() { return false; }
    virtual void ShowTeleportSparkles() {}
    // A villain's brain keeps its house rules as it goes through a
    // building's door.
    virtual void GoThroughHouseDoor(bool /*entering*/) {}
    // A playable character fades out through a house door over that step;
    // others do not.
    virtual void PrepareDoorFade(float /*step*/) {}
    void SoundIsFinished(uint16_t) override {}

    // How a newcomer fares against an element the actor runs or has
    // queued (also asked by the postponement): KRdecision.
    virtual int DecidePriorities(KRSequenceElement* running, KRSequenceElement* newcomer);

    // What doors, lifts, buildings, the path finder and the markers read.
    uint32_t GetActorType() const override { return mulType; }
    uint32_t GetSpecies() const override { return mulSpecies; }
    uint32_t GetAnimation() const override;
    void SetShown(bool shown) override { mbShown = shown ? 1 : 0; }
    void PlaceAt(uint16_t level, KRSector* sector, const QLGeoPoint2D& mapPoint) override;
    // The box of the current posture at the map point and the path graph
    // size of a posture, as the sprite keeps them.
    QLGeoBoundingBox2D GetMoveBoxMap() const override;
    QLGeoPoint2D GetPositionMap() const override;
    uint16_t GetPathFinderIndex(uint16_t posture) const override;
    KRElementActor* AsActor() override { return this; }
    bool IsAntiCollisionDisabled() const override { return mbBodyBlocksDoor != 0; }
    KRSequenceElement* GetRunningElement() const override { return mpRunningElement; }
    // Answers of an actor that is not a human.
    bool IsConcussed() const override { return false; }
    uint16_t GetStunCountdown() const override { return 0; }
    bool CanHaveUnconsciousStars() const override { return false; }
    void ComputeStarsPoint(QLGeoPoint3D& point) const override;
    void ComputeFeetPoint(QLGeoPoint3D& point) const override { ComputeStarsPoint(point); }
    // Only humans ride.
    bool IsRiding() const override { return false; }
    bool IsUnconscious() const override { return false; }
    // An actor that is not a human has no body points: its belt is the
    // sprite's 3D point.
    void ComputeBeltPoint(QLGeoPoint3D& point) const override { ComputeStarsPoint(point); }
    void SetWaitCounter(int32_t ticks, KRElement* target) override {
        mlWaitCounter = ticks;
        mpSeekTarget = target;
    }
    uint32_t GetActionState() const override { return meActionState; }
    // Only an NPC answers these.
    bool HasCorpseInBuildingFlag() const override { return false; }
    bool HasKnifeStuck() const override { return false; }
    // A horse's rider.
    int GetZoneFollowers(KRElementActor* (&followers)[2]) override;
    // A horse answers its rider.
    KRElementActor* GetRider() override;

    // State.
    // The posture (a dead actor keeps 14), then the action state.
    void SetStates(uint32_t posture, uint32_t actionState);
    // At level start: only the idle animations a level may give.
    void SetInitialAnimation(uint32_t animation);
    // The running element's command; 27 (idle) without one.
    KRcommand GetCommand() const;
    // On a lift, in the air, or passing a door or the like.
    bool IsVeryVeryBusy() const;
    // Some NPC of the engine attacks this actor.
    bool IsUnderAttack() const;
    // The AI substates in which an NPC fires at its target.
    static bool IsAttackingSubstate(uint32_t substate) {
        return substate == 152 || substate == 156 || substate == 157 || substate == 175 || substate == 176 ||
               substate == 178;
    }
    uint32_t GetPosture() const;

    // Instruction.
    // The transitions alone: flags, masks, the three in order.
    bool GenerateTransition(KRSequenceElement* element);
    void CheckTransitionFlags(uint16_t, uint16_t, uint16_t) {}
    // Stops what the actor runs when the priority allows.
    void Stop(KRpriority priority, bool keepHorse);
    // A walk or run order of a body carrier becomes the carrying gait.
    void CorrectOrderIfCarrying(KROrder* order, KRSequenceElement* element);
    static bool ShouldNotAccumulate(uint32_t command) { return command == KRcommandHorseRears; }
    void BypassHorses(KRSequence*) {}
    // Gait switches of player input and quick actions.
    void MakeCrawling(bool drawWeapon);
    void MakeWalking(bool drawWeapon);
    void MakeRunning();

    uint32_t mulSpecies = 0;  // an animal's species

    // Set while the body lies where it would block a door: others then
    // walk through it.
    uint8_t mbBodyBlocksDoor = 0;
    int32_t mlLastOrderID = -1;  // the order executed at the previous tick
    // A pending alert (and concussion): ticks left, 0 none; and strength.
    uint16_t muwAlertDelay = 0;
    uint16_t muwAlertStrength = 0;
    uint8_t mbMenaced = 0;
    uint8_t mbMenaceObeyed = 0;
    KRElementActorNPC* mpMenacer = nullptr;  // not owned
    KRSector* mpMaterialSector = nullptr;    // the ground-material sector stood in
    float mfMaterialBoundaryDistance = 0.0f;
    QLGeoPoint2D mMaterialCheckPoint{kNowhere, kNowhere};
    uint8_t mubHitProbability = 255;  // the last chance computed as a shooter
    uint8_t mbSelectable = 1;         // the player may select it; scripts switch it
    KRSequenceElement* mpRunningElement = nullptr;  // the command carried out; not owned
    KROrder* mpCurrentOrder = nullptr;              // the order executed, not owned
    int32_t mlExecuteResult = 0;
    uint32_t meActionState = 0;  // 2: moving at a run; 6: lying or carried as a body
    uint8_t mbNewOrder = 1;
    uint32_t meIdleAnimation = 0;  // played without an order
    uint32_t meHeldAnimation = 0;  // held by the pose idle

    // motion
    // The tick: the running element's first order (or the idle animation)
    // goes to Execute, whose result advances, completes or fails it; then
    // the lines crossed during the tick take effect.
    bool Hourglass() override;
    // Drops the current order and takes the next; ends the element done
    // when none is left.
    void DoNextOrder();
    // Chooses the idle animation from posture and action state, only when
    // forced or while it is still to be chosen (187).
    void SetDefaultWaitAction(bool force);
    // One tick of an order, or of the idle animation without one:
    // 0 action frame, 1 started, 2 running, 3 finished, 4 failed,
    // 5 not where a lift wait expects the actor.
    virtual int32_t Execute(KROrder* order);
    // The checkpoint 2, the animation replacements 37 and 38, teleport 74.
    void ExecuteImmediately(KRSequenceElement* element) override;
    // Puts the actor on the walkable area under the point; stays when
    // there is none.
    void Teleport(const QLGeoPoint2D& point);
    // The lines crossed by the tick's motion and their effects.
    void CheckForLineCrossing();
    // Onto the projection area on the line's other side.
    void CrossElevationLine(KRElevationLine* line);
    // Tracks: across a railroad sector's edge (`inside` after the
    // crossing); the step-aside route when the running walk would cross a
    // track whose train is coming; one tick of stepping aside (order 267).
    static constexpr uint32_t kCrossRailroadOrder = 267;
    void CrossRailroadEdge(KRLine* line, bool inside);
    void AddCrossRailroadOrder(KRSectorRailroad* track);
    int32_t ExecuteCrossRailroad(KROrder* order);
    // Through a door: inwards to its second (inner) sector, else to its
    // first (outer) one.
    int PassDoor(KRDoor* door, bool inwards);
    // Seeking: plans (again) a path of seek legs toward an element or a
    // point and hands the running element over to it.
    void RefreshSeek(KRElement* target, uint32_t gait);
    void RefreshSeek(const QLGeoPoint2D& point, uint32_t gait);
    virtual int32_t PerformSeekAction(KROrder* order, KROrder* next, uint32_t kind);
    // The second order of the running element; none.
    KROrder* NextOrder() const;
    virtual int32_t PerformSeekWaitAction(KROrder* order, KROrder* next, uint32_t kind);
    // Stores the sequence launched when the seek ends in reach; a different
    // one stored before is deleted.
    void SetPostSeekSequence(KRSequence* sequence);
    bool IsSeeking() const;
    bool IsSeeking(KRElementActor* other) const;
    // Sets the sprite's target direction toward the element, or the point
    // without one; returns it (0 to 15).
    uint16_t TurnSprite(KRElement* element, QLGeoPoint2D* point);
    // The seek point farthest from the point within the limit (above 10),
    // in the actor's sector or with a door path to it; a limit up to 9999
    // that finds none is tried again with 10000.
    KRSeekPoint* GetFarestSeekPoint(const QLGeoPoint2D& from, uint16_t limit);
    // Area effects on the people around (KRElementActorBlast.cpp). None
    // changes a victim itself: each sends it sequence elements or sets its
    // alert, and the victim's class carries them out. Victims are the
    // engine's NPCs, then its playable characters.
    static void CollectVictims(QLList<KRElementActor*>& victims);
    // Blast command 69 to the people strictly within the radius of the
    // source (but those in buildings), then the animals' alert, then
    // command 47 to Tobin's snake and armed keg within it: the chain.
    static void Explosion(KRElementObject* source, uint16_t power, uint16_t power2, uint16_t radius);
    // A delayed knock-out wave: an earlier pending alert keeps its time,
    // the strength is always the newer. A radius of 0 alerts nobody.
    static void ABCAlert(const QLGeoPoint3D& centre, uint16_t radius, uint16_t base, float factor);
    // Quintaro's whirl: the people around on his layer are hit in turn.
    static void WhirlingQuintaroIsBack(KRElementActor* whirler, uint16_t radius, uint16_t value1, uint16_t value2);
    // A stone at head height knocks out the NPCs it passes.
    static void CheckForProjectileVictims(KRProjectileInterface* projectile);
    // Knocks over the people just ahead of this flying body, but the
    // spared one.
    void ApplyDominoEffect(KRElement* spared);
    // The noise display's distance to the edge of the material sector
    // stood in; 0 without one.
    float GetDistanceToBoundaryOfMaterialSector();
    // What a playable character adds to a lift or a building: it cannot
    // act while inside.
    virtual void DisableAllActions() {}
    virtual void ReEnableActions() {}
    // The idle animation of a standing actor with its firearm drawn; a
    // playable character's depends on its weapon stance.
    virtual uint32_t GetAimingIdleAnimation() const { return 28; }
    // The kind the actor runs now: its current order's, else its idle
    // animation.
    uint32_t GetCurrentKind() const;

    int32_t mlWaitCounter = 0;
    KRElement* mpSeekTarget = nullptr;  // not owned
    QLGeoPoint2D mSeekTargetPoint;
    KRSequence* mpPostSeekSequence = nullptr;  // owned until launched
    float mfSeekDistance = 0.0f;               // never below 2.0 once a seek starts
    uint8_t mbRerouteAtDoors = 0;
    uint8_t mbDoorPassed = 0;
    uint8_t mbSeekingPoint = 0;
    KRSector* mpSeekSector = nullptr;
    uint16_t muwSeekParameter = 0;
    uint8_t mbRailroadStepAside = 0;
    uint8_t mbOnRailroad = 0;
    KRElement* mpRailroadVehicle = nullptr;  // not owned
    QLGeoPoint2D mRailroadResumePoint;
    QLList<QLGeoPoint2D> mlstStepAsidePoints;

private:
    bool Read(QLRecordReader& reader, int32_t version);
    bool Write(QLFile& file, int32_t version);
    // The post-seek sequence goes, with what a load registered of it.
    void DeletePostSeekSequence();
    // The moves of command 23 and their lie-down.
    void TranslateGoTo(KRSequenceElement* element);
    void TranslatePassDoor(KRSequenceElement* element);
    void TranslateIdle(KRSequenceElement* element);
    // The seek's fields; the seek kind its planning takes.
    uint32_t TranslateSeek(KRSequenceElement* element);
    // A move order of the element's data to its point.
    KROrder* MoveOrder(KRSequenceElement* element, uint32_t kind) const;
    // Launches the gait switch's own commands as one sequence.
    void LaunchQuickCommands(std::initializer_list<KRcommand> commands);
    // The motion legs 3, 5 and 241 and the scripted moves 198 to 200.
    int32_t ExecuteMotion(KROrder* order, uint32_t kind);
    int32_t ExecuteScriptedMotion(KROrder* order, uint32_t kind);
    int32_t ExecuteLiftWait(KROrder* order);
    int32_t ExecuteSeek(KROrder* order, uint32_t kind);
    // The effects of one crossed line of the move's lines (`starts`: the
    // borders it started on); the elevation effect only when asked.
    void ApplyLineEffects(KRLine* line, bool elevation, const QLList<KRLine*>& lines,
                          const QLList<KRLine*>& starts);
    // Entering or leaving the patch, track or script zone the line borders,
    // when the move is heard at that line.
    void ApplyAreaEffects(KRLine* line, const QLList<KRLine*>& lines, const QLList<KRLine*>& starts);
    // The projection area under the map point on the layer: the first (or
    // the last) plane sector's obstacle that holds it; none.
    KRSightObstacle* FindProjectionArea(const QLGeoPoint2D& point, uint16_t layer, bool last) const;
    // Hands the running element over to a freshly planned seek sequence.
    void HandOverToSeek(KRSequence* sequence);
};
