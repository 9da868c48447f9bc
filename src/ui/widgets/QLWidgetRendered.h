// A widget joined to a renderer held by value: the refresh protocol. Each
// probe compares the surface the widget's state would draw with what the
// renderer last drew into the same screen buffer. The templates below it
// add input behaviour as state machines and map their states to pictures.
#pragma once

#include <cstdint>
#include <string>

#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoPoint2D.h"
#include "engine/QLResourceWidgetID.h"
#include "ui/input/QLUIKeyboard.h"
#include "ui/input/QLUIMouse.h"
#include "ui/widgets/QLUIMsg.h"
#include "ui/widgets/QLUIRefreshRecord.h"
#include "ui/widgets/QLWidget.h"
#include "ui/widgets/QLWidgetState.h"

class QLResourceManager;

template <class R>
class QLWidgetRendered : public QLWidget {
public:
    QLWidgetRendered() = default;
    ~QLWidgetRendered() override = default;

    // A box without width takes the size of the resource's first picture
    // at the box's min corner.
    bool Create(const std::wstring& name, const QLGeoBoundingBox2D& box, uint32_t id, uint32_t resource,
                QLResourceManager* manager) {
        QLWidget::Create(name, box, id);
        mRenderer.mpResourceManager = manager;
        mRenderer.SetPosition(box);
        mRenderer.SetResource(resource);
        mRenderer.mulWidgetID = id;
        mRenderer.mText = name;
        if (mboxWidget.GetMax().x - mboxWidget.GetMin().x == 0.0f) mboxWidget = mRenderer.GetPosition();
        mRefreshRecord.mpWidget = this;
        return true;
    }

    bool AttachToDisplay(unsigned surface) override {
        mRenderer.AttachHardware(surface);
        return true;
    }
    bool DismissResource() override {
        mRenderer.DismissResource();
        return true;
    }
    bool Refresh() override {
        mRenderer.Render(TransformStateIntoID());
        return true;
    }
    // Both buffers differ from whatever the widget will draw next.
    bool Restore() override {
        mRenderer.mulLastRendered[0] = mRenderer.mulLastRendered[1] = R::kRedrawAlways;
        return true;
    }
    QLUIRefreshRecord* ProbeRefresh(unsigned frame) override {
        mRenderer.mulFrame = frame;
        mRefreshRecord.mboxArea = mRenderer.GetPosition();
        mRefreshRecord.mulKind = GenerateCode(TransformStateIntoID());
        mRefreshRecord.mpWidget = this;
        mRefreshRecord.mpNext = nullptr;
        return &mRefreshRecord;
    }
    QLUIEvent* ProcessInput(const QLUIInput& input) override = 0;
    void SetOrigin(const QLGeoPoint2D& origin) override {
        QLWidget::SetOrigin(origin);
        mRenderer.SetOrigin(origin);
    }

    virtual QLResourceWidgetID TransformStateIntoID() { return QLResourceWidgetIDNone; }
    // The refresh kind for picture `id` against the current buffer's slot.
    virtual uint32_t GenerateCode(QLResourceWidgetID id) {
        const uint32_t will = id == QLResourceWidgetIDNone ? 0 : mRenderer.GetWillBeRendered(id);
        if (will == R::kRedrawAlways) return QLUIRefreshRecord::KindRestoreAndRedraw;
        if (will == mRenderer.mulLastRendered[mRenderer.mulFrame & 1]) return QLUIRefreshRecord::KindNothing;
        if (will == 0) return QLUIRefreshRecord::KindRestore;
        return QLUIRefreshRecord::KindRedraw;
    }

    R& GetRenderer() { return mRenderer; }
    QLUIRenderer* GetUIRenderer() override { return &mRenderer; }

    R mRenderer;

protected:
    // Fills the embedded record; valid until the next input pass.
    QLUIEvent* Report(uint32_t message, uint32_t value) {
        mUIEvent.mulMessage = message;
        mUIEvent.mpSource = this;
        mUIEvent.mulValue = value;
        mUIEvent.mpNext = nullptr;
        return &mUIEvent;
    }
    // A second activation right after one reads as a repeat.
    uint32_t ActivationMessage() const {
        return mUIEvent.mulMessage == QLUIMsgClick || mUIEvent.mulMessage == QLUIMsgClickAgain ? QLUIMsgClickAgain
                                                                                               : QLUIMsgClick;
    }
    // In the box and on an opaque pixel of the picture shown.
    bool IsHit(const QLUIInput& input) const {
        if (!mboxWidget.IsBoxed(input.mpointPosition)) return false;
        const QLGeoVector2D offset = input.mpointPosition - mboxWidget.GetMin();
        return mRenderer.IsRealPoint(QLGeoPoint2D(offset.x, offset.y));
    }
    // The UI keyboard state of the shortcut key; up without one.
    int32_t ShortcutState(const QLUIInput& input) const {
        if (muwShortcutKey == 0 || input.mpKeyboard == nullptr) return QLUIKeyboard::KeyUp;
        return input.mpKeyboard->GetStateOfKey(muwShortcutKey);
    }
    // Hovered and held states return to rest when the pointer leaves.
    void LeaveToggleStates() {
        if (mulState == QLWidgetStateFocusedFirst || mulState == QLWidgetStatePushedFirst)
            mulState = QLWidgetStateSelectedFirst;
        else if (mulState == QLWidgetStateFocusedSecond || mulState == QLWidgetStatePushedSecond)
            mulState = QLWidgetStateSelectedSecond;
    }
};
