/*
 * Shapes are turned into triangles as soon as they are requested and appended to one vertex list
 * and one index list, which draw() sends to the renderer in a single call. Everything comes down
 * to addFan, with lines going through addQuadLine first, so later shapes follow earlier ones in
 * the index list. A fan fills correctly only when its points are convex and given in order around
 * the outline.
 */
#include "engine/render/DrawNode.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979323846f;

std::vector<Vec2> circlePoints(const Vec2& center, float radius, float angle, unsigned segments,
                               float sx, float sy) {
    std::vector<Vec2> points;
    // Fewer than three corners enclose no area, so 0, 1 and 2 are raised to a triangle.
    segments = std::max(3u, segments);
    points.reserve(segments);
    for (unsigned i = 0; i < segments; ++i) {
        // The angle is applied before the stretch, so an ellipse's axes stay along x and y
        // whatever the angle.
        const float a = angle + 2.0f * kPi * float(i) / float(segments);
        points.emplace_back(center.x + radius * std::cos(a) * sx,
                            center.y + radius * std::sin(a) * sy);
    }
    return points;
}

}  // namespace

DrawNode* DrawNode::create() { return initAndAutorelease(new DrawNode()); }

void DrawNode::clear() {
    vertices_.clear();
    indices_.clear();
}

void DrawNode::addFan(const std::vector<Vec2>& points, const Color4F& color) {
    // Indices are 16-bit, so a shape that would take the list past 65535 vertices is left out
    // whole, as is one with fewer than three points.
    if (points.size() < 3 || vertices_.size() + points.size() > 65535) return;
    const auto base = std::uint16_t(vertices_.size());
    const Color4B c(color);
    for (const Vec2& p : points) vertices_.push_back({p, c, Vec2()});
    // Five points at base 10 give (10, 11, 12), (10, 12, 13) and (10, 13, 14): two triangles fewer
    // than points, sharing the first vertex.
    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
        indices_.push_back(base);
        indices_.push_back(std::uint16_t(base + i));
        indices_.push_back(std::uint16_t(base + i + 1));
    }
}

void DrawNode::addQuadLine(const Vec2& from, const Vec2& to, float width, const Color4F& color) {
    const Vec2 d = to - from;
    const float len = d.length();
    if (len <= 0 || width <= 0) return;
    // Half the width, at right angles to the line. From (0, 0) to (10, 0) with width 2, n is (0,
    // 1), so the quad spans y from -1 to 1. The length check above keeps this from dividing by
    // zero.
    const Vec2 n = Vec2(-d.y, d.x) * (width * 0.5f / len);
    addFan({from + n, from - n, to - n, to + n}, color);
}

void DrawNode::drawSolidCircle(const Vec2& center, float radius, float angle, unsigned segments,
                               float scaleX, float scaleY, const Color4F& color) {
    addFan(circlePoints(center, radius, angle, segments, scaleX, scaleY), color);
}

void DrawNode::drawSolidCircle(const Vec2& center, float radius, float angle, unsigned segments,
                               const Color4F& color) {
    drawSolidCircle(center, radius, angle, segments, 1.0f, 1.0f, color);
}

void DrawNode::drawCircle(const Vec2& center, float radius, float angle, unsigned segments,
                          const Color4F& color) {
    const auto points = circlePoints(center, radius, angle, segments, 1.0f, 1.0f);
    // The modulo joins the last point back to the first, closing the ring.
    for (std::size_t i = 0; i < points.size(); ++i)
        addQuadLine(points[i], points[(i + 1) % points.size()], lineWidth_, color);
}

void DrawNode::drawDot(const Vec2& position, float radius, const Color4F& color) {
    drawSolidCircle(position, radius, 0.0f, 32, color);
}

void DrawNode::drawPolygon(const std::vector<Vec2>& points, const Color4F& fill, float borderWidth,
                           const Color4F& border) {
    if (fill.a > 0) addFan(points, fill);
    // The outline is added after the fill so that it lies on top, with half its width on either
    // side of the edge.
    if (borderWidth > 0 && border.a > 0 && points.size() >= 2) {
        for (std::size_t i = 0; i < points.size(); ++i)
            addQuadLine(points[i], points[(i + 1) % points.size()], borderWidth, border);
    }
}

void DrawNode::drawSolidPoly(const std::vector<Vec2>& points, const Color4F& color) {
    addFan(points, color);
}

void DrawNode::drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    addFan({origin, Vec2(destination.x, origin.y), destination, Vec2(origin.x, destination.y)},
           color);
}

void DrawNode::drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    const Vec2 corners[4] = {origin, Vec2(destination.x, origin.y), destination,
                             Vec2(origin.x, destination.y)};
    for (int i = 0; i < 4; ++i) addQuadLine(corners[i], corners[(i + 1) % 4], lineWidth_, color);
}

void DrawNode::drawLine(const Vec2& from, const Vec2& to, const Color4F& color) {
    addQuadLine(from, to, lineWidth_, color);
}

void DrawNode::drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color) {
    // Twice the radius makes the line as wide as the discs at its ends. When both ends coincide,
    // the line adds nothing and the discs alone remain.
    addQuadLine(from, to, radius * 2.0f, color);
    drawSolidCircle(from, radius, 0.0f, 24, color);
    drawSolidCircle(to, radius, 0.0f, 24, color);
}

void DrawNode::draw(Renderer& renderer, const Transform& worldTransform) {
    if (indices_.empty() || getDisplayedOpacity() == 0) return;
    const Color3B& tint = getDisplayedColor();
    const unsigned opacity = getDisplayedOpacity();
    // Tinting works on a copy, because changing vertices_ itself would apply the tint again at
    // every draw.
    scratch_ = vertices_;
    if (opacity != 255 || tint != Color3B::white()) {
        for (Vertex& v : scratch_) {
            // Adding 127 rounds to the nearest value: 200 times 200 gives 40127 / 255 = 157, where
            // plain division would give 156.
            v.color.r = std::uint8_t((v.color.r * tint.r + 127) / 255);
            v.color.g = std::uint8_t((v.color.g * tint.g + 127) / 255);
            v.color.b = std::uint8_t((v.color.b * tint.b + 127) / 255);
            v.color.a = std::uint8_t((v.color.a * opacity + 127) / 255);
        }
    }
    renderer.drawTriangles(nullptr, scratch_.data(), scratch_.size(), indices_.data(),
                           indices_.size(), worldTransform);
}

}  // namespace engine
