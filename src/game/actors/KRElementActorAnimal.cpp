#include "game/actors/KRElementActorAnimal.h"

#include "game/level/KRElementReference.h"
#include "game/level/KREngine.h"

uint32_t* KRElementActorAnimal::mpUniversalFrameCounter = nullptr;

bool KREngine::SerializeElementPointer(QLFile& file, KRElementActorAnimal*& animal) {
    return SerializeElementPointerForEngine(file, &animal);
}

bool KREngine::ReadElementPointer(QLRecordReader& reader, KRElementActorAnimal*& animal) {
    return ReadElementPointerForEngine(reader, &animal);
}
