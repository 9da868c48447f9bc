#include "game/actors/KRElementActorHorse.h"

#include "game/level/KRElementReference.h"
#include "game/level/KREngine.h"

bool KREngine::SerializeElementPointer(QLFile& file, KRElementActorHorse*& horse) {
    return SerializeElementPointerForEngine(file, &horse);
}

bool KREngine::ReadElementPointer(QLRecordReader& reader, KRElementActorHorse*& horse) {
    return ReadElementPointerForEngine(reader, &horse);
}
