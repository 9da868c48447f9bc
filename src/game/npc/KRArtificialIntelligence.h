// The NPCs' artificial intelligence, a virtual base of every NPC: the
// framework the civilian and villain brains build on. Every brain's Think
// opens with StartThink (the script's veto, holding back while locked, the
// drop rules) and closes with EndThink (follow-ups, the state report);
// queued stimuli are thought within a budget each frame. It keeps the AI
// state, the alert with the level-wide alert figures and the music, the
// timers, the script lock, and the level's tactical lists.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/QLArrayAutoDelete.h"
#include "engine/QLList.h"
#include "engine/QLListAutoDelete.h"
#include "game/level/KRnoise.h"
#include "game/level/KRviewParameters.h"
#include "game/npc/KRStimulus.h"
#include "game/npc/KRforbiddenRemark.h"
#include "game/spatial/KRPath.h"
#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoPoint2D.h"
#include "geometry/QLGeoPoint3D.h"

class KRAmbushPoint;
class KRCombatPoint;
class KRCoverLine;
class KRElement;
class KRElementActor;
class KRElementActorHorse;
class KRElementActorHuman;
class KRElementActorNPC;
class KRElementObject;
class KRDoor;
class KRWaypoint;
class KRRallyPoint;
class KRSequence;
class KRSequenceManager;
class KRSeekPoint;
class KRSector;
class KRSectorBuilding;
class KRSiestaPoint;
class QLFieldTransfer;
class QLFile;
class QLRecordReader;
struct KRSeekPointDirection;

class KRArtificialIntelligence {
public:
    // Detection entries: 0 not detected; 3 the character is dead.
    static constexpr uint32_t kNotDetected = 0;
    static constexpr uint32_t kDetectedDead = 3;

    // An element pointer of the AI's records: its index in the engine's
    // element list, this for none.
    static constexpr uint16_t kNoElement = 54321;
    // What an actor runs (its running command, else its idle kind) while it
    // holds a pose that draws the eye: Lirae's animal at its dance, Ysolde
    // in her seduction stance.
    static constexpr uint32_t kDistractingPose = 74;
    // What the follow-ups and the budget allow of nesting.
    static constexpr int32_t kMaxFollowUpDepth = 99;
    static constexpr int32_t kMaxDutyDepth = 110;

    KRArtificialIntelligence();
    KRArtificialIntelligence(const KRArtificialIntelligence&) = delete;
    KRArtificialIntelligence& operator=(const KRArtificialIntelligence&) = delete;

    // The brain's operations, in slot order, with the framework's answers.
    virtual void ReturnToDutyStandardProcedure() {}
    // The brain's own save data.
    virtual bool SerializeExactlyThisAI(QLFile& file) = 0;
    // The brain's level record: the bytes read, or -1 after a report.
    virtual int LoadAttributesFromFile(QLRecordReader& reader) = 0;
    // Stores state and substate with the brain's side effects.
    virtual void SetState(KRaIState state, KRsubstate substate) = 0;
    virtual void InitOneAI() {}
    virtual void The16thFrame(uint8_t /*phase*/) {}
    virtual bool CanFallInLove() { return false; }
    virtual bool MustStayInPinkMode() { return false; }
    virtual void RefreshAmbushPoints() {}
    virtual void Stress(uint8_t) {}
    virtual uint16_t GetSpeechID() { return 0; }
    virtual ~KRArtificialIntelligence();
    virtual bool Think(KRStimulus& /*stimulus*/) { return true; }
    virtual bool DefaultBoredStandardProcedure() { return false; }
    virtual bool IsAbleToFight() { return false; }
    virtual bool IsAbleToHelp() { return false; }
    virtual void DontGoAway(bool) {}
    virtual bool OwnsGattling() { return false; }
    virtual void ApplyLiraetoxine(const QLGeoPoint2D&) {}
    virtual void FleeStandardProcedure(const KRposition&) {}
    virtual void InitializeFriendCheck(uint16_t, uint16_t, uint16_t) {}

