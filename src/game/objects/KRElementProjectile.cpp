#include "game/objects/KRElementProjectile.h"

#include "game/level/KRElementReference.h"
#include "game/level/KREngine.h"

bool KREngine::SerializeElementPointer(QLFile& file, KRElementProjectile*& element) {
    return SerializeElementPointerForEngine(file, &element);
}

bool KREngine::ReadElementPointer(QLRecordReader& reader, KRElementProjectile*& element) {
    return ReadElementPointerForEngine(reader, &element);
}
