#pragma once

#include <string>

#include "engine/core/Node.h"
#include "engine/core/RefPtr.h"
#include "engine/render/Texture.h"

namespace engine {

// A picture. Its content size is the picture's size in points (or the texture rectangle's); it
// draws the picture tinted by its displayed colour (the colour multiplies every texel) at its
// displayed opacity. Anchored in its middle by default.
class Sprite : public Node {
public:
    // A sprite with no picture (draws nothing until given a texture).
    static Sprite* create();
    // The picture file at path (through Resources and the texture cache). When it is missing or
    // does not decode, a sprite with no picture (never null); the texture cache has logged why
    // and Resources' missing-asset handler has been told.
    static Sprite* create(const std::string& path);
    static Sprite* createWithTexture(Texture* texture);
    // Part of the texture, in points from its top-left corner.
    static Sprite* createWithTexture(Texture* texture, const Rect& rect);

    // Swaps the picture; the content size follows the new texture.
    virtual void setTexture(Texture* texture);
    // The picture file at path; false (and the sprite unchanged) when it cannot be loaded.
    bool setTexture(const std::string& path);
    Texture* getTexture() const { return texture_.get(); }

    // The part of the texture shown, in points from its top-left corner; sets the content size.
    void setTextureRect(const Rect& rect);
    const Rect& getTextureRect() const { return textureRect_; }

    void setFlippedX(bool flipped) { flippedX_ = flipped; }
    bool isFlippedX() const { return flippedX_; }
    void setFlippedY(bool flipped) { flippedY_ = flipped; }
    bool isFlippedY() const { return flippedY_; }

    void draw(Renderer& renderer, const Transform& worldTransform) override;

protected:
    Sprite();
    bool initWithTexture(Texture* texture, const Rect* rect);

    RefPtr<Texture> texture_;
    Rect textureRect_;
    bool flippedX_ = false;
    bool flippedY_ = false;
};

}  // namespace engine
