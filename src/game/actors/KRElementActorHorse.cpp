#include "game/actors/KRElementActorHorse.h"

#include "game/level/KRElementReference.h"
#include "game/level/KREngine.h"
#include "game/spatial/KRParkingAttendant.h"
#include "game/sprite/KRSprite.h"
#include "game/spatial/KRposition.h"

bool KREngine::SerializeElementPointer(QLFile& file, KRElementActorHorse*& horse) {
    return SerializeElementPointerForEngine(file, &horse);
}

bool KREngine::ReadElementPointer(QLRecordReader& reader, KRElementActorHorse*& horse) {
    return ReadElementPointerForEngine(reader, &horse);
}

void KRElementActorHorse::TieUpIffInParkingArea() {
    const KRParkingAttendant* attendant = KRParkingAttendant::mpInstance;
    KRposition position;
    mpSprite->GetPosition(position);
    mbTiedUp = attendant != nullptr && attendant->GetPossibleHorseParking(position) != nullptr ? 1 : 0;
}
