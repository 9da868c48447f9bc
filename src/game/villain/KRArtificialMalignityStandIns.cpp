// The villain procedures whose steps have not come yet: each does nothing
// and answers false, none or 65535, so the callers built so far run.
#include "game/villain/KRArtificialMalignity.h"

// The periodic work.
void KRArtificialMalignity::The16thFrame(uint8_t) {}
// Questions, calls for help and the area search.
void KRArtificialMalignity::IAmInTrouble(KRElement*) {}

// Perception reactions.
bool KRArtificialMalignity::EventIdentifyScarecrowStandardProcedure() { return false; }
// Finds of objects, bullets, bodies and comrades in trouble.
bool KRArtificialMalignity::EventSeesObjectStandardProcedure(KRElementObject*) { return false; }
bool KRArtificialMalignity::EventGetBulletStandardProcedure(KRElement*) { return false; }
bool KRArtificialMalignity::EventSeesBodyStandardProcedure(KRElementActorNPC*) { return false; }
bool KRArtificialMalignity::EventFriendInTroubleStandardProcedure(KRElementActorNPC*, KRposition) { return false; }
bool KRArtificialMalignity::EventSeesStrollingHorseStandardProcedure(KRElementActorHorse*) { return false; }
bool KRArtificialMalignity::DiscoversMenacedEnemyStandardProcedure(KRElementActorPC*) { return false; }
// Distractions and the reaction timer.
bool KRArtificialMalignity::OoooooohLookThatFunnyMonkeyStandardProcedure() { return false; }
bool KRArtificialMalignity::MonkeyRunAwayStandardProcedure() { return false; }
bool KRArtificialMalignity::MonkeySteelsKeysStandardProcedure() { return false; }
bool KRArtificialMalignity::MonkeyIsStillInteresting() { return false; }
bool KRArtificialMalignity::IdentifySnakeStandardProcedure() { return false; }
bool KRArtificialMalignity::BurnBurnBurnStandardProcedure() { return false; }
bool KRArtificialMalignity::FallInLoveStandardProcedure(KRElement*) { return false; }
bool KRArtificialMalignity::WhatABitchStandardProcedure() { return false; }
bool KRArtificialMalignity::GetCrazyStandardProcedure() { return false; }
// Calls between villains.
bool KRArtificialMalignity::EventHelpStandardProcedure(KRposition&) { return false; }
bool KRArtificialMalignity::KillPrisonersStandardProcedure() { return false; }
// Battle overview, decisions, positions, search, alerting and menace.
void KRArtificialMalignity::Flee(const KRposition&) {}
bool KRArtificialMalignity::FindGoodPosition() { return false; }
bool KRArtificialMalignity::IsGoodHidingPlace(const QLGeoPoint2D&) { return false; }
uint16_t KRArtificialMalignity::GetHideDirection() { return 65535; }
uint16_t KRArtificialMalignity::GetFireDirection() { return 65535; }
bool KRArtificialMalignity::IsDangerousAsMenacer(KRElementActorPC*) { return false; }
