/*
 * Fills a layer's content rectangle with one colour or with a linear gradient, as a single
 * untextured quad handed to the renderer. Both draw methods skip the work when nothing could show,
 * then combine the layer's displayed colour and opacity with the fill. The gradient is evaluated
 * only at the four corners, and the blend between them comes from interpolating vertex colours.
 * Nothing is cached, so a change to a layer's colours, vector or size takes effect at the next
 * draw.
 */
#include "engine/render/LayerColor.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Renderer.h"

namespace engine {

LayerColor* LayerColor::create() { return initAndAutorelease(new LayerColor()); }

LayerColor* LayerColor::create(const Color4B& color) {
    LayerColor* layer = create();
    if (layer) {
        layer->setColor(Color3B(color.r, color.g, color.b));
        // Alpha goes to the node's opacity because Color3B holds none; draw joins the two again
        // from their displayed values.
        layer->setOpacity(color.a);
    }
    return layer;
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
    LayerColor* layer = create(color);
    if (layer) layer->setContentSize(Size(width, height));
    return layer;
}

void LayerColor::draw(Renderer& renderer, const Transform& worldTransform) {
    const Size& size = getContentSize();
    if (getDisplayedOpacity() == 0 || size.width <= 0 || size.height <= 0) return;
    const Color3B& c = getDisplayedColor();
    renderer.drawQuad(nullptr, worldTransform, Rect(Vec2::zero(), size),
                      Color4B(c.r, c.g, c.b, getDisplayedOpacity()));
}

LayerGradient* LayerGradient::create() { return initAndAutorelease(new LayerGradient()); }

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end) {
    return create(start, end, Vec2(0, -1));
}

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end, const Vec2& vector) {
    LayerGradient* layer = create();
    if (layer) {
        layer->start_ = Color3B(start.r, start.g, start.b);
        layer->end_ = Color3B(end.r, end.g, end.b);
        layer->startOpacity_ = start.a;
        layer->endOpacity_ = end.a;
        layer->vector_ = vector;
    }
    return layer;
}

void LayerGradient::cornerColors(Color4B out[4]) const {
    // Each corner, as a point of the square [-1, 1] x [-1, 1], is projected on the unit vector:
    // t runs from -1 (start) to 1 (end). Compressed, the projection is divided by the largest one
    // a corner reaches, |ux| + |uy|; otherwise by the square's half diagonal, sqrt(2).
    const float length = vector_.length();
    // A zero vector has no direction and would divide by zero, so it falls back to the default,
    // top to bottom.
    const Vec2 u = length > 0 ? vector_ / length : Vec2(0, -1);
    // For the vector (0, -1) the top corners project to -1. Compressed, reach is 1, so t = -1 and
    // f = 0, the exact start colour; otherwise reach is about 1.414, so t is about -0.707 and f
    // about 0.146.
    const float reach = compressed_ ? std::fabs(u.x) + std::fabs(u.y) : std::sqrt(2.0f);
    static const Vec2 corners[4] = {Vec2(-1, -1), Vec2(1, -1), Vec2(1, 1), Vec2(-1, 1)};
    for (int i = 0; i < 4; ++i) {
        const float t = reach > 0 ? corners[i].dot(u) / reach : 0.0f;
        const float f = std::clamp((t + 1.0f) * 0.5f, 0.0f, 1.0f);  // 0 at the start, 1 at the end
        auto mix = [f](float a, float b) { return std::uint8_t(std::lround(a + (b - a) * f)); };
        out[i] = Color4B(mix(start_.r, end_.r), mix(start_.g, end_.g), mix(start_.b, end_.b),
                         mix(startOpacity_, endOpacity_));
    }
}

void LayerGradient::draw(Renderer& renderer, const Transform& worldTransform) {
    const Size& size = getContentSize();
    if (getDisplayedOpacity() == 0 || size.width <= 0 || size.height <= 0) return;
    Color4B corners[4];
    cornerColors(corners);
    const Color3B& tint = getDisplayedColor();
    const unsigned opacity = getDisplayedOpacity();
    for (auto& c : corners) {
        // Adding 127 rounds the division by 255 to the nearest value, and a factor of 255 leaves
        // the channel unchanged: (200 * 255 + 127) / 255 = 200.
        c.r = std::uint8_t((c.r * tint.r + 127) / 255);
        c.g = std::uint8_t((c.g * tint.g + 127) / 255);
        c.b = std::uint8_t((c.b * tint.b + 127) / 255);
        c.a = std::uint8_t((c.a * opacity + 127) / 255);
    }
    renderer.drawQuad(nullptr, worldTransform, Rect(Vec2::zero(), size), corners);
}

}  // namespace engine
