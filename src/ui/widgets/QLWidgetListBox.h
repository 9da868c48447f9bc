// The scrolling list of text rows: each row has a text, a value and a word
// of flags, kept in three lists of the same length. The pointer highlights
// rows, a left click selects one, the wheel and the scroll bar move the
// first visible row, and the knob can be dragged. The owner appends rows
// to the three lists directly.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <type_traits>

#include "engine/QLList.h"
#include "engine/QLResourceManager.h"
#include "ui/widgets/QLUI.h"
#include "ui/widgets/QLWidgetRendered.h"

// Turns pointer input into scrolling, highlighting and selecting of text rows, and tells the owner
// of each change through a returned event. ProcessInput hands each input to the handler of the
// current state, and the handlers change muwFirst, muwHighlighted, muwSelected and the state.
// ProbeRefresh compares those three row numbers with what it last reported for even and odd
// frames, and Refresh then draws from muwFirst down. A press on a row or on the knob makes the
// list modal until the button is released. The three row lists must stay equal in length, since
// one index reads them all.
template <class R, class T>
class QLWidgetListBox : public QLWidgetRendered<R> {
public:
    // Stands for "no row" in the selection, the highlight and GetItemAt, so index 65535 can't be
    // used for a real row.
    static constexpr uint16_t kNone = 0xFFFF;
    // States of the list box.
    static constexpr uint32_t QLWidgetStateItemsFocused = 1;
    // The button went down over the rows and the pointer is still over them; the list is modal.
    static constexpr uint32_t QLWidgetStateItemsPushed = 2;
    // Not a state for a chosen row: the press began on the rows, but the pointer has since left
    // them. The list stays modal and waits for the pointer's return or the release.
    static constexpr uint32_t QLWidgetStateItemsSelected = 3;
    static constexpr uint32_t QLWidgetStateScrollFocused = 4;
    static constexpr uint32_t QLWidgetStateScrollPushed = 5;

    QLWidgetListBox() = default;
    ~QLWidgetListBox() override = default;

    bool Create(const std::wstring& name, const QLGeoBoundingBox2D& box, uint32_t id, uint32_t resource) {
        return QLWidgetRendered<R>::Create(name, box, id, resource, QLResourceManager::mpResourceManager);
    }

    // The list's look doesn't depend on its state or on mbEnabled; rows differ only through the
    // flags Refresh passes.
    QLResourceWidgetID TransformStateIntoID() override { return QLResourceWidgetIDNormal; }

    bool Refresh() override {
        R& r = this->mRenderer;
        r.SetKnobParameters(muwFirst, RowCount());
        r.Render(QLResourceWidgetIDNormal);
        r.StartListRefresh();
        // Starts at the first visible row and stops when the renderer refuses one, so the number
        // of rows drawn is the renderer's decision. A row both selected and highlighted is drawn
        // as selected.
        for (int i = muwFirst; i < mlistTexts.Count(); ++i) {
            uint32_t flags = mlistFlags[i];
            if (i == muwSelected)
                flags |= R::kFontSelected;
            else if (i == muwHighlighted)
                flags |= R::kFontHighlighted;
            std::wstring text = mlistTexts[i];
            if (!r.RefreshItem(text, flags)) break;
        }
        r.EndListRefresh();
        return true;
    }

    bool Restore() override {
        // kNone differs from a real first row, so the next ProbeRefresh of either parity reports a
        // change even if nothing moved.
        muwLastFirst[0] = muwLastFirst[1] = kNone;
        return true;
    }

    QLUIRefreshRecord* ProbeRefresh(unsigned frame) override {
        // Even and odd frames keep separate records, so one change is reported twice, once for
        // each parity. With a single record the second frame would keep the old rows.
        const unsigned p = frame & 1;
        if (muwFirst == muwLastFirst[p] && muwSelected == muwLastSelected[p] &&
            muwHighlighted == muwLastHighlighted[p] && !mbDirty[p])
            return nullptr;
        this->mRenderer.mulFrame = frame;
        this->mRefreshRecord.mboxArea = this->mRenderer.GetPosition();
        if (mbDirty[p]) {
            // Rows were removed, so a plain redraw could leave old text behind; this kind asks for
            // the background to be restored first.
            mbDirty[p] = false;
            this->mRefreshRecord.mulKind = QLUIRefreshRecord::KindRestoreAndRedraw;
        } else {
            this->mRefreshRecord.mulKind = this->GenerateCode(TransformStateIntoID());
        }
        this->mRefreshRecord.mpWidget = this;
        this->mRefreshRecord.mpNext = nullptr;
        // Noted when reported, not when drawn: a caller that drops the returned record won't get
        // the same change again for this parity.
        muwLastFirst[p] = muwFirst;
        muwLastSelected[p] = muwSelected;
        muwLastHighlighted[p] = muwHighlighted;
        return &this->mRefreshRecord;
    }

