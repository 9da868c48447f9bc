// Pellam: the squad's healer and sniper. He heals and wakes, fires the
// catalogue's sniper rifle besides his own firearm, throws gas flasks or
// sends them off on a balloon, sets down his scarecrow and takes it back,
// picks up supplies, and opens the locked doors that allow it. His own
// commands become his orders here; how the orders play is in
// KRPellamExecute.cpp.
//
// His action flags number one below the action bar's: 1 the rifle and the
// balloon, 2 the flask, 3 healing, 4 the scarecrow. The engine's state
// queries keep the action bar's numbering until its skill buttons settle
// it.
#pragma once

#include <cstdint>

#include "game/characters/KRElementActorPC.h"
#include "geometry/QLGeoPoint3D.h"

class KRFirearm;

class KRPellam : public KRElementActorPC {
public:
    static constexpr int32_t kProfileID = -4;
    // The catalogue's sniper rifle.
    static constexpr int32_t kRifleID = -2;
    static constexpr uint16_t kKind = 0x0002;
    static constexpr uint16_t kRecordMarker = 0x7777;
    // Bytes of his saved layer before the player character's.
    static constexpr int kRecordSize = 9;
    // How far a flask flies (isometric measure).
    static constexpr float kFlaskRange = 288.25f;
    // His idle action with the rifle raised.
    static constexpr uint32_t kRifleIdle = 212;
    // His action flags.
    static constexpr uint16_t kActionRifle = 2;
    static constexpr uint16_t kActionFlask = 3;
    static constexpr uint16_t kActionHeal = 4;
    static constexpr uint16_t kActionScarecrow = 5;

    // Type bits 527, profile -4 with its firearm and a full magazine, the
    // rifle, three of each supply.
    KRPellam();
    // His equipment belongs to the level and the catalogue.
    ~KRPellam() override = default;

    // The level file's kind 0x0002 is built as Pellam.
    static void RegisterCreator();

    uint16_t MyNumberIs() const override { return 2; }
    // The rifle's range (0 without a rifle).
    int16_t GetRiffleRange() const;
    // With the special flag his shots are sniper shots.
    bool IsSnipering(bool special) override { return special; }
    // While his action (the order's kind, else his idle action) is 1.
    bool IsIgnored() override;

    // commands: translation, transitions and validity (gating, priorities
    // and transition words are his table's rows)
    void Translate(KRSequenceElement* element, KRcommand command) override;
    // His rows, but a shot with the rifle raised.
    void GetTransitionFlags(KRSequenceElement* element, uint16_t& action, uint16_t& posture,
                            uint16_t& finalAction) override;
    // A raised rifle is put away first (command 119), but not for 118.
    bool MakeActionTransition(uint16_t flags, KRSequenceElement* element) override;
    bool CheckSequenceElementValidity(KRSequenceElement* element, bool strict) override;

    // His four supply fields and a marker, then the player character's
    // layer. False (reported) on a failed transfer or a wrong marker.
    bool Serialize(QLFile& file) override;

    // What the level file links to him.
    void SetItem(uint16_t kind, KRElement* item) override;
    void SetItemCount(uint16_t kind, uint16_t count) override;
    void SetItemCarried(uint16_t kind, bool carried) override;
    void SetSecondCount(uint16_t count) override;
    uint16_t GetStock(KRpersistentProperty property) const override;
    bool SetStock(KRpersistentProperty property, uint16_t value) override;
    bool HasSkillObject(KRskillItem item) const override;
    bool IsSkillItemCarried(KRskillItem item) const override;

    // Fields, in the order of the class's table.
    uint8_t mbHasScarecrow = 0;            // carried, not set down
    int16_t mswHealCharges = 3;
    int16_t mswFlasks = 3;                 // spent by flasks and balloons alike
    KRElement* mpFlaskTemplate = nullptr;  // an object of the level; not owned
    KRElement* mpScarecrow = nullptr;      // an object of the level; not owned
    int16_t mswSniperCartridges = 3;
    KRFirearm* mpRifle = nullptr;          // the catalogue's; not owned

protected:
    std::span<const KRcharacterCommand> OwnCommands() const override;

private:
    // The scarecrow is standing in the level (none counts as not).
    bool ScarecrowInLevel() const;

public:
    // order execution (KRPellamExecute.cpp)
    int32_t Execute(KROrder* order) override;
    // A flask from his hand toward the aim point; nothing without a flask
    // template. The validity test has checked the count.
    void ThrowFlask(const QLGeoPoint3D& aim);
    // A flask sent off on a balloon; nothing without a flask or a template.
    void LauchBalloon();

private:
    // The running element still valid within reach; false without one.
    bool IsRunningElementValid();
    // The scarecrow set down where the order points, facing his way.
    void PlaceScarecrow(const KROrder& order, bool showResting);
    int32_t ExecutePickUp(KROrder* order, uint32_t kind);
    int32_t ExecuteScarecrowTakeBack(KROrder* order, uint32_t animation, uint32_t posture);
    int32_t ExecuteHeal(KROrder* order, uint32_t kind);
    int32_t ExecuteRifleShot(KROrder* order);
    int32_t ExecuteUnlock(KROrder* order);
    int32_t ExecuteThrowFlask(KROrder* order);
    int32_t ExecuteBalloon(KROrder* order);
    int32_t ExecuteSetScarecrowDown(KROrder* order, uint32_t kind);
    int32_t ExecuteWake(KROrder* order);
    int32_t ExecuteTakeRifle(KROrder* order);
    int32_t ExecutePutRifleAway(KROrder* order);
    int32_t ExecuteRaiseRifle(KROrder* order);
    int32_t ExecuteDead(KROrder* order);
};
