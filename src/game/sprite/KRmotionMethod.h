// How a move order carries its body along: the numbers are the game
// content's; these are the ones the sprite tells apart. Any other value
// moves by the frames' step lengths and ends at the goal.
#pragma once

#include <cstdint>

enum KRmotionMethod : uint32_t {
    KRmotionMethodWalk = 1,
    KRmotionMethodRun = 2,
    KRmotionMethodFixedStep = 3,     // 5 units every tick, whatever the frame
    KRmotionMethodAnimation = 5,     // ends with the animation, not at the goal
    KRmotionMethodTurnFast = 6,      // the frame goes on twice while turning
    KRmotionMethodStraight = 7,      // never steered around others
    KRmotionMethodStraight2 = 8,
};
