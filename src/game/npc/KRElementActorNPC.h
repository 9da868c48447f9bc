// The computer-controlled human: a human that carries its own AI (the
// virtual base its brain shares) and its own script machine. Each NPC
// joins the engine's NPC list when made; the one of list index 0 runs the
// think schedule of all NPCs before its own step. Its subclasses, the
// civilians and the villains, bring the brains.
#pragma once

#include <cstdint>
#include <unordered_set>

#include "engine/QLList.h"
#include "game/actors/KRElementActorHuman.h"
#include "game/level/KRElementActorNPCInterface.h"
#include "game/level/KRviewParameters.h"
#include "game/npc/KRArtificialIntelligence.h"
#include "game/scripting/IActorNPCScript.h"
#include "game/scripting/VMCoreCustom.h"
#include "geometry/QLGeoPoint2D.h"
#include "geometry/QLGeoVector2D.h"

class KRElementActorAnimal;
class KRElementActorHorse;
class KRElementActorPC;
class KRElementObject;
class KRElementProjectile;
class KRSector;
class KRShadowPolygonInterface;
class QLFieldTransfer;

// An NPC watched for, and the tick it was last seen; equal by the NPC.
struct KRsoldierInfo {
    KRElementActorNPC* mpNPC = nullptr;  // not owned
    uint32_t mulTick = 0;
    bool operator==(const KRsoldierInfo& other) const { return mpNPC == other.mpNPC; }
};

