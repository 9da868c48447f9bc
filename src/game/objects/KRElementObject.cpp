#include "game/objects/KRElementObject.h"

#include "game/level/KRElementReference.h"
#include "game/level/KREngine.h"

bool KREngine::SerializeElementPointer(QLFile& file, KRElementObject*& element) {
    return SerializeElementPointerForEngine(file, &element);
}

bool KREngine::ReadElementPointer(QLRecordReader& reader, KRElementObject*& element) {
    return ReadElementPointerForEngine(reader, &element);
}

KRElementObjectInterface* KRElementObjectInterfaceOf(KRElement* element) {
    return dynamic_cast<KRElementObject*>(element);
}
KRElementInterface* KRElementInterfaceOf(KRElementObject* object) { return object; }
