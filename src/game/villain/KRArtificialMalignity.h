// The villain brain: what only hostile NPCs have over the AI base they
// share with their NPC (the character copied from a profile, curiosity,
// tiredness and stress, the memory of targets and disturbances, comrades
// and enemies, battle tactic, seek and ambush points), and the villain's
// answers to the AI base's slots. Think routes each stimulus by AI state
// and kind to a reaction; the procedures below are the reactions' tools.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/QLArray.h"
#include "engine/QLArrayAutoDelete.h"
#include "engine/QLList.h"
#include "game/KRcommand.h"
#include "game/npc/KRArtificialIntelligence.h"
#include "game/objects/KRPowderMark.h"
#include "game/spatial/KRposition.h"
#include "geometry/QLGeoPoint2D.h"
#include "geometry/QLGeoVector2D.h"
#include "geometry/QLGeoVector3D.h"

class QLFieldTransfer;
class KRCharacterProfile;
class KRElementActorHorse;
class KRElementActorPC;
class KRElementProjectile;
class KRSectorSurround;
class KREngine;

using KRcuriosity = uint32_t;

class KRArtificialMalignity : public virtual KRArtificialIntelligence {
public:
    // A villain's status of an ambush point: 0 not inside, 1 inside but
    // not seen, 2 inside and seen.
    using KRambushPointStatus = uint32_t;

    // The stimulus kinds as the villain reads them.
    enum : uint32_t {
        kSees = 0, kIdentifies = 1, kLosesSight = 2, kHears = 3, kMoveDone = 4, kMoveFailed = 5,
        kActionDone = 6, kTimerExpired = 8, kSeesBody = 10, kSeesObject = 11, kSeesBigBrother = 12,
        kSeesMonkey = 13, kComradeInTrouble = 14, kCalmedDown = 15, kCaptiveFree = 18, kDecoy = 22,
        kSeesSnake = 23, kBottle = 24, kMonkeyRunsAway = 25, kGoesBerserk = 26, kSeesSoughtComrade = 27,
        kWaitDeadlock = 28, kStrollingHorse = 29, kMonkeyStealsKeys = 30, kBurning = 31, kHit = 32,
        kWaypointReached = 33, kNewPost = 34, kFallsInLove = 35, kInsulted = 36, kMenaceOrder = 37,
        kMenaceCancelled = 38, kAlertCall = 39, kSquadFormed = 40, kFollowTrail = 41, kBackToDutyOrder = 42,
        kHeyCall = 43, kHint = 44, kHorseAssigned = 45, kLookThereCall = 46,
    };
    // The dispatch's reactions, by the state family that tells them.
    enum class Reaction : uint8_t {
        None, Calm, Seeking, Suspicious, Menacing, LookingForHelp, Simulating, Panicking, Surrendering,
        Fight, Hunt, Berserk,
    };

    KRArtificialMalignity();
    KRArtificialMalignity(const KRArtificialMalignity&) = delete;
    KRArtificialMalignity& operator=(const KRArtificialMalignity&) = delete;

    // The AI base's slots, in the villain's declaration order.
    bool DefaultBoredStandardProcedure() override;
    void ReturnToDutyStandardProcedure() override;
    void SetState(KRaIState state, KRsubstate substate) override;
    void InitOneAI() override;
    void The16thFrame(uint8_t phase) override;
    void RefreshAmbushPoints() override;
    void Stress(uint8_t amount) override;
    bool IsAbleToFight() override;
    bool IsAbleToHelp() override;
    bool SerializeExactlyThisAI(QLFile& file) override;
    bool CanFallInLove() override;
    bool MustStayInPinkMode() override;
    uint16_t GetSpeechID() override;
    ~KRArtificialMalignity() override;
    bool Think(KRStimulus& stimulus) override;
    // The 8-byte tail of the NPC's level record; -1 after a report.
    int LoadAttributesFromFile(QLRecordReader& reader) override;
    bool OwnsGattling() override;
    void ApplyLiraetoxine(const QLGeoPoint2D& from) override;
    void FleeStandardProcedure(const KRposition& danger) override;
    void InitializeFriendCheck(uint16_t comrade, uint16_t duration, uint16_t waypoint) override;
    bool AnswerQuestion(KRquestion question, bool askedByAlarm) override;
    void IAmInTrouble(KRElement* attacker) override;
    void InformThatNoMoreMissed(KRElementActorNPC* comrade) override;
    void AddMissingFriend(KRElementActorNPC* comrade) override;
    void SeekArea(KRposition centre, uint16_t radius, uint16_t flags, uint16_t limit) override;