    QLUIEvent* ProcessInput(const QLUIInput& input) override {
        switch (this->mulState) {
            case QLWidgetStateNormal: return ProcessInputNormal(input);
            case QLWidgetStateItemsFocused: return ProcessInputItemsFocused(input);
            case QLWidgetStateItemsPushed: return ProcessInputItemsPushed(input);
            case QLWidgetStateItemsSelected: return ProcessInputItemsSelected(input);
            case QLWidgetStateScrollFocused: return ProcessInputScrollFocused(input);
            case QLWidgetStateScrollPushed: return ProcessInputScrollPushed(input);
            default: return nullptr;
        }
    }

    // The row whose text box holds `p` (borders included), kNone for none.
    uint16_t GetItemAt(const QLGeoPoint2D& p) const {
        // Tests rows from 0, not from muwFirst. The position is relative to the first visible row
        // and wraps for rows above it: row 0 with muwFirst 2 asks for position 65534.
        const int count = mlistValues.Count();
        for (int i = 0; i < count && i < kNone; ++i)
            if (this->mRenderer.CalculateTextBox(static_cast<uint16_t>(i - muwFirst), mlistFlags[i]).IsInside_p(p))
                return static_cast<uint16_t>(i);
        return kNone;
    }

    // False for a row that does not exist.
    bool DeleteItem(uint16_t row) {
        if (row >= RowCount()) return false;
        mlistValues.Delete(row, row);
        mlistTexts.Delete(row, row);
        mlistFlags.Delete(row, row);
        if (muwSelected == row) muwSelected = kNone;
        if (muwHighlighted == row) muwHighlighted = kNone;
        // Pulls the view back so that no gap opens at the bottom. With 10 rows, 4 visible and
        // muwFirst 6, a deletion leaves 9 - 6 = 3 rows to show, so muwFirst becomes 5.
        if (muwFirst > 0 && RowCount() - muwFirst < static_cast<int>(Visible())) --muwFirst;
        mbDirty[0] = mbDirty[1] = true;
        return true;
    }

    // The first row holding `value`; false when none does.
    template <class U = T>
        requires std::is_pointer_v<U>
    bool DeleteItem(U value) {
        // Pointer arguments come here, while a number picks the overload that takes a row index.
        // That overload does the deleting, so the lists stay in step.
        const int row = mlistValues.Find(value);
        if (row < 0 || row >= kNone) return false;
        return DeleteItem(static_cast<uint16_t>(row));
    }

    void DeleteAllItems() {
        mlistValues.Destroy();
        mlistTexts.Destroy();
        mlistFlags.Destroy();
        muwSelected = muwHighlighted = kNone;
        muwFirst = 0;
        mbDirty[0] = mbDirty[1] = true;
    }

    // Narrowed to 16 bits, so the owner must keep the lists below 65536 rows; at exactly 65536
    // this would return 0.
    uint16_t RowCount() const { return static_cast<uint16_t>(mlistValues.Count()); }

    QLUIEvent* ProcessInputItemsFocused(const QLUIInput& input) {
        // The owner may have appended rows since the last input, so the knob is brought up to date
        // before any hit test.
        UpdateKnob();
        const QLGeoPoint2D& pointer = input.mpointPosition;
        // Tested before the box, so a bar lying inside the box isn't taken for rows. With the
        // button held the state stays, and only the highlight goes.
        if (OnBar(pointer)) {
            if (!(input.muwClickFlags & kHeld)) this->mulState = QLWidgetStateScrollFocused;
            return ClearHighlight();
        }
        if (this->mboxWidget.IsBoxed(pointer)) {
            if (input.mswWheel != 0) return ProcessMouseWheel(input);
            if (input.muwClickFlags & kDoubleClick) return this->Report(QLUIMsgClick, 0);
            if (input.muwClickFlags & kRightClick) {
                if (muwSelected == kNone) return nullptr;
                muwSelected = kNone;
                return this->Report(QLUIMsgSelect, kNone);
            }
            const uint16_t row = GetItemAt(pointer);
            // Only the press is noted here. The selection follows in ProcessInputItemsPushed, when
            // the click arrives.
            if (input.muwClickFlags & kHeld) {
                this->mulState = QLWidgetStateItemsPushed;
                SetModal(input, true);
            }
            // A pointer that hasn't moved since the last highlight keeps it, so rows scrolled by
            // the wheel under a resting pointer don't change the highlight.
            if (row != muwHighlighted && !(pointer == mpointAnchor)) {
                muwHighlighted = row;
                mpointAnchor = pointer;
                return this->Report(QLUIMsgHighlight, row);
            }
            return nullptr;
        }
        this->mulState = QLWidgetStateNormal;
        return ClearHighlight();
    }