    void SetBrainOwner(KRElementActorNPC* owner) { mpOwner = owner; }
    // Opens a think: false when the brain is to stop (it still calls
    // EndThink).
    bool StartThink(KRStimulus stimulus);
    // Closes a think: the follow-ups, the state report, the stopwatch.
    void EndThink();
    // The brains note each kind they think about: a repeat raises the
    // newest count (up to 1001), a new kind shifts the history.
    void RecordInHistory(uint32_t kind);
    // Thinks a stimulus of that kind without payload.
    bool ThinkOn(uint32_t kind);
    // Drains the stimulus queue within this frame's budget.
    static void AllAIHourglass();
    // Appends a stimulus for its addressee to the queue.
    static void QueueStimulus(const KRStimulus& stimulus);
    // The entry actions of a state; a state above 11 does nothing.
    void SetAIState(KRaIState state, bool flag);
    void SetAlertStatus(KRalert alert, bool forceQuiet);
    void SetConsciousLevels(uint16_t t, uint16_t u);
    void ScriptLockAI(bool keepStimuli);
    void ScriptUnlockAI();
    // Forgets this NPC's pending and queued stimuli.
    void RetrogradeAmnesia();
    // Timer 0 for that many frames, at least one.
    void LaunchTimer(uint32_t frames);
    static bool IsPrisoner(KRElement* element);
    static uint16_t AIStateCode(KRaIState state) { return state > 11 ? 0 : static_cast<uint16_t>(state); }
    static int32_t GetGravity(KRalert alert);
    // The script event of a stimulus kind; -2 for none.
    static int32_t ScriptEventOf(uint32_t kind);
    static void StartStopWatch();
    static void EndStopWatch();
    static void MeasureTime();
    // The music reads the villains' figure while NPCs exist.
    static void RegisterForMusic(bool running);
    // The frame the NPCs pace themselves by; 0 without an engine.
    static uint32_t Frame();

    // Element-pointer form: the element's index in the engine's element
    // list (54321 for none or an element not in it), then a marker. An
    // index past the list fails at once, the pointer unchanged.
    static bool SerializePointerToElement(KRElement*& element, QLFile& file);
    // The AI's part of the NPC's save record: the framework's fields, a
    // marker, then the brain's own block; its result is the brain's.
    // False after a report on a short read, a wrong marker, an owner that
    // is another element, a tactical point index past the level's, or a
    // macro cursor outside its waypoint's block.
    bool SerializeThisAI(QLFile& file);

    // A detected character of that list index becomes dead; an undetected
    // one (or an index without an entry) stays as it is.
    void CondoleOn(uint8_t index);

    static uint16_t muwStandardViewPolygonRadius;
    // The largest view radius an NPC took since the villains' look-ups
    // filed the NPCs (at least each filed one's): how far a look-up for
    // those that may see a point reaches.
    static uint16_t muwLargestViewRadius;
    // Where Brannock's watch plays its music (type 13) or that none plays
    // (21); the watch publishes it.
    static KRnoise& mnoiseWatchMusic;
    // The AI's debug drawing, flipped by the debug key.
    static uint8_t mbDebugDisplay;

    // The level-wide block of a saved game: the watch's noise, the
    // tactical points' statuses, the overall alerts, the card trail, the
    // random seed (reading reseeds vardrand with the saved one, writing
    // reseeds the running game with the time), the rotating colours, the
    // stimulus queue and a marker. False on a short read, a reference or
    // count that does not fit, or a wrong marker.
    static bool SerializeAllAI(QLFile& file);
    // The seek, combat and siesta points' statuses, in array order; the
    // counts are the level's, not the file's.
    static bool SerializePointStatuses(QLFile& file);
    // The static stimulus queue: a count, then each stimulus.
    static bool SerializeStimulusQueue(QLFile& file);

    static uint32_t mCurrentOverallAlertStatus;
    static uint32_t mCurrentOverallVillainAlertStatus;
    // The cards thrown, oldest first; not owned.
    static QLList<KRElement*> mlistCardsHeap;
    static uint32_t mtimeSavedRandomSeedValue;
    // The calendar time in seconds that the level's start and a save take
    // as the seed of the random numbers; tests put their own in.
    static uint32_t (*mpfnSeedClock)();
    static uint32_t mvRotatingColorsVector1[3];
    static uint32_t mvRotatingColorsVector2[3];

    // Merges the record into the last seek point near it (searching from
    // the last to the first), or appends a new point made from it with its
    // index.
    static void AddSeekPointDirection(KRSeekPointDirection* record);
    // Empties every tactical list of the level, deleting the records.
    static void DestroyTacticalLists();

    // The level's tactical records (the tactical hunk), owned.
    static QLArrayAutoDelete<KRRallyPoint*> marrayRallyPoints;
    static QLListAutoDelete<KRCoverLine*> mlistCoverLines;
    static QLArrayAutoDelete<KRAmbushPoint*> marrayAmbushPoints;
    static QLArrayAutoDelete<KRSiestaPoint*> marraySiestaPoints;
    static QLArrayAutoDelete<KRCombatPoint*> marrayCombatPoints;
    static QLArrayAutoDelete<KRSeekPoint*> marraySeekPoints;

