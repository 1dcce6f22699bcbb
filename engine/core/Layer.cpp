/*
 * Builds a node sized once, in init, to the design resolution; its centred anchor affects scaling
 * and rotation, not placement.
 */
#include "engine/core/Layer.h"

#include "engine/core/Director.h"

namespace engine {

Layer* Layer::create() { return initAndAutorelease(new Layer()); }

Layer::Layer() {
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

bool Layer::init() {
    setContentSize(Director::getInstance()->getDesignResolutionSize());
    return true;
}

}  // namespace engine