    QLUIEvent* ProcessInputItemsPushed(const QLUIInput& input) {
        UpdateKnob();
        if (input.mswWheel != 0) return ProcessMouseWheel(input);
        const QLGeoPoint2D& pointer = input.mpointPosition;
        QLUIEvent* prepared = nullptr;
        const uint16_t row = GetItemAt(pointer);
        if (row != muwHighlighted) {
            muwHighlighted = row;
            prepared = this->Report(QLUIMsgHighlight, row);
        }
        // Still modal after this, so a release outside the list reaches ProcessInputItemsSelected.
        if (!this->mboxWidget.IsBoxed(pointer) || OnBar(pointer)) {
            this->mulState = QLWidgetStateItemsSelected;
            return prepared;
        }
        if (input.muwClickFlags & kClick) {
            // The highlight was refreshed above, so this is the row under the pointer at release,
            // or kNone over empty space. The select event is returned in place of a highlight
            // event.
            muwSelected = muwHighlighted;
            SetModal(input, false);
            this->mulState = QLWidgetStateItemsFocused;
            return this->Report(QLUIMsgSelect, muwSelected);
        }
        if (input.muwClickFlags & kDoubleClick) {
            SetModal(input, false);
            this->mulState = QLWidgetStateItemsFocused;
            return this->Report(QLUIMsgClick, 0);
        }
        return prepared;
    }

    QLUIEvent* ProcessInputItemsSelected(const QLUIInput& input) {
        const QLGeoPoint2D& pointer = input.mpointPosition;
        if (this->mboxWidget.IsInside_p(pointer)) {
            QLUIEvent* wheel = input.mswWheel != 0 ? ProcessMouseWheel(input) : nullptr;
            if (this->mboxWidget.IsBoxed(pointer) && !OnBar(pointer)) {
                this->mulState = QLWidgetStateItemsPushed;
                return wheel;
            }
            if (input.muwClickFlags & kClick) {
                this->mulState = QLWidgetStateScrollFocused;
                SetModal(input, false);
            }
            return wheel;
        }
        if (input.muwClickFlags & kClick) {
            this->mulState = QLWidgetStateNormal;
            SetModal(input, false);
        }
        return nullptr;
    }

    QLUIEvent* ProcessInputScrollFocused(const QLUIInput& input) {
        UpdateKnob();
        const QLGeoPoint2D& pointer = input.mpointPosition;
        if (!this->mboxWidget.IsBoxed(pointer)) {
            this->mulState = QLWidgetStateNormal;
            return nullptr;
        }
        if (!OnBar(pointer)) {
            if (!(input.muwClickFlags & kHeld)) this->mulState = QLWidgetStateItemsFocused;
            return nullptr;
        }
        if (input.mswWheel != 0) return ProcessMouseWheel(input);
        const QLGeoBoundingBox2D knob = this->mRenderer.GetKnobPosition();
        if (input.muwClickFlags & kClick) {
            // A click above the knob moves one row up and one below it moves one row down, not a
            // page. A click on the knob itself does nothing.
            if (knob.GetMin().y > pointer.y && muwFirst > 0) {
                --muwFirst;
                UpdateKnob();
                mpointAnchor = pointer;
                return this->Report(QLUIMsgScrollUp, 0);
            }
            if (pointer.y > knob.GetMax().y && CanScrollDown()) {
                ++muwFirst;
                UpdateKnob();
                mpointAnchor = pointer;
                return this->Report(QLUIMsgScrollDown, 0);
            }
            return nullptr;
        }
        // The drag starts only from the knob; the anchor is the point from which
        // ProcessInputScrollPushed measures.
        if ((input.muwClickFlags & kHeld) && knob.IsInside_p(pointer)) {
            mpointAnchor = pointer;
            SetModal(input, true);
            this->mulState = QLWidgetStateScrollPushed;
        }
        return nullptr;
    }