    // Lock flags.
    static constexpr uint8_t kLockDazzled = 1;
    static constexpr uint8_t kLockBusy = 2;

    // A go-to the brain may take up again.
    struct KRsavedGoto {
        KRaIState mulState = 0;
        KRsubstate mulSubstate = 0;
        KRposition mposTarget;
        uint16_t muwFlags = 0;
        uint16_t muwStopDistance = 0;
        uint8_t mbGeneralTimer = 0;
        int16_t mswFramesLeft = 0;
        KRviewParameters mView;
    };

    KRElementActorNPC* mpOwner = nullptr;
    KRaIState mulAIState = 0;
    KRaIState mulAIStateAtThinkStart = 0;
    KRsubstate mulSubstate = 0;
    KRalert mulAlertStatus = 0;
    KRsubstate mulDutySubstate = 128;
    int32_t mslReactionType = 0;
    uint8_t mubBloodAlcohol = 0;
    int32_t mslInitialAction = 0;
    KRsavedGoto mSavedGoto;
    uint8_t mubActivity = 0;
    KRPath mPatrolPath;
    uint8_t mbHasPatrolPath = 0;
    uint8_t mbKeepViewCone = 0;
    uint8_t mbAIActive = 0;
    uint8_t mbGoNear = 0;
    uint8_t mbGoNearTurn = 0;
    uint16_t muwStopDistance = 0;
    const uint8_t* mpMacroCursor = nullptr;
    int16_t mswMacroBytesLeft = 0;
    uint8_t mbMacroRunning = 0;
    KRSequenceManager* mpSequenceManager = nullptr;  // not owned
    // Not owned, all of them.
    QLList<KRElementActorNPC*> mlistMissedComrades;
    QLList<KRElementObject*> mlistKnownObjects;
    QLList<KRElementActorNPC*> mlistBigBrothers;
    QLList<KRElementObject*> mlistSeenCards;
    // Indexed by the characters' list index.
    std::vector<uint32_t> mvectorDetection;
    std::vector<uint8_t> mvectorPerCharacter;
    std::vector<KRposition> mvectorLastKnownPositions;
    QLList<uint8_t> mlistHeardMarks;
    // The menacer of a prisoner, or the target of a villain: a man, an
    // animal or an object (the scarecrow).
    KRElement* mpCounterpart = nullptr;
    KRElementActorNPC* mpBodySeen = nullptr;
    KRElementObject* mpObjectSeen = nullptr;
    KRElementActorNPC* mpBigBrother = nullptr;
    KRElement* mpStimulusSource = nullptr;
    KRElement* mpAttacker = nullptr;
    // Timer 0 (general), 1 (macro) and 2 (glance); their ends are frames.
    uint8_t mbGeneralTimer = 0;
    uint32_t mulGeneralTimerEnd = 0;
    uint8_t mbMacroTimer = 0;
    uint32_t mulMacroTimerEnd = 0;
    uint8_t mbGlanceTimer = 0;
    uint32_t mulGlanceTimerEnd = 0;
    uint8_t mbDazzled = 0;
    uint32_t mulDazzleEnd = 0;
    uint16_t muwAIIdleCounter = 0;
    // How the NPC walks its paths (0, 1, 2 or 8192): set by the scripts'
    // SetPathWalkingStyle for the path walking to read.
    uint16_t muwPathWalkingStyle = 0;
    // S, T, the scarecrow level, U and the alarm counter, of 8192.
    uint16_t muwSuspectLevels[5] = {};
    uint8_t mbSuspicionRising = 0;
    // The last five distinct kinds thought about, newest first (48 none),
    // and how often each came in a row.
    int32_t mslHistoryKinds[5] = {48, 48, 48, 48, 48};
    uint16_t muwHistoryCounts[5] = {1, 1, 1, 1, 1};
    KRposition mposHint;
    KRposition mposHorse;
    QLGeoPoint2D mDangerPoint;
    uint8_t mubFleeStepsLeft = 0;
    uint8_t mbDangerPointKnown = 0;
    uint8_t mbPendingFollowUp5 = 0;
    uint8_t mbPendingFollowUp4 = 0;
    KRElementActorHorse* mpOwnHorse = nullptr;
    uint8_t mbMountedPatroller = 0;
    uint8_t mbSayWhenRidingOff = 1;
    uint8_t mbAlwaysMove = 0;
    uint8_t mbMoving = 0;
    uint8_t mbTrailDirection = 0;
    // The berserk level (0 to 100) and the berserk phase's countdown.
    uint8_t mubBerserkCounter = 0;
    uint16_t muwBerserkTimer = 0;
    // Set while the villain, gone berserk, shoots at people.
    uint8_t mbBerserkFlag = 0;
    KRElementObject* mpGattlingServed = nullptr;
    KRposition mposGotoTarget;
    uint16_t muwStopDistanceCopy = 0;
    uint8_t mubSavedViewStatus = 0;
    uint16_t muwGotoFlags = 0;
    uint8_t mbGotoPending = 0;
    uint8_t mubDazzleRequest = 0;
    uint8_t mubMirrorDazzleRequest = 0;
    uint8_t mubLockFlags = 0;
    uint8_t mbWasVeryBusy = 0;
    QLList<KRStimulus> mlistPendingStimuli;
    uint8_t mbScriptLocked = 0;
    uint8_t mbKeepWhileLocked = 0;
    KRposition mposGotoStart;
    int32_t mslGotoThinkRecord[3] = {};
    int32_t mslThinkRecord[3] = {};
    uint16_t muwBangDeafness = 0;
    uint32_t mulHintFrame = 0;
    KRquestion mulHintQuestion = 10;
    uint8_t mbScriptBound = 0;
    QLList<KRElementActorHorse*> mlistFreeHorses;
    KRElementActorHuman* mpSoughtTarget = nullptr;
    KRElementActorNPC* mpWaitingFor = nullptr;
    uint8_t mbHaltGuard = 0;
    uint8_t mbSinglePointMacroRestart = 0;
    uint16_t muwPatrolGotoFlags = 0;
    uint8_t mubAfterPatrolGotoFlags = 0;
    uint8_t mbRethinkOnPartner = 0;
    KRElementActorNPC* mpPartner = nullptr;
    int32_t mslViewConeType = 0;
    uint32_t mulCurrentRemark = KRremarkNone;  // a KRremark, saved as its number
    uint16_t muwCurrentRemarkValue = 0;

