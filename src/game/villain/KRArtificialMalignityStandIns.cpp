// The villain procedures whose steps have not come yet: each does nothing
// and answers false, none or 65535, so the callers built so far run.
#include "game/villain/KRArtificialMalignity.h"

// The periodic work.
void KRArtificialMalignity::The16thFrame(uint8_t) {}
// Questions, calls for help and the area search.
void KRArtificialMalignity::SeekArea(KRposition, uint16_t, uint16_t, uint16_t) {}

// Perception reactions.
// Finds of objects, bullets, bodies and comrades in trouble.
// Distractions and the reaction timer.
// Calls between villains.
// Battle overview, decisions, positions, search, alerting and menace.
void KRArtificialMalignity::GetBattleOverview(bool) {}
void KRArtificialMalignity::GetGattlingBattleOverview() {}
KRElement* KRArtificialMalignity::GetNearRandomEnemy(uint16_t) { return nullptr; }
bool KRArtificialMalignity::ShootAt(KRElement*, uint16_t) { return false; }
void KRArtificialMalignity::Fight(bool, bool) {}
bool KRArtificialMalignity::Menace(KRElementActorPC*) { return false; }
void KRArtificialMalignity::Flee(const KRposition&) {}
bool KRArtificialMalignity::FindGoodPosition() { return false; }
bool KRArtificialMalignity::IsGoodPosition(const QLGeoPoint2D&) { return false; }
bool KRArtificialMalignity::IsGoodHidingPlace(const QLGeoPoint2D&) { return false; }
uint16_t KRArtificialMalignity::GetHideDirection() { return 65535; }
uint16_t KRArtificialMalignity::GetFireDirection() { return 65535; }
bool KRArtificialMalignity::ShootFromCoverAt(KRElement*) { return false; }
void KRArtificialMalignity::AddToSeekPointList(KRSeekPoint*) {}
void KRArtificialMalignity::AlertFriends() {}
void KRArtificialMalignity::DeleteFromAlertedUsList(KRElementActorNPC*, bool) {}
void KRArtificialMalignity::DeleteFromThemList(KRElement*) {}
bool KRArtificialMalignity::IsDangerousAsMenacer(KRElementActorPC*) { return false; }
// Surround paths and the rest of the Gatling gun.
QLList<KRposition*>* KRArtificialMalignity::GetWayOnSurroundPath(KRSectorSurround*, uint16_t, uint16_t, uint16_t& length) {
    length = 0;
    return nullptr;
}
void KRArtificialMalignity::InstructSurroundWay(QLList<KRposition*>*, uint16_t) {}
KRSectorSurround* KRArtificialMalignity::LookForSectorSurround(QLGeoPoint2D) { return nullptr; }
uint16_t KRArtificialMalignity::GetIndexOfNearestElement(QLList<KRElement*>*, KRElementActor*, uint16_t) { return 65535; }
void KRArtificialMalignity::FireGattlingAt(KRElement*, uint16_t) {}
void KRArtificialMalignity::FireGattlingAt(QLGeoPoint2D&, uint16_t) {}
bool KRArtificialMalignity::IsStandingAtGattling() { return false; }
KRElementObject* KRArtificialMalignity::ConfiscateGattling(KRElementObject*) { return nullptr; }
// First orders and the horses.
void KRArtificialMalignity::GiveFirstOrders() {}
void KRArtificialMalignity::DistributeHorses() {}
