// The villain procedures whose steps have not come yet: each does nothing
// and answers false, none or 65535, so the callers built so far run.
#include "game/villain/KRArtificialMalignity.h"

// Flight, positions and the menacer's danger.
void KRArtificialMalignity::Flee(const KRposition&) {}
bool KRArtificialMalignity::FindGoodPosition() { return false; }
bool KRArtificialMalignity::IsGoodHidingPlace(const QLGeoPoint2D&) { return false; }
uint16_t KRArtificialMalignity::GetHideDirection() { return 65535; }
uint16_t KRArtificialMalignity::GetFireDirection() { return 65535; }
bool KRArtificialMalignity::IsDangerousAsMenacer(KRElementActorPC*) { return false; }
