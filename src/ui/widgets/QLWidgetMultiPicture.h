// One picture of a picture collection, chosen by number; input as a
// picture.
#pragma once

#include <cstdint>

#include "ui/widgets/QLWidgetPicture.h"

template <class R>
class QLWidgetMultiPicture : public QLWidgetPicture<R> {
public:
    QLWidgetMultiPicture() = default;
    ~QLWidgetMultiPicture() override = default;

    // A number past the collection draws nothing.
    QLResourceWidgetID TransformStateIntoID() override {
        return this->mbEnabled ? static_cast<QLResourceWidgetID>(mulPicture) : QLResourceWidgetIDNone;
    }
    virtual uint32_t SelectPicture(uint32_t picture) {
        mulPicture = picture;
        return picture;
    }
    virtual uint32_t GetPicture() const { return mulPicture; }

    uint32_t mulPicture = 0;
};
