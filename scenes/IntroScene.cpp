#include "scenes/IntroScene.h"

#include "engine/core/Scene.h"

namespace quorb {

engine::Scene* IntroScene::createScene() {
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(create());
    return scene;
}

IntroScene* IntroScene::create() { return initAndAutorelease(new IntroScene()); }

}  // namespace quorb