    void Tire(uint8_t amount);
    // Kinds 0 to 7; any other does nothing.
    void MakeCurious(KRcuriosity kind);

    // Think's frame.
    void UpdateNewTaskPriority(const KRStimulus& stimulus);
    // Feeds one of the villain's values to the considerations; a negative
    // code counts it against.
    void Consider(int8_t code, uint8_t weight);
    // Which reaction the dispatch gives a state, substate and kind.
    static Reaction DispatchOf(KRaIState state, KRsubstate substate, uint32_t kind);

    // Standard procedures and the house battle.
    void InitHouseBattle();
    void PassHouseDoor(bool entering);
    bool IsInBuildingAndAvailable();
    KRPowderMark::Mark* GetNearestReachablePowderInfo();
    KRposition* GetHidingPlace(KRposition position);

    // The perception procedures.
    bool EventViewStandardProcedure(KRElement* seen);
    bool EventIdentifyStandardProcedure(KRElement* seen);
    bool EventViewAnotherGuyStandardProcedure(KRElement* seen);
    bool EventIdentifyScarecrowStandardProcedure();
    bool EventHearStandardProcedure(KRnoise& noise);
    bool EventSeesBigBrotherStandardProcedure(KRElementActorNPC* brother);
    bool EventSeesCharlyStandardProcedure(KRElementActorNPC* comrade);
    bool EventSeesObjectStandardProcedure(KRElementObject* object);
    bool EventGetBulletStandardProcedure(KRElement* shooter);
    bool EventSeesBodyStandardProcedure(KRElementActorNPC* body);
    bool EventFriendInTroubleStandardProcedure(KRElementActorNPC* comrade, KRposition where);
    bool EventSeesStrollingHorseStandardProcedure(KRElementActorHorse* horse);
    bool DiscoversMenacedEnemyStandardProcedure(KRElementActorPC* enemy);
    // Distractions.
    bool OoooooohLookThatFunnyMonkeyStandardProcedure();
    bool MonkeyRunAwayStandardProcedure();
    bool MonkeySteelsKeysStandardProcedure();
    bool MonkeyIsStillInteresting();
    bool IdentifySnakeStandardProcedure();
    bool BurnBurnBurnStandardProcedure();
    bool FallInLoveStandardProcedure(KRElement* lover);
    bool WhatABitchStandardProcedure();
    bool GetCrazyStandardProcedure();
    void React(uint16_t delay, bool secondDraw);
    // Calls between villains.
    bool CallAlertStandardProcedure();
    bool CallHeyStandardProcedure(KRElementActorNPC* caller);
    bool CallHintStandardProcedure(KRhint hint);
    bool CallLookThereStandardProcedure(KRElementActorNPC* informant, KRposition& where);
    bool CallMenaceStandardProcedure(KRElementActorPC* enemy);
    bool EventHelpStandardProcedure(KRposition& where);
    void HeyFolksLookThere(const KRposition& where);
    // Ends a menace with kind 38 (the menace is over): to a surrendering
    // leader, else to himself; a gunner sends nothing.
    bool KillPrisonersStandardProcedure();
    // Battle.
    void GetBattleOverview(bool allowMenace);
    void GetGattlingBattleOverview();
    KRElement* GetNearRandomEnemy(uint16_t flags);
    bool ShootAt(KRElement* target, uint16_t shots);
    void Fight(bool first, bool allowMenace);
    bool Menace(KRElementActorPC* enemy);
    bool IsGoodPosition(const QLGeoPoint2D& point);
    bool ShootFromCoverAt(KRElement* target);
    void AddToSeekPointList(KRSeekPoint* point);
    void AlertFriends();
    // A called comrade arrived (or gave up): false when this villain no
    // longer waits, or the squad came out empty.
    bool DeleteFromAlertedUsList(KRElementActorNPC* comrade, bool arrived);
    void DeleteFromThemList(KRElement* element);
    void DrunkenPlusPlus();
    // Surround paths and the Gatling gun.
    QLList<KRposition*>* GetWayOnSurroundPath(KRSectorSurround* sector, uint16_t first, uint16_t last,
                                              uint16_t& length);
    void InstructSurroundWay(QLList<KRposition*>* way, uint16_t wait);
    static KRSectorSurround* LookForSectorSurround(QLGeoPoint2D point);
    uint16_t GetIndexOfNearestElement(QLList<KRElement*>* list, KRElementActor* from, uint16_t flags);
    void FireGattlingAt(KRElement* target, uint16_t maxShots);
    void FireGattlingAt(QLGeoPoint2D& point, uint16_t maxShots);
    bool IsStandingAtGattling();
    KRElementObject* ConfiscateGattling(KRElementObject* gun);
    // First orders and the horses.
    void GiveFirstOrders();
    void DistributeHorses();
    // Battle overview, shots and positions: the helpers and the forms taking positions.
    // Appends every detected enemy still able to fight, once each; the
    // scarecrow too while it is not made out and asked for.
    void FillThemList(bool withScarecrow);
    // A villain manning his Gatling gun in a firing substate.
    bool AtGattlingToFire();
    // Leaves cover: a reload when the magazine is not full, then out past a
    // hot corner and back behind it, or up from any other place.
    void Uncover();
    bool IsGoodPosition(const KRposition& position);
    // A free spot walkable in a straight line near the desired one, the
    // nearest to the villain; false leaves the result as it was.
    bool FindGoodPosition(const KRposition& desired, KRposition& result);
    // Fires at the character standing at the aim, or at the aim itself.
    void ShootFromCoverAt(KRposition aim);

