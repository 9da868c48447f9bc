// Draws an input field: its state picture, the part of the text that fits
// around the caret, and the caret picture. It remembers, per screen
// buffer, the caret and length it last drew so that an unchanged field is
// not drawn again.
#pragma once

#include <cstdint>
#include <string>

#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoVector2D.h"
#include "ui/widgets/QLUIRendererShadow.h"

class QLFontRenderer;
class QLUIInputFieldText;

class QLUIRendererInputField : public QLUIRendererShadow {
public:
    QLUIRendererInputField() = default;
    ~QLUIRendererInputField() override;

    // Builds the two font renderers on the text's fonts.
    void AttachToInputFieldText(QLUIInputFieldText* text);
    // `box` is relative to the widget box and must lie inside it.
    bool SetTextFieldBox(const QLGeoBoundingBox2D& box);
    uint32_t GetWillBeRendered(QLResourceWidgetID id);
    bool Render(QLResourceWidgetID id);

    std::wstring mstrSecondText;
    bool mbSecondTextShown = false;
    QLFontRenderer* mpFontRenderer = nullptr;          // owned
    QLFontRenderer* mpFontRendererDisabled = nullptr;  // owned
    QLUIInputFieldText* mpText = nullptr;              // not owned
    QLGeoBoundingBox2D mboxText;
    bool mbEnabled = true;
    QLGeoVector2D mvectorCaretOffset{0.0f, 0.0f};
    uint32_t mulCaretPosition[2] = {0, 0};
    bool mbCaretShown[2] = {false, false};
    uint16_t muwCharacterCount[2] = {0, 0};
    uint32_t mulDrawCounter = 0;

protected:
    // The caret picture at (x, y) moved by the caret offset; false
    // (reported) when the picture cannot be had.
    bool DrawCaret(float x, float y);
};
