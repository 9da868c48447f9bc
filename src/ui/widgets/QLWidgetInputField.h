// The one-line text entry: pointer and keys turn into editing and into UI
// events. Fields can be linked into a ring, of which one is selected at a
// time (the player menu's profile names).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/QLError.h"
#include "ui/input/QLInput.h"
#include "ui/input/QLKeyCodes.h"
#include "ui/widgets/QLUI.h"
#include "ui/widgets/QLUIInputFieldText.h"
#include "ui/widgets/QLUIRendererInputField.h"
#include "ui/widgets/QLWidgetRendered.h"

// A state machine over the text and its renderer. The pointer leads from normal to focused to
// pressed; a release on the field then starts editing when it stands alone, or selects it when it
// is linked. R has to offer what QLUIRendererInputField does, since mbEnabled and the last-drawn
// records are written directly.
template <class R>
class QLWidgetInputField : public QLWidgetRendered<R> {
public:
    // States of the field.
    static constexpr uint32_t QLWidgetStateEditPressed = 4;
    static constexpr uint32_t QLWidgetStateEditing = 13;

    QLWidgetInputField() = default;
    ~QLWidgetInputField() override = default;

    bool Refresh() override {
        const QLResourceWidgetID id = TransformStateIntoID();
        if (id == QLResourceWidgetIDNone) return true;
        // Handed over before the draw, because the renderer decides by its own copy whether to
        // draw the text. Its answer is ignored: false is also normal for a disabled field.
        this->mRenderer.mbEnabled = this->mbEnabled;
        this->mRenderer.Render(id);
        return true;
    }

    // The caret is drawn just outside the field: cover it.
    QLUIRefreshRecord* ProbeRefresh(unsigned frame) override {
        QLUIRefreshRecord* record = QLWidgetRendered<R>::ProbeRefresh(frame);
        const QLGeoBoundingBox2D& box = this->mRenderer.GetPosition();
        // A field at (100, 50)-(200, 70) reports (95, 45)-(205, 75).
        record->mboxArea = QLGeoBoundingBox2D(box.GetMin().x - 5.0f, box.GetMin().y - 5.0f, box.GetMax().x + 5.0f,
                                              box.GetMax().y + 5.0f);
        return record;
    }

    QLResourceWidgetID TransformStateIntoID() override {
        if (!this->mbEnabled) return QLResourceWidgetIDDisabled;
        // A selected ring field and one being edited share the pushed picture; the caret tells
        // them apart.
        switch (this->mulState) {
            case QLWidgetStateFocused: return QLResourceWidgetIDFocused;
            case QLWidgetStateClicked:
            case QLWidgetStateEditing: return QLResourceWidgetIDPushed;
            case QLWidgetStateEditPressed: return QLResourceWidgetIDSelected;
            default: return this->mbVisible ? QLResourceWidgetIDNormal : QLResourceWidgetIDNone;
        }
    }

    QLUIEvent* ProcessInput(const QLUIInput& input) override {
        // A disabled field keeps its state, so it resumes from there when enabled again.
        if (!this->mbEnabled) return nullptr;
        const bool over = this->IsHit(input);
        const bool down = (input.muwClickFlags & kHeld) != 0;
        const bool click = (input.muwClickFlags & kClick) != 0;
        switch (this->mulState) {
            case QLWidgetStateNormal:
                // The button must be up on arrival, so a press begun elsewhere and dragged onto
                // the field does not count as a press on it.
                if (over && !down) {
                    this->mulState = QLWidgetStateFocused;
                    return this->Report(QLUIMsgFocus, 0);
                }
                return nullptr;
            case QLWidgetStateFocused:
                if (over && down) {
                    this->mulState = QLWidgetStateEditPressed;
                    // Modal from the press until the release, so that the field can follow a
                    // pointer dragged off it.
                    SetModal(input, true);
                } else if (!over && !down) {
                    this->mulState = QLWidgetStateNormal;
                    SetModal(input, false);
                }
                return nullptr;
            case QLWidgetStateClicked:
                // The double click is only reported; the state stays selected, and editing does
                // not start from here.
                if (over && (input.muwClickFlags & kDoubleClick)) return this->Report(QLUIMsgDoubleClick, 0);
                return nullptr;
            case QLWidgetStateEditPressed:
                // Dragging off cancels the press. While the button is held the field stays modal
                // in the focused state, so returning presses it again; releasing outside brings it
                // to rest and ends the modal hold.
                if (!over) {
                    this->mulState = QLWidgetStateFocused;
                    if (click) SetModal(input, false);
                    return nullptr;
                }
                if (!click) return nullptr;
                SetModal(input, false);
                if (mpLink == nullptr) {
                    this->mulState = QLWidgetStateEditing;
                    // Saved before the first key arrives, as this is the text that Escape brings
                    // back.
                    mText.SaveChanges();
                    mText.ShowCaret(true);
                    return this->Report(QLUIMsgEditBegin, 0);
                }
                this->mulState = QLWidgetStateClicked;
                // Called after this field is selected, so that one field of the ring remains so.
                ReleaseRing();
                return nullptr;
            case QLWidgetStateEditing: return ProcessEditing(input, over, down);
            default: return nullptr;
        }
    }

    QLUIInputFieldText mText;
    QLWidgetInputField* mpLink = nullptr;  // next field of a ring, null alone
    // Storage for the click that follows an edit end. It is separate because both events are
    // handed out in one chain, and a member because the caller reads it after the return.
    QLUIEvent mUIEventSecond;

protected:
    static constexpr uint16_t kClick = 0x01;
    static constexpr uint16_t kDoubleClick = 0x08;
    static constexpr uint16_t kHeld = 0x40;