    // The level's surround sectors, handed up from the engine's reader on
    // a level's first villain start; owned.
    static QLArrayAutoDelete<KRSectorSurround*> marraySectorsSurround;
    static void TakeSectorsSurround(KREngine& engine);

    // The element as an NPC (villain or civilian) still in the engine's
    // list; none for one that is gone or is no NPC.
    static KRElementActorNPC* PresentNPC(KRElement* element);
    // The same, for a villain only.
    static KRElementActorNPC* PresentVillain(KRElement* element);

    // The list indices, ascending, of the level's NPCs that may stand within
    // `reachX` and `reachY` of a map point (NPCsNearMapPoint) or of a body
    // point, the point eyes and detection points stand on
    // (NPCsNearBodyPoint); the NPCs are filed by those points once a tick.
    // Each call's own test decides among them: they hold every NPC that
    // passes it, so a call that reaches only its neighbours does not look
    // at every NPC of the level.
    static void NPCsNearMapPoint(KREngine& engine, const QLGeoPoint2D& point, float reachX, float reachY,
                                 std::vector<int>& indices);
    static void NPCsNearBodyPoint(KREngine& engine, const QLGeoPoint2D& point, float reachX, float reachY,
                                  std::vector<int>& indices);

    // The kept actor, a horse, claimed by this villain; the claim of a
    // kept horse released, the horse stopped and forgotten.
    void ClaimKeptActor(KRElementActor* actor);
    void ReleaseKeptActor();

    // The profile's firearm that the start and return to duty reload from.
    uint16_t MagazineSize() const;

