// The menu's list box: the engine list box with the list sounds, and,
// while the menu window gives it the keyboard, Up and Down moving the
// selection and Return activating it.
#pragma once

#include "game/menus/KRWidgetFocusable.h"
#include "game/menus/KRWidgetNoisy.h"
#include "ui/input/QLKeyCodes.h"
#include "ui/input/QLUIKeyboard.h"
#include "ui/widgets/QLWidgetListBox.h"

// Adds keyboard handling and sounds to the engine list box. While both mbActive and mbFocusable
// are set, a struck Up, Down or Return becomes a record of the widget's own, placed ahead of
// whatever the base reports for the same input; other input goes straight to the base. Either way
// the chain passes once through ProcessEvents2MakeNoise before it is returned. The keyboard code
// changes the base's selection, highlight and scroll fields directly, so it has to keep them
// within the row count itself.
template <class R, class T>
class KRWidgetListBox : public QLWidgetListBox<R, T>, public KRWidgetNoisy, public KRWidgetFocusable {
public:
    using Base = QLWidgetListBox<R, T>;

    KRWidgetListBox() : KRWidgetNoisy(KRWidgetNoisyIDListBox) {
        mmapSounds[QLUIMsgHighlight] = KRWidgetNoisyEventFocus;
        mmapSounds[QLUIMsgSelect] = KRWidgetNoisyEventFocus;
        mmapSounds[QLUIMsgClick] = KRWidgetNoisyEventActivate;
    }
    ~KRWidgetListBox() override = default;

    QLUIEvent* ProcessInput(const QLUIInput& input) override {
        if (!(mbActive && mbFocusable)) return WithSound(Base::ProcessInput(input));
        QLUIEvent* own = nullptr;
        const uint16_t count = this->RowCount();
        // An empty list has no row to move to: its arrows act on nothing.
        if (count > 0 && Struck(input, kKeyDown)) {
            // A selection at or past the end has no neighbour to step to, so the key only picks a
            // starting row.
            if (this->muwSelected >= count) {
                SelectStart();
            } else if (this->muwSelected + 1 < count) {
                ++this->muwSelected;
                // Scrolls by one row when the selection steps below the window: with first row 0
                // and 5 visible, moving from 4 to 5 makes the first row 1.
                if (this->muwSelected >= this->muwFirst + this->Visible()) ++this->muwFirst;
            }
            this->muwHighlighted = Base::kNone;
            // On the last row the selection stays put, but the report and its sound still go out.
            own = Own(QLUIMsgSelect, this->muwSelected);
        } else if (count > 0 && Struck(input, kKeyUp)) {
            if (this->muwSelected >= count) {
                SelectStart();
            } else if (this->muwSelected > 0) {
                --this->muwSelected;
                if (this->muwSelected < this->muwFirst) --this->muwFirst;
            }
            this->muwHighlighted = Base::kNone;
            own = Own(QLUIMsgSelect, this->muwSelected);
        } else if (Struck(input, kKeyReturn)) {
            own = Own(QLUIMsgClick, 0);
        } else {
            return WithSound(Base::ProcessInput(input));
        }
        // The widget's own record leads the chain, and only the first mapped record sounds, so the
        // key's sound wins over the base's.
        own->mpNext = Base::ProcessInput(input);
        if (own->mpNext == own) own->mpNext = nullptr;
        ProcessEvents2MakeNoise(own);
        return own;
    }

    QLWidget* GetWidget() override { return this; }

    QLUIEvent* SetFocusableActive(bool active) override {
        QLUIEvent* report = nullptr;
        // An existing selection is kept and not reported again; deactivating leaves it alone too.
        if (active && this->muwSelected == Base::kNone && this->RowCount() > 0) {
            SelectStart();
            report = Own(QLUIMsgSelect, this->muwSelected);
        }
        mbActive = active;
        ProcessEvents2MakeNoise(report);
        return report;
    }

    QLUIEvent mUIEventKeyboard;

private:
    static bool Struck(const QLUIInput& input, unsigned short key) {
        if (input.mpKeyboard == nullptr || input.mpKeyboard->GetStateOfKey(key) != QLUIKeyboard::KeyDown) return false;
        const int32_t phase = input.mpKeyboard->GetRepeatPhase(key);
        return phase == 0 || phase == 2;
    }
    // The highlighted row, else the first visible one, kept inside the list.
    void SelectStart() {
        // Needs at least one row, which the callers check: with a count of 0, count - 1 would wrap
        // to 65535.
        const uint16_t count = this->RowCount();
        uint16_t row = this->muwHighlighted != Base::kNone ? this->muwHighlighted : this->muwFirst;
        if (row >= count) row = static_cast<uint16_t>(count - 1);
        this->muwSelected = row;
    }
    // One record is reused, so a returned pointer keeps its values only until the next call.
    QLUIEvent* Own(uint32_t message, uint32_t value) {
        mUIEventKeyboard.mulMessage = message;
        mUIEventKeyboard.mpSource = this;
        mUIEventKeyboard.mulValue = value;
        mUIEventKeyboard.mpNext = nullptr;
        return &mUIEventKeyboard;
    }
    QLUIEvent* WithSound(QLUIEvent* report) {
        ProcessEvents2MakeNoise(report);
        return report;
    }
};