    QLUIEvent* ProcessInputScrollPushed(const QLUIInput& input) {
        const QLGeoPoint2D& pointer = input.mpointPosition;
        if (!(input.muwClickFlags & kHeld)) {
            SetModal(input, false);
            if (OnBar(pointer))
                this->mulState = QLWidgetStateScrollFocused;
            else if (this->mboxWidget.IsBoxed(pointer))
                this->mulState = QLWidgetStateItemsFocused;
            else
                this->mulState = QLWidgetStateNormal;
            return nullptr;
        }
        const float dx = pointer.x - mpointAnchor.x, dy = pointer.y - mpointAnchor.y;
        const float d = std::sqrt(dx * dx + dy * dy);
        // Each pass moves at most one row, however far the pointer jumped. If one item takes 5
        // units of knob height, going from y 100 to 106 scrolls down one row and moves the anchor
        // to 106.
        if (d > static_cast<float>(this->mRenderer.GetKnobHeightForOneItem())) {
            if (mpointAnchor.y > pointer.y) {
                // At either end the anchor stays put, so the pointer must come back past it before
                // the list scrolls the other way.
                if (muwFirst == 0) return nullptr;
                --muwFirst;
                UpdateKnob();
                mpointAnchor = pointer;
                // A drag reports the new first row, while clicks on the bar and the wheel report
                // 0.
                return this->Report(QLUIMsgScrollUp, muwFirst);
            }
            if (!CanScrollDown()) return nullptr;
            ++muwFirst;
            mpointAnchor = pointer;
            UpdateKnob();
            return this->Report(QLUIMsgScrollDown, muwFirst);
        }
        return nullptr;
    }

    // One row per input pass whatever the wheel amount.
    QLUIEvent* ProcessMouseWheel(const QLUIInput& input) {
        if (input.mswWheel > 0 && muwFirst > 0) {
            --muwFirst;
            UpdateKnob();
            return this->Report(QLUIMsgScrollUp, 0);
        }
        if (input.mswWheel < 0 && CanScrollDown()) {
            ++muwFirst;
            UpdateKnob();
            return this->Report(QLUIMsgScrollDown, 0);
        }
        return nullptr;
    }

    QLList<T> mlistValues;
    QLList<std::wstring> mlistTexts;
    QLList<uint32_t> mlistFlags;
    uint16_t muwSelected = kNone;
    uint16_t muwHighlighted = kNone;
    uint16_t muwFirst = 0;
    uint16_t muwLastSelected[2] = {kNone, kNone};
    uint16_t muwLastHighlighted[2] = {kNone, kNone};
    uint16_t muwLastFirst[2] = {kNone, kNone};
    // One flag for each frame parity, set by deletions and cleared by ProbeRefresh. Appending to
    // the lists directly doesn't set it.
    bool mbDirty[2] = {false, false};
    // Serves two purposes: the point of the last highlight change while over the rows, and the
    // start of the current step during a knob drag.
    QLGeoPoint2D mpointAnchor{-1.0f, -1.0f};

protected:
    static constexpr uint16_t kClick = 0x01;
    static constexpr uint16_t kRightClick = 0x02;
    static constexpr uint16_t kDoubleClick = 0x08;
    static constexpr uint16_t kHeld = 0x40;

    uint32_t Visible() const { return this->mRenderer.CalculateNumberOfDisplayableItem(); }
    void UpdateKnob() { this->mRenderer.SetKnobParameters(muwFirst, RowCount()); }
    // True while at least one row lies below the view. With 10 rows and 4 visible, muwFirst 5
    // gives 5 + 4 + 1 = 10 and may go on; 6 gives 11 and stops. Adding instead of subtracting
    // keeps short lists from wrapping below zero.
    bool CanScrollDown() const { return muwFirst + Visible() + 1 <= RowCount(); }
    bool OnBar(const QLGeoPoint2D& p) const { return this->mRenderer.GetScrollbarPosition().IsInside_p(p); }
    // Each way out of the pressed states must release this, or the list would go on taking input.
    // Without a UI the states still change, but nothing is captured.
    void SetModal(const QLUIInput& input, bool modal) {
        if (input.mpUI != nullptr) input.mpUI->mpModalWidget = modal ? this : nullptr;
    }
    QLUIEvent* ClearHighlight() {
        if (muwHighlighted == kNone) return nullptr;
        muwHighlighted = kNone;
        return this->Report(QLUIMsgHighlight, kNone);
    }

private:
    QLUIEvent* ProcessInputNormal(const QLUIInput& input) {
        UpdateKnob();
        const QLGeoPoint2D& pointer = input.mpointPosition;
        if (this->mboxWidget.IsBoxed(pointer)) {
            // Entering only reports focus; the row under the pointer is highlighted on the next
            // input pass at the earliest.
            this->mulState = OnBar(pointer) ? QLWidgetStateScrollFocused : QLWidgetStateItemsFocused;
            return this->Report(QLUIMsgFocus, 0);
        }
        if (OnBar(pointer)) {
            this->mulState = QLWidgetStateScrollFocused;
            return this->Report(QLUIMsgFocus, 0);
        }
        return nullptr;
    }
};
