// What kind of element loads a sprite: it picks the folder of the
// animation files, the length of the record's position part and whether
// the frames darken at night.
#pragma once

#include <cstdint>

enum KRframeKind : uint32_t {
    KRframeKindActor = 0,
    KRframeKindEffect = 1,
    KRframeKindObject = 2,
};
