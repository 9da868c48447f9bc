// The computer-controlled human: a human that carries its own AI (the
// virtual base its brain shares) and its own script machine. Each NPC
// joins the engine's NPC list when made; the one of list index 0 runs the
// think schedule of all NPCs before its own step. Its subclasses, the
// civilians and the villains, bring the brains.
#pragma once

#include <cstdint>

#include "engine/QLList.h"
#include "game/actors/KRElementActorHuman.h"
#include "game/level/KRElementActorNPCInterface.h"
#include "game/level/KRviewParameters.h"
#include "game/npc/KRArtificialIntelligence.h"
#include "game/scripting/IActorNPCScript.h"
#include "game/scripting/VMCoreCustom.h"
#include "geometry/QLGeoPoint2D.h"
#include "geometry/QLGeoVector2D.h"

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

    // Blind until NPC detection comes.
    bool IsDetecting(const QLGeoPoint3D&, KRSightObstacle*) override { return false; }
    uint32_t GetAIState() const override { return AIStateCode(mulAIState); }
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
    // A remark is the brain's to say; nothing until the brains speak.
    void SayRemark(uint16_t, uint8_t) override {}
    // The current remark has been said.
    void SoundIsFinished(uint16_t id) override;

    // The slots the NPC adds, with the defaults of a plain NPC.
    virtual int32_t GetUsList() { return 0; }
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

    // Sight, detection, hearing and the brains' steps come later; their
    // calls in the tick stay here, doing nothing yet.
    void RefreshView() {}
    void RefreshDetection() {}
    void GetDeafness() {}
    void EndDazzle1() {}
    void ExecuteNextMacroCommand(bool) {}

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
    uint16_t muwDazzleDirection = 0;
    uint8_t mbDazzleImmunity = 0;
    float mfViewJitter = 0.0f;
    uint8_t mubSpare = 0;
    uint8_t mbThrownOut = 0;
    // The comrades to notice, which detection reads; not owned.
    QLList<KRElementActorNPC*> mlistComradesToNotice;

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
    // The focus tests short of the sprite's pixel (mode 14: its eyes).
    bool AcceptsFocus(const KRElement* actor, KRfocus mode) const;
    // Dead, or lying as a body (command or idle animation 139, 211, 271).
    bool LiesAsABody() const;

private:
    // The save record's item 5 and 7 forms.
    static bool SerializeView(QLFieldTransfer& t, KRviewParameters& view);
    bool SerializeSoldiers(QLFieldTransfer& t, QLList<KRsoldierInfo>& list);
    void ThinkPending();
};
