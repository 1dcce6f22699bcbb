#pragma once

#include "engine/core/Layer.h"

namespace engine {
class Scene;
}

namespace quorb {

// Stands in for the home scene until it is built: an empty layer in a new scene.
class HomeScene : public engine::Layer {
public:
    static engine::Scene* createScene();
    static HomeScene* create();

protected:
    HomeScene() = default;
};

}  // namespace quorb
