#pragma once

#include "engine/core/Layer.h"

namespace engine {
class Scene;
}

namespace quorb {

// Stands in for the intro scene until it is built: an empty layer in a new scene.
class IntroScene : public engine::Layer {
public:
    static engine::Scene* createScene();
    static IntroScene* create();

protected:
    IntroScene() = default;
};

}  // namespace quorb
