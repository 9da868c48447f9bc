#include "game/actors/KRElementActor.h"

#include "game/level/KRElementReference.h"
#include "game/level/KREngine.h"

bool KREngine::SerializeElementPointer(QLFile& file, KRElementActor*& actor) {
    return SerializeElementPointerForEngine(file, &actor);
}

bool KREngine::ReadElementPointer(QLRecordReader& reader, KRElementActor*& actor) {
    return ReadElementPointerForEngine(reader, &actor);
}

KRElementInterface* KRElementInterfaceOf(KRElementActor* actor) { return actor; }
