#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Node.h"
#include "engine/render/Renderer.h"

namespace engine {

// Shapes drawn in the node's own space and kept until clear(): filled circles, polygons,
// rectangles, dots, and lines of the current line width (in points). The displayed opacity
// multiplies every shape's alpha; the displayed colour tints them.
class DrawNode : public Node {
public:
    static DrawNode* create();

    // A filled circle with `segments` sides; angle (radians) turns the first vertex; scaleX and
    // scaleY stretch it into an ellipse.
    void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned segments,
                         float scaleX, float scaleY, const Color4F& color);
    void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned segments,
                         const Color4F& color);
    // The outline of a circle, drawLine-wide.
    void drawCircle(const Vec2& center, float radius, float angle, unsigned segments,
                    const Color4F& color);
    void drawDot(const Vec2& position, float radius, const Color4F& color);
    // A convex polygon, filled, and its outline with the given width (0: none).
    void drawPolygon(const std::vector<Vec2>& points, const Color4F& fill, float borderWidth,
                     const Color4F& border);
    void drawSolidPoly(const std::vector<Vec2>& points, const Color4F& color);
    void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawLine(const Vec2& from, const Vec2& to, const Color4F& color);
    // A segment with round ends of the given radius.
    void drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color);

    void setLineWidth(float width) { lineWidth_ = width; }
    float getLineWidth() const { return lineWidth_; }

    void clear();
    bool isEmpty() const { return indices_.empty(); }

    void draw(Renderer& renderer, const Transform& worldTransform) override;

protected:
    DrawNode() = default;

private:
    void addFan(const std::vector<Vec2>& points, const Color4F& color);
    void addQuadLine(const Vec2& from, const Vec2& to, float width, const Color4F& color);

    std::vector<Vertex> vertices_;
    std::vector<std::uint16_t> indices_;
    std::vector<Vertex> scratch_;
    float lineWidth_ = 1.0f;
};

}  // namespace engine
