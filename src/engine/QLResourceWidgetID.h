// The picture of a widget resource that a renderer draws: an index into the
// resource's surface set. What each index shows depends on the widget kind;
// each widget maps its state to one. It lives beside the resource manager,
// which takes it, since the engine sits below the UI toolkit.
#pragma once

#include <cstdint>

enum QLResourceWidgetID : int32_t {
    QLResourceWidgetIDDisabled = 0,
    QLResourceWidgetIDNormal = 1,
    QLResourceWidgetIDFocused = 2,
    QLResourceWidgetIDPushed = 3,
    QLResourceWidgetIDSelected = 4,
    QLResourceWidgetIDSelectedFocused = 5,
    QLResourceWidgetIDSelectedPushed = 6,
    QLResourceWidgetIDNone = 255  // nothing is drawn
};
