/*
 * Both nodes clip by placing Node::visit between paired renderer calls, so what the subtree draws
 * falls within the clip. When the node is invisible, the pass has no renderer or the rectangle
 * clip is disabled, they set up no clip and leave the visit to Node. The stencil is held apart
 * from the children, so its enter and exit calls are made here by hand.
 */
#include "engine/render/ClippingNode.h"

#include "engine/render/Renderer.h"

namespace engine {

ClippingNode* ClippingNode::create() { return initAndAutorelease(new ClippingNode()); }

ClippingNode* ClippingNode::create(Node* stencil) {
    ClippingNode* node = create();
    if (node) node->setStencil(stencil);
    return node;
}

ClippingNode::~ClippingNode() {
    if (stencil_ && stencil_->isRunning()) stencil_->onExit();
}

void ClippingNode::setStencil(Node* stencil) {
    if (stencil == stencil_.get()) return;
    // The old stencil has to exit before the assignment below, which may release it.
    if (stencil_ && stencil_->isRunning()) stencil_->onExit();
    stencil_ = stencil;
    // If this node is not running yet, starting the stencil is left to onEnter.
    if (stencil_ && isRunning() && !stencil_->isRunning()) stencil_->onEnter();
}

void ClippingNode::onEnter() {
    Node::onEnter();
    // The stencil is no child, but it runs with the node (it may animate).
    if (stencil_ && !stencil_->isRunning()) stencil_->onEnter();
}

void ClippingNode::onExit() {
    if (stencil_ && stencil_->isRunning()) stencil_->onExit();
    Node::onExit();
}

void ClippingNode::visit(VisitPass& pass, const Transform& parentWorldTransform) {
    Renderer* renderer = pass.renderer();
    if (!isVisible() || !renderer) {
        Node::visit(pass, parentWorldTransform);
        return;
    }
    // Without a stencil the shape is empty: nothing shows (everything, when inverted).
    const Transform world = parentWorldTransform * getNodeToParentTransform();
    renderer->beginStencil(alphaThreshold_, inverted_);
    // The stencil is placed in this node's space, so it gets the node's own world transform, while
    // Node::visit below is given the parent's, just as in an unclipped visit.
    if (stencil_) stencil_->visit(pass, world);
    renderer->beginStencilContent();
    Node::visit(pass, parentWorldTransform);
    renderer->endStencil();
}

ClippingRectangleNode* ClippingRectangleNode::create() {
    return initAndAutorelease(new ClippingRectangleNode());
}

ClippingRectangleNode* ClippingRectangleNode::create(const Rect& region) {
    ClippingRectangleNode* node = create();
    if (node) node->setClippingRegion(region);
    return node;
}

void ClippingRectangleNode::visit(VisitPass& pass, const Transform& parentWorldTransform) {
    Renderer* renderer = pass.renderer();
    if (!isVisible() || !renderer || !enabled_) {
        Node::visit(pass, parentWorldTransform);
        return;
    }
    renderer->pushClipRect(region_, parentWorldTransform * getNodeToParentTransform());
    Node::visit(pass, parentWorldTransform);
    renderer->popClipRect();
}

}  // namespace engine
