#pragma once

#include "engine/core/Layer.h"

namespace engine {
class Scene;
}

namespace quorb {

// Stands in for the tag creation scene until it is built: an empty layer in a new scene.
class TagCreateScene : public engine::Layer {
public:
    static engine::Scene* createScene();
    static TagCreateScene* create();

protected:
    TagCreateScene() = default;
};

}  // namespace quorb
