// A widget for the toolkit tests: it counts what it is asked to do.
#pragma once

#include "ui/input/QLUIMouse.h"
#include "ui/widgets/QLUIMsg.h"
#include "ui/widgets/QLWidget.h"

// Reports a click when left-clicked inside its box, focus when merely under
// the pointer; answers refresh probes with a kind the test sets.
class TestWidget : public QLWidget {
public:
    explicit TestWidget(const QLGeoBoundingBox2D& box, unsigned id = 0) {
        Create(L"test", box, id);
        mRefreshRecord.mpWidget = this;
    }

    bool AttachToDisplay(unsigned surface) override {
        mlAttachedTo = static_cast<int>(surface);
        return true;
    }
    bool DismissResource() override { return true; }
    bool Refresh() override {
        ++miRefreshes;
        return true;
    }
    bool Restore() override {
        ++miRestores;
        return true;
    }
    QLUIRefreshRecord* ProbeRefresh(unsigned) override {
        if (mulProbeKind == QLUIRefreshRecord::KindNothing) return nullptr;
        mRefreshRecord.mulKind = mulProbeKind;
        mRefreshRecord.mboxArea = mboxWidget;
        mRefreshRecord.mpNext = nullptr;
        return &mRefreshRecord;
    }
    QLUIEvent* ProcessInput(const QLUIInput& input) override {
        ++miInputs;
        if (!mboxWidget.IsInside_p(input.mpointPosition)) return nullptr;
        mUIEvent.mulMessage = (input.muwClickFlags & QLUIMouse::LeftClick) ? QLUIMsgClick : QLUIMsgFocus;
        mUIEvent.mpSource = this;
        mUIEvent.mpNext = nullptr;
        return &mUIEvent;
    }

    int mlAttachedTo = -1;
    int miRefreshes = 0;
    int miRestores = 0;
    int miInputs = 0;
    uint32_t mulProbeKind = QLUIRefreshRecord::KindNothing;
};