    QLGeoVector2D mvLostTargetDirection{0.0f, 0.0f};
    uint8_t mbDisturbanceKnown = 0;
    KRposition mposDisturbance;
    KRElement* mpLostTarget = nullptr;  // not owned
    uint8_t mubLookDirection = 0;
    uint8_t mbSeekingLostTarget = 0;
    uint8_t mbBattleFlag = 0;
    uint8_t mbMenaceAllowed = 0;
    QLList<KRposition*> mlistTrail;  // owns its positions
    QLList<KRAmbushPoint*> mlistAmbushPoints;
    uint8_t mbSurroundOrdered = 0;
    uint8_t mbMenaceDisturbed = 0;
    uint16_t muwTaskPriority = 0;
    uint16_t muwDutyTaskPriority = 0;
    uint16_t muwNewTaskPriority = 0;
    QLGeoPoint2D mpointWatch[3];
    uint8_t mubWatchPointCount = 0;
    uint8_t mubLastWatchDirection = 0;
    uint16_t muwWatchIncrement = 0;
    QLList<KRElementActorNPC*> mlistMissingFriends;
    uint8_t mbMayIdle = 1;
    uint16_t muwAwaitedWaypoint = 0;
    KRposition mposMonkey;
    uint16_t muwMonkeyDirection = 0;
    // mlistMissedComrades is the AI base's, which the comrades' notices share.
    uint8_t mbComradeFoundKilled = 0;
    uint8_t mbSearchingComrade = 0;
    uint8_t mbAlarmAfterSearch = 0;
    KRPowderMark::Mark* mpPowderInfo = nullptr;  // not owned
    uint8_t mbSleeperRemarkSaid = 0;
    uint32_t mulCharacterID = 0;
    uint8_t mubEnergy = 1;
    uint8_t mubCourage = 1;
    uint8_t mubIQ = 1;
    uint8_t mubFitness = 1;
    uint8_t mubLaziness = 1;
    uint8_t mubAggressiveness = 1;
    uint8_t mubShootingSkill = 1;
    uint8_t mubHobby = 0;
    KRCharacterProfile* mpProfile = nullptr;  // the compendium's
    uint8_t mubLastHealth = 0;
    uint8_t mubInitialHealth = 0;
    uint8_t marrCuriosity[8] = {};
    uint8_t mubTiredness = 0;
    uint8_t mubShownTiredness = 0;
    uint8_t mubStress = 0;
    QLList<KRElementActorNPC*> mlistSavedNPCs;
    QLList<KRElement*> mlistThem;
    int16_t muwConfidence = 0;
    int32_t mslApproachDistance = 0;
    uint8_t mbApproachForced = 0;
    // One byte per playable character and one for the scarecrow.
    QLArray<uint8_t> marrPerPC;
    uint8_t mbThrowerLocated = 0;
    uint16_t muwTrailWait = 0;
    uint16_t muwTrailStopDistance = 0;
    QLList<KRposition> mlistPositions;
    QLGeoVector3D mvAim{0.0f, 0.0f, 0.0f};
    uint8_t mbAmbushStatusCleared = 0;
    QLArray<KRambushPointStatus> marrAmbushPointStatus;
    uint8_t mbAtGoodPosition = 0;
    int8_t mubCartridgesLeft = 6;
    uint8_t mbRidesToPost = 0;
    KRposition mposPost;
    uint16_t muwPostDirection = 0;
    uint16_t muwQuestionCooldown = 0;
    uint16_t muwHouseOrder = 0;
    uint8_t mbLeftHouse = 0;
    QLList<KRSeekPoint*> mlistSeekPoints;
    KRSeekPoint* mpOwnSeekPointA = nullptr;  // owned
    KRSeekPoint* mpOwnSeekPointB = nullptr;  // owned
    KRposition mposSeekCentre;
    KRSeekPoint* mpCurrentSeekPoint = nullptr;  // not owned
    QLList<uint16_t> mlistSeekDirections;
    uint16_t muwSeekFlags = 0;
    uint32_t mulTactic = 0;
    uint8_t mbResetTactic = 1;
    uint8_t mbMonkeyFlag = 0;
    uint8_t mbMayCommentSearch = 1;
    uint8_t mbHearFlag = 0;
    uint8_t mbMonkeySeen = 0;

    // Area search, surround ways and the Gatling burst (KRArtificialMalignitySearch.cpp, ...Surround.cpp).
    // Walks the route on to its next seek point, or ends the search.
    void SeekNextPoint();
    // Sets out after the sought comrade: along his path, else to his post.
    void SearchCharly();
    void InitSODWatching();

private:
    // The burst at a target or a point; true when the gun was empty and left.
    bool FireGattlingBurst(KRElement* target, const QLGeoPoint2D* point, uint16_t maxShots);
    // The first missed comrade, taken off the list and walked to; false when none is missed.
    bool FetchMissedComrade();
    // The area search's steps (SeekArea).
    struct SeekRating;
    void RateSeekPoints(const KRposition& centre, uint16_t radius, uint16_t direction, SeekRating& rating);
    // How many points the search visits: n of the effort.
    int SeekEffort(int inside);
    void ChooseSeekPoints(const SeekRating& rating, int n);
    void AddOwnSeekPoints(uint16_t flags, KRSeekPoint* directionPoint);

private:
    bool RunReaction(Reaction reaction, KRStimulus& stimulus);
    // The bored procedure's one-step drink or doze.
    void QuickAction(KRcommand command);
    // The way back of return to duty, by its five rules.
    void WayBack();
    // Abandons a friend check: on duty in substate 133, the next waypoint command.
    void NextWaypointCommand();
    // Whether the comrade reached the awaited waypoint.
    bool HasReachedAwaited(KRElementActorNPC& comrade, uint16_t waypoint) const;
    uint16_t AwaitedWaypoint(uint16_t waypoint) const;
    // The friend check's steps (KRArtificialMalignityStart.cpp).
    struct FriendCheckPoints {
        QLGeoPoint2D left, middle, right;
    };
    KRElementActorNPC* FriendCheckComrade(uint16_t comradeIndex);
    void FriendCheckWaits(KRElementActorNPC& comrade, uint16_t waypoint);
    bool FriendCheckPathPoints(const KRElementActorNPC& comrade, FriendCheckPoints& points);
    void FriendCheckPostPoints(const KRElementActorNPC& comrade, uint16_t waypoint, FriendCheckPoints& points);
    void FriendCheckLooks(KRElementActorNPC& comrade, uint16_t duration, uint16_t waypoint,
                          const FriendCheckPoints& points);

