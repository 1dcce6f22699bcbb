#pragma once

#include "engine/core/Geometry.h"

namespace engine {

// A 2D affine transform:
//   x' = a * x + c * y + tx
//   y' = b * x + d * y + ty
// Composition reads like function application: (A * B).apply(p) == A.apply(B.apply(p)).
struct Transform {
    float a = 1.0f, b = 0.0f, c = 0.0f, d = 1.0f;
    float tx = 0.0f, ty = 0.0f;

    constexpr Transform() = default;
    constexpr Transform(float a_, float b_, float c_, float d_, float tx_, float ty_)
        : a(a_), b(b_), c(c_), d(d_), tx(tx_), ty(ty_) {}

    static constexpr Transform identity() { return {}; }
    static constexpr Transform translation(float x, float y) { return {1, 0, 0, 1, x, y}; }
    static constexpr Transform scaling(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
    // Counter-clockwise by the given angle in radians (y upwards).
    static Transform rotation(float radians);

    constexpr Vec2 apply(const Vec2& p) const {
        return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty};
    }
    // Applies the linear part only (for directions and sizes).
    constexpr Vec2 applyVector(const Vec2& v) const {
        return {a * v.x + c * v.y, b * v.x + d * v.y};
    }
    // The axis-aligned box around the transformed rectangle.
    Rect apply(const Rect& r) const;

    constexpr Transform operator*(const Transform& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    // The inverse; a degenerate transform (zero scale) inverts to identity.
    Transform inverse() const;
    constexpr bool isIdentity() const {
        return a == 1 && b == 0 && c == 0 && d == 1 && tx == 0 && ty == 0;
    }
    constexpr bool operator==(const Transform& o) const {
        return a == o.a && b == o.b && c == o.c && d == o.d && tx == o.tx && ty == o.ty;
    }
};

}  // namespace engine
