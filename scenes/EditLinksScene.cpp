#include "scenes/EditLinksScene.h"

#include "engine/core/Scene.h"

namespace quorb {

engine::Scene* EditLinksScene::createScene() {
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(create());
    return scene;
}

EditLinksScene* EditLinksScene::create() { return initAndAutorelease(new EditLinksScene()); }

}  // namespace quorb