    // Calm states (KRArtificialMalignityCalm.cpp).
public:
    // The calm states' reactions: false only where the state ends the think so.
    bool ThinkCalm(KRStimulus& stimulus);
    // The waypoint action's command list for the path's direction of travel
    // and one draw: false when it names none. Data whose offsets or counts
    // run past it is reported once per waypoint and names none.
    bool ChooseWaypointMacro(KRWaypoint& waypoint, const uint8_t*& commands, int16_t& length);
    // Takes cover: at a hot corner behind it, else facing the point of interest.
    void Cover();

private:
    bool ThinkAsleep(KRStimulus& stimulus);
    bool ThinkResting(KRStimulus& stimulus);
    bool ThinkOnDuty(KRStimulus& stimulus);
    void DutyActionDone();
    // After a drink or a doze: the patroller back to duty, the guard stays at his post.
    void BackToPatrolOrPost();
    void DutyTimerExpired();
    bool PatrolAndPostStep(uint32_t kind);
    bool WaypointStep();
    void PostReached();
    // Kind 26 (GoesBerserk) in every state's table.
    void GoBerserk();
    void PostTimer();
    // The waypoints whose action data was reported; not owned.
    QLList<const KRWaypoint*> mlistBadWaypointActions;

    // Perception's recurring steps (KRArtificialMalignityPerception.cpp).
public:
    // False when the gate glanced and the procedure is to end.
    bool PriorityGate(const KRposition& at);
    void FlushObject();
    void CallForHelp(KRquestion question, const KRposition& from);
    bool IsOutdoors() const;
    bool IsDrunk() const { return mubBloodAlcohol > 50; }
    // What an element is doing as the villain reads it: the command of its
    // running element, else its default order kind (0 for a man standing
    // idle); `none` for an element that is no actor.
    static uint32_t CurrentCommandOf(const KRElement* element, uint32_t none);

private:
    void Shout(KRElement* seen);
    void InvestigateSighting(KRElement* seen);
    void InvestigateNoise(const KRnoise& noise, const KRposition& where);
    void HeardInGeneral(const KRnoise& noise, const KRposition& where, uint16_t priorityBefore,
                        KRElementActorNPC* maker);
    void Target(KRElement* element);
    // The element's entry in the detection tables: a character's list
    // index, the scarecrow's the one past the characters; -1 for others.
    static int DetectionIndexOf(const KRElement* element);
    // Save record: its parts (KRArtificialMalignitySave.cpp).
    bool SerializeVillainHead(QLFieldTransfer& t);
    bool SerializeAmbushPoints(QLFieldTransfer& t);
    bool SerializeSeekPoints(QLFieldTransfer& t);
    bool SerializePowderInfo(QLFieldTransfer& t);

