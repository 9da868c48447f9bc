// The villain brain's life: construction, destruction, the state change
// with its clean-ups, stress, tiredness and curiosity.
#include "game/villain/KRArtificialMalignity.h"

#include <algorithm>

#include "game/actors/KRElementActorHorse.h"
#include "game/level/KREngine.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/objects/KRElementObject.h"
#include "game/objects/KRFirearm.h"
#include "game/spatial/KRCombatPoint.h"
#include "game/spatial/KRSectorSurround.h"
#include "game/spatial/KRSeekPoint.h"
#include "game/spatial/KRSiestaPoint.h"
#include "game/sprite/KRSprite.h"

QLArrayAutoDelete<KRSectorSurround*> KRArtificialMalignity::marraySectorsSurround;

namespace {
// The Gatling gun's idle: a sprite with its row can man a gun.
constexpr uint32_t kGatlingIdle = 68;

bool IsOneOfSubstates(KRsubstate substate, std::initializer_list<KRsubstate> list) {
    return std::find(list.begin(), list.end(), substate) != list.end();
}
}  // namespace

KRArtificialMalignity::KRArtificialMalignity() {
    mulAIState = 2;
    mulAwareness = 4;
    mpGattlingServed = nullptr;
}

KRArtificialMalignity::~KRArtificialMalignity() {
    delete mpOwnSeekPointA;
    delete mpOwnSeekPointB;
    for (KRposition* position : mlistTrail) delete position;
    mlistTrail.Destroy();
}

void KRArtificialMalignity::TakeSectorsSurround(KREngine& engine) {
    marraySectorsSurround.Destroy();
    for (int i = 0; i < engine.marraySectorsSurround.Count(); ++i)
        marraySectorsSurround.InsertLast(engine.marraySectorsSurround[i]);
    // Emptied without deleting: the brain owns them now.
    engine.marraySectorsSurround.QLArray<KRSectorSurround*>::Destroy();
}

namespace {

// Whether the element is in the engine's element list. Its place, filed
// once a tick, is checked against the list; one not filed there, or moved
// since, is looked for in the whole list.
bool HoldsElement(KREngine& engine, const KRElement* element) {
    QLArray<KRElement*>& elements = engine.marrayElements;
    if (!engine.mbElementPlacesFiled || engine.mulElementPlacesTick != engine.mulTick) {
        engine.mmapElementPlaces.clear();
        for (int i = 0; i < elements.Count(); ++i) engine.mmapElementPlaces.emplace(elements[i], i);
        engine.mulElementPlacesTick = engine.mulTick;
        engine.mbElementPlacesFiled = true;
    }
    const auto place = engine.mmapElementPlaces.find(element);
    if (place != engine.mmapElementPlaces.end() && place->second < elements.Count() &&
        elements[place->second] == element)
        return true;
    const int at = elements.Find(const_cast<KRElement*>(element));
    // The list changed since: filed anew next time.
    if (at >= 0) engine.mbElementPlacesFiled = false;
    return at >= 0;
}

}  // namespace

KRElementActorNPC* KRArtificialMalignity::PresentNPC(KRElement* element) {
    KREngine* engine = KREngine::mpEngine;
    if (element == nullptr || engine == nullptr || !HoldsElement(*engine, element)) return nullptr;
    if ((element->mulType & 0xF) != KRelementTypeCivilian) return nullptr;
    return dynamic_cast<KRElementActorNPC*>(element);
}

KRElementActorNPC* KRArtificialMalignity::PresentVillain(KRElement* element) {
    KRElementActorNPC* npc = PresentNPC(element);
    return npc != nullptr && (npc->mulType & 0x1F) == KRelementTypeVillain ? npc : nullptr;
}

uint16_t KRArtificialMalignity::MagazineSize() const {
    const KRFirearm* firearm = mpOwner != nullptr ? mpOwner->mpFirearm : nullptr;
    return firearm != nullptr ? firearm->GetMagazineSize() : 0;
}

