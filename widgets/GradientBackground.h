#pragma once

#include "engine/core/Color.h"
#include "engine/core/Layer.h"

#include <vector>

namespace engine {
class LayerGradient;
}

namespace quorb {

// The full-screen gradient behind the splash, home, tag creation and edit links scenes. Its two
// end colours drift from one colour of a palette to another, 8 s for each move, for ever.
class GradientBackground : public engine::Layer {
public:
    // nullptr when the layer cannot be initialised.
    static GradientBackground* create();

    // Blends the colours by `blend`, then moves on by dt / 8; on reaching the targets picks new
    // ones.
    void update(float dt) override;

    // Palette 0 and palette 1.
    std::vector<engine::Color3B> coolPalette;
    std::vector<engine::Color3B> warmPalette;
    // From the current colours (0) to the targets (1).
    float blend = 0;
    // Indices into the palette: start from, start to, end from, end to.
    std::vector<int> colorIndices;
    // 1 selects warmPalette, anything else coolPalette.
    int paletteIndex = 0;

protected:
    GradientBackground() = default;
    bool init() override;

private:
    engine::LayerGradient* _background = nullptr;  // child "background"
};

}  // namespace quorb
