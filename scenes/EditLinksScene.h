#pragma once

#include "engine/core/Layer.h"

namespace engine {
class Scene;
}

namespace quorb {

// Stands in for the edit links scene until it is built: an empty layer in a new scene.
class EditLinksScene : public engine::Layer {
public:
    static engine::Scene* createScene();
    static EditLinksScene* create();

protected:
    EditLinksScene() = default;
};

}  // namespace quorb