    // Seeking and suspicion (KRArtificialMalignitySeeking*.cpp, KRArtificialMalignitySuspicious.cpp).
public:
    // The reactions of the seeking and the suspicious state.
    bool ThinkSeeking(KRStimulus& stimulus);
    bool ThinkSuspicious(KRStimulus& stimulus);
    // Menacing, simulating, panicking and surrendering (KRArtificialMalignityMenace.cpp, ...Panic.cpp).
    bool ThinkMenacing(KRStimulus& stimulus);
    bool ThinkSimulating(KRStimulus& stimulus);
    bool ThinkPanicking(KRStimulus& stimulus);
    bool ThinkSurrendering(KRStimulus& stimulus);

private:
    // The menaced man as a character; none for another man or none at all.
    KRElementActorPC* MenacedCharacter() const;
    void MenaceMoveDone();
    void MenaceTimer();
    // Kind 38: the leader's members told first, then the fight.
    void MenaceCancelled(bool onlyMembers, bool reload);
    // The thrown charge of the panic; none when it is gone.
    KRElementProjectile* PanicCharge() const;
    // Away from the danger point: the goal `factor` along the line from it,
    // `length` being that line's length as the caller measured it.
    void RunAwayWalk(int32_t length, float factor);
    void PanicMoveEnded(uint32_t kind);
    void PanicTimer();
    void FleeStepWalk(uint32_t kind);
    // Cowers facing the danger point (substates 204 and 205 at their goal).
    void Cower();

private:
    void SeekingLosesSight(KRElement* lost);
    void SeekingSeesMonkey(KRElement* element);
    void SeekingComradeInTrouble(const KRStimulus& stimulus);
    void SeekingScarecrowIsDecoy();
    void SeekingFallsInLove(KRElement* element);
    void SeekingHint(const KRhint& hint);
    void SeekingMoveFailed();
    void SeekingActionDone();
    void SeekingSquadFormed();
    void SeekingHorseAssigned(KRElement* horse);
    void SeekingArrival();
    // The arrivals' rows.
    void ArriveAtComrade();
    void ArriveWhereComradeWasInTrouble();
    void ArriveWhereTargetWasLost();
    void WalkOnTowardSighting();
    void ArriveAtComradeForHelp();
    void ArriveAtWoman();
    void ArriveAtCard();
    void ArriveAtWatch();
    void ArriveAtBottle();
    void ArriveAtAlertingVillain();
    void ArriveAtSurroundPost();
    void ArriveOnTrail();
    void TurnToInterest();
    void ArriveAtTrailEnd();
    void ArriveAtSeenSnake();
    void ArriveAtSnake();
    void ArriveAtGattling();
    void ArriveAtMonkey();
    void ArriveAtInformant();
    void ArriveAtTargetObject();
    void ArriveAtKeptHorse();
    void ArriveAtFriendCheckStep();
    void ArriveAtSeekPoint();
    void CatchUpWithMonkey();
    void ArriveAtPowderTrail();
    // Into the state and substate, looking around for the time (none for
    // 0) with the view cone, then the timer (none for 0).
    void SettleToLookAround(KRaIState state, KRsubstate substate, uint32_t time, int32_t cone, uint32_t timer);
    void SeekingTimer();
    // The timers' rows.
    void GoToMissedComrade();
    void GoToComradeInTrouble();
    void WalkTowardSighting();
    void RunToNoise();
    void RunNearNoise();
    void RunToCharacterNoise();
    void GoToSleepingComrade();
    void GoToComradeForHelp();
    void KeepUpWithWoman();
    void StartOnCardTrail();
    void GoToWatchSound();
    void GoToAlertingVillain();
    void PointOutInterest();
    void LookAtComradeOfInterest();
    void PointSquadToInterest();
    void FaceSquad();
    void PointAlongTrail();
    void WalkToTrailEnd();
    void WalkNextTrailLeg();
    void GoToSeenSnake();
    void GoToSnake();
    void WatchMonkeyPlay();
    void AskWhatsUp();
    void ActOnHint();
    void StepPastWaypoint();
    void GoToKeg();
    void GoToBurningTrail();
    void ChaseMonkey();
    void SuspiciousLosesSight(KRElement* lost);
    void SuspiciousActionDone();
    void LookAroundStep();
    void LookAroundOver(KRStimulus& stimulus);
    // The look-around's ends, by row.
    void LookToNextSeekDirection();
    void GoToGunOrThrower();
    void RouseComrade();
    void ShowGunnerHisGun(KRStimulus& stimulus);
    void AskComradeForHelp();
    void ApproachCharmer();
    void CountWatchersOfHer();
    void WatchHerAgain();
    void GoForBottle();
    void KeepWatchingMonkey();
    void LookAtMonkeyAgain();
    // The profile's hobby figure; 0 without a profile.
    uint8_t Hobby(int index) const;
    void GatherWatchers();
    void FollowCardTrail();
    // Command 153 with the look-around time.
    void LaunchLookAround(uint32_t time);
    void LaunchInteraction(KRcommand command, KRElement* partner, uint16_t value);
    KRposition OwnPosition() const;
    // Sober, still in the level and not inside a building.
    bool MayBeDistracted() const;
    // The sector 0-15 of a map vector as the view flattens it.
    static uint16_t FlatSector(const QLGeoVector2D& vector);
    static uint32_t ShortWait();
    // Out of action (posture 14).
    static bool IsDown(const KRElement* element);
    // The actor's command; none (all bits) for no actor.
    static uint32_t RunningCommandOf(KRElement* element);
    // The reactions both states give alike; false for a kind they give otherwise.
    bool SeekingOrSuspiciousReaction(KRStimulus& stimulus);
    // On along the trail: at its end he faces the point of interest and waits.
    void WalkTrailOn(uint16_t flags);
    void WaitAtTrailEnd();
    // Off to the trail's first position, which leaves the trail: within that
    // distance of it (0: onto it), and on the way's last position within his
    // stop distance when that is larger.
    void TakeTrailPosition(uint16_t within, uint16_t flags);
    // Battle decisions, alarms and menace (KRArtificialMalignityDecisions.cpp, ...Alarm.cpp, ...FightTimers.cpp).
public:
    // The fight planner: the picture of the fight, the weighing, one tactic started.
    void BattleDecisions();
    // Confidence from the strength ratio (ours x 100 / (theirs + 1)), 0 to 100.
    static int16_t ConfidenceOf(uint16_t ratio, bool inCover);
    // The first of the level's surround sectors around the position; none.
    static KRSectorSurround* SurroundSectorAround(const KRposition& position);
    // Calls the comrades within the radius who can help.
    void AlertFriends(uint16_t radius);
    // State 6, running to the rally point and calling there.
    bool ThinkLookingForHelp(KRStimulus& stimulus);
    // The fight's timer in substates 151, 167 and 168; false for the others.
    bool ThinkFightTimer(KRStimulus& stimulus);
    // The fight in substates 151 to 169, the timer rows above aside
    // (KRArtificialMalignityFight.cpp, ...Firing.cpp).
    bool ThinkFight(KRStimulus& stimulus);

private:
    bool FightShootingStarted(KRStimulus& stimulus);
    bool FightFiring(KRStimulus& stimulus);
    bool FightHoldingOrReloading(KRStimulus& stimulus);
    bool FightMoving(KRStimulus& stimulus);
    bool FightClosingIn(KRStimulus& stimulus);
    bool FightCover(KRStimulus& stimulus);
    void FightGoingIntoCover(KRStimulus& stimulus);
    void FightDucking(KRStimulus& stimulus);
    void FightInCover(KRStimulus& stimulus);
    void FightShootsFromCover();
    void FightLeavesCoverToShoot();
    void FightShootsAgainFromCover();
    void FightAfterCoverShot();
    bool FightAimingOrWatching(KRStimulus& stimulus);
    // The reactions most substates share; false for a kind they leave.
    bool FightCommonReaction(KRStimulus& stimulus);
    // A lost element becomes the pursued one, its place the point of interest.
    void FightNotesLoss(KRElement* lost);
    // The target's motion, when the lost element is the target.
    void FightFollowsMotion(KRElement* lost);
    // A shot (noise 4 or 5) sends him listening in 170 for that long; false for another noise.
    bool FightHearsShot(const KRnoise& noise, uint32_t wait);
    // In cover: a shot, or the squad's noises noted where they came from.
    void FightKeepsNoise(const KRnoise& noise);
    void FightSeenAgain(KRElement* seen);
    // Sober, outdoors, not too cautious, and an object only for the dim.
    bool FightMayPursue(KRElement* target) const;
    // The firing step of substates 152 and 154, and its moves between bursts.
    void FiringStep();
    void FiringMoves(KRElement* target);
    void FiringWalksToGoodPosition(const KRposition& position);
    void FiringApproachesOrStrafes(KRElement* target);