    // Sight: how strongly the cone sways, 0 to 100.
    uint8_t mubSwayStrength = 0;

    // Detection bookkeeping: the characters' levels and heard marks, hints, decisions.
    // The characters present; an index past them is the scarecrow.
    static uint8_t GetNumberOfPC();
    static KRElement* GetPC(uint8_t index);
    // How many characters are at that level (with `others`: at any other).
    uint8_t GetNumberOfPCWithThisDetection(KRdetection level, bool others);
    // The n-th character at that level; the first when fewer are.
    KRElement* GetPCWithThisDetection(KRdetection level, uint8_t n);
    uint8_t GetPCIndexWithThisDetection(KRdetection level, uint8_t n);
    // A new level with its stimuli (seen, identified, lost); an identified
    // character is not lowered to seen, a dead one not changed.
    void UpdateDetection(uint8_t index, KRdetection level);
    // A character newly heard and not detected raises a noise stimulus.
    void UpdateHearing(uint8_t index, uint16_t volume);
    void ResetAcousticalPCDetections();
    KRposition LastKnownPosition(KRElement* element);
    bool MyIsDetecting(KRElement* element);
    // 0 a character, 2 a plain object, 1 anything else.
    static uint8_t GetTargetType(KRElement* element);
    void CreateListOfBigBrothersYouCanAlert(KRposition where, uint32_t frame, KRquestion question, bool force);
    void GetHintByTelepathy(KRhint& hint);
    void YellHeyItsOnlyAScarecrow();
    bool IsIndirectlyWaitingForMe(KRElementActorNPC* npc, uint16_t maxLinks);
    // A decision adds considerations, then one evaluation (0 to 100) clears them.
    static void ConsiderValue(bool positive, uint8_t value, uint8_t weight, uint8_t threshold);
    static uint8_t EvaluateConsiderations();
    static bool RandomBool(uint16_t p0, uint16_t p25, uint16_t p50, uint16_t p75, uint16_t p100);
    static bool RandomBool(uint16_t pmin, uint16_t pmax);
    static bool NoOrYes(uint8_t threshold);
    // 0 uniform, 1 narrow, 2 wide around the score, 3 proportional to it.
    static int16_t RandomValue(uint32_t distribution, int16_t min, int16_t max);
    // The character's heard mark, made on first use.
    uint8_t& HeardMark(uint8_t index);
    void ThinkOnElement(uint32_t kind, KRElement* element, uint32_t payloadType = KRStimulus::kElement);
    // A character's entries, made on first use.
    KRdetection& DetectionOf(uint8_t index);
    KRposition& LastKnownOf(uint8_t index);

