// The mode of an element's focus test (IsFocusable). Each element class
// answers the modes it knows and false to the others.
#pragma once

#include <cstdint>

enum KRfocus : uint32_t {
    KRfocusGeneral = 3,
    KRfocusKnifeStab = 5,
    KRfocusHit = 6,
    KRfocusKnifeThrow = 7,
    KRfocusTie = 11,
    KRfocusMonkey = 12,
    KRfocusMirror = 14,
};
