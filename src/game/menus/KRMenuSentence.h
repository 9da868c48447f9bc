// One objective of the running level: whether it is done and the index of
// its text in the level's sentence table. Saved games hold exactly these
// 8 bytes, done flag first.
#pragma once

#include <cstdint>

struct KRMenuSentence {
    uint32_t mulDone = 0;
    uint32_t mulSentenceId = 0;
};
