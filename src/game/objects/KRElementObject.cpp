#include "game/objects/KRElementObject.h"

#include "engine/QLDrawManager.h"
#include "game/level/KRElementReference.h"
#include "game/level/KREngine.h"
#include "game/sprite/KRSprite.h"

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

void KRElementObject::SetObjectType(uint16_t type) {
    muwObjectType = type;
    SetObjectAnimation(type == 7 || type == 11 ? 7 : kRestingAnimation);
}

void KRElementObject::SetObjectAnimation(uint32_t animation) {
    if (animation == meAnimation) return;
    meAnimation = animation;
    if (mpSprite != nullptr) mpSprite->DropFrameForCurrentRow();
}

bool KRElementObject::Create(bool active, const KRElementObject& from) {
    if (muwObjectType != 0) return false;
    mpTemplate = &from;
    muwKind = from.muwKind;
    mbInPlay = active ? 1 : 0;
    muwObjectType = from.muwObjectType;
    QLDrawManager* draw = mpDrawManager != nullptr ? mpDrawManager : QLDrawManager::mpDrawManager;
    if (draw != nullptr) {
        auto copySize = [draw](uint32_t source, uint32_t& target) {
            if (source == kNoSurface) return;
            if (target != kNoSurface) draw->DeleteSurface(target);
            target = draw->CreateSurface(draw->GetWidth(source), draw->GetHeight(source), 16);
        };
        copySize(from.mulDrawSurface, mulDrawSurface);
        copySize(from.mulDrawSurface2, mulDrawSurface2);
    }
    if (mpSprite != nullptr && from.mpSprite != nullptr) {
        mpSprite->CloneSpriteScriptFrom(*from.mpSprite);
        mpSprite->SetPositionMap(QLGeoPoint2D(0.0f, 0.0f));
    }
    return true;
}
