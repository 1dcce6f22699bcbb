#pragma once

#include "engine/core/Node.h"

namespace engine {

// The root of a tree that the Director runs. Its content size is the design resolution size and
// its position is its bottom-left corner.
class Scene : public Node {
public:
    static Scene* create();

protected:
    Scene();
    bool init() override;
};

}  // namespace engine
