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

    // A number past the collection draws nothing. With the half-step flag
    // the picture comes from the half-step set, which follows the plain
    // pictures in the collection when `mulHalfStepPictures` says where.
    QLResourceWidgetID TransformStateIntoID() override {
        if (!this->mbEnabled) return QLResourceWidgetIDNone;
        const uint32_t picture = mbHalfStep && mulHalfStepPictures != 0 ? mulHalfStepPictures + mulPicture : mulPicture;
        return static_cast<QLResourceWidgetID>(picture);
    }
    virtual uint32_t SelectPicture(uint32_t picture) {
        mulPicture = picture;
        return picture;
    }
    virtual uint32_t GetPicture() const { return mulPicture; }

    uint32_t mulPicture = 0;
    bool mbHalfStep = false;           // the value lies half a step above the picture's
    uint32_t mulHalfStepPictures = 0;  // index of the half-step set; 0 none
};
