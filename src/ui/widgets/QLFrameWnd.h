// A frame window: a box whose first corner is its widgets' origin, an
// ordered list of widgets and a list of excluded ones, which are neither
// refreshed nor given input. The window does not own its widgets.
#pragma once

#include <cstdint>
#include <string>

#include "engine/QLArray.h"
#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoPoint2D.h"
#include "engine/QLList.h"
#include "ui/widgets/QLUIEvent.h"
#include "ui/widgets/QLUIInput.h"
#include "ui/widgets/QLUIRefreshRecord.h"

class QLDrawManager;
class QLResourceManager;
class QLWidget;

class QLFrameWnd {
public:
    QLFrameWnd();
    virtual ~QLFrameWnd();
    QLFrameWnd(const QLFrameWnd&) = delete;
    QLFrameWnd& operator=(const QLFrameWnd&) = delete;

    virtual bool Create(const std::wstring& name, const QLGeoBoundingBox2D& box, unsigned id,
                        unsigned resourceNumber, QLResourceManager* resourceManager);
    // Keeps the draw manager and the surface and attaches every widget,
    // excluded ones too.
    virtual bool AttachToDisplay(unsigned surface);
    // The window's own record when the pointer lies inside it, then the
    // chains of the widgets in order; null when disabled or not created.
    virtual QLUIEvent* ProcessInput(const QLUIInput& input);
    virtual QLUIRefreshRecord* ProbeRefresh(unsigned frame);
    virtual bool Refresh();
    virtual bool Restore();
    // Replaces the box; the widgets stay where they are.
    virtual void SetCustomBox(const QLGeoBoundingBox2D& box);
    virtual QLGeoPoint2D GetOrigin() const;
    const QLGeoBoundingBox2D& GetBox() const { return mboxWindow; }
    // 0 when added; the widget must be created. A widget belongs to one
    // window once: a second add, here or elsewhere, is refused with -1.
    virtual int AddWidget(QLWidget* widget);
    // Null removes every widget. The widget is not deleted and stays
    // excluded if it was.
    virtual bool DeleteWidget(QLWidget* widget);
    virtual bool ExcludeWidget(QLWidget* widget);
    virtual bool IncludeWidget(QLWidget* widget);
    virtual bool IsEnabled() const;
    virtual void SetEnable(bool enabled);
    // A window not shown is left out of the UI's refresh: the level's
    // display hides its windows while a cut-scene runs.
    bool IsShown() const { return mbShown; }
    void SetShown(bool shown) { mbShown = shown; }

    int GetNumberOfWidgets() const { return marrayWidgets.Count(); }
    QLWidget* GetWidget(int index) const;
    bool IsExcluded(const QLWidget* widget) const;

protected:
    QLArray<QLWidget*> marrayWidgets;
    std::wstring mstrName;
    uint32_t mulID = 0;
    QLGeoBoundingBox2D mboxWindow;
    QLDrawManager* mpDrawManager = nullptr;
    uint32_t mulSurface = 0;
    QLResourceManager* mpResourceManager = nullptr;
    // The level's heads-up display passes 14, other windows 0.
    uint32_t mulResourceNumber = 0;
    QLUIEvent mUIEvent;
    bool mbEnabled = true;
    bool mbCreated = false;
    bool mbShown = true;
    QLList<QLWidget*> mlistExcluded;

private:
    friend class QLWidget;
    // A widget being deleted leaves both lists.
    void ForgetWidget(QLWidget* widget);
    void RemoveAt(int index);

    bool mbAttached = false;
};
