/*
 * Anchors the character interface's virtual destructor in one source file.
 */
#include "game/level/KRElementActorPCInterface.h"

KRElementActorPCInterface::~KRElementActorPCInterface() = default;
