#include "scenes/TagCreateScene.h"

#include "engine/core/Scene.h"

namespace quorb {

engine::Scene* TagCreateScene::createScene() {
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(create());
    return scene;
}

TagCreateScene* TagCreateScene::create() { return initAndAutorelease(new TagCreateScene()); }

}  // namespace quorb
