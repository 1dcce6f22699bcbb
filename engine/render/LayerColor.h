#pragma once

#include "engine/core/Layer.h"

namespace engine {

// A layer filled with its colour at its opacity (both cascade like any node's).
class LayerColor : public Layer {
public:
    // Full screen (the design resolution size), or of the given size.
    static LayerColor* create();
    static LayerColor* create(const Color4B& color);
    static LayerColor* create(const Color4B& color, float width, float height);

    void draw(Renderer& renderer, const Transform& worldTransform) override;

protected:
    LayerColor() = default;
};

// A layer filled with a linear gradient from the start colour to the end colour, each with its
// own opacity (times the layer's displayed opacity), along a direction vector: (0, -1), the
// default, runs from the top (start) down to the bottom (end). The layer's displayed colour
// multiplies both colours.
//
// With compressed interpolation (the default) the gradient is stretched so that the two corners
// furthest along the vector show exactly the start and the end colour; without it the ends of a
// diagonal are reached only on the circle around the layer, so the corners show colours a little
// inside the two.
class LayerGradient : public Layer {
public:
    static LayerGradient* create();
    static LayerGradient* create(const Color4B& start, const Color4B& end);
    static LayerGradient* create(const Color4B& start, const Color4B& end, const Vec2& vector);

    void setStartColor(const Color3B& color) { start_ = color; }
    const Color3B& getStartColor() const { return start_; }
    void setEndColor(const Color3B& color) { end_ = color; }
    const Color3B& getEndColor() const { return end_; }
    void setStartOpacity(uint8_t opacity) { startOpacity_ = opacity; }
    uint8_t getStartOpacity() const { return startOpacity_; }
    void setEndOpacity(uint8_t opacity) { endOpacity_ = opacity; }
    uint8_t getEndOpacity() const { return endOpacity_; }
    void setVector(const Vec2& vector) { vector_ = vector; }
    const Vec2& getVector() const { return vector_; }
    void setCompressedInterpolation(bool compressed) { compressed_ = compressed; }
    bool isCompressedInterpolation() const { return compressed_; }

    // The colours of the four corners as drawn (bottom left, bottom right, top right, top left),
    // before the layer's displayed opacity and colour.
    void cornerColors(Color4B out[4]) const;

    void draw(Renderer& renderer, const Transform& worldTransform) override;

protected:
    LayerGradient() = default;

private:
    Color3B start_{0, 0, 0};
    Color3B end_{0, 0, 0};
    uint8_t startOpacity_ = 255;
    uint8_t endOpacity_ = 255;
    Vec2 vector_{0, -1};
    bool compressed_ = true;
};

}  // namespace engine