    // Detection pass: what earlier passes left for the next.
    uint8_t mbLowPostureSeen = 0;   // a character went low: crouching ones are seen
    uint8_t mbRecognised = 0;       // Ysolde's other profile is seen through
    uint8_t mbSawMirror = 0;
    uint8_t mbHeardWatchMusic = 0;
    uint8_t mbQuickDisenchant = 0;
    uint8_t mbTrailReported = 0;
    uint16_t muwBestSpeed = 0;
    uint8_t mbMonkeyNoticed = 0;  // Lirae's animal is in sight (the villain's own look keeps it too)
    uint8_t mbMonkeySteals = 0;   // and was stealing at the last pass (each pass sets it)
    uint8_t mbTrailSeen = 0;      // the trail or its flame is in sight

    // The level-wide state.
    static bool mbFreeze;
    static bool mbHidePointDisplay;
    static bool mbBlackboardDisplay;
    static bool mbDetectionTestMode;
    static QLGeoBoundingBox2D mboxViewRect;
    static float mfZoomFactor;
    static uint16_t muwSumOfValuesToConsider;
    static uint16_t muwSumOfWeights;
    static int16_t mswSumOfTresholdValuesToConsider;
    static uint16_t muwSumOfTresholdWeights;
    static bool mbPositiveTresholdValues;
    static bool mbNegativeTresholdValues;
    static QLList<KRElementActorHuman*> mlistMenacers;
    static QLList<KRElementActorHuman*> mlistPrisoners;
    static uint16_t muwVillainsNotInDefaultState;
    static uint16_t muwVillains;
    static uint32_t mtimeStart;
    static uint32_t mtimeClockOnLast16thFrame;
    static float mfPercentageOfTimeUsedForAM[10];
    static float mfPercentageOfTimeUsedForAB[10];
    static uint32_t mulClockTicksIn16FramesUsedForAM;
    static uint32_t mulClockTicksIn16FramesUsedForAB;
    // Nested thinks and waypoint runs; wide, since thinks nest freely.
    static int32_t mslThinkMethodRecursionDepth;
    static uint32_t mulThinkTimeRecord;
    static KRElement* mpTheScareCrow;
    static KRElement* mpTheMusicalWatch;
    static KRElement* mpTheSnake;
    static KRElement* mpTheMonkey;
    static uint32_t mulFrameOfLastThinkCall;
    static uint16_t muwThinkTimeThisFrame;
    static uint8_t mubThinkCallsThisFrame;
    // The queue, oldest first; each names its addressee.
    static QLList<KRStimulus> mlistStaticStimulusQueue;

