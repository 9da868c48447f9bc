// The mode of an element's focus test (IsFocusable). Each element class
// answers the modes it knows and false to the others.
#pragma once

#include <cstdint>

enum KRfocus : uint32_t {
    KRfocusUse = 1,     // an element the character may use
    KRfocusClick = 2,   // the same, for a click
    KRfocusGeneral = 3,
    KRfocusKnifeStab = 5,
    KRfocusHit = 6,
    KRfocusKnifeThrow = 7,
    KRfocusSelect = 8,  // a squad character that can be selected
    KRfocusWatch = 9,   // an NPC the watch beacon may take
    KRfocusTie = 11,
    KRfocusMonkey = 12,
    KRfocusMirror = 14,
    KRfocusFollow = 15,  // an actor the view may follow
};
