#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Geometry.h"
#include "engine/core/Ref.h"
#include "engine/render/Image.h"

namespace engine {

class Renderer;

// A picture ready to draw: the decoded pixels, uploaded to the GPU by the renderer when first
// drawn. Its size in points is its pixel size over the content scale factor (the resource pixels
// per design point of the pictures the app chose) as it was when the texture was made: when the
// app changes the factor (a window resized to another resource size), what is on the screen keeps
// its size and pictures loaded from then on take the new one.
class Texture : public Ref {
public:
    // Null for an empty image.
    static Texture* create(Image image);

    int getPixelsWide() const { return image_.width(); }
    int getPixelsHigh() const { return image_.height(); }
    // The size in points, with the director's content scale factor.
    Size getContentSize() const;
    const Image& getImage() const { return image_; }

    // Replaces the pixels (a label's text drawn again); the GPU copy follows at the next draw.
    void setImage(Image image);
    // Replaces the w x h pixels at (x, y) (RGBA rows from the top, `stride` bytes apart); the
    // part must lie inside the picture. Only that part is uploaded again at the next draw, and
    // quads of the frame not yet sent are drawn after it: write only parts that no quad drawn
    // earlier in the frame reads (the text atlas reuses a place only in a later frame).
    void writePixels(int x, int y, int w, int h, const std::uint8_t* rgba, std::size_t stride);
    // Changes each time the pixels are replaced.
    std::uint64_t getGeneration() const { return generation_; }

    // Points per pixel of this texture, when it is not the content scale factor (a label's
    // glyphs drawn at the frame's pixel size). 0 uses the content scale factor it was made at.
    void setPixelsPerPoint(float pixelsPerPoint) { pixelsPerPoint_ = pixelsPerPoint; }
    float getPixelsPerPoint() const;

protected:
    explicit Texture(Image image);
    ~Texture() override;

private:
    friend class Renderer;

    Image image_;
    std::uint64_t generation_ = 1;
    float pixelsPerPoint_ = 0.0f;
    float madeAtScale_ = 1.0f;

    // The GPU copy, owned by the renderer that made it.
    Renderer* uploadedBy_ = nullptr;
    void* gpuTexture_ = nullptr;
    std::uint64_t uploadedGeneration_ = 0;
    // The part changed since the GPU copy was made (x0 >= x1: none).
    int dirtyX0_ = 0, dirtyY0_ = 0, dirtyX1_ = 0, dirtyY1_ = 0;
    bool writtenInPlace_ = false;  // only by writePixels since then
};

}  // namespace engine
