// Tobin: the squad's explosives man. He throws sticks of dynamite, sets
// down his keg and lays a powder trail from it as he walks away, lights
// the trail at a mark, sets down and takes back his snake, ties up the
// knocked-out and picks up bundles of dynamite. His own commands become
// his orders here; how the orders play is in KRTobinExecute.cpp.
//
// His action flags: 2 the dynamite, 3 tying, 4 the snake, 5 the keg.
#pragma once

#include <cstdint>

#include "game/characters/KRElementActorPC.h"
#include "geometry/QLGeoPoint3D.h"

class KRPowderMarkInterface;

class KRTobin : public KRElementActorPC {
public:
    static constexpr int32_t kProfileID = -3;
    static constexpr uint16_t kKind = 0x0003;
    static constexpr uint16_t kRecordMarker = 0x7777;
    // Bytes of his saved layer before the player character's.
    static constexpr int kRecordSize = 9;
    // Powder marks he lays after setting the keg down.
    static constexpr int16_t kPowderMarks = 150;
    // How far a stick flies (isometric measure).
    static constexpr float kThrowRange = 345.9f;
    // His walk while laying powder.
    static constexpr uint32_t kPowderWalk = 64;
    // His action flags.
    static constexpr uint16_t kActionGatling = 1;
    static constexpr uint16_t kActionDynamite = 2;
    static constexpr uint16_t kActionTie = 3;
    static constexpr uint16_t kActionSnake = 4;
    static constexpr uint16_t kActionTNT = 5;

    // Type bits 783, profile -3 with its firearm and a full magazine; the
    // level's powder trail.
    KRTobin();
    // His equipment belongs to the level.
    ~KRTobin() override = default;

    // The level file's kind 0x0003 is built as Tobin.
    static void RegisterCreator();

    uint16_t MyNumberIs() const override { return 1; }
    // commands: translation and validity (gating, priorities and
    // transition words are his table's rows). Setting the keg down arms it.
    int Instruct(KRSequenceElement* element) override;
    void Translate(KRSequenceElement* element, KRcommand command) override;
    bool CheckSequenceElementValidity(KRSequenceElement* element, bool strict) override;

    // The three flags and both counts and a marker, then the player
    // character's layer. False (reported) on a failed transfer or a wrong
    // marker.
    bool Serialize(QLFile& file) override;

    // What the level file links to him.
    void SetItem(uint16_t kind, KRElement* item) override;
    void SetItemCount(uint16_t kind, uint16_t count) override;
    void SetItemCarried(uint16_t kind, bool carried) override;
    uint16_t GetStock(KRpersistentProperty property) const override;
    bool SetStock(KRpersistentProperty property, uint16_t value) override;
    bool HasSkillObject(KRskillItem item) const override;
    bool IsSkillItemCarried(KRskillItem item) const override;
    KRElement* GetSkillObject(KRskillItem item) const override {
        return item == KRskillItemSnake ? mpSnake : item == KRskillItemTNT ? mpTNT : nullptr;
    }

    // order execution (KRTobinExecute.cpp)
    int32_t Execute(KROrder* order) override;
    // While he lays powder every walk is the powder walk.
    int32_t PerformSeekAction(KROrder* order, KROrder* next, uint32_t kind) override;
    // One stick from his hand toward the aim point; nothing without a
    // dynamite template.
    void ThrowDynamite(const QLGeoPoint3D& aim);

    // Fields, in the order of the class's table.
    uint8_t mubHasSnake = 0;      // in his bag
    uint8_t mubHasTNT = 0;        // in his bag
    uint8_t mubLayingPowder = 0;  // from setting the keg down until the powder runs out
    int16_t mswDynamiteCount = 0;
    int16_t mswPowderLeft = 0;
    KRElement* mpTNT = nullptr;       // not owned
    KRElement* mpSnake = nullptr;     // not owned
    KRElement* mpDynamite = nullptr;  // the template every throw copies; not owned
    KRPowderMarkInterface* mpPowderTrail = nullptr;  // the engine's

protected:
    std::span<const KRcharacterCommand> OwnCommands() const override;

private:
    bool InLevel(const KRElement* element) const { return element != nullptr && element->IsInPlay(); }
    // The running element still valid (with the near check when asked).
    bool IsRunningElementValid(bool strict = true);
    // The powder walk along the order; a mark under him on each tick he
    // moved, until the powder runs out.
    int32_t WalkLayingPowder(KROrder* order, KROrder* next);
    void LayMarkUnderHim();
    // Turns and plays the reach, lying or standing with `animation`; at its
    // start he is empty-handed in that posture.
    int32_t Reach(KROrder* order, bool lying, uint32_t animation);
    void PlaceKeg(const KROrder& order, bool startTrail);
    void TakeKegBack();
    int32_t ExecuteSnakeDown(KROrder* order, uint32_t kind);
    int32_t ExecuteSnakeUp(KROrder* order, uint32_t kind);
    int32_t ExecuteKegDown(KROrder* order, uint32_t kind);
    int32_t ExecuteKegUp(KROrder* order, uint32_t kind);
    int32_t ExecuteTie(KROrder* order);
    int32_t ExecuteBundle(KROrder* order, uint32_t kind);
    int32_t ExecuteLeaveGatling(KROrder* order);
};