void KRArtificialMalignity::SetState(KRaIState state, KRsubstate substate) {
    KRElementActorNPC& npc = *mpOwner;
    // A captor, villain or civilian, is told that its captive is free; a
    // captor gone from the level is passed over.
    if (state != 9 && mulAIState == 9) {
        KRElementActorNPC* menacer = PresentNPC(mpCounterpart);
        if (menacer != nullptr && menacer->mulAIState == 5) menacer->ThinkOn(kCaptiveFree);
    }
    if (IsOneOfSubstates(mulSubstate, {0, 1, 7, 8})) {
        // He holds his siesta point walking to it, lying at it and asleep
        // there; any other way out of those frees it for the next sleeper.
        const bool siestaGoesOn = (mulSubstate == 7 && state == 1 && substate == 8) ||
                                  (mulSubstate == 8 && state == 0 && substate == 0);
        if (mpSiestaPoint != nullptr && !siestaGoesOn) {
            mpSiestaPoint->mubOccupied = 0;
            mpSiestaPoint = nullptr;
        }
    } else if (mulSubstate == 35 || mulSubstate == 36) {
        if (substate != 36 && substate != 37 && mpAlertedBy != nullptr) {
            if (auto* alerter = dynamic_cast<KRArtificialMalignity*>(PresentVillain(mpAlertedBy)))
                alerter->DeleteFromAlertedUsList(&npc, false);
        }
    } else if (mulSubstate == 68) {
        if (!npc.IsRiding()) ReleaseKeptActor();
    } else if (mulSubstate == 147 || mulSubstate == 148) {
        // Drawn off a strolling horse before he is up on it: it is nobody's again.
        if (substate != 147 && substate != 148 && !npc.IsRiding()) ReleaseKeptActor();
    }
    if (!mlistHelpers.IsEmpty() && state != 1 && state != 2 && state != 4) mlistHelpers.Destroy();
    if (state != 5 && state != 9 && state != 10 && mbResetTactic != 0) mulTactic = 0;
    const bool wasInCover = IsInCover();
    if (OwnsGattling() &&
        !IsOneOfSubstates(substate, {55, 80, 87, 98, 139, 180, 181, 182, 199, 200, 218, 223}))
        npc.LoseGattling(substate == 2 || substate == 175);
    if (mpCurrentSeekPoint != nullptr && !IsOneOfSubstates(substate, {67, 68, 70, 78, 144, 145, 146})) {
        mpCurrentSeekPoint->mubState = 0;
        mpCurrentSeekPoint = nullptr;
    }
    mulAIState = state;
    mulSubstate = substate;
    if (wasInCover && !IsInCover() && mpCoverPoint != nullptr) {
        mpCoverPoint->mbOccupied = 0;
        mpCoverPoint = nullptr;
    }
}

void KRArtificialMalignity::ClaimKeptActor(KRElementActor* actor) {
    // A horse he kept before is nobody's once he takes another, or none.
    if (KRElementActorHorse* before = KRElementActorHorseOf(mpKeptActor);
        before != nullptr && before != actor && before->mpClaimedBy == mpOwner)
        before->mpClaimedBy = nullptr;
    mpKeptActor = actor;
    if (KRElementActorHorse* horse = KRElementActorHorseOf(actor)) horse->mpClaimedBy = mpOwner;
}

void KRArtificialMalignity::ReleaseKeptActor() {
    KRElementActor* kept = mpKeptActor;
    if (kept == nullptr) return;
    // A claim another villain has taken since stays his.
    if (KRElementActorHorse* horse = KRElementActorHorseOf(kept); horse != nullptr && horse->mpClaimedBy == mpOwner)
        horse->mpClaimedBy = nullptr;
    kept->Stop(8, false);
    mpKeptActor = nullptr;
}

void KRArtificialMalignity::Stress(uint8_t amount) {
    mubStress = static_cast<uint8_t>(std::min(100, mubStress + amount));
}

void KRArtificialMalignity::Tire(uint8_t amount) {
    const float x = static_cast<float>(mubTiredness) +
                    static_cast<float>(amount) * (static_cast<float>(100 - mubFitness) * 0.01f);
    mubTiredness = static_cast<uint8_t>(std::min(100, static_cast<int>(x)));
}

void KRArtificialMalignity::MakeCurious(KRcuriosity kind) {
    static constexpr uint8_t kCaps[8] = {40, 50, 20, 40, 20, 20, 70, 40};
    static constexpr uint8_t kSteps[8] = {10, 50, 20, 20, 20, 20, 20, 20};
    if (kind > 7) return;
    marrCuriosity[kind] = static_cast<uint8_t>(std::min(kCaps[kind], static_cast<uint8_t>(std::min(
                                                                          255, marrCuriosity[kind] + kSteps[kind]))));
}

bool KRArtificialMalignity::OwnsGattling() {
    KRElementObject* gun = mpGattlingServed;
    if (gun == nullptr || mpOwner == nullptr) return false;
    KRElementActorNPC& npc = *mpOwner;
    const QLGeoPoint2D there = gun->GetMapPoint();
    const QLGeoPoint2D here = npc.GetMapPoint();
    if ((there - here).MaxNorm() >= 20.0f) return false;
    const QLArray<uint16_t>& rows = npc.mpSprite->marrayRowOfAnimation;
    if (rows.Count() <= static_cast<int>(kGatlingIdle) || rows[kGatlingIdle] == KRSprite::kNoRow) return false;
    if (npc.GetAnimation() == 67 && gun->mbShown == 0) return false;
    return gun->meAnimation == 0;
}