    // Waypoint programs, go-tos and the NPC's other actions.
    // Runs the patrol path's waypoint commands from the macro cursor; an
    // opcode whose arguments are not all left ends the list.
    void ExecuteNextMacroCommand(bool keepWaypoint);
    void BreakMacro();
    // The go-to flags.
    static constexpr uint16_t kGoRun = 0x0001;              // animation 5, not 3
    static constexpr uint16_t kGoBackwards = 0x0002;        // handed to the move
    static constexpr uint16_t kGoKeepSector = 0x0004;       // stay in the target's sector and level
    static constexpr uint16_t kGoWatching = 0x0008;         // animation 133, the view target kept
    static constexpr uint16_t kGoStraightOnly = 0x0010;     // fails unless the straight line is free
    // The short straight moves: within the sector, along a free line.
    static constexpr uint16_t kGoStraightOn = kGoKeepSector | kGoStraightOnly;
    static constexpr uint16_t kGoTurnToPost = 0x0020;       // on arrival, face the post and stand guard
    static constexpr uint16_t kGoPatrol = 0x0040;           // a rider keeps his saddle
    static constexpr uint16_t kGoKeepViewDirection = 0x0080;  // the body keeps facing the view target
    static constexpr uint16_t kGoTurnOnly = 0x0100;         // face the target, no move
    static constexpr uint16_t kGoMayBorrowHorse = 0x0200;   // a rider keeps his saddle too
    static constexpr uint16_t kGoStopShort = 0x0400;        // stop at the stop distance
    static constexpr uint16_t kGoHorseEvenNear = 0x0800;    // horses for a near target too
    static constexpr uint16_t kGoAnyHorse = 0x1000;         // any horse in sight, near targets too
    static constexpr uint16_t kGoWalkLeg = 0x2000;          // the walk legs' gait 240, unless running
    // Launches a move under the go-to flags; true when a move, a turn or
    // an arrival notice was started.
    bool GoTo(const KRposition& target, uint16_t flags);
    bool GoTo(KRWaypoint* waypoint, uint16_t flags);
    void ExecuteWaypointScript(KRWaypoint* waypoint);
    void ProceedOnPath();
    // The saddled horses in sight that nobody rides, claims or leads, and
    // that lie on the way to a far target; true when one is found.
    bool LookForFreeHorses(const KRposition& target, uint16_t flags);
    void SaveGotoCommand(const KRposition& target, uint16_t flags);
    void RelaunchGotoCommand(uint16_t flags);
    bool GoNear(const KRposition& target, uint16_t distance, uint16_t flags);
    void GoSomeStepsToward(const KRposition& target, int16_t steps, bool run);
    void Surround(KRposition centre, uint16_t min, uint16_t max);
    void Face(QLGeoPoint2D point, bool check);
    void Face(KRposition position, bool check);
    bool FaceTo(const QLGeoVector2D& vector, bool check);
    bool FaceTo(uint16_t direction, bool check);
    void PointTo(KRposition position);
    // Flags: 1 even inside a building, 2 interrupting, 4 even forbidden.
    void Say(KRremark remark, uint16_t flags);
    void Dazzle(uint16_t frames, bool withAnimation);
    void EndDazzle1();
    void EndDazzle2();
    void DescendFromHorse();
    void StandUpFromCover();
    bool IsInCover() const;
    void Panic(QLGeoPoint2D danger, uint8_t steps, KRalert alert);
    void Panic(uint8_t steps, bool fromDanger, KRalert alert);
    // The cheapest door of kind 1 out of the NPC's building; none.
    KRDoor* GetNearestDoor(QLGeoPoint2D* awayFrom);
    // The element's position; with the flag, the side of the door an
    // actor is passing.
    static KRposition Position(KRElement* element, bool throughDoor);
    void InformOnResurrection(KRElementActorNPC* comrade);
    void InformEveryoneOnMyResurrection();
    KRposition GetStandUpPosition();

    // Forbidden remarks: what no NPC, voice or this NPC may say again for a while.
    bool IsRemarkForbidden(KRremark remark);
    void ForbidRemark(KRremark remark, uint16_t frames, uint16_t flags);
    // Owned; level-wide.
    static QLListAutoDelete<KRforbiddenRemark*> mlistForbiddenRemarks;

    // Tactical queries, posts, paths and the card trail.
    KRRallyPoint* GetNearestRallyPoint(bool& inside, bool acceptInside, uint16_t neededVillains);
    KRSiestaPoint* GetNearestFreeSiestaPoint();
    KRSeekPoint* GetNearestSeekPointToFlee();
    KRCombatPoint* GetFarestHidePoint(const QLGeoPoint2D& from);
    // Moves the map point to where the NPC's movement box fits.
    bool FindAccessiblePosition(KRposition& position);
    bool AssignNewPatrolPath(uint16_t index);
    bool AssignNewPost(KRposition position, uint16_t facing);
    static void PutCardOnHeap(KRElementObject* card);
    static void DeleteCardFromHeap(KRElementObject* card);
    static KRposition CardPosition(KRElementObject* card);
    void InsertSeenCard(KRElementObject* card);
    void CleanUpListOfSeenCards();
    KRElementObject* GetNextSeenCard(KRElementObject* card);
    KRElementObject* GetFinalSeenCard();
    void DeleteSeenCard(KRElementObject* card);
    void DeleteSeenCardsBetween(float a, float b);
    void DeleteSeenCardsUpTo(float value);
    // The villain brain's reassigned byte, read by its building test.
    uint8_t mbReassigned = 0;
    // The brains' at-start bytes: in a house, hides.
    uint8_t mbInHouseAtStart = 0;
    uint8_t mbHidesAtStart = 0;
    // Attitude overlay: the NPC's attitude, 0 to 4, which the script sets.
    uint32_t mulAttitude = 0;

