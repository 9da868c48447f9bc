// The UI manager: an ordered list of frame windows, each with an input
// flag, one UI keyboard, one UI mouse and an optional modal widget. Once
// per popped input record its input loop hands one QLUIInput to the modal
// widget or to every input-enabled window and returns the chain of their
// reports; once per frame its refresh loop redraws what changed.
#pragma once

#include <cstdint>

#include "engine/QLArray.h"
#include "ui/input/QLInputKeyboardState.h"
#include "ui/input/QLInputMouseState.h"
#include "ui/widgets/QLUIEvent.h"
#include "ui/input/QLUIKeyboard.h"

class QLDrawManager;
class QLFrameWnd;
class QLUIMouse;
class QLWidget;

class QLUI {
public:
    QLUI();
    virtual ~QLUI();
    QLUI(const QLUI&) = delete;
    QLUI& operator=(const QLUI&) = delete;

    // Appends the window with input on and attaches it to the UI's surface.
    // A window already in the UI is refused: its records would be chained
    // twice.
    bool AddWindow(QLFrameWnd* window);
    // Null removes every window; the others keep their order. Windows are
    // not deleted.
    bool RemoveWindow(QLFrameWnd* window);
    bool SetInputOnWindow(QLFrameWnd* window, bool input);
    bool AttachToDisplay(unsigned surface);

    // Updates keyboard and mouse, then (unless keyboardOnly) gathers the
    // reports of the modal widget or of the windows in order.
    QLUIEvent* InputLoop(QLInputMouseState& mouse, QLInputKeyboardState& keys, bool keyboardOnly);
    // `frame`'s lowest bit tells widgets which screen buffer they draw into.
    void RefreshLoop(unsigned frame);
    // Redraws the whole screen from the background at the next refresh.
    bool Restore();
    // Resets the keyboard and the mouse.
    void Reset();

    int GetNumberOfWindows() const { return marrayWindows.Count(); }
    QLFrameWnd* GetWindow(int index) const;
    QLUIKeyboard& GetKeyboard() { return mKeyboard; }
    QLUIMouse* GetMouse() const { return mpMouse; }

    // Surface the refresh loop restores rectangles from; 0 none. The menus
    // set it to their background picture.
    uint32_t mulBackgroundSurface = 0;
    // When set, only this widget gets input; widgets set and clear it
    // themselves through QLUIInput's ui.
    QLWidget* mpModalWidget = nullptr;

private:
    QLArray<QLFrameWnd*> marrayWindows;
    QLArray<uint8_t> marrayInputFlags;
    QLUIKeyboard mKeyboard;
    QLUIMouse* mpMouse = nullptr;  // created by the first input pass; owned
    QLDrawManager* mpDrawManager = nullptr;
    uint32_t mulSurface = 0;
};
