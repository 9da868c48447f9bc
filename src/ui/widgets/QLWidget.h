// The abstract widget of the window toolkit. The widget templates give it
// its behaviour; the heads-up display and the menus write its flags and
// state directly.
#pragma once

#include <cstdint>
#include <string>

#include "engine/QLResourceWidgetID.h"
#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoPoint2D.h"
#include "ui/widgets/QLUIEvent.h"
#include "ui/widgets/QLUIInput.h"
#include "ui/widgets/QLUIRefreshRecord.h"

class QLFrameWnd;
class QLUIRenderer;

class QLWidget {
public:
    QLWidget();
    // Leaves the window that holds it, so the window never keeps a pointer
    // to a deleted widget.
    virtual ~QLWidget();
    QLWidget(const QLWidget&) = delete;
    QLWidget& operator=(const QLWidget&) = delete;

    virtual bool AttachToDisplay(unsigned surface) = 0;
    virtual bool DismissResource() = 0;
    virtual bool Refresh() = 0;
    virtual bool Restore() = 0;
    virtual QLUIRefreshRecord* ProbeRefresh(unsigned frame) = 0;
    virtual QLUIEvent* ProcessInput(const QLUIInput& input) = 0;
    // Moves the box by the vector from (0, 0) to `origin`.
    virtual void SetOrigin(const QLGeoPoint2D& origin);
    // The renderer a window drives directly (fades); none for widgets
    // drawn otherwise.
    virtual QLUIRenderer* GetUIRenderer() { return nullptr; }

    bool Create(const std::wstring& name, const QLGeoBoundingBox2D& box, unsigned id);

    // The window the widget was added to, or none.
    QLFrameWnd* GetWindow() const { return mpWindow; }

    bool mbEnabled = true;         // a disabled widget reports at most QLUIMsgDisabled
    bool mbFocusHighlight = true;  // hovering shows the focused state
    bool mbVisible = true;         // shows its normal picture at rest
    bool mbAlternateLook = false;  // at rest shows its dimmed picture in place of its normal one
    bool mbCreated = false;
    uint16_t muwShortcutKey = 0;   // key code that acts like a click; 0 none
    uint32_t mulID = 0;
    std::wstring mstrName;
    QLGeoBoundingBox2D mboxWidget;  // screen pixels, once its window moved it
    QLUIEvent mUIEvent;
    QLUIRefreshRecord mRefreshRecord;
    uint32_t mulState = 0;          // kind-specific, 0 idle

protected:
    // The picture of a widget at rest: none when not shown, the dimmed one
    // in the alternate look.
    QLResourceWidgetID RestPicture() const {
        if (!mbVisible) return QLResourceWidgetIDNone;
        return mbAlternateLook ? QLResourceWidgetIDDisabled : QLResourceWidgetIDNormal;
    }

private:
    friend class QLFrameWnd;
    QLFrameWnd* mpWindow = nullptr;
};
