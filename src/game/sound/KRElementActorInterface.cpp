/*
 * Takes a dying speaker out of the sound's channel records, if sound exists.
 */
#include "game/sound/KRElementActorInterface.h"

#include "game/sound/KRSound.h"

KRElementActorInterface::~KRElementActorInterface() {
    if (KRSound::mpSound != nullptr) KRSound::mpSound->ForgetSpeaker(this);
}
