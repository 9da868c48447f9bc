// One armed skill's handlers and the clicks that reach them: a row of the
// engine's routing table (commands/KREngineSkillRoutes.cpp), indexed by
// the action code.
#pragma once

#include <cstdint>

class KREngine;
class KRrawInput;
class QLGeoPoint2D;

// A skill handler: a KREngine member that takes the frame's record and
// the map point under the pointer. Its answer is not read.
using KRskillHandler = int (KREngine::*)(KRrawInput& input, const QLGeoPoint2D& point);

struct KRskillRoute {
    // Action codes 0 to 30.
    static constexpr int kCount = 31;

    // Which clicks reach the row's handlers.
    enum Route : uint16_t {
        kClick = 0x01,           // a single left click: the action
        kDoubleClick = 0x02,     // a left double click: the action
        kClicksRecording = 0x04, // both only while a quick action is recorded
        kLongPress = 0x08,       // the button held over 100 ms: the action, every frame
        kLongPressDrag = 0x10,   // the same, to the drag handler
        kLongPressRecording = 0x20,  // the long press only while recording
        // The first frame of a press: while recording the Colt's drag,
        // else the Colt's and then the Gatling's action. The row's clicks
        // reach the Colt's action.
        kFirearmPress = 0x40,
        // Every held frame: while recording the drag, else the action
        // (continuous fire).
        kEveryHeldFrame = 0x80,
    };

    KRskillHandler preAction = nullptr;  // the skill becomes armed
    KRskillHandler action = nullptr;     // a click or a long press designates
    KRskillHandler drag = nullptr;       // the button held, while recording or aiming
    KRskillHandler unAction = nullptr;   // the right click cancels
    uint16_t routes = 0;
};
