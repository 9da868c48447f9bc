// An NPC of the engine tests that sees the watch beacon's spot, or not, as
// the test says: the beacon's part of the element pass gathers the ones
// that see it as its watchers.
#pragma once

#include "game/level/KRElementActorNPCInterface.h"
#include "level/TestElement.h"

class TestWatcher : public TestElement, public KRElementActorNPCInterface {
public:
    explicit TestWatcher(bool sees = true) : TestElement(KRelementTypeNPC), mbSees(sees) {}

    bool IsDetecting(const QLGeoPoint3D&, KRSightObstacle*) override { return mbSees; }
    uint32_t GetAIState() const override { return 0; }
    uint32_t GetAISubstate() const override { return 0; }
    const KRElement* GetAITarget() const override { return nullptr; }
    void CondoleOn(uint8_t) override {}
    bool IsCivilianKilledAgainstOrders() const override { return false; }

    bool mbSees;
};
