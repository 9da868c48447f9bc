#include "game/sprite/KRPositionInterface.h"

void KRPositionInterface::SetPosture(KRposture posture) {
    mulPreviousPosture = mulPosture;
    mulPosture = posture;
}
