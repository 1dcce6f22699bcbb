#include "widgets/GradientBackground.h"

#include "engine/core/Clock.h"
#include "engine/render/LayerColor.h"
#include "platform/ColorsHelper.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace quorb {

namespace {

constexpr double kWhiteContrast = 3.2;

engine::Color3B mix(const engine::Color3B& from, const engine::Color3B& to, float t) {
    auto channel = [t](uint8_t a, uint8_t b) {
        return static_cast<uint8_t>(std::round(t * b + (1 - t) * a));
    };
    return {channel(from.r, to.r), channel(from.g, to.g), channel(from.b, to.b)};
}

// The next target: an offset drawn from the system's 48-bit generator seeded with the current
// second. Two draws in the same second give the same offset.
int nextIndex(int index, int n) {
    srand48(static_cast<long>(engine::Clock::nowSeconds()));
    const uint64_t r = static_cast<uint64_t>(lrand48());
    const uint64_t offset = static_cast<uint32_t>(r * static_cast<uint64_t>(n - 1));
    return static_cast<int>((static_cast<uint64_t>(index) + offset) % static_cast<uint64_t>(n));
}

}  // namespace

GradientBackground* GradientBackground::create() {
    return initAndAutorelease(new GradientBackground());
}

bool GradientBackground::init() {
    if (!Layer::init()) return false;
    coolPalette = {{0, 128, 255},  {216, 74, 226}, {64, 255, 242},
                   {12, 111, 153}, {0, 179, 255},  {0, 146, 147}};
    warmPalette = {{254, 143, 71}, {254, 206, 27}, {255, 70, 123},
                   {254, 143, 71}, {254, 206, 27}, {254, 70, 123}};
    // The bar's bold title and its white icons stand on every colour of the drift: each colour
    // is the shade of its hue that white reaches 3 : 1 on (with a little to spare).
    for (auto* palette : {&coolPalette, &warmPalette})
        for (engine::Color3B& color : *palette)
            color = ColorsHelper::shadeAgainstWhite(color, kWhiteContrast);
    blend = 0;
    colorIndices = {0, 1, 2, 3};

    _background =
        engine::LayerGradient::create(engine::Color4B(87, 177, 255, 220),
                                      engine::Color4B(38, 50, 56, 220), engine::Vec2(0.5f, -0.5f));
    if (!_background) return false;
    _background->setCompressedInterpolation(true);
    _background->setName("background");
    addChild(_background);

    scheduleUpdate();
    return true;
}

void GradientBackground::update(float dt) {
    const std::vector<engine::Color3B>& palette = paletteIndex == 1 ? warmPalette : coolPalette;
    const float t = blend;
    _background->setStartColor(mix(palette[colorIndices[0]], palette[colorIndices[1]], t));
    _background->setEndColor(mix(palette[colorIndices[2]], palette[colorIndices[3]], t));

    blend += dt * 0.125f;
    if (blend >= 1) {
        blend = std::fmod(blend, 1.0f);
        colorIndices[0] = colorIndices[1];
        colorIndices[2] = colorIndices[3];
        // Both palettes have the cool palette's size.
        const int n = static_cast<int>(coolPalette.size());
        colorIndices[1] = nextIndex(colorIndices[1], n);
        colorIndices[3] = nextIndex(colorIndices[3], n);
    }
}

}  // namespace quorb
