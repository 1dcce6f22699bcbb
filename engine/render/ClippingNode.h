#pragma once

#include "engine/core/Node.h"
#include "engine/core/RefPtr.h"

namespace engine {

// Draws its children only where its stencil node draws (inside the stencil's shape; outside it
// when inverted). The stencil is any node, positioned in the clipping node's space and never
// shown itself: a DrawNode circle makes a round avatar. With an alpha threshold below 1, pixels
// of a picture stencil whose alpha is at or below the threshold do not count. Nested clipping
// nodes clip to the intersection.
class ClippingNode : public Node {
public:
    static ClippingNode* create();
    static ClippingNode* create(Node* stencil);

    void setStencil(Node* stencil);
    Node* getStencil() const { return stencil_.get(); }
    void setAlphaThreshold(float threshold) { alphaThreshold_ = threshold; }
    float getAlphaThreshold() const { return alphaThreshold_; }
    void setInverted(bool inverted) { inverted_ = inverted; }
    bool isInverted() const { return inverted_; }

    void visit(VisitPass& pass, const Transform& parentWorldTransform) override;
    void onEnter() override;
    void onExit() override;

protected:
    ClippingNode() = default;
    ~ClippingNode() override;

private:
    RefPtr<Node> stencil_;
    float alphaThreshold_ = 1.0f;
    bool inverted_ = false;
};

// Draws its children only inside a rectangle of its own space (the layouts' and scroll views'
// clip): a scissor rectangle, the cheapest clip. Rotated, it clips to the rectangle's bounds.
class ClippingRectangleNode : public Node {
public:
    static ClippingRectangleNode* create();
    static ClippingRectangleNode* create(const Rect& region);

    void setClippingRegion(const Rect& region) { region_ = region; }
    const Rect& getClippingRegion() const { return region_; }
    void setClippingEnabled(bool enabled) { enabled_ = enabled; }
    bool isClippingEnabled() const { return enabled_; }

    void visit(VisitPass& pass, const Transform& parentWorldTransform) override;

protected:
    ClippingRectangleNode() = default;

private:
    Rect region_;
    bool enabled_ = true;
};

}  // namespace engine