class KRElementActorNPC : public KRElementActorHuman,
                          public KRElementActorNPCInterface,
                          public IActorNPCScript,
                          public VMCoreCustom,
                          public virtual KRArtificialIntelligence {
public:
    // The last reported action before any report.
    static constexpr int32_t kNoAction = 189;
    // Save versions that lack the deafness, and the corpse flag.
    static constexpr int32_t kFirstDeafnessVersion = 290;
    static constexpr int32_t kFirstCorpseFlagVersion = 279;
    // The longest script class name of a level record.
    static constexpr uint16_t kMaxScriptName = 31;

    KRElementActorNPC();
    // Empties the engine's whole NPC list: NPCs go only with the engine.
    ~KRElementActorNPC() override;
    KRElementActorNPC(const KRElementActorNPC&) = delete;
    KRElementActorNPC& operator=(const KRElementActorNPC&) = delete;

    // The watch beacon's test: the point seen over the obstacle's top.
    bool IsDetecting(const QLGeoPoint3D& point, KRSightObstacle* obstacle) override;
    uint32_t GetAIState() const override { return AIStateCode(mulAIState); }
    uint32_t GetAISubstate() const override { return mulSubstate; }
    const KRElement* GetAITarget() const override { return mpCounterpart; }
    void CondoleOn(uint8_t index) override { KRArtificialIntelligence::CondoleOn(index); }
    uint16_t GetListIndex() const override { return muwListIndex & 0xFF; }
    bool IsCivilianKilledAgainstOrders() const override;

    // The per-tick step; false only when the human's step is.
    bool Hourglass() override;
    // The level record: sprite, script class, the brain's attributes, the
    // patrol path, the initial action. The bytes read, or -1 after a
    // report.
    int LoadStateFromFile(QLRecordReader& reader) override;
    // The save record by the stream's mode; the human layer's answer.
    bool Serialize(QLFile& file) override;
    void Kill() override;
    uint8_t GetShootingSkill() override { return 100; }
    bool IsSnipering(bool) override { return mView.mbSnipering != 0; }
    // Under the script's floor only when forcing.
    void SetConcussionOfTheBrain(uint16_t level, bool forcing) override;
    // The brain says it (the flags are Say's).
    void SayRemark(KRremark remark, uint8_t flags) override { Say(remark, flags); }
    // The current remark has been said.
    void SoundIsFinished(uint16_t id) override;

    // The slots the NPC adds, with the defaults of a plain NPC.
    virtual QLList<KRElementActorNPC*>* GetUsList() { return nullptr; }
    virtual uint8_t GetIQ() { return 50; }
    virtual uint8_t GetCourage() { return 50; }
    virtual uint8_t GetSenseOfDuty() { return 50; }
    virtual uint8_t GetFitness() { return 50; }
    virtual uint8_t GetLaziness() { return 50; }
    virtual uint8_t GetAggressiveness() { return 50; }
    virtual uint8_t GetEnergy() { return 50; }
    virtual uint8_t GetAlcoholResistance() { return 30; }
    virtual uint8_t GetSexualIndifference() { return 50; }
    virtual float GetViewConeTiredness() { return 0.0f; }
    virtual float GetViewConeNervosity() { return 0.0f; }
    virtual void UseGattling(KRElementObject*) {}
    virtual void LoseGattling(bool) {}
    virtual void SetTiredness(uint8_t) {}
    virtual void SetBloodAlcohol(uint8_t) {}
    virtual void MarkForDeath() { mbMarkedForDeath = 1; }
    // The pointer designates the element: an NPC is outlined in its
    // colour in the next drawing.
    static void MarkForDeathIfNPC(KRElement* element);

    // Timer 0 (storing the substate as the duty one) or, with `macro`,
    // timer 1, ending `frames` from now.
    void LaunchTimer(uint32_t frames, bool macro);
    using KRArtificialIntelligence::LaunchTimer;
    void KillTimer(bool macro);
    // Every other NPC is to notice this one.
    void MyDearFriendsPleasePleaseDetectMe();
    static void AddObjectForAllNPC(KRElementObject* object);
    static void DeleteObjectForAllNPC(KRElementObject* object);
    // The post is where and how the sprite stands now.
    void StoreInitialPositionParameters();
    // Forgets the object.
    void DeleteObject(KRElementObject* object);
    // The view status by the sight's rules (a glance or a dazzle keeps it
    // aside); the changed byte tells a change.
    void SetViewStatus(uint8_t status, bool force);
    void CloseEyes();
    // The running command, else the idle one.
    uint32_t CurrentCommand() const;
    // Unconscious or dead.
    bool IsOutOfAction() const;
    bool IsVillain() const { return (mulType & 0x1F) == 0x17; }
    // The script class is bound and scripts run.
    bool ScriptRuns() const;
    // Appends this NPC to every other NPC's comrades to notice.
    void AskToBeNoticed();

    // The tick's sight, detection and hearing passes.
    void RefreshView();
    // The view update's steps.
    void FollowTheBodyTurn(uint16_t facing, const QLGeoVector2D& v);
    void AnimateTheHalfAngle();
    bool ReturnTheViewToTheFacing(const QLGeoVector2D& v);
    void LookAlongTheFacing(const QLGeoVector2D& v);
    void ScanAroundTheFacing(const QLGeoVector2D& v);
    void LookTowardTheTarget(const QLGeoVector2D& v);
    void TurnToTheTarget(uint16_t facing, const QLGeoVector2D& v);
    void FadeTheCone();
    void OpenTheCone();
    void SwayTheView(const QLGeoVector2D& v);
    void SizeTheCone();
    void RefreshDetection();
    uint16_t GetDeafness() override;

    // NPCs and animals pace themselves by the engine's tick counter.
    static void SetUniversalFrameCounter(uint32_t* counter);
    // The view-cone colours of the villains (three alert levels and one
    // more) and of the civilians.
    static void InitColors(uint32_t first, uint32_t second, uint32_t third, uint32_t fourth);
    static void InitCivilianColors(uint32_t first, uint32_t second, uint32_t third);

    static uint32_t mulColors[4];
    static uint32_t mulCivilianColors[3];
    // Scales what an NPC hears; a level sets it.
    static float mfHearingFactor;

    uint16_t muwLastFacing = 0;
    QLGeoVector2D mPostFacing;
    QLGeoPoint2D mPostPosition;
    KRSector* mpPostSector = nullptr;
    uint16_t muwPostSectorNumber = 0;
    uint16_t muwListIndex = 0;
    uint8_t mbMarkedForDeath = 0;
    uint8_t mbAlertFlash = 0;
    uint8_t mbAlertLatch = 0;
    uint8_t mbPleaseDetectMe = 0;
    uint16_t muwPleaseDetectMeCount = 0;
    int32_t mslLastReportedAction = kNoAction;
    uint16_t muwIdleCounter = 0;
    uint16_t muwDeafness = 0;
    uint32_t mulDeafnessFrame = 0;
    uint16_t muwArmy = 0;
    QLList<KRsoldierInfo> mlistWatchedSoldiers;
    QLList<KRsoldierInfo> mlistSeenSoldiers;
    uint8_t mbCorpseInBuilding = 0;
    KRviewParameters mView;
    KRviewParameters mSavedView;
    KRShadowPolygonInterface* mpViewConeRenderer = nullptr;  // not owned
    KRElementProjectile* mpKnife = nullptr;                  // not owned
    // Set by the scripts' Freeze: the NPC is held where it stands.
    uint8_t mbFrozen = 0;
    uint16_t muwDazzleDirection = 0;
    uint8_t mbDazzleImmunity = 0;
    float mfViewJitter = 0.0f;
    uint8_t mubSpare = 0;
    uint8_t mbThrownOut = 0;
    // The view-cone factors a script sets, and whether it reset them.
    float mfViewConeFactors[2] = {1.0f, 1.0f};
    uint8_t mbViewConeFactorsSet = 0;
    // The comrades to notice, which detection reads; not owned.
    QLList<KRElementActorNPC*> mlistComradesToNotice;

    // Sight: the view target, the glance, the cone's type, its radius and its drawing.
    static constexpr float kFlatY = 0.57357645f;   // a map y as the cone's edges carry it
    static constexpr float kUnflatY = 1.7434468f;  // its inverse, for distances and facings
    void SetViewTarget(const QLGeoPoint2D& point, bool turn);
    void SetViewTarget(const KRposition& position, bool turn);
    void SetViewTarget(KRElement* element, bool turn);
    // Stops the NPC and its horse unless it runs command 67 or 68.
    void Halt();
    void LoseViewTarget(KRElement* element);
    // Lets go of these elements, made in play, which a read deletes.
    void ForgetElementsSeen(const std::unordered_set<const KRElement*>& gone);
    void DontFixDirectionOnViewTarget();
    void GlanceAt(const KRposition& position, uint32_t frames);
    void ShakeViewAngle();
    // The cone's values of a type, 0 to 17; above, only the type is kept.
    void SetViewCone(int32_t type);
    // The radius seen over the ground (no obstacle) or an obstacle's top,
    // cached per NPC and tick; halved at night away from the lights.
    float ComputeViewRadius(const QLGeoPoint3D& eye, KRSightObstacle* obstacle);
    // Between the cone's edges from the eye, with a clear line of sight.
    bool IsInViewCone(const QLGeoPoint3D& eye, const QLGeoPoint3D& point) const;
    // The eyes for the current posture.
    QLGeoPoint3D ViewEyePoint() const;
    // The sprite stands in a building's interior.
    bool IsInBuildingInterior() const;
    // Hands the cone's colour to the renderer and has it draw the cone.
    void ShowDetectionPolygon(QLGeoBoundingBox2D& box, float zoom, unsigned int value, bool, QLArray<KRElement*>&) override;
    // Attitude overlay: the AI's attitude.
    uint32_t GetAttitude() const override { return mulAttitude; }
    void ShowDetectionPolygonOutline() {}

    // Hearing: the noises' reach by type, their broadcast, what one NPC hears.
    // The table's volume of the noise's type; type 10 and unknown types keep theirs.
    static void SetNoiseVolume(KRnoise& noise, KRElement* source);
    // Every NPC hears the noise, or is deafened by a bang (type 19).
    static void Noise(uint32_t type, const KRposition& position, float height, KRElementActor* source);
    // The script's noise: its height is the ground's there; no source.
    static void Noise(uint32_t type, const KRposition& position);
    // The volume this NPC hears the noise at after its deafness; 0 unheard.
    uint16_t GetHearVolume(const KRnoise* noise);
    bool CanHearWhenWalking(KRElementActorPC* character, uint16_t radius) override;
    // One tick's fall of a deafness.
    static uint16_t DeafnessDecayed(uint16_t deafness);

    // Detection: the sight tests with their speeds, and the suspect levels.
    // How Ysolde's look works on the NPC by its direction seen from her.
    static const float marraySeductionEffect[16];
    // The speed at which a thing at x (its square distance over R squared) is noticed.
    uint16_t CalculateDetectionSpeed(float x);
    uint16_t SpeedAt(float squareDistance);
    // Levels: 0 unseen, 1 seen, 2 identified; the speed goes with them.
    int IsDetecting(KRElementActorHuman* human, uint16_t& speed, uint32_t& unused, uint16_t flags);
    int IsDetecting(KRElementObject* object, uint16_t& speed, uint32_t& unused);
    int IsDetecting(KRElementActorAnimal* animal, uint16_t& speed);
    // With `range`, the point must lie within R and not behind.
    bool IsDetecting(const QLGeoPoint3D& point, bool range);
    bool IsDetecting(const QLGeoPoint3D& point, uint16_t unused);
    bool IsDetecting360Degrees(KRElementActorHuman* human);
    bool IsDetecting360Degrees(KRElementActorHorse* horse);
    bool IsDetecting360Degrees(const QLGeoPoint3D& point);
    bool IsDetecting180Degrees(KRElementActorHuman* human);
    void AdjustSuspectLevels();
    bool HasDetected(KRElementActorPC* character);
    bool IsMoreAlertedThan(KRElementActorNPC* other);
    // A script's soldiers watching soldiers: events 500 (seen) and 501 (lost).
    static void SetSoldierSeesSoldier(KRElementActorNPC* a, KRElementActorNPC* b, bool sees);
    static void SetSoldierSeesArmy(KRElementActorNPC* a, uint16_t army, bool sees);
    static void SetArmySeesSoldier(uint16_t army, KRElementActorNPC* b, bool sees);
    static void SetArmySeesArmy(uint16_t first, uint16_t second, bool sees);
    void SoldierEvent(KRElementActorNPC* soldier, int32_t code);
    bool ShadowAdmits(KRElement* target);
    bool IsBehind(const QLGeoVector2D& d) const;
    bool PointGates() const;
    static float ScaledSquareDistance(const QLGeoPoint3D& eye, const QLGeoPoint3D& point);
    static bool ClearLineToAny(const QLGeoPoint3D& eye, const QLGeoPoint3D (&points)[3]);
    void RaiseAlertFlash();
    void GrowSuspicion(uint16_t speed);
    bool YsoldeHidden(uint8_t index);
    // A suspicious NPC who can love: Ysolde merely seen, or seducing.
    void FallForYsolde(int index, int level, uint32_t increment);
    void FallForSeducingYsolde(int index, int level);
    // In love: the spell wears off by what she does, or by where the NPC
    // stands before her seducing.
    void StayInLove(int index, int level, bool seducing);
    // The detection pass's steps, over its working state.
    struct DetectionPass;
    void HearTheCharacters(const DetectionPass& pass);
    void HearTheWatchMusic();
    void ReportSighting(DetectionPass& pass, uint8_t index, int level, uint16_t speed, uint32_t command);
    void LookAtTheCharacters(DetectionPass& pass);
    void LookAtTheScarecrow(DetectionPass& pass);
    void NoticeComrade(KRElementActorNPC* comrade);
    void LookAtLyingComrades(DetectionPass& pass);
    void SoldierSeen(int at);
    void LookAtWatchedSoldiers(DetectionPass& pass);
    void NoticeTheMonkey(const DetectionPass& pass);
    void LookAtTheMonkey(DetectionPass& pass);
    void NoticeThePowderTrail(const DetectionPass& pass);
    void LookAtThePowderTrail(DetectionPass& pass);
    void LookAtKnownObjects(DetectionPass& pass);
    void LookAtBigBrothers();
    void LookForTheSoughtTarget();
    void LookAtTheSnake(DetectionPass& pass);
    void LookAtStrollingHorses();
    void ReactWhileCalm(DetectionPass& pass);
    void ReactWhileSuspicious(DetectionPass& pass);
    void ReactWhileInLove(DetectionPass& pass);
    // The script's Sees: 1 when the NPC sees the human now; 0 otherwise, or
    // after a report for a handle that is not an NPC or not a human.
    static int32_t Sees(int32_t npc, int32_t other);
    // Falls, focus, click and buildings (KRElementActorNPCClick.cpp).
    void FallEndNotices() override;
    void NoticeMeAgain() override { MyDearFriendsPleasePleaseDetectMe(); }
    bool IsFocusable(const QLGeoPoint2D& point, KRElement* actor, KRfocus mode) const override;
    // Over a body Brannock or Quintaro may pick up: 179 for Brannock when a
    // knife sticks in it, else 116.
    const KRChange* MouseFocus(KRElement* actor) override;
    // Brannock or Quintaro walks to the body and picks it up (with the
    // knife: Brannock's command 95), or records the seek as a quick action.
    const KRChange* MouseClicked(KRrawInput& input, const QLGeoPoint2D& point, uint16_t flags,
                                 KRElement* clicker) override;
    bool HasCorpseInBuildingFlag() const override { return mbCorpseInBuilding != 0; }
    bool HasKnifeStuck() const override { return mpKnife != nullptr; }
    // The focus tests short of the sprite's pixel (mode 14: its eyes); none
    // while out of play.
    bool AcceptsFocus(const KRElement* actor, KRfocus mode) const;
    // Dead, or lying as a body (command or idle animation 139, 211, 271).
    bool LiesAsABody() const;

private:
    // The save record's item 5 and 7 forms.
    static bool SerializeView(QLFieldTransfer& t, KRviewParameters& view);
    bool SerializeSoldiers(QLFieldTransfer& t, QLList<KRsoldierInfo>& list);
    void ThinkPending();
    // The tick's steps.
    void CountDownTheConcussion();
    void ReportTheAction(uint32_t command);
    void TrackTheBusyLock(uint32_t command);
    void CountTheIdleTicks(uint32_t posture);
    void HoldTheTimers();
    void RunTheTimers(uint32_t frame);
    void WatchThePrisonersPartners();
public:
    // Commands and orders: what the NPC adds to the human's handling.
    KRpriority DeterminePriority(KRSequenceElement* element) override;
    void GetTransitionFlags(KRSequenceElement* element, uint16_t& action, uint16_t& posture,
                            uint16_t& final) override;
    void ExecuteImmediately(KRSequenceElement* element) override;
    void SendCondolationCard(KRSequenceElement* element) override;
    // The chain after the element holds only commands 27 and 2 and nothing
    // postponed.
    static bool IsLastRealAction(KRSequenceElement* element);
    // Damage raises the concussion by damage x 1000 / (health + damage);
    // a sum of 0 or less leaves it.
    void GotHit(uint16_t damage, KRElementActor* attacker, bool flag) override;
    void ThinkOverShot(KRElement* shooter, const QLGeoPoint2D& at, bool dart) override;
    void SetKnife(KRElementProjectile* knife) override;
    bool IsInsideBuilding() const;

    // Dazzles by flashes and mirrors.
    using KRArtificialIntelligence::Dazzle;
    void Dazzle(bool mirror);
    void MakeDazzledTurn();
    void MakeDazzledEnd();
    void ResetDazzlingImmunity();
    uint8_t GetMaximalDazzlingImmunity();
    void IncreaseDazzlingImmunity();

    // Drawing (KRElementActorNPCDraw.cpp): the sprite through its working surface.
    const KRChange* Refresh(uint32_t surface, float zoom, const QLGeoBoundingBox2D& view, const KRrawInput& input,
                            uint32_t flags) override;

    // Alert colours (KRElementActorNPCColors.cpp): tables built from the
    // level's colours (red in the lowest byte), and the NPC's current colour.
    void GetAlertColor(uint8_t& r, uint8_t& g, uint8_t& b);
    static void GetStandardAlertColor(uint8_t& r, uint8_t& g, uint8_t& b, KRalert alert);
    static void GetOverallAlertColor(uint8_t& r, uint8_t& g, uint8_t& b, bool villains);
    static void BuildVillainAlertColors();
    static void BuildCivilianAlertColors();
    static uint8_t marrayGreenAlertColorR[32], marrayGreenAlertColorG[32], marrayGreenAlertColorB[32];
    static uint8_t marrayYellowAlertColorR[32][32], marrayYellowAlertColorG[32][32], marrayYellowAlertColorB[32][32];
    static uint8_t marrayPinkAlertColorR[32], marrayPinkAlertColorG[32], marrayPinkAlertColorB[32];
    static uint8_t marrayCrazyAlertColorR[32], marrayCrazyAlertColorG[32], marrayCrazyAlertColorB[32];
    static uint8_t mubRedAlertColorR, mubRedAlertColorG, mubRedAlertColorB;
    static uint8_t marrayCivilianGreenAlertColorR[32], marrayCivilianGreenAlertColorG[32],
        marrayCivilianGreenAlertColorB[32];
    static uint8_t marrayCivilianYellowAlertColorR[32], marrayCivilianYellowAlertColorG[32],
        marrayCivilianYellowAlertColorB[32];
    static uint8_t mubCivilianRedAlertColorR, mubCivilianRedAlertColorG, mubCivilianRedAlertColorB;
    // NPC orders: its commands as orders, its orders, its posture transitions.
    void Translate(KRSequenceElement* element, KRcommand command) override;
    int32_t Execute(KROrder* order) override;
    // Kneeling or posing (7) stand up first; lying needs order 34, and an NPC
    // out of action refuses all but the commands it still takes.
    bool MakePostureTransition(uint16_t flags, KRSequenceElement* element) override;
    // An order of that kind appended to the element; orders 27 and 204 keep
    // their first-tick flag.
    static KROrder* AppendNPCOrder(KRSequenceElement* element, uint32_t kind);
    int32_t PlayNPC(KROrder* order, uint32_t animation, uint32_t mode);
    bool HasAnimation(uint32_t animation) const;
    // The knife stuck in the NPC shows on it.
    void ShowKnife();
    // The first stone of the engine's elements, which order 44 throws.
    static KRElementProjectile* FirstStone();
    int32_t ExecuteThrowStone(KROrder* order);
    // The order rows of more than a call.
    int32_t EndsStanding(int32_t result);
    int32_t ExecuteTurnOnTheSpot(KROrder* order);
    int32_t ExecuteFallShowingTheKnife(KROrder* order, uint32_t kind);
    int32_t ExecuteTakeAway(KROrder* order);
    int32_t ExecuteRepeatedPose(KROrder* order);
    int32_t ExecuteKneelAWhile(KROrder* order);
    int32_t ExecuteWakeTheComrade(KROrder* order);
    int32_t ExecuteTurnBackAfterTheDazzle(KROrder* order);
    int32_t ExecuteHeldPoseAWhile(KROrder* order);
    // The door out of the building interior the NPC stands in.
    KRDoor* DoorOutOfHere() const;
    int32_t ExecuteThrownOut(KROrder* order);

    // Dazzles by mirrors and luminas: the NPCs facing the light with their
    // eyes and body, with a clear line to it.
    static void ApplyMirror(const QLGeoPoint2D& spot, KRElementActor* holder, KRFastFindGrid* grid);
    static void ApplyLumina(KRElement* projectile, uint16_t radius);
    bool FacesForDazzle(const QLGeoPoint3D& eye, const QLGeoPoint3D& light) const;
    // AI save record: the framework's saved go-to keeps a view image of the same form.
    friend class KRArtificialIntelligence;

public:
    // A held character's menacer hears of him at once.
    void ReceiveStimulus(uint32_t kind) override { ThinkOn(kind); }
    bool NoticesObject(KRElement* object) override;
    // The building clean-up: its number among the NPCs inside, and what
    // it thinks of a character inside.
    void SetIndexInHouse(uint16_t index) override { muwIndexInHouse = index; }
    void ThinkOfIntruder(uint32_t kind, KRElement* who) override { ThinkOnElement(kind, who); }
};