    // AI initialisation (KRArtificialIntelligenceInit.cpp).
    // Level start: the tactical data completed, every NPC's brain
    // initialised, the seed, the prisoners paired with their menacers.
    static void InitAI();
    // The NPC's start from its initial action; true when it starts on
    // normal duty (actions 0, 2 and 16).
    bool InitState();
    // The starts by initial action.
    void LaunchStartTimer();
    void StartInAHouse(KRSector* sector);
    bool StartAtThePost();
    void StartAtAHidePoint();
    void StartOnAHorse();
    void StartAsAPrisoner();
    void StartAsAMenacer();
    void StartUnconscious();
    void StartDead();
    void StartAsleep();
    // Hide points every 10 units or less along the line, into the combat points.
    static void CreateHidePointsOn(KRCoverLine& line);
    // The map position lifted to its ground: (x, y + h, h).
    static QLGeoPoint3D PositionToPoint3D(const KRposition& position);
    // The door a civilian fetches help through.
    KRDoor* mpHouseDoor = nullptr;  // not owned
    // The houses NPCs start in, filled by InitState and emptied by InitAI.
    static QLList<KRSectorBuilding*> mlistHouses;
    // The NPC's number among a house's occupants.
    uint16_t muwIndexInHouse = 0;

    // NPC save record: the AI forms and the framework's saved working fields.
    // x, y, level, sector, marker.
    static bool SerializePosition(KRposition& position, QLFile& file);
    // Element lists: count, elements, marker; reading keeps the kind the
    // name gives (objects, NPCs, actors; the them list keeps characters
    // and writes objects as none).
    static bool SerializeListOfPointersToObjects(QLList<KRElementObject*>& list, QLFile& file);
    static bool SerializeListOfPointersToActorsNPC(QLList<KRElementActorNPC*>& list, QLFile& file);
    static bool SerializeListOfPointersToElements(QLList<KRElement*>& list, QLFile& file);
    static bool SerializeListOfPointersToActors(QLList<KRElementActor*>& list, QLFile& file);
    static bool SerializeThemList(QLList<KRElement*>& list, QLFile& file);
    // Saved as they are for the brains that use them (the record's item in brackets).
    uint8_t mubWorkingByte49 = 0;          // (49)
    uint8_t mbLastFleeStepReached = 0;     // (64)
    KRCombatPoint* mpHidePointB = nullptr;  // (79) not owned; hide point A is mpCoverPoint
    uint8_t mubWorkingByte81 = 0;          // (81)
    uint8_t mubWorkingByte85 = 0;          // (85)
    uint32_t mulWorkingValues102[4] = {};  // (102, after the awareness and previous substate)
    uint8_t mubWorkingByte103 = 0;         // (103)
    QLList<KRElementActorNPC*> mlistVillainNPCs118;  // (118) not owned
    uint8_t mubWorkingByte120 = 0;         // (120)

    // Villain brain: the slots npc/ reaches it through.
    virtual bool AnswerQuestion(KRquestion /*question*/, bool /*askedByAlarm*/) { return false; }
    virtual void IAmInTrouble(KRElement* /*attacker*/) {}
    virtual void InformThatNoMoreMissed(KRElementActorNPC* /*comrade*/) {}
    // A villain notes a comrade seen lying among those it misses.
    virtual void AddMissingFriend(KRElementActorNPC* /*comrade*/) {}
    virtual void SeekArea(KRposition /*centre*/, uint16_t /*radius*/, uint16_t /*flags*/, uint16_t /*limit*/) {}
    // The nearest free combat point within 200 on the NPC's side of its
    // counterpart, from which it can be fought; none.
    KRCombatPoint* GetNearestGoodCombatPoint();
    // The object of the current task (a card, a bottle, a charge) is the stimulus source.
    KRElementObject* ObjectOfInterest() const;

    // What the villain's procedures keep in the AI base, by the base's tables.
    // State and thinking.
    KRsubstate mulPreviousSubstate = 0;
    int32_t mslDefaultViewCone = 0;

    // Perception.
    // The suspicion ramp among the suspect levels.
    static constexpr int kSuspicionRamp = 1;
    // 1, 2 or 4 (4: the NPC knows that intruders are about).
    uint32_t mulAwareness = 0;
    uint16_t muwWatchProbability = 0;      // 0 to 8192
    uint8_t mbYsoldeByCharm = 0;           // Ysolde made out by her charm, not by sight
    uint8_t mbYsoldeCreepingNoticed = 0;
    uint8_t mbCharmed = 0;                 // charmed by the character who charms
    uint16_t muwMonkeyWatchCounter = 0;    // monkey distractions watched

