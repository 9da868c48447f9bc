// Animals: the beasts that wander a level, Lirae's trained companion
// (species 7) and, through KRElementActorHorse, the horses (species 0).
// They have no brain of their own: a mood machine run every sixteenth tick
// and by stimuli (explosives, scripts, the end of their own moves) decides
// when they wander, startle, get restless and flee. Data, records and
// commands here; the moods in KRElementActorAnimalMood.cpp; the companion's
// orders in KRElementActorAnimalExecute.cpp.
#pragma once

#include <cstdint>

#include "engine/QLList.h"
#include "game/actors/KRElementActor.h"
#include "game/spatial/KRRepulsivePoint.h"
#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoPoint2D.h"

class KRSeekPoint;
class KRSprite;

class KRElementActorAnimal : public KRElementActor {
public:
    static constexpr uint32_t kSpecies = 9;
    static constexpr uint32_t kCompanion = 7;
    static constexpr uint32_t kHorseWithoutLoad = 8;
    static constexpr uint16_t kRecordMarker = 0x7777;
    // An edge this long makes a box larger than any map.
    static constexpr uint16_t kNoLimit = 65432;
    // The map's vertical foreshortening (the sine of 35 degrees).
    static constexpr float kForeshortening = 0.57357645f;
    // The level file's kinds: 0x0210 to 0x0215 species 1 to 6, 0x0007 the companion.
    static constexpr uint16_t kFirstWildKind = 0x0210;
    static constexpr uint16_t kLastWildKind = 0x0215;
    static constexpr uint16_t kCompanionKind = 0x0007;

    // Moods.
    enum : uint32_t { kCalm = 0, kRestless = 1, kWandering = 2, kStartled = 3, kAlarmed = 4, kFleeing = 5 };
    // Stimuli.
    enum : uint32_t {
        kMoveEnded = 0,
        kNewHome = 1,
        kSmallAlarm = 2,
        kLargeAlarm = 3,
        kAllClear = 4,
        kNoStimulus = 5,
        kWalkSomewhere = 6,
        kStartle = 7,
        kGetRestless = 8,
        kFlee = 9
    };

    // Per-species tables, by species.
    static const uint16_t marrWalkDistance[kSpecies];
    static const uint16_t marrWaitTime[kSpecies];
    static const uint16_t marrMaxTurnAngle[kSpecies];
    static const uint16_t marrRunProbability[kSpecies];
    static const uint16_t marrTerritoryEdgeLength[kSpecies];
    static const uint16_t marrStartleBoxEdgeLength[kSpecies];
    static const uint16_t marrRestlessBoxEdgeLength[kSpecies];

    // Hands out register numbers at level start; back to 0 when any animal goes.
    static uint16_t muwRegisterNumberCounter;
    // The running engine's tick counter; null while no engine exists.
    static uint32_t* mpUniversalFrameCounter;
    // The companion's current idle figure, 0 to 7.
    static uint16_t uwDanceFigure;

    // Species 0, the active flag, nothing locked (the horse's).
    KRElementActorAnimal();
    // A level animal: type bits 3 (515 for the companion), grey outline.
    explicit KRElementActorAnimal(uint32_t species);
    // Resets the register counter.
    ~KRElementActorAnimal() override;

    // The level file's kinds 0x0210 to 0x0215 and 0x0007.
    static void RegisterCreator();

    // Level start: register number, boxes, radii (and a horse's parking).
    void InitAnimal();
    // The territory centred on where it stands now.
    void ThisIsYourNewHome();

