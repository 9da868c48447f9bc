#include "game/characters/KRPsychoanalyst.h"

#include "game/level/KRManagerFactory.h"

KRPsychoanalyst* KRPsychoanalyst::mpTheOnlyPsychoanalistInTown = nullptr;

KRPsychoanalyst::KRPsychoanalyst() { mpTheOnlyPsychoanalistInTown = this; }

KRPsychoanalyst::~KRPsychoanalyst() {
    if (mpTheOnlyPsychoanalistInTown == this) mpTheOnlyPsychoanalistInTown = nullptr;
}

void KRPsychoanalyst::RegisterEngineCreator() { KRManagerFactory::Register<KRPsychoanalyst>(); }
