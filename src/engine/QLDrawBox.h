// Plane values as the drawing code takes them. The geometry library lives
// above the engine, so drawing accepts any point with float `x` and `y` and
// any box with `GetMin()` and `GetMax()` corners (QLGeoPoint2D,
// QLGeoBoundingBox2D), and copies them into these plain values.
#pragma once

#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>

template <class T>
concept QLDrawPointLike = requires(const T& p) {
    { p.x } -> std::convertible_to<float>;
    { p.y } -> std::convertible_to<float>;
};

template <class T>
concept QLDrawBoxLike = requires(const T& b) {
    { b.GetMin() } -> QLDrawPointLike;
    { b.GetMax() } -> QLDrawPointLike;
};

// A box handed as "pointer or null": null stands for the whole surface.
template <class T>
concept QLDrawBoxArgument =
    std::is_null_pointer_v<T> ||
    (std::is_pointer_v<T> && QLDrawBoxLike<std::remove_cv_t<std::remove_pointer_t<T>>>);

// Float to int toward zero, saturating, NaN giving 0: boxes and points come
// from callers' arithmetic, and an out-of-range conversion is undefined.
inline int32_t QLDrawTrunc(double value) {
    if (!(value == value)) return 0;
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(value);
}

class QLDrawBox {
public:
    struct Corner {
        float x = 0.0f;
        float y = 0.0f;
    };

    QLDrawBox() = default;
    QLDrawBox(float minX, float minY, float maxX, float maxY) : mMin{minX, minY}, mMax{maxX, maxY} {}
    template <QLDrawBoxLike Box>
    explicit QLDrawBox(const Box& box)
        : mMin{static_cast<float>(box.GetMin().x), static_cast<float>(box.GetMin().y)},
          mMax{static_cast<float>(box.GetMax().x), static_cast<float>(box.GetMax().y)} {}

    const Corner& GetMin() const { return mMin; }
    const Corner& GetMax() const { return mMax; }

    Corner mMin;
    Corner mMax;
};

// The plain copy of a box argument, empty for null.
template <QLDrawBoxArgument T>
std::optional<QLDrawBox> QLDrawBoxFrom(T box) {
    if constexpr (std::is_null_pointer_v<T>) {
        return std::nullopt;
    } else {
        if (box == nullptr) return std::nullopt;
        return QLDrawBox(*box);
    }
}

inline const QLDrawBox* QLDrawBoxPointer(const std::optional<QLDrawBox>& box) { return box ? &*box : nullptr; }
