/*
 * Passes input, refresh probes and drawing on to a set of widgets that it does not own, leaving
 * out the excluded ones. Widgets and window point at each other: AddWidget() sets the widget's
 * mpWindow, and removal or the window's destructor clears it. Events and refresh records come back
 * as chains linked through their own mpNext. Until Create() has run, ProcessInput() and
 * ProbeRefresh() return null; widgets added before AttachToDisplay() are attached by it, later
 * ones as they are added.
 */
#include "ui/widgets/QLFrameWnd.h"

#include "engine/QLDrawManager.h"
#include "engine/QLError.h"
#include "ui/widgets/QLUIMsg.h"
#include "ui/widgets/QLWidget.h"

namespace {

// Appends `chain` at the tail of the chain that starts at `head`.
template <class Record>
void Append(Record*& head, Record* chain) {
    if (chain == nullptr) return;
    if (head == nullptr) {
        head = chain;
        return;
    }
    // A widget may return several linked records, so the walk goes to the true tail; stopping at
    // the head would cut off the rest.
    Record* tail = head;
    while (tail->mpNext != nullptr) tail = tail->mpNext;
    tail->mpNext = chain;
}

}  // namespace

QLFrameWnd::QLFrameWnd() = default;

QLFrameWnd::~QLFrameWnd() {
    // Widgets still here outlive the window; they must not point back.
    for (QLWidget* widget : marrayWidgets) widget->mpWindow = nullptr;
    mlistExcluded.Destroy();
}

bool QLFrameWnd::Create(const std::wstring& name, const QLGeoBoundingBox2D& box, unsigned id,
                        unsigned resourceNumber, QLResourceManager* resourceManager) {
    mUIEvent.mulMessage = QLUIMsgWindow;
    mUIEvent.mpSource = this;
    mUIEvent.mulValue = 0;
    mUIEvent.mpNext = nullptr;
    mboxWindow = box;
    mulID = id;
    mstrName = name;
    mpResourceManager = resourceManager;
    mulResourceNumber = resourceNumber;
    mbCreated = true;
    // Exclusions do not survive a new Create(), while the widgets already added stay.
    mlistExcluded.Destroy();
    return true;
}

bool QLFrameWnd::AttachToDisplay(unsigned surface) {
    mpDrawManager = QLDrawManager::mpDrawManager;
    mulSurface = surface;
    mbAttached = true;
    for (QLWidget* widget : marrayWidgets) widget->AttachToDisplay(surface);
    return true;
}

QLUIEvent* QLFrameWnd::ProcessInput(const QLUIInput& input) {
    if (!mbEnabled || !mbCreated) return nullptr;
    QLUIEvent* head = nullptr;
    if (mboxWindow.IsInside_p(input.mpointPosition)) {
        // The record is a member and is used again for each input, so the link left by the
        // previous call must be cut first. The caller's chain therefore holds only until the next
        // call.
        mUIEvent.mpNext = nullptr;
        head = &mUIEvent;
    }
    // Widgets receive the input even when the point lies outside the window's box; the window's
    // own event, if present, comes first.
    for (QLWidget* widget : marrayWidgets) {
        if (IsExcluded(widget)) continue;
        Append(head, widget->ProcessInput(input));
    }
    return head;
}

QLUIRefreshRecord* QLFrameWnd::ProbeRefresh(unsigned frame) {
    if (!mbEnabled || !mbCreated) return nullptr;
    QLUIRefreshRecord* head = nullptr;
    for (QLWidget* widget : marrayWidgets) {
        if (IsExcluded(widget)) continue;
        Append(head, widget->ProbeRefresh(frame));
    }
    return head;
}

bool QLFrameWnd::Refresh() {
    // A disabled window draws nothing and still reports success; the widgets' own results are not
    // passed on.
    if (!mbEnabled) return true;
    for (QLWidget* widget : marrayWidgets) {
        if (!IsExcluded(widget)) widget->Refresh();
    }
    return true;
}

bool QLFrameWnd::Restore() {
    if (!mbEnabled) return true;
    for (QLWidget* widget : marrayWidgets) {
        if (!IsExcluded(widget)) widget->Restore();
    }
    return true;
}

void QLFrameWnd::SetCustomBox(const QLGeoBoundingBox2D& box) { mboxWindow = box; }

QLGeoPoint2D QLFrameWnd::GetOrigin() const { return mboxWindow.GetMin(); }

int QLFrameWnd::AddWidget(QLWidget* widget) {
    if (widget == nullptr) return -1;
    // Its embedded records would be linked into one chain twice, and the
    // chain would loop.
    if (widget->mpWindow != nullptr) {
        QLError(false, "ui/widgets/QLFrameWnd", __LINE__, "Widget %u is already in a window", widget->mulID);
        return -1;
    }
    marrayWidgets.InsertLast(widget);
    widget->mpWindow = this;
    if (mbAttached) widget->AttachToDisplay(mulSurface);
    widget->SetOrigin(GetOrigin());
    return 0;
}

void QLFrameWnd::RemoveAt(int index) {
    marrayWidgets[index]->mpWindow = nullptr;
    const int last = marrayWidgets.Count() - 1;
    // The last widget fills the gap, so the order is not kept: removing A from A, B, C leaves C,
    // B. The index must be valid.
    marrayWidgets[index] = marrayWidgets[last];
    marrayWidgets.Delete(last);
}

bool QLFrameWnd::DeleteWidget(QLWidget* widget) {
    // Null stands for all widgets: they are detached, not deleted.
    if (widget == nullptr) {
        for (QLWidget* each : marrayWidgets) each->mpWindow = nullptr;
        marrayWidgets.Destroy();
        return true;
    }
    const int index = marrayWidgets.Find(widget);
    if (index < 0) return false;
    RemoveAt(index);
    return true;
}

bool QLFrameWnd::ExcludeWidget(QLWidget* widget) {
    // Refusing a second entry means that one IncludeWidget() call is enough to undo an exclusion.
    if (marrayWidgets.Find(widget) < 0 || IsExcluded(widget)) return false;
    mlistExcluded.InsertLast(widget);
    return true;
}

bool QLFrameWnd::IncludeWidget(QLWidget* widget) {
    const int index = mlistExcluded.Find(widget);
    if (index < 0) return false;
    mlistExcluded.Delete(index);
    return true;
}

bool QLFrameWnd::IsEnabled() const { return mbEnabled; }

void QLFrameWnd::SetEnable(bool enabled) { mbEnabled = enabled; }

QLWidget* QLFrameWnd::GetWidget(int index) const {
    return index >= 0 && index < marrayWidgets.Count() ? marrayWidgets[index] : nullptr;
}

bool QLFrameWnd::IsExcluded(const QLWidget* widget) const {
    // The list holds non-const pointers, hence the cast; the widget is only compared.
    return mlistExcluded.Find(const_cast<QLWidget*>(widget)) >= 0;
}

void QLFrameWnd::ForgetWidget(QLWidget* widget) {
    // The exclusion goes as well, so neither list keeps a pointer to the widget.
    IncludeWidget(widget);
    const int index = marrayWidgets.Find(widget);
    if (index >= 0) RemoveAt(index);
}
