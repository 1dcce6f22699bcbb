/*
 * init() copies the Director's design resolution into the content size, so a later resolution
 * change is not followed here.
 */
#include "engine/core/Scene.h"

#include "engine/core/Director.h"

namespace engine {

Scene* Scene::create() { return initAndAutorelease(new Scene()); }

Scene::Scene() {
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

bool Scene::init() {
    setContentSize(Director::getInstance()->getDesignResolutionSize());
    return true;
}

}  // namespace engine
