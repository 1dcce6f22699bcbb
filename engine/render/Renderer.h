#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Image.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace engine {

class Texture;

// A vertex in the drawing node's own space (points), with its colour and texture coordinate
// (0..1, v downwards from the top of the picture).
struct Vertex {
    Vec2 position;
    Color4B color;
    Vec2 texCoord;
};

// Draws a frame through SDL2's accelerated renderer: every piece is a triangle list with vertex
// colours (SDL_RenderGeometry). The vertex colour multiplies the texel (the tint) and its alpha
// is the opacity. Textures are kept with premultiplied alpha, so edges filter without dark fringes.
//
// Nodes call the draw functions from Node::draw with their world transform; the renderer maps
// design points to frame pixels with the transform given to beginFrame. Consecutive pieces with
// the same texture are sent as one batch.
//
// Clipping: rectangles (scissor, intersected when nested) and stencils (any drawn shape; nested
// stencils intersect). A stencil is written between beginStencil and beginStencilContent, the
// clipped content drawn until endStencil.
//
// Main thread only.
class Renderer {
public:
    explicit Renderer(SDL_Renderer* renderer);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    SDL_Renderer* sdlRenderer() const { return renderer_; }
    // The frame size in pixels.
    Size getFrameSize() const;

    // Starts a frame: clears it to the colour and sets how design points map to frame pixels
    // (origin top left, y down), and how many frame pixels one point is.
    void beginFrame(const Transform& designToFrame, float pixelsPerPoint,
                    const Color4B& clearColor = Color4B(0, 0, 0, 255));
    // Sends what is batched; the frame can then be read back or presented.
    void endFrame();
    // Told after the frame was shown (swapped), which leaves the buffers undefined.
    void framePresented();

    // Frame pixels per design point (labels draw their glyphs at this size).
    float getPixelsPerPoint() const { return pixelsPerPoint_; }
    const Transform& getDesignToFrame() const { return designToFrame_; }

    // Triangles in the space of `world`; texture may be null (plain colour).
    void drawTriangles(Texture* texture, const Vertex* vertices, std::size_t vertexCount,
                       const std::uint16_t* indices, std::size_t indexCount,
                       const Transform& world);
    // A rectangle in the space of `world`, with the colours of its corners (bottom left, bottom
    // right, top right, top left) and the part of the texture it shows (0..1, top left origin).
    void drawQuad(Texture* texture, const Transform& world, const Rect& rect,
                  const Color4B corners[4], const Rect& texRect = Rect(0, 0, 1, 1));
    void drawQuad(Texture* texture, const Transform& world, const Rect& rect, const Color4B& color,
                  const Rect& texRect = Rect(0, 0, 1, 1));

    // Clips to the frame-pixel bounds of rect (in the space of world), within the current clip.
    void pushClipRect(const Rect& rect, const Transform& world);
    void popClipRect();

    // Pixels whose texture alpha is at or below alphaThreshold do not mark the stencil (1 keeps
    // every drawn pixel). Inverted clips draw outside the stencil instead of inside.
    void beginStencil(float alphaThreshold = 1.0f, bool inverted = false);
    void beginStencilContent();
    void endStencil();
    // False when the GL context has no stencil buffer: stencils then clip to their bounds.
    bool hasStencil() const { return stencilBits_ > 0; }

    // The frame as drawn so far (top row first).
    Image readPixels();
    // RGBA of one frame pixel (x from the left, y from the top) as 0xRRGGBBAA.
    std::uint32_t readPixel(int x, int y);

    // Counters of the last frame.
    int getDrawCalls() const { return drawCalls_; }
    int getVertexCount() const { return vertexCount_; }

    // Called by Texture when it goes away.
    void releaseTexture(Texture& texture);

private:
    struct GlFunctions;
    // Triangles sent as one SDL_RenderGeometryRaw call, in frame pixels.
    struct Batch {
        SDL_Texture* texture = nullptr;
        std::vector<float> xy;
        std::vector<std::uint32_t> colors;  // SDL_Color bytes
        std::vector<float> uv;
        std::vector<int> indices;
        void clear() {
            xy.clear();
            colors.clear();
            uv.clear();
            indices.clear();
        }
    };
    struct StencilLevel {
        // The stencil as drawn (the first shapeCount batches), replayed to take it away again.
        // Levels and their batches are kept from frame to frame, so a clip allocates nothing.
        std::vector<Batch> shape;
        std::size_t shapeCount = 0;
        float alphaThreshold = 1.0f;
        bool inverted = false;
        bool writing = true;
        float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;  // bounds, for the fallback
    };

    SDL_Texture* gpuTexture(Texture& texture);
    void flush();
    void applyClip();
    void applyStencilState(bool removing = false);
    void submit(const Batch& batch);
    void popStencil();

    SDL_Renderer* renderer_;
    GlFunctions* gl_ = nullptr;
    int stencilBits_ = 0;
    bool hasAlphaTest_ = false;
    bool stencilClean_ = false;
    int blendMode_ = 0;

    Transform designToFrame_;
    float pixelsPerPoint_ = 1.0f;

    // The batch being built.
    Batch batch_;

    struct ClipRect {
        int x, y, w, h;
    };
    std::vector<ClipRect> clips_;
    std::vector<StencilLevel> stencils_;
    std::vector<StencilLevel> spareStencils_;  // popped levels, for the next clip

    std::unordered_set<Texture*> uploaded_;
    std::vector<std::uint8_t> upload_;  // premultiplied pixels on their way to the GPU
    int drawCalls_ = 0;
    int vertexCount_ = 0;
};

}  // namespace engine