    // One call's working picture of the fight.
    struct BattlePicture {
        KRposition here;
        bool noEnemyAtStart = false;
        bool flanked = false;
        bool callerNearby = false;
        bool gatlingComrade = false;
        bool objectEnemy = false;
        bool dangerousEnemy = false;
        bool allPassive = true;
        uint16_t ours = 0;
        uint16_t theirs = 1;
        int16_t confidence = 0;
        KRElement* target = nullptr;  // within a tick
        uint32_t tactic = 0;
        KRSectorSurround* sector = nullptr;
        KRCombatPoint* combatPoint = nullptr;
        KRRallyPoint* rally = nullptr;
        bool rallyInside = false;
    };
    // The planner's steps, in order; those answering true ended the call.
    bool BattleHeldUp();
    bool BattleCoverFlanked();
    void BattleGatherComrades(BattlePicture& picture);
    bool BattleRegroup(const BattlePicture& picture);
    void BattleOurStrength(BattlePicture& picture);
    void BattleReviewEnemies(BattlePicture& picture);
    void BattleConfidence(BattlePicture& picture);
    void BattleOrderedTactic(BattlePicture& picture);
    void BattleWeighing(BattlePicture& picture);
    void BattleCarryOutTactic(BattlePicture& picture);
    void SurroundTactic(KRSectorSurround* sector, uint16_t nearestWay, uint16_t farthestWay, const KRposition& targetAt);
    void CombatPointTactic(KRCombatPoint* combatPoint, const KRposition& targetAt);
    void SurrenderTactic(KRElement* target);
    void RallyTactic(KRRallyPoint* rally, bool rallyInside, const KRposition& targetAt);
    KRElement* PickNearRandomEnemy();
    // Shoot (4), or surround (5) with the sector it sets.
    uint32_t ShootingChoice(KRElement* target, KRSectorSurround*& sector);
    // The way points nearest to the point and farthest flagged; false without both.
    static bool SurroundEnds(const KRSectorSurround* sector, const KRposition& from, uint16_t& nearest,
                             uint16_t& farthest);
    void ShootTactic(int16_t confidence);
    void MenaceTactic();
    // Finds and distractions (KRArtificialMalignityFinds.cpp, ...Distractions.cpp).
    // Launches a one-step interaction of the NPC on the target.
    void Interact(KRcommand command, KRElement* target);
    void SeesCard(KRElementObject* card);
    // A charge in view: flight within the radius courage allows; at a
    // Gatling he keeps his place further off and guesses no thrower.
    void SeesDangerousObject(KRElementObject* object, bool atGattling);
    void SeesGattling(KRElementObject* gun);
    // The priority gate's test alone, for the reactions that glance otherwise or not at all.
    bool PriorityGateBlocks();
    void KeepMonkeyInView(KRElement* monkey);
    // Hunting, prisoners, the Gatling gun, the surround walk; the berserk state
    // (KRArtificialMalignityHunt.cpp, KRArtificialMalignityBerserk.cpp).
public:
    // Attacking substates 170 to 188.
    bool ThinkHunt(KRStimulus& stimulus);
    // State 11: the follow-ups and timer by substate, and calming down.
    bool ThinkBerserk(KRStimulus& stimulus);

private:
    // The berserk entry and the menace call; false for any other kind.
    bool HuntShared(KRStimulus& stimulus);
    // The lost element's place, motion and pursuit; the flag only when asked.
    void HuntNoteLossOfSight(KRElement* lost, bool pursue);
    void HuntShotHeard(const KRnoise& noise);
    // Sober, outdoors, no home-lover, and no wise man after a mere object.
    bool HuntPursuitCheck();
    void HuntListening(KRStimulus& stimulus);
    void HuntHunting(KRStimulus& stimulus);
    // The hunt's timer: pursue, call for help, close in on a body, or search.
    void HuntTimer();
    void HuntPrisoner(KRStimulus& stimulus);
    void HuntGatling(KRStimulus& stimulus);
    void HuntGatlingFire();
    void HuntGatlingStandDown();
    void HuntBerserkComrade(KRStimulus& stimulus);
    void HuntChase(KRStimulus& stimulus);
    void HuntSurround(KRStimulus& stimulus);
    // The next position of the surround path, or the path's end.
    void HuntSurroundStep();
    // Raving on: another act drawn at once, or next tick when deeply nested.
    void BerserkRaveAgain();
    void BerserkStart();
    void BerserkShootOn();
    void BerserkAtGattling();
    void BerserkCollapse();
    void BerserkCalmDown();
    void BerserkRave();
    // The raver's noise at his place.
    void BerserkNoise();
    // The heard noise's rows by kind (KRArtificialMalignityPerception.cpp).
    void HearLookAround(const KRposition& where, bool remark, uint8_t counter, int32_t cone, uint32_t timer);
    void HearSeekThere(const KRposition& where, KRsubstate substate, int32_t cone);
    void HearComradeNoise(KRElementActorNPC* maker, const KRposition& where);
    void HearAlarmingNoise(const KRposition& where);
    void HearCharacterNoise(const KRnoise& noise, const KRposition& where);
    void HearNoiseToSeeAtOnce(const KRposition& where);
    void HearNoiseToInvestigate(const KRposition& where);
    void HearCuriousNoise(uint32_t type, const KRposition& where);
    // The periodic pass's steps (KRArtificialMalignityPeriodic.cpp), in order.
    void PeriodicCountersDecay();
    void PeriodicHealthToStress();
    void PeriodicBerserkSequence();
    void PeriodicSubstateFollowUp();
    void PeriodicTirednessAndStress();
    void PeriodicWaitDeadlock();
    void PeriodicAlertDrop();
    void PeriodicDrunkenRemarks();
    void PeriodicHintExpiry();
    void PeriodicIdleReturn();
};
