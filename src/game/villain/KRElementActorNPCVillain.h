// The hostile NPC: the NPC class joined with the villain brain over one AI
// base. It reads its personality out of the brain, translates and carries
// out the villain's own orders (shooting, punching, reloading, the Gatling
// gun, lifts, drunken walking) and tells its menace group of its death.
#pragma once

#include <cstdint>
#include <unordered_set>

#include "game/npc/KRElementActorNPC.h"
#include "game/villain/KRArtificialMalignity.h"

class KREngine;

class KRElementActorNPCVillain : public KRElementActorNPC, public KRArtificialMalignity {
public:
    static constexpr uint16_t kKind = 0x0101;
    // The outline's red.
    static constexpr uint8_t kOutlineRed = 255;
    static constexpr uint32_t kHouseBattleSubstate = 185;

    KRElementActorNPCVillain();
    ~KRElementActorNPCVillain() override = default;

    // The level file's kind 0x0101 makes a villain.
    static void RegisterCreator();

    bool IsQuintaroNPC() override { return mubFitness == 111; }
    void GoThroughHouseDoor(bool entering) override { PassHouseDoor(entering); }
    void Translate(KRSequenceElement* element, KRcommand command) override;
    // The target lost from sight forgets them too.
    void ForgetElements(const std::unordered_set<const KRElement*>& gone) override;
    void GetTransitionFlags(KRSequenceElement* element, uint16_t& first, uint16_t& second, uint16_t& third) override;
    // The drunken zigzag over the path finder's walk and run orders.
    void PostProcessPath(KRSequenceElement* element) override;
    // The skill, lowered by the drink.
    uint8_t GetShootingSkill() override;
    uint8_t GetIQ() override { return mubIQ; }
    uint8_t GetCourage() override { return mubCourage; }
    uint8_t GetFitness() override { return mubFitness; }
    uint8_t GetLaziness() override { return mubLaziness; }
    uint8_t GetAggressiveness() override { return mubAggressiveness; }
    uint8_t GetEnergy() override { return mubEnergy; }
    float GetViewConeTiredness() override;
    float GetViewConeNervosity() override { return static_cast<float>(mubStress) * 0.01f; }
    void UseGattling(KRElementObject* gattling) override;
    void LoseGattling(bool flag) override;
    // A fight staged inside its building; it waits in the house battle.
    void BeginHouseBattle() override { InitHouseBattle(); }
    void ShakeViewAfterBurst() override { ShakeViewAngle(); }
    bool IsInHouseBattle() const override { return mulSubstate == kHouseBattleSubstate; }
    void SetTiredness(uint8_t tiredness) override { mubTiredness = tiredness; }
    void SetBloodAlcohol(uint8_t alcohol) override { mubBloodAlcohol = alcohol; }
    // Drawn as the NPC class draws its NPCs; nothing while it draws none.
    const KRChange* Refresh(uint32_t surface, float zoom, const QLGeoBoundingBox2D& view, const KRrawInput& input,
                            uint32_t flags) override;

    // The villain's orders (KRElementActorNPCVillainOrders.cpp): the drunken
    // stagger, walking and running, the shot, the punch, the Gatling gun,
    // reloading, the turn and the lift wait; the rest are the NPC's.
    int32_t Execute(KROrder* order) override;
    // Dies as an NPC, then tells its menace group.
    void Kill() override;
    // The menacer group this villain leads (its members).
    QLList<KRElementActorNPC*>* GetUsList() override { return &mlistUs; }
    // A slow turn, slower still near the goal direction.
    void TurnDrunken();
    // The noise of a villain at its place: type 2 for a shot or a lift call.
    void MakeVillainNoise();
    // Its shot: as far as it sees; the clear-shot flag is the brain's
    // battle flag; a hit is cheered with remark 49.
    uint16_t GetViewDistance() const override { return mView.muwMaxRadius; }
    void SetClearShot(bool clear) override { mbBattleFlag = clear ? 1 : 0; }
    void CheerHit() override { Say(KRremarkHa, 0); }
    // A character freed from the menace: his per-character byte is cleared.
    void ForgetCharacterEntry(uint8_t index) override {
        if (index < marrPerPC.Count()) marrPerPC[index] = 0;
    }

private:
    // The end of a result other than 3: 1 stands at action state 1.
    int32_t ExecuteTail(int32_t result);
    int32_t ExecuteWalk(KROrder* order, uint32_t kind);
    int32_t ExecuteRun(KROrder* order);
    int32_t ExecuteShot(KROrder* order);
    int32_t ExecutePunch(KROrder* order);
    int32_t ExecuteTakeGattling(KROrder* order);
    int32_t ExecuteReload(KROrder* order, uint32_t kind);
    int32_t ExecuteTurnTo(KROrder* order);
    int32_t ExecuteLiftWait(KROrder* order);
    // A walk or run leg that reached its goal: a door walk passes its door,
    // or arrives after its last order.
    int32_t EndOfLeg();
    // The shot at the firing frame: a trail for the 42-marked firearm,
    // else the noise.
    void FireAt(KROrder& order);
    // Now and then a drunk idle villain lurches a step aside.
    void Stagger();
    // Faces `direction` on the gun's level at the gun's point plus its
    // special point 0 for that direction.
    void PlaceAtGattling(KRElementObject& gattling, uint16_t direction);
    // The running element's second order, else none.
    KROrder* NextLegOrder() const;
};
