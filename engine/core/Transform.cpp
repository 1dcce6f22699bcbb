/*
 * Computes rotations, bounding boxes and inverses for 2D affine transforms.
 */
#include "engine/core/Transform.h"

#include <algorithm>
#include <cmath>

namespace engine {

Transform Transform::rotation(float radians) {
    float s = std::sin(radians);
    float co = std::cos(radians);
    return {co, s, -s, co, 0, 0};
}

Rect Transform::apply(const Rect& r) const {
    // Rotation can make any corner the extreme one: a 2 by 2 box turned 45 degrees becomes about
    // 2.83 wide.
    Vec2 p1 = apply(Vec2(r.getMinX(), r.getMinY()));
    Vec2 p2 = apply(Vec2(r.getMaxX(), r.getMinY()));
    Vec2 p3 = apply(Vec2(r.getMinX(), r.getMaxY()));
    Vec2 p4 = apply(Vec2(r.getMaxX(), r.getMaxY()));
    float minX = std::min({p1.x, p2.x, p3.x, p4.x});
    float maxX = std::max({p1.x, p2.x, p3.x, p4.x});
    float minY = std::min({p1.y, p2.y, p3.y, p4.y});
    float maxY = std::max({p1.y, p2.y, p3.y, p4.y});
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

Transform Transform::inverse() const {
    float det = a * d - b * c;
    if (det == 0.0f || !std::isfinite(det)) return identity();
    float inv = 1.0f / det;
    float na = d * inv, nb = -b * inv, nc = -c * inv, nd = a * inv;
    // The translation is undone through the inverted linear part: scale 2 with tx 10 gives na 0.5
    // and a new tx of -5.
    return {na, nb, nc, nd, -(na * tx + nc * ty), -(nb * tx + nd * ty)};
}

}  // namespace engine
