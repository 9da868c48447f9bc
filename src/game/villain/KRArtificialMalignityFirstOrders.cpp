// The squad leader's first orders (the kept-apart sent back to duty, then
// a walk together to the point of interest or ways round a surround
// sector, shared out so that the squad arrives together) and the sharing
// out of the free horses among the villains that wait for one.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "game/actors/KRElementActorHorse.h"
#include "game/level/KREngine.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/spatial/KRSectorSurround.h"
#include "game/villain/KRArtificialMalignity.h"
#include "platform/zarsdlfw.h"

namespace {
constexpr uint16_t kOrdersLevelPenalty = 250;
constexpr uint16_t kOrdersNoDistance = 65432;
constexpr uint16_t kOrdersStopStep = 25;

void FirstOrderThink(KRElementActorNPC* npc, uint32_t kind, KRElement* horse = nullptr, bool withHorse = false) {
    if (npc == nullptr) return;
    KRStimulus stimulus(kind, withHorse ? KRStimulus::kHorse : KRStimulus::kNone);
    stimulus.mpElement = horse;
    npc->Think(stimulus);
}
}  // namespace

void KRArtificialMalignity::GiveFirstOrders() {
    KRElementActorNPC& npc = *mpOwner;
    Say(KRremarkWeWillGetThem, 0);
    // A copy: the comrades think at once and may change what this one keeps.
    const QLList<KRElementActorNPC*> keptApart = mlistKeptApart;
    for (KRElementActorNPC* comrade : keptApart)
        if (comrade != nullptr && comrade->IsVillain()) FirstOrderThink(comrade, kBackToDutyOrder);
    const QLList<KRElementActorNPC*> us = mlistUs;
    const int n = us.Count();
    const QLGeoPoint2D p(mposInterest.mfX, mposInterest.mfY);
    const KRposition q = Position(&npc, false);

    KRSectorSurround* sector = mbBattleAlarm != 0 ? LookForSectorSurround(p) : nullptr;
    std::vector<uint16_t> candidates;
    uint16_t nearest = 0;
    if (sector != nullptr) {
        uint16_t best = kOrdersNoDistance;
        const int count = std::min(sector->marrayPositions.Count(), sector->marrayFlags.Count());
        for (int k = 0; k < count; ++k) {
            const KRposition& w = sector->marrayPositions[k];
            auto d = static_cast<uint16_t>(static_cast<uint32_t>((w - q).MaxNorm()));
            if (w.muwLevel != q.muwLevel) d = static_cast<uint16_t>(d + kOrdersLevelPenalty);
            if (d < best) {
                best = d;
                nearest = static_cast<uint16_t>(k);
            }
            if (sector->marrayFlags[k] != 0) candidates.push_back(static_cast<uint16_t>(k));
        }
    }
    // A sector without a stand point, or a squad of none, offers no ways: the simple plan.
    if (candidates.empty() || n == 0) {
        for (KRElementActorNPC* member : us) {
            if (auto* brain = dynamic_cast<KRArtificialMalignity*>(member)) brain->InstructSurroundWay(nullptr, 0);
            if (member != &npc) FirstOrderThink(member, kFollowTrail);
        }
        SetState(3, 49);
        mvLostTargetDirection = QLGeoVector2D(0.0f, 0.0f);
        npc.SetViewCone(2);
        GoNear(mposInterest, 80, kGoRun | kGoMayBorrowHorse);
        return;
    }

    while (static_cast<int>(candidates.size()) > n)
        candidates.erase(candidates.begin() + vardrand() % static_cast<int>(candidates.size()));
    mlistPositions.Destroy();
    std::vector<std::unique_ptr<QLList<KRposition*>>> ways;
    std::vector<uint16_t> lengths;
    uint16_t maxLength = 0;
    for (uint16_t k : candidates) {
        uint16_t length = 0;
        ways.emplace_back(GetWayOnSurroundPath(sector, nearest, k, length));
        lengths.push_back(length);
        maxLength = std::max(maxLength, length);
        if (k != nearest) mlistPositions.InsertLast(sector->marrayPositions[k]);
    }
    maxLength = static_cast<uint16_t>(maxLength + 3);
    size_t j = 0;
    uint16_t stop = 0;
    for (KRElementActorNPC* member : us) {
        if (auto* brain = dynamic_cast<KRArtificialMalignity*>(member)) {
            brain->InstructSurroundWay(ways[j].get(), static_cast<uint16_t>(maxLength - lengths[j]));
            brain->muwTrailStopDistance = stop;
        }
        if (member != &npc) FirstOrderThink(member, kFollowTrail);
        if (++j == ways.size()) {
            j = 0;
            stop = static_cast<uint16_t>(stop + kOrdersStopStep);
        }
    }
    SetState(3, 44);
    muwTaskPriority = 6;
    mvLostTargetDirection = QLGeoVector2D(0.0f, 0.0f);
    npc.SetViewCone(2);
    // A leader outside his own squad has no way: he goes near the point of interest.
    if (mlistTrail.IsEmpty()) {
        SetState(3, 49);
        GoNear(mposInterest, 80, kGoRun | kGoMayBorrowHorse);
        return;
    }
    TakeTrailPosition(0, kGoRun | kGoMayBorrowHorse);
}

void KRArtificialMalignity::DistributeHorses() {
    const KREngine* engine = KREngine::mpEngine;
    if (engine == nullptr) return;
    KRElementActorNPC* self = mpOwner;
    QLList<KRElement*> riders;
    for (KRElementActorNPC* other : engine->mlistNPC)
        if (other != nullptr && other->mulSubstate == 67 && riders.Find(other) < 0) riders.InsertLast(other);
    for (KRElement* element : riders) {
        auto* other = static_cast<KRElementActorNPC*>(element);
        if (other == self) continue;
        for (KRElementActorHorse* horse : other->mlistFreeHorses)
            if (horse != nullptr && mlistFreeHorses.Find(horse) < 0) mlistFreeHorses.InsertLast(horse);
    }
    const int h = mlistFreeHorses.Count();
    const int v = riders.Count();
    if (h < v) {
        const QLList<KRElementActorHorse*> horses = mlistFreeHorses;
        for (KRElementActorHorse* horse : horses) {
            const uint16_t i = GetIndexOfNearestElement(&riders, horse, 1);
            // No rider near enough to be measured: the horse stays free.
            if (i == 65535) continue;
            auto* rider = static_cast<KRElementActorNPC*>(riders[i]);
            riders.Delete(i);
            FirstOrderThink(rider, kHorseAssigned, horse, true);
        }
        while (!riders.IsEmpty()) {
            auto* rider = static_cast<KRElementActorNPC*>(*riders.begin());
            riders.Delete(0);
            FirstOrderThink(rider, kHorseAssigned, nullptr, true);
        }
        return;
    }
    for (KRElement* element : riders) {
        auto* rider = static_cast<KRElementActorNPC*>(element);
        QLList<KRElement*> free;
        for (KRElementActorHorse* horse : mlistFreeHorses) free.InsertLast(horse);
        const uint16_t i = GetIndexOfNearestElement(&free, rider, 1);
        KRElementActorHorse* horse = nullptr;
        // No horse near enough to be measured: this one goes on foot.
        if (i != 65535) {
            horse = mlistFreeHorses[i];
            mlistFreeHorses.Delete(i);
        }
        FirstOrderThink(rider, kHorseAssigned, horse, true);
    }
}