    // The current task.
    KRSiestaPoint* mpSiestaPoint = nullptr;          // taken; not owned
    KRElementActor* mpKeptActor = nullptr;           // kept for substate 68; not owned
    KRCombatPoint* mpCoverPoint = nullptr;           // taken; not owned
    KRElementActorNPC* mpComradeOfInterest = nullptr;  // not owned
    KRposition mposInterest;
    KRElementActorNPC* mpFriendCheckTarget = nullptr;  // not owned
    QLList<KRElementObject*> mlistErrandObjects;       // met on the current errand; not owned
    KRElementObject* mpLastObject = nullptr;           // the last reacted to; not owned
    KRElementObject* mpBottleHandOver = nullptr;       // not owned
    KRposition mposHouseTarget;                        // a point of a building's list
    KRSectorBuilding* mpHouseTargetBuilding = nullptr;  // none: no house target; not owned

    // Group and comrades.
    // The menacer group: its leader, whether this NPC leads it, and its
    // members (the leader's us list).
    KRElementActorNPC* mpMenacerLeader = nullptr;  // not owned
    uint8_t mbMenacerLeader = 0;
    QLList<KRElementActorNPC*> mlistUs;  // not owned
    KRElementActorNPC* mpAlertedBy = nullptr;        // the villain who alerted this one; not owned
    QLList<KRElementActorNPC*> mlistHelpers;         // looking for help; not owned
    QLList<KRElementActorNPC*> mlistWaitingComrades;   // waiting for this one; not owned
    // The NPC's count of villains out searching for it.
    uint16_t muwSearchers = 0;
    // The comrades who answered this villain's call and are on their way,
    // and those who answered but take no part; not owned.
    QLList<KRElementActorNPC*> mlistAlerted;
    QLList<KRElementActorNPC*> mlistKeptApart;
    uint8_t mbAlerted = 0;                 // an alert call was taken
    uint8_t mbBattleAlarm = 0;             // the alarm concerns a battle under way

    // Counters and flags.
    uint8_t mubDrinksLeft = 0;             // 255 unlimited
    uint8_t mubDrinkCounter = 0;           // raised by 8 per bottle
    uint8_t mubLookAroundCounter = 0;
    uint8_t mubCardsToFollow = 0;
    uint8_t mbRunRemark = 1;
    uint8_t mbRunningSearch = 0;
    uint8_t mbCharmedWait = 0;
    uint8_t mbStationaryPost = 0;
    uint8_t mbAtPost = 0;
    uint8_t mbAtWaypoint = 0;
    uint8_t mbPostInBuilding = 0;
    uint8_t mbCoverPost = 0;               // the post is itself in cover
    uint8_t mbPostBehindCover = 0;         // the post stands behind cover
    uint8_t mbKeepOwnFacing = 0;           // at the post, no turn to the stored facing
    uint8_t mbHandsUp = 0;                 // held at gunpoint
    uint8_t mbFleeAfterHelp = 0;
    uint8_t mbEscape = 0;                  // a surrendering villain flees from his captor when told
    uint8_t mbRallyReached = 0;
    // One byte per horse of the level.
    std::vector<uint8_t> mvectorPerHorse;

private:
    // The running element's command, else the NPC's idle one.
    uint32_t NPCCommand() const;
    // Launches the sequence when it has elements, else deletes it.
    void LaunchOrDrop(KRSequence* sequence);
    // GoTo's steps.
    struct GoToPlan;
    bool GoToNeedsNoMove(const KRposition& target, GoToPlan& plan);
    bool GoToTargetAllowed(const KRposition& target, GoToPlan& plan);
    void GoToSetsOff(const KRposition& target, GoToPlan& plan);
    void GoToRiderStep(GoToPlan& plan);
    bool GoToAppendMove(const KRposition& target, GoToPlan& plan);
    // The dazzle's renewal while light keeps hitting the NPC.
    void RenewDazzle();
    // The waypoint list's end: walk on, wait or report the arrival.
    void EndOfMacro(bool keepWaypoint);
    KRWaypoint* CurrentWaypoint() const;
    bool SerializeMacroCursor(QLFieldTransfer& t);
    bool SerializePerCharacter(QLFieldTransfer& t);
    // StartThink's per-kind step.
    bool ThinkKind(KRStimulus& stimulus);
    // The replay of a waypoint script's end (kind 33).
    bool Replay();
    // A follow-up of EndThink.
    void FollowUp(uint8_t& pending, uint32_t kind);
    // Recomputes a falling figure over the NPCs until it is back at `old`.
    static uint32_t Recompute(uint32_t figure, uint32_t old, bool villainsOnly);
};
