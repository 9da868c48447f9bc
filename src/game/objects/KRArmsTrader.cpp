#include "game/objects/KRArmsTrader.h"

#include "game/level/KRManagerFactory.h"

KRArmsTrader* KRArmsTrader::mpTheOnlyArmstraderInTown = nullptr;

KRArmsTrader::KRArmsTrader() { mpTheOnlyArmstraderInTown = this; }

KRArmsTrader::~KRArmsTrader() {
    if (mpTheOnlyArmstraderInTown == this) mpTheOnlyArmstraderInTown = nullptr;
}

void KRArmsTrader::RegisterEngineCreator() { KRManagerFactory::Register<KRArmsTrader>(); }
