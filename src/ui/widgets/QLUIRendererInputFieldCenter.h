// An input field renderer that centres the text in the text box, without
// the vertical offset and without keeping draw records.
#pragma once

#include "ui/widgets/QLUIRendererInputField.h"

class QLUIRendererInputFieldCenter : public QLUIRendererInputField {
public:
    QLUIRendererInputFieldCenter() = default;
    ~QLUIRendererInputFieldCenter() override = default;

    bool Render(QLResourceWidgetID id);
};
