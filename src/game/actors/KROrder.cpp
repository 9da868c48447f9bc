#include "game/actors/KROrder.h"

#include "game/actors/KRSequenceElement.h"

uint32_t KROrder::mulNextID = 0;

KRElement* KROrder::GetSubject() const { return mpOwner != nullptr ? mpOwner->mpSubject : nullptr; }
