// What windows and widgets see of one input pass.
#pragma once

#include <cstdint>

#include "geometry/QLGeoPoint2D.h"

class QLUI;
class QLUIKeyboard;

struct QLUIInput {
    QLGeoPoint2D mpointPosition;  // the UI mouse, in screen pixels
    int16_t mswWheel = 0;
    uint16_t muwClickFlags = 0;   // QLUIMouse click flags
    QLUIKeyboard* mpKeyboard = nullptr;
    // So that a widget can make itself the modal widget.
    QLUI* mpUI = nullptr;
};
