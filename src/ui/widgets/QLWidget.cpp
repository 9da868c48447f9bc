/*
 * Keeps a widget's name, id and box, and takes the widget out of its window when it is destroyed.
 */
#include "ui/widgets/QLWidget.h"

#include "ui/widgets/QLFrameWnd.h"

QLWidget::QLWidget() = default;

QLWidget::~QLWidget() {
    if (mpWindow != nullptr) mpWindow->ForgetWidget(this);
}

// Moves add up: two calls with (5, 0) take a box from x 10 to x 20.
void QLWidget::SetOrigin(const QLGeoPoint2D& origin) { mboxWidget += QLGeoVector2D(origin.x, origin.y); }

bool QLWidget::Create(const std::wstring& name, const QLGeoBoundingBox2D& box, unsigned id) {
    mstrName = name;
    mulID = id;
    mboxWidget = box;
    mbCreated = true;
    return true;
}
