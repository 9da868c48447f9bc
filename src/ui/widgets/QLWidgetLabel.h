// A caption: takes no input, draws picture 1 (the text renderer's normal
// font) while enabled and nothing while disabled.
#pragma once

#include "ui/widgets/QLWidgetRendered.h"

template <class R>
class QLWidgetLabel : public QLWidgetRendered<R> {
public:
    QLWidgetLabel() = default;
    ~QLWidgetLabel() override = default;

    QLUIEvent* ProcessInput(const QLUIInput&) override { return nullptr; }
    QLResourceWidgetID TransformStateIntoID() override {
        return this->mbEnabled ? QLResourceWidgetIDNormal : QLResourceWidgetIDNone;
    }
};