    // element slots
    uint16_t GetAnimalSize() const override;
    bool IsFocusable(const QLGeoPoint2D&, KRElement*, KRfocus) const override { return false; }
    const KRChange* MouseFocus(KRElement*) override { return nullptr; }
    const KRChange* MouseClicked(KRrawInput&, const QLGeoPoint2D&, uint16_t, KRElement*) override { return nullptr; }
    const KRChange* Refresh(uint32_t surface, float zoom, const QLGeoBoundingBox2D& view, const KRrawInput& input,
                            uint32_t flags) override;
    bool Hourglass() override;
    // Sprite record, n skipped bytes, one skipped u16; bytes consumed or -1.
    int LoadStateFromFile(QLRecordReader& record) override;
    // Animal layer, marker 0x7777, then the actor's. False (reported) on a
    // failed transfer, a species outside the tables or a wrong marker.
    bool Serialize(QLFile& file) override;
    void SendCondolationCard(KRSequenceElement* element) override;
    void ForgetElements(const std::unordered_set<const KRElement*>& gone) override;
    void ExecuteImmediately(KRSequenceElement* element) override;
    void GetRepulsiveObjects(QLList<KRRepulsivePoint*>& points, QLList<KRRepulsiveLine*>& lines,
                             KRPositionInterface* asker) override;
    uint32_t GetShadowZone() override;
    uint32_t InitializeShadowZone() override;
    KRpriority DeterminePriority(KRSequenceElement* element) override;
    void Translate(KRSequenceElement* element, KRcommand command) override;
    void GetTransitionFlags(KRSequenceElement* element, uint16_t& action, uint16_t& posture,
                            uint16_t& final) override;
    int32_t Execute(KROrder* order) override;

    virtual bool IsAnimal(uint32_t species) const { return species == mulSpecies; }
    virtual bool IsTiedUp() const { return false; }
    // What a horse answers of its rider, load and catcher; other animals
    // have none.
    virtual bool HasRider() const { return false; }
    virtual bool HasAttachedObject() const { return false; }
    virtual bool IsClaimed() const { return false; }

    // moods (KRElementActorAnimalMood.cpp)
    virtual void Think(uint32_t stimulus);
    void The16thFrame(unsigned char unused);
    void Startle();
    void GetRestless();
    void WalkSomewhere();
    virtual void Flee(bool toSeekPoint);
    bool GoTo(const QLGeoPoint2D& target, uint16_t flags);
    KRSeekPoint* GetNearestSeekPoint(uint16_t spread);
    void DynamiteStandardProcedure();
    void TNTStandardProcedure();
    void AllClearStandardProcedure();
    // How far the sprite's special point of the animation (current
    // direction) lies from its map point; 0 without such a row.
    static float SpecialPointDistance(const KRSprite& sprite, uint32_t animation);
    // The peanut nearest to it, walked to and eaten; false without one.
    bool FindTheNearestPeanut();

    // Fields, in the order of the class's table.
    uint16_t muwCountdown = 0;
    uint32_t mulCountdownMood = 0;
    uint16_t muwDangerRadius = 0;
    uint16_t muwAlarmCount = 0;
    uint8_t mbFleeing = 0;
    uint8_t mbAILocked = 0;
    QLList<KRElement*> mlistPeanuts;  // thrown and not eaten; the engine's objects
    QLGeoPoint2D mpointDanger;
    // mulSpecies is the actor's.
    uint32_t mulMood = kCalm;
    uint16_t muwRegisterNumber = 0;
    uint16_t muwWaitCounter = 0;
    uint16_t muwFailedWalks = 0;
    QLGeoBoundingBox2D mboxTerritory;  // absolute
    QLGeoBoundingBox2D mboxStartle;    // around its map point
    QLGeoBoundingBox2D mboxRestless;   // around its map point
    uint8_t mbRestless = 0;
    KRRepulsivePoint mrepulsivePoint;
    KRRepulsivePoint mrepulsivePointRear;  // the horse's

private:
    void CountdownRule() {
        if (mulCountdownMood != mulMood) muwCountdown = 0;
    }
    void Alarm(uint16_t radius, uint16_t countdown);
    void AllClear();
    // The reaction to a finished move in mood 1 to 5.
    void MoveEnded();
    // Up to 20 tries away from the danger point.
    bool TryRunAway(bool horse, QLGeoPoint2D& reached);
    // The row of the tables a wander step reads.
    uint32_t WanderRow() const;
    // The box of its posture around the origin.
    QLGeoBoundingBox2D OwnMoveBox() const;
    uint32_t SearchShadowZone() const;
    // Lirae, who owns the companion; null without her.
    KRElementActor* FindOwner() const;
    // The walk back to her, then her command 139.
    void ReturnToOwner(float stop);
    int32_t ExecuteCompanionMove(KROrder* order);
    int32_t ExecuteDance(KROrder* order);
    int32_t ExecuteEat(KROrder* order);
    int32_t ExecuteAct(KROrder* order);
    void AfterAct();

    int32_t mlShadowZonePosture = -1;
};
