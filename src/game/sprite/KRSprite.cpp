#include "game/sprite/KRSprite.h"

KRSprite::KRSprite() : mboxScreen(0.0f, 0.0f, 1.0f, 1.0f) {}

bool KRSprite::Serialize(QLFile&) { return true; }