    void SetModal(const QLUIInput& input, bool modal) {
        // Passing false clears the modal widget without looking at which one it was.
        if (input.mpUI != nullptr) input.mpUI->mpModalWidget = modal ? this : nullptr;
    }

    // Every other field of the ring that is selected or editing goes back
    // to rest. A mis-linked ring that never returns here is walked once.
    void ReleaseRing() {
        // Remembering each field catches loops that miss the start: for A to B to C and back to B,
        // a walk from A visits B and C, then stops at the second B.
        std::vector<const QLWidgetInputField*> seen{this};
        for (QLWidgetInputField* field = mpLink; field != nullptr; field = field->mpLink) {
            bool again = false;
            for (const QLWidgetInputField* visited : seen) again = again || visited == field;
            if (again) break;
            seen.push_back(field);
            if (field->mulState == QLWidgetStateEditing || field->mulState == QLWidgetStateClicked) {
                field->mText.ShowCaret(false);
                field->mulState = QLWidgetStateNormal;
            }
        }
    }

    void EndEditing() {
        // A field on its own goes to rest, while a ring field stays the selected one.
        this->mulState = mpLink == nullptr ? QLWidgetStateNormal : QLWidgetStateClicked;
        mText.ShowCaret(false);
        ForceRedraw();
    }
    // Both screen buffers have a record, so both are overwritten; otherwise one buffer could still
    // pass for up to date.
    void ForceRedraw() { this->mRenderer.mulLastRendered[0] = this->mRenderer.mulLastRendered[1] = R::kRedrawAlways; }

    QLUIEvent* ProcessEditing(const QLUIInput& input, bool over, bool down) {
        // A press outside ends editing and keeps the typed text; only Escape undoes it.
        if (down && !over) {
            EndEditing();
            return this->Report(QLUIMsgEditEnd, 0);
        }
        QLUIKeyboard* keyboard = input.mpKeyboard;
        if (keyboard == nullptr) return nullptr;
        QLUIEvent* result = nullptr;
        unsigned char states[256];
        // The whole table is read before any key is handled, because the character conversion
        // takes the state of all keys, Shift included.
        for (unsigned key = 0; key < 256; ++key)
            states[key] = static_cast<unsigned char>(keyboard->GetStateOfKey(static_cast<unsigned short>(key)));
        for (unsigned key = 0; key < 256; ++key) {
            const unsigned short code = static_cast<unsigned short>(key);
            const int32_t phase = keyboard->GetRepeatPhase(code);
            // A key that is down acts in repeat phases 0 and 2 only. When several keys act in one
            // call, all of them edit the text but the last event is the one returned.
            if (keyboard->GetStateOfKey(code) != QLUIKeyboard::KeyDown || (phase != 0 && phase != 2)) continue;
            switch (key) {
                case kKeyEscape:
                    mText.UndoChanges();
                    EndEditing();
                    result = this->Report(QLUIMsgEditEnd, 0);
                    break;
                case kKeyBackspace:
                    mText.RemoveCharacter(QLUIInputFieldText::kAtCaret);
                    result = this->Report(QLUIMsgEditChange, 0);
                    break;
                case kKeyReturn:
                    // Return on an empty text is ignored and editing goes on, so an empty entry
                    // cannot be confirmed this way.
                    if (mText.GetNumberOfChar() == 0) break;
                    EndEditing();
                    result = this->Report(QLUIMsgEditEnd, 0);
                    mUIEventSecond.mulMessage = QLUIMsgClick;
                    mUIEventSecond.mpSource = this;
                    mUIEventSecond.mulValue = 0;
                    mUIEventSecond.mpNext = nullptr;
                    // Return yields two events in order, the edit end and then a click, so a
                    // listener sees the finished text before the confirmation.
                    result->mpNext = &mUIEventSecond;
                    break;
                case kKeyLeftShift:
                // Shift makes no character of its own and must not reach the conversion below; its
                // effect comes through the state table.
                case kKeyRightShift: break;
                case kKeyHome:
                    mText.MoveCaret(QLUIInputFieldText::MoveFirst);
                    result = this->Report(QLUIMsgEditChange, 0);
                    break;
                case kKeyUp:
                case kKeyRight:
                    mText.MoveCaret(QLUIInputFieldText::MoveNext);
                    result = this->Report(QLUIMsgEditChange, 0);
                    break;
                case kKeyLeft:
                case kKeyDown:
                    mText.MoveCaret(QLUIInputFieldText::MovePrevious);
                    result = this->Report(QLUIMsgEditChange, 0);
                    break;
                case kKeyEnd:
                    mText.MoveCaret(QLUIInputFieldText::MoveLast);
                    result = this->Report(QLUIMsgEditChange, 0);
                    break;
                case kKeyDelete:
                    // This position counts characters, unlike GetCaretPosition, which the
                    // renderers use in pixels. With the caret at character 3, number 4 is passed.
                    mText.RemoveCharacter(static_cast<uint32_t>(mText.GetCaretCharacterPosition() + 1));
                    result = this->Report(QLUIMsgEditChange, 0);
                    break;
                default: {
                    wchar_t c = 0;
                    // Keys without a case of their own are taken as text. One that converts to
                    // nothing is reported and leaves the text and the result unchanged.
                    if (!QLInput::Scan2Unicode(key, &c, states, 2)) {
                        QLError(false, "ui/widgets/QLWidgetInputField", __LINE__,
                                "No conversion for the scan code %i\n", static_cast<int>(key));
                        break;
                    }
                    mText.InsertCharacter(c);
                    ForceRedraw();
                    result = this->Report(QLUIMsgEditChange, 0);
                    break;
                }
            }
        }
        return result;
    }
};
