#include "game/objects/KRElementMobile.h"

#include "game/level/KREngine.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRRepulsiveLine.h"
#include "game/spatial/KRRepulsivePoint.h"
#include "game/spatial/KRSightObstacle.h"
#include "game/sprite/KRSprite.h"

KRElementMobile::KRElementMobile() { mulType = KRelementTypeMobile; }

void KRElementMobile::SetDirectionInstantlyAllSprites(uint16_t direction) {
    mpSprite->muwDirection = mpSprite->muwDesiredDirection = direction & 15;
    mpSprite->ResetSpriteFrame(false);
}

KRElementMobile::~KRElementMobile() {
    for (KRRepulsiveLine* line : marrayRepulsiveLines) delete line;
    for (KRRepulsivePoint* point : marrayRepulsivePoints) delete point;
    for (KRSightObstacle* obstacle : marraySightObstacles) delete obstacle;
}

bool KRElementMobile::CreateRailroadSector(uint16_t, KRSector*& sector, KRLine*& first, KRLine*& second) {
    sector = nullptr;
    first = second = nullptr;
    return false;
}

uint16_t KRElementMobile::GetMobileLayer() const { return mpSprite->muwLevel; }

KRMobileInterface* KREngine::GetMobile(int index) const {
    return index >= 0 && index < marrayMobiles.Count() ? marrayMobiles[index] : nullptr;
}

void KRElementMobile::AddTrainDoor(KRDoor* door) {
    if (door == nullptr) return;
    mlistTrainDoors.InsertLast(door);
    door->mbTrainDoor = 1;
}
