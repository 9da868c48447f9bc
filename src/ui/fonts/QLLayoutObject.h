// Something placed in a layout frame: it knows its frame (not owned) and
// can be moved and tested against the frame's bounding box.
#pragma once

class QLGeoVector2D;
class QLLayout;

class QLLayoutObject {
public:
    explicit QLLayoutObject(QLLayout* layout = nullptr) : mpLayout(layout) {}
    virtual ~QLLayoutObject();
    virtual QLLayoutObject& operator+=(const QLGeoVector2D& vector) = 0;
    virtual bool IsInsideLayout() const = 0;

    QLLayout* GetLayout() const { return mpLayout; }
    void SetLayout(QLLayout* layout) { mpLayout = layout; }

protected:
    QLLayoutObject(const QLLayoutObject&) = default;
    QLLayoutObject& operator=(const QLLayoutObject&) = default;

    QLLayout* mpLayout;
};
