#include "scenes/HomeScene.h"

#include "engine/core/Scene.h"

namespace quorb {

engine::Scene* HomeScene::createScene() {
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(create());
    return scene;
}

HomeScene* HomeScene::create() { return initAndAutorelease(new HomeScene()); }

}  // namespace quorb
