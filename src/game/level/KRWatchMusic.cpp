/*
 * Starts the level's shared watch noise silent, at volume 0, without a source.
 */
#include "game/level/KRWatchMusic.h"

KRnoise KRWatchMusic::mnoise{{}, KRWatchMusic::kSilent, 0, 0, KRnoise::kNoSource, 0};
