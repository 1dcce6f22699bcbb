#pragma once

#include "engine/core/Node.h"

namespace engine {

// A full-screen node: its content size is the design resolution size and its position is its
// bottom-left corner. It draws nothing itself (coloured layers live in engine/render).
class Layer : public Node {
public:
    static Layer* create();

protected:
    Layer();
    bool init() override;
};

}  // namespace engine
