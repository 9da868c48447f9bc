// A row of small buttons laid edge to edge that works like a slider: the
// player clicks one, or presses and drags across the row, and the button
// under the pointer lights up in turn; on release the last one is the lit
// one. W is a rendered button created by its resource's picture size,
// linked by its owner through mpNext; the row rings them. The owner reads
// the value as the index of the selected button (mbSelected).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoPoint2D.h"
#include "ui/input/QLUIMouse.h"
#include "ui/widgets/QLUI.h"
#include "ui/widgets/QLUIMsg.h"
#include "ui/widgets/QLWidget.h"

class QLResourceManager;

template <class W>
class QLWidgetPseudoSlider : public QLWidget {
public:
    // States of the slider.
    static constexpr uint32_t kIdle = 0;
    static constexpr uint32_t kFocused = 1;
    static constexpr uint32_t kPushed = 2;

    QLWidgetPseudoSlider() { mRefreshRecord.mpWidget = this; }
    // Buttons go last first.
    ~QLWidgetPseudoSlider() override {
        for (uint32_t i = mulCount; i > 0; --i) mpButtons[i - 1].reset();
    }

    // `count` buttons from the box's min corner to the right, each sized
    // by the resource's picture; the box ends at the last one's max corner.
    bool Create(const std::wstring& name, const QLGeoBoundingBox2D& box, unsigned id, unsigned resource,
                QLResourceManager* manager, unsigned count) {
        const bool created = QLWidget::Create(name, box, id);
        mpButtons = std::make_unique<std::unique_ptr<W>[]>(count);
        mpButtonRecords = std::make_unique<QLUIRefreshRecord*[]>(count);
        for (unsigned i = 0; i < count; ++i) mpButtons[i] = std::make_unique<W>();
        mulCount = count;
        if (!created || count == 0) return created;
        uint32_t x = 0;
        const QLGeoPoint2D corner = box.GetMin();
        for (unsigned i = 0; i < count; ++i) {
            W& button = *mpButtons[i];
            const float left = corner.x + static_cast<float>(x);
            button.Create(name, QLGeoBoundingBox2D(left, corner.y, left, corner.y), id, resource, manager);
            button.mpNext = mpButtons[(i + 1) % count].get();
            x += static_cast<uint32_t>(Width(button));
        }
        mboxWidget = QLGeoBoundingBox2D(corner, mpButtons[count - 1]->mboxWidget.GetMax());
        return true;
    }

    bool AttachToDisplay(unsigned surface) override {
        for (uint32_t i = 0; i < mulCount; ++i) mpButtons[i]->AttachToDisplay(surface);
        return true;
    }
    bool DismissResource() override {
        for (uint32_t i = 0; i < mulCount; ++i) mpButtons[i]->DismissResource();
        return true;
    }
    bool Restore() override {
        bool result = true;
        for (uint32_t i = 0; i < mulCount; ++i) result = mpButtons[i]->Restore();
        return result;
    }
    QLUIRefreshRecord* ProbeRefresh(unsigned frame) override {
        bool any = false;
        uint32_t kind = QLUIRefreshRecord::KindRedraw;
        for (uint32_t i = 0; i < mulCount; ++i) {
            mpButtonRecords[i] = mpButtons[i]->ProbeRefresh(frame);
            if (mpButtonRecords[i] == nullptr) continue;
            any = true;
            if (mpButtonRecords[i]->mulKind > kind) kind = mpButtonRecords[i]->mulKind;
        }
        if (!any) return nullptr;
        // The slider's own box stays empty: only its buttons draw.
        mRefreshRecord.mulKind = kind;
        mRefreshRecord.mboxArea = QLGeoBoundingBox2D();
        mRefreshRecord.mpWidget = this;
        mRefreshRecord.mpNext = nullptr;
        return &mRefreshRecord;
    }
    bool Refresh() override {
        for (uint32_t i = 0; i < mulCount; ++i)
            if (mpButtonRecords[i] == nullptr || mpButtonRecords[i]->mulKind != QLUIRefreshRecord::KindNothing)
                mpButtons[i]->Refresh();
        return true;
    }

    QLUIEvent* ProcessInput(const QLUIInput& input) override {
        switch (mulState) {
            case kIdle: return ProcessInputDefault(input);
            case kFocused: return ProcessInputFocused(input);
            case kPushed: return ProcessInputSelected(input);
            default: return nullptr;
        }
    }

    // The column under x, kept inside the row. A first button without
    // width (a missing picture) gives column 0.
    uint32_t ColumnAt(float x) const {
        if (mulCount == 0) return 0;
        const uint32_t w = ButtonWidth();
        if (w == 0) return 0;
        const float column = std::trunc((x - mboxWidget.GetMin().x) / static_cast<float>(w));
        if (!(column > 0.0f)) return 0;
        if (column >= static_cast<float>(mulCount - 1)) return mulCount - 1;
        return static_cast<uint32_t>(column);
    }

