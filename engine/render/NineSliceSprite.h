#pragma once

#include <string>

#include "engine/render/Sprite.h"

namespace engine {

// A picture stretched to any size without stretching its corners: the cap insets give the
// middle rectangle (x, y, width, height in points from the picture's top-left corner). The corners
// keep their size, the edges stretch along one axis and the middle along both. When the content
// is smaller than the corners together, the corners shrink to fit, by the same factor along both
// axes (the smaller one needed), so their shape stays. Without cap insets the middle
// third of each side stretches.
class NineSliceSprite : public Sprite {
public:
    static NineSliceSprite* create();
    static NineSliceSprite* create(const std::string& path, const Rect& capInsets = Rect());
    static NineSliceSprite* createWithTexture(Texture* texture, const Rect& capInsets = Rect());

    void setCapInsets(const Rect& capInsets) { capInsets_ = capInsets; }
    const Rect& getCapInsets() const { return capInsets_; }

    // Keeps the content size once one was set; a sprite never sized takes the picture's size.
    void setTexture(Texture* texture) override;
    using Sprite::setTexture;
    void setContentSize(const Size& size) override;

    // Off draws the picture stretched whole, like a Sprite.
    void setSlicingEnabled(bool enabled) { slicing_ = enabled; }
    bool isSlicingEnabled() const { return slicing_; }

    void draw(Renderer& renderer, const Transform& worldTransform) override;

protected:
    NineSliceSprite() = default;

private:
    Rect capInsets_;
    bool sized_ = false;
    bool settingTexture_ = false;
    bool slicing_ = true;
};

}  // namespace engine
