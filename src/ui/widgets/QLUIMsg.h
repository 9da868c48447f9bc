// What a widget or window reports in a QLUIEvent. Callers decode chains by
// message and source; the menu widgets pick their sounds by message.
#pragma once

enum QLUIMsg : unsigned {
    QLUIMsgFocus = 0,         // pointer over an enabled widget, no click
    QLUIMsgClick = 1,         // value: a toggle's new state
    QLUIMsgDoubleClick = 2,
    QLUIMsgRightClick = 3,
    QLUIMsgClickAgain = 4,    // value: a toggle's state
    QLUIMsgEditBegin = 5,
    QLUIMsgEditEnd = 6,
    QLUIMsgEditChange = 7,
    QLUIMsgWindow = 8,        // the pointer lies inside a frame window
    QLUIMsgScrollDown = 9,
    QLUIMsgScrollUp = 10,
    QLUIMsgHighlight = 11,    // value: the row, 0xFFFF for none
    QLUIMsgSelect = 12,       // value: the row
    QLUIMsgSlide = 13,
    QLUIMsgDisabled = 14,
};