    W& Button(uint32_t i) { return *mpButtons[i]; }
    uint32_t Count() const { return mulCount; }
    // The index of the lit button; 0xFFFF when none is.
    uint32_t SelectedPosition() const {
        for (uint32_t i = 0; i < mulCount; ++i)
            if (mpButtons[i]->mbSelected) return i;
        return 0xFFFF;
    }
    // Lights button `position` alone; a position past the row lights none.
    void SelectPosition(uint32_t position) {
        for (uint32_t i = 0; i < mulCount; ++i) mpButtons[i]->mbSelected = i == position;
    }

    uint32_t mulCount = 0;
    uint32_t mulPosition = 0;

protected:
    static float Width(const W& button) { return button.mboxWidget.GetMax().x - button.mboxWidget.GetMin().x; }
    uint32_t ButtonWidth() const { return mulCount == 0 ? 0 : static_cast<uint32_t>(std::max(0.0f, Width(*mpButtons[0]))); }

    QLUIEvent* Report(uint32_t message) {
        mUIEvent.mulMessage = message;
        mUIEvent.mpSource = this;
        mUIEvent.mulValue = 0;
        mUIEvent.mpNext = nullptr;
        return &mUIEvent;
    }
    // The buttons take no right-button input.
    static QLUIInput LeftOnly(const QLUIInput& input) {
        QLUIInput copy = input;
        copy.muwClickFlags &= static_cast<uint16_t>(~(QLUIMouse::RightClick | QLUIMouse::RightHeld));
        return copy;
    }
    void PassToButtons(const QLUIInput& input) {
        for (uint32_t i = 0; i < mulCount; ++i) mpButtons[i]->ProcessInput(input);
    }
    static void SetModal(const QLUIInput& input, QLWidget* widget) {
        if (input.mpUI != nullptr) input.mpUI->mpModalWidget = widget;
    }

    QLUIEvent* ProcessInputDefault(const QLUIInput& input) {
        if (!mboxWidget.IsInside_p(input.mpointPosition) || (input.muwClickFlags & QLUIMouse::LeftHeld)) return nullptr;
        PassToButtons(LeftOnly(input));
        mulState = kFocused;
        mulPosition = ColumnAt(input.mpointPosition.x);
        return Report(QLUIMsgFocus);
    }

    QLUIEvent* ProcessInputFocused(const QLUIInput& input) {
        const uint32_t old = mulPosition;
        if (!mboxWidget.IsInside_p(input.mpointPosition)) {
            mulState = kIdle;
        } else if ((input.muwClickFlags & QLUIMouse::LeftHeld) && ButtonWidth() != 0) {
            // A row without width cannot be dragged across.
            mulState = kPushed;
            SetModal(input, this);
        }
        PassToButtons(LeftOnly(input));
        mulPosition = ColumnAt(input.mpointPosition.x);
        return mulPosition != old ? Report(QLUIMsgSlide) : nullptr;
    }

    QLUIEvent* ProcessInputSelected(const QLUIInput& input) {
        const uint32_t old = mulPosition;
        bool released = false;
        // The second release of a double click is a release too: without
        // it the row would stay modal and take every input.
        if (input.muwClickFlags & (QLUIMouse::LeftClick | QLUIMouse::LeftDoubleClick)) {
            mulState = mboxWidget.IsInside_p(input.mpointPosition) ? kFocused : kIdle;
            SetModal(input, nullptr);
            released = true;
        }
        // The pointer held onto the row, so the buttons light in turn
        // even while it strays outside.
        QLUIInput clamped = LeftOnly(input);
        QLGeoPoint2D& p = clamped.mpointPosition;
        const QLGeoPoint2D min = mboxWidget.GetMin(), max = mboxWidget.GetMax();
        if (p.x >= max.x)
            p.x = max.x - Width(*mpButtons[mulCount - 1]) / 2.0f;
        else if (p.x <= min.x)
            p.x = min.x + Width(*mpButtons[0]) / 2.0f;
        if (p.y >= max.y || p.y <= min.y) p.y = min.y + (max.y - min.y) / 2.0f;
        PassToButtons(clamped);
        mulPosition = ColumnAt(p.x);
        if (mulPosition != old) return Report(QLUIMsgSlide);
        return released ? Report(QLUIMsgClick) : nullptr;
    }

    std::unique_ptr<std::unique_ptr<W>[]> mpButtons;
    std::unique_ptr<QLUIRefreshRecord*[]> mpButtonRecords;
};
