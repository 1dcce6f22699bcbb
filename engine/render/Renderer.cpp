/*
 * Collects triangles into a batch in frame pixels and sends it to SDL when the texture, the clip
 * or the stencil changes, or when the frame is ended or read. Textures are uploaded on first use
 * and again when their pixels change, always premultiplied to match the blend mode. Rectangular
 * clips go through SDL's clip rectangle; stencils use raw GL calls, or clip to their bounds where
 * there is no stencil buffer. State changes must therefore follow a fixed order: flush the batch
 * here, flush SDL's own queue before touching GL, then change the state.
 */
#include "engine/render/Renderer.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/render/TextAtlas.h"
#include "engine/render/Texture.h"

namespace engine {

// The few GL calls SDL's renderer has no API for: the stencil, and the alpha test of stencils
// drawn from pictures. SDL's GL renderers leave this state alone, so it holds across their batches
// as long as every change comes after SDL_RenderFlush.
struct Renderer::GlFunctions {
    void (*Enable)(GLenum) = nullptr;
    void (*Disable)(GLenum) = nullptr;
    GLboolean (*IsEnabled)(GLenum) = nullptr;
    void (*GetIntegerv)(GLenum, GLint*) = nullptr;
    void (*StencilFunc)(GLenum, GLint, GLuint) = nullptr;
    void (*StencilOp)(GLenum, GLenum, GLenum) = nullptr;
    void (*StencilMask)(GLuint) = nullptr;
    void (*ColorMask)(GLboolean, GLboolean, GLboolean, GLboolean) = nullptr;
    void (*ClearStencil)(GLint) = nullptr;
    void (*Clear)(GLbitfield) = nullptr;
    void (*AlphaFunc)(GLenum, GLclampf) = nullptr;

    template <typename F>
    static void load(F& f, const char* name) {
        // A function the driver does not offer leaves a null pointer, which complete() looks for.
        f = reinterpret_cast<F>(SDL_GL_GetProcAddress(name));
    }
    // AlphaFunc is left out on purpose: OpenGL ES 2 has no alpha test, and stencils still work
    // without it. hasAlphaTest_ records it separately.
    bool complete() const {
        return Enable && Disable && IsEnabled && GetIntegerv && StencilFunc && StencilOp &&
               StencilMask && ColorMask && ClearStencil && Clear;
    }
};

namespace {

// 4 MiB, as much as a 1024 x 1024 picture takes at four bytes a pixel.
constexpr std::size_t kKeptUploadBytes = 4u << 20;

std::uint32_t packColor(const Color4B& c) {
    // Premultiplied, in SDL_Color's byte order (r, g, b, a in memory).
    const unsigned a = c.a;
    // Adding 127 rounds to the nearest value. The colour (255, 128, 0) at alpha 128 becomes (128,
    // 64, 0) with alpha 128.
    const std::uint8_t bytes[4] = {std::uint8_t((c.r * a + 127) / 255),
                                   std::uint8_t((c.g * a + 127) / 255),
                                   std::uint8_t((c.b * a + 127) / 255), std::uint8_t(a)};
    std::uint32_t packed;
    // Copying the bytes instead of shifting them into place keeps the memory order the same on
    // little-endian and big-endian machines.
    std::memcpy(&packed, bytes, 4);
    return packed;
}

}  // namespace

Renderer::Renderer(SDL_Renderer* renderer) : renderer_(renderer) {
    // The source factor is one because colours arrive already multiplied by their alpha; a factor
    // of source alpha would multiply them twice and darken translucent pixels.
    blendMode_ = int(SDL_ComposeCustomBlendMode(
        SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
        SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD));
    // Geometry without a texture takes its blend mode from the renderer, while textured geometry
    // takes it from the texture, so gpuTexture sets the same mode on each texture it creates.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BlendMode(blendMode_));

    SDL_RendererInfo info;
    std::string name;
    if (SDL_GetRendererInfo(renderer_, &info) == 0 && info.name) name = info.name;
    // With other back ends gl_ stays null and stencilBits_ stays 0, so hasStencil() is false and
    // stencils clip to their bounds.
    if (name == "opengl" || name == "opengles2") {
        // Makes the renderer's context current, so that the GL calls below go to it.
        SDL_RenderFlush(renderer_);
        gl_ = new GlFunctions();
        GlFunctions::load(gl_->Enable, "glEnable");
        GlFunctions::load(gl_->Disable, "glDisable");
        GlFunctions::load(gl_->IsEnabled, "glIsEnabled");
        GlFunctions::load(gl_->GetIntegerv, "glGetIntegerv");
        GlFunctions::load(gl_->StencilFunc, "glStencilFunc");
        GlFunctions::load(gl_->StencilOp, "glStencilOp");
        GlFunctions::load(gl_->StencilMask, "glStencilMask");
        GlFunctions::load(gl_->ColorMask, "glColorMask");
        GlFunctions::load(gl_->ClearStencil, "glClearStencil");
        GlFunctions::load(gl_->Clear, "glClear");
        if (name == "opengl") GlFunctions::load(gl_->AlphaFunc, "glAlphaFunc");
        if (gl_->complete()) {
            GLint bits = 0;
            gl_->GetIntegerv(GL_STENCIL_BITS, &bits);
            stencilBits_ = bits;
            hasAlphaTest_ = gl_->AlphaFunc != nullptr;
        } else {
            delete gl_;
            gl_ = nullptr;
        }
    }
}

// Textures can outlive the renderer. Their SDL textures are destroyed here, and their links are
// reset so that they do not call back into a renderer that is gone and are uploaded afresh by the
// next one.
Renderer::~Renderer() {
    for (Texture* texture : uploaded_) {
        if (texture->gpuTexture_)
            SDL_DestroyTexture(static_cast<SDL_Texture*>(texture->gpuTexture_));
        texture->gpuTexture_ = nullptr;
        texture->uploadedBy_ = nullptr;
        texture->uploadedGeneration_ = 0;
    }
    delete gl_;
}

Size Renderer::getFrameSize() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return Size(float(w), float(h));
}

// Does nothing for a texture that another renderer holds or that was never uploaded. The Texture
// object itself is not owned here; only its SDL texture is destroyed.
void Renderer::releaseTexture(Texture& texture) {
    if (texture.uploadedBy_ != this) return;
    // A batch still naming this texture is sent first.
    if (batch_.texture == texture.gpuTexture_) flush();
    if (texture.gpuTexture_) SDL_DestroyTexture(static_cast<SDL_Texture*>(texture.gpuTexture_));
    texture.gpuTexture_ = nullptr;
    texture.uploadedBy_ = nullptr;
    uploaded_.erase(&texture);
}

// Returns the SDL texture with the current pixels, uploading only what is needed, or null when the
// picture is empty or SDL cannot create the texture. It may flush the batch, so callers must call
// it before they add vertices.
SDL_Texture* Renderer::gpuTexture(Texture& texture) {
    // A texture has room for one SDL texture, so the renderer that holds it must let go before
    // this one uploads its own.
    if (texture.uploadedBy_ && texture.uploadedBy_ != this)
        texture.uploadedBy_->releaseTexture(texture);
    const Image& image = texture.getImage();
    if (image.empty()) return nullptr;
    auto* sdl = static_cast<SDL_Texture*>(texture.gpuTexture_);
    // Equal generations mean the pixels have not changed since the last upload.
    if (sdl && texture.uploadedGeneration_ == texture.generation_) return sdl;

    // The whole picture, or only the part changed since the last upload.
    int x0 = 0, y0 = 0, x1 = image.width(), y1 = image.height();
    if (sdl) {
        int w = 0, h = 0;
        SDL_QueryTexture(sdl, nullptr, nullptr, &w, &h);
        // An SDL texture cannot be resized, so a new picture size needs a new one. Triangles
        // waiting with the old one must be sent before it is destroyed.
        if (w != image.width() || h != image.height()) {
            if (batch_.texture == sdl) flush();
            SDL_DestroyTexture(sdl);
            sdl = nullptr;
        } else if (texture.dirtyX0_ < texture.dirtyX1_ && texture.dirtyY0_ < texture.dirtyY1_) {
            // The end coordinates are exclusive: a part from x 8 to x 24 is 16 pixels wide.
            x0 = texture.dirtyX0_, y0 = texture.dirtyY0_;
            x1 = texture.dirtyX1_, y1 = texture.dirtyY1_;
            // Parts written in place are ones no quad of the batch reads (see writePixels), so
            // the batch goes on; a picture replaced whole is sent first.
            if (batch_.texture == sdl && !texture.writtenInPlace_) flush();
        } else if (batch_.texture == sdl) {
            // With no changed part recorded the whole picture is uploaded again, so waiting
            // triangles are sent while the old pixels are still there.
            flush();
        }
    }
    if (!sdl) {
        sdl = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                image.width(), image.height());
        if (!sdl) return nullptr;
        SDL_SetTextureBlendMode(sdl, SDL_BlendMode(blendMode_));
        SDL_SetTextureScaleMode(sdl, SDL_ScaleModeLinear);
    }
    // Premultiplied alpha on upload, through a buffer kept from one upload to the next.
    const int w = x1 - x0, h = y1 - y0;
    // Rows are packed without gaps: a part of 16 x 8 pixels takes 512 bytes, with 64 bytes from
    // one row to the next.
    upload_.resize(std::size_t(w) * std::size_t(h) * 4);
    const std::uint8_t* src = image.pixels().data();
    for (int row = 0; row < h; ++row) {
        // The source steps by the full picture width and the output by the width of the part
        // alone.
        const std::uint8_t* in = src + (std::size_t(y0 + row) * image.width() + x0) * 4;
        std::uint8_t* out = upload_.data() + std::size_t(row) * w * 4;
        for (int i = 0; i < w * 4; i += 4) {
            const unsigned a = in[i + 3];
            // Opaque pixels come out of the multiplication unchanged, so they are copied straight
            // over.
            if (a == 255) {
                std::memcpy(out + i, in + i, 4);
                continue;
            }
            out[i] = std::uint8_t((in[i] * a + 127) / 255);
            out[i + 1] = std::uint8_t((in[i + 1] * a + 127) / 255);
            out[i + 2] = std::uint8_t((in[i + 2] * a + 127) / 255);
            out[i + 3] = std::uint8_t(a);
        }
    }
    const SDL_Rect part{x0, y0, w, h};
    SDL_UpdateTexture(sdl, &part, upload_.data(), w * 4);
    // The buffer is kept for pictures up to a text atlas page; a larger one is a one-off (a
    // picture loaded), not worth holding on to.
    if (upload_.capacity() > kKeptUploadBytes) std::vector<std::uint8_t>().swap(upload_);
    texture.dirtyX0_ = texture.dirtyY0_ = texture.dirtyX1_ = texture.dirtyY1_ = 0;
    texture.writtenInPlace_ = false;
    texture.gpuTexture_ = sdl;
    texture.uploadedBy_ = this;
    texture.uploadedGeneration_ = texture.generation_;
    uploaded_.insert(&texture);
    return sdl;
}

void Renderer::beginFrame(const Transform& designToFrame, float pixelsPerPoint,
                          const Color4B& clearColor) {
    designToFrame_ = designToFrame;
    // Keeps the scale positive for callers that divide by it or size glyphs with it.
    pixelsPerPoint_ = pixelsPerPoint > 0 ? pixelsPerPoint : 1.0f;
    clips_.clear();
    while (!stencils_.empty()) popStencil();
    batch_.clear();
    batch_.texture = nullptr;
    drawCalls_ = 0;
    vertexCount_ = 0;
    // Brings SDL's clip in line with the emptied clip list, since a clip of an earlier frame would
    // still be set.
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, clearColor.r, clearColor.g, clearColor.b, clearColor.a);
    SDL_RenderClear(renderer_);
    // Every stencil is taken away again at the end of its clip, so a frame leaves the stencil
    // buffer as it found it: it is cleared only when a presented frame has made it undefined.
    if (gl_ && stencilBits_ > 0 && !stencilClean_) {
        stencilClean_ = true;
        // Sends the queued colour clear first, so that SDL's commands and the direct GL calls run
        // in the order written here.
        SDL_RenderFlush(renderer_);
        // glClear obeys the scissor test, which SDL may have left on for a clip. It is turned back
        // on afterwards because SDL keeps its own record of that state.
        const bool scissor = gl_->IsEnabled(GL_SCISSOR_TEST);
        if (scissor) gl_->Disable(GL_SCISSOR_TEST);
        // glClear also obeys the stencil mask, so all eight bits must be writable for the clear to
        // reach them.
        gl_->StencilMask(0xFF);
        gl_->ClearStencil(0);
        // Depth goes with the stencil: the two share one buffer, and clearing both at once is a
        // plain fill where clearing the stencil alone would have to keep every depth value.
        gl_->Clear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        if (scissor) gl_->Enable(GL_SCISSOR_TEST);
        gl_->Disable(GL_STENCIL_TEST);
        gl_->ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        if (hasAlphaTest_) gl_->Disable(GL_ALPHA_TEST);
    }
}

void Renderer::framePresented() { stencilClean_ = false; }

// The batch goes first, while its clip and stencil are still in force. Stencils left open are then
// closed, which removes their marks, and the text atlas is told only after all drawing has been
// handed to SDL.
void Renderer::endFrame() {
    flush();
    while (!stencils_.empty()) endStencil();
    clips_.clear();
    applyClip();
    SDL_RenderFlush(renderer_);
    TextAtlas::instance().frameEnded();
}

void Renderer::submit(const Batch& batch) {
    if (batch.indices.empty()) return;
    const int vertices = int(batch.xy.size() / 2);
    SDL_RenderGeometryRaw(renderer_, batch.texture, batch.xy.data(), int(2 * sizeof(float)),
                          reinterpret_cast<const SDL_Color*>(batch.colors.data()),
                          int(sizeof(std::uint32_t)), batch.texture ? batch.uv.data() : nullptr,
                          int(2 * sizeof(float)), vertices, batch.indices.data(),
                          int(batch.indices.size()), int(sizeof(int)));
    ++drawCalls_;
    vertexCount_ += vertices;
}

// Sends the batch, or, while a stencil is being written, also records it in that level for its
// bounds and its later removal. Clearing keeps batch_.texture, so further pieces with the same
// texture can go on filling the batch.
void Renderer::flush() {
    if (batch_.indices.empty()) return;
    if (!stencils_.empty() && stencils_.back().writing) {
        StencilLevel& level = stencils_.back();
        for (std::size_t i = 0; i < batch_.xy.size(); i += 2) {
            level.minX = std::min(level.minX, batch_.xy[i]);
            level.maxX = std::max(level.maxX, batch_.xy[i]);
            level.minY = std::min(level.minY, batch_.xy[i + 1]);
            level.maxY = std::max(level.maxY, batch_.xy[i + 1]);
        }
        // Without a stencil buffer the shape must not appear as visible colour, so only its bounds
        // are used.
        if (hasStencil()) submit(batch_);
        if (level.shapeCount < level.shape.size()) {
            level.shape[level.shapeCount] = batch_;  // into the capacity of an earlier frame
        } else {
            level.shape.push_back(batch_);
        }
        ++level.shapeCount;
    } else {
        submit(batch_);
    }
    batch_.clear();
}

void Renderer::drawTriangles(Texture* texture, const Vertex* vertices, std::size_t vertexCount,
                             const std::uint16_t* indices, std::size_t indexCount,
                             const Transform& world) {
    if (vertexCount == 0 || indexCount == 0) return;
    SDL_Texture* sdl = texture ? gpuTexture(*texture) : nullptr;
    if (texture && !sdl) return;
    // Null counts as a texture of its own here: plain coloured pieces batch together and are split
    // from textured ones.
    if (sdl != batch_.texture) {
        flush();
        batch_.texture = sdl;
    }
    const Transform m = designToFrame_ * world;
    // Indices are moved past the vertices already in the batch: for a second quad base is 4, and
    // 0, 1, 2, 0, 2, 3 become 4, 5, 6, 4, 6, 7. They are stored as int, so a batch can grow beyond
    // what 16-bit indices reach.
    const int base = int(batch_.xy.size() / 2);
    for (std::size_t i = 0; i < vertexCount; ++i) {
        const Vec2 p = m.apply(vertices[i].position);
        batch_.xy.push_back(p.x);
        batch_.xy.push_back(p.y);
        batch_.colors.push_back(packColor(vertices[i].color));
        batch_.uv.push_back(vertices[i].texCoord.x);
        batch_.uv.push_back(vertices[i].texCoord.y);
    }
    for (std::size_t i = 0; i < indexCount; ++i) batch_.indices.push_back(base + indices[i]);
}

void Renderer::drawQuad(Texture* texture, const Transform& world, const Rect& rect,
                        const Color4B corners[4], const Rect& texRect) {
    const float u0 = texRect.getMinX(), u1 = texRect.getMaxX();
    const float v0 = texRect.getMinY(), v1 = texRect.getMaxY();
    // Positions run upwards and v runs downwards, so the lower edge of the rectangle takes the
    // larger v.
    const Vertex quad[4] = {
        {Vec2(rect.getMinX(), rect.getMinY()), corners[0], Vec2(u0, v1)},
        {Vec2(rect.getMaxX(), rect.getMinY()), corners[1], Vec2(u1, v1)},
        {Vec2(rect.getMaxX(), rect.getMaxY()), corners[2], Vec2(u1, v0)},
        {Vec2(rect.getMinX(), rect.getMaxY()), corners[3], Vec2(u0, v0)},
    };
    static const std::uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    drawTriangles(texture, quad, 4, indices, 6, world);
}

void Renderer::drawQuad(Texture* texture, const Transform& world, const Rect& rect,
                        const Color4B& color, const Rect& texRect) {
    const Color4B corners[4] = {color, color, color, color};
    drawQuad(texture, world, rect, corners, texRect);
}

void Renderer::applyClip() {
    if (clips_.empty()) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    const ClipRect& c = clips_.back();
    SDL_Rect r{c.x, c.y, c.w, c.h};
    SDL_RenderSetClipRect(renderer_, &r);
}

// Waiting triangles are sent first because they belong to the clip in force until now. Each entry
// in clips_ is already cut to the one below it, so only the top entry ever has to be applied.
void Renderer::pushClipRect(const Rect& rect, const Transform& world) {
    flush();
    const Rect box = (designToFrame_ * world).apply(rect);
    // Both edges round the same way, 10.4 to 10 and 10.5 to 11, so two rectangles sharing an edge
    // neither overlap nor leave a gap.
    int x0 = int(std::floor(box.getMinX() + 0.5f)), y0 = int(std::floor(box.getMinY() + 0.5f));
    int x1 = int(std::floor(box.getMaxX() + 0.5f)), y1 = int(std::floor(box.getMaxY() + 0.5f));
    if (!clips_.empty()) {
        const ClipRect& p = clips_.back();
        // An outer clip from 10 to 60 and a new one from 40 to 100 leave 40 to 60, stored as x =
        // 40 and w = 20.
        x0 = std::max(x0, p.x);
        y0 = std::max(y0, p.y);
        x1 = std::min(x1, p.x + p.w);
        y1 = std::min(y1, p.y + p.h);
    }
    // An empty intersection still clips everything: SDL treats a zero-sized rectangle as "none",
    // so it becomes a one-pixel rectangle outside the frame.
    if (x1 <= x0 || y1 <= y0) {
        x0 = -2;
        y0 = -2;
        x1 = -1;
        y1 = -1;
    }
    clips_.push_back({x0, y0, x1 - x0, y1 - y0});
    applyClip();
}

void Renderer::popClipRect() {
    flush();
    if (!clips_.empty()) clips_.pop_back();
    applyClip();
}

// Each stencil value counts the nested shapes covering a pixel. At depth 2, writing raises 1 to 2,
// content passes where the value is 2, and removing lowers 2 to 1. With no level left, normal
// drawing is restored.
void Renderer::applyStencilState(bool removing) {
    if (!gl_ || !hasStencil()) return;
    // SDL may still queue draws meant for the old state; they have to reach GL before it changes.
    SDL_RenderFlush(renderer_);
    if (stencils_.empty()) {
        gl_->Disable(GL_STENCIL_TEST);
        gl_->ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        if (hasAlphaTest_) gl_->Disable(GL_ALPHA_TEST);
        return;
    }
    const StencilLevel& level = stencils_.back();
    const GLint depth = GLint(stencils_.size());
    gl_->Enable(GL_STENCIL_TEST);
    gl_->StencilMask(0xFF);
    if (level.writing || removing) {
        // Marks (or unmarks) the stencil's pixels inside every enclosing stencil.
        gl_->ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        // The equality test also handles overlapping triangles: once a pixel has been raised or
        // lowered it no longer matches, so a second triangle leaves it alone.
        gl_->StencilFunc(GL_EQUAL, removing ? depth : depth - 1, 0xFF);
        gl_->StencilOp(GL_KEEP, GL_KEEP, removing ? GL_DECR : GL_INCR);
        if (hasAlphaTest_) {
            // A threshold of 1 turns the test off, since no alpha is greater than 1 and the test
            // would reject every pixel.
            if (level.alphaThreshold < 1.0f) {
                gl_->Enable(GL_ALPHA_TEST);
                gl_->AlphaFunc(GL_GREATER, level.alphaThreshold);
            } else {
                gl_->Disable(GL_ALPHA_TEST);
            }
        }
    } else {
        gl_->ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // Inverted content passes at depth - 1: inside all enclosing stencils but not covered by
        // this shape.
        gl_->StencilFunc(GL_EQUAL, level.inverted ? depth - 1 : depth, 0xFF);
        gl_->StencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        if (hasAlphaTest_) gl_->Disable(GL_ALPHA_TEST);
    }
}

void Renderer::beginStencil(float alphaThreshold, bool inverted) {
    flush();
    StencilLevel level;
    if (!spareStencils_.empty()) {
        level = std::move(spareStencils_.back());
        spareStencils_.pop_back();
    }
    // Only the count is reset. The old batches stay in shape, and flush overwrites them to reuse
    // their memory.
    level.shapeCount = 0;
    level.alphaThreshold = alphaThreshold;
    level.inverted = inverted;
    level.writing = true;
    // The bounds start inside out, so the first vertex sets all four, and a shape with no vertices
    // is recognised by maxX staying below minX.
    level.minX = level.minY = 1e30f;
    level.maxX = level.maxY = -1e30f;
    stencils_.push_back(std::move(level));
    applyStencilState();
}

void Renderer::beginStencilContent() {
    // This must come before writing is turned off, or the last part of the shape would be drawn as
    // content and be missing from the bounds and the replay.
    flush();
    if (stencils_.empty()) return;
    StencilLevel& level = stencils_.back();
    level.writing = false;
    if (hasStencil()) {
        applyStencilState();
    } else if (!level.inverted) {
        // No stencil buffer: clip to the stencil's bounds instead.
        Rect bounds =
            level.maxX >= level.minX
                ? Rect(level.minX, level.minY, level.maxX - level.minX, level.maxY - level.minY)
                : Rect(0, 0, 0, 0);
        flush();
        // The bounds are already in frame pixels and are widened to whole ones: 10.7 to 20.2
        // becomes 10 to 21.
        int x0 = int(bounds.getMinX()), y0 = int(bounds.getMinY());
        int x1 = int(std::ceil(bounds.getMaxX())), y1 = int(std::ceil(bounds.getMaxY()));
        if (!clips_.empty()) {
            const ClipRect& p = clips_.back();
            x0 = std::max(x0, p.x);
            y0 = std::max(y0, p.y);
            x1 = std::min(x1, p.x + p.w);
            y1 = std::min(y1, p.y + p.h);
        }
        if (x1 <= x0 || y1 <= y0) x0 = -2, y0 = -2, x1 = -1, y1 = -1;
        // endStencil pops this entry again, so rectangles pushed within the content must be popped
        // before the stencil ends.
        clips_.push_back({x0, y0, x1 - x0, y1 - y0});
        applyClip();
    }
}

void Renderer::endStencil() {
    if (stencils_.empty()) return;
    flush();
    // A level closed without content still goes through this step, so that its shape is recorded
    // and, in the fallback, the clip popped below has been pushed.
    if (stencils_.back().writing) beginStencilContent();
    if (hasStencil()) {
        // Takes this level's marks away by drawing the stencil again, decrementing.
        applyStencilState(true);
        const StencilLevel& level = stencils_.back();
        // The batches go straight to submit, as flush would treat them as new drawing. They must
        // repeat the shape exactly, with the same alpha test, to lower the same pixels that were
        // raised.
        for (std::size_t i = 0; i < level.shapeCount; ++i) submit(level.shape[i]);
        popStencil();
        // Restores the state of the enclosing level, or turns the stencil test off when this was
        // the last one.
        applyStencilState();
    } else {
        if (!stencils_.back().inverted && !clips_.empty()) {
            clips_.pop_back();
            applyClip();
        }
        popStencil();
    }
}

// The caller makes sure that a level exists. Moving it keeps the memory of its batches for the
// next beginStencil.
void Renderer::popStencil() {
    spareStencils_.push_back(std::move(stencils_.back()));
    stencils_.pop_back();
}

Image Renderer::readPixels() {
    // Triangles still in the batch are not in the frame yet, so they are sent before reading. An
    // empty image is returned when the frame has no size or the read fails.
    flush();
    const Size size = getFrameSize();
    const int w = int(size.width), h = int(size.height);
    if (w <= 0 || h <= 0) return {};
    std::vector<std::uint8_t> pixels(std::size_t(w) * std::size_t(h) * 4);
    // The whole frame, whatever the current clip.
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, pixels.data(), w * 4) != 0)
        return {};
    return Image(w, h, std::move(pixels));
}

// Returns 0 when the read fails, which is also the value of a fully transparent black pixel.
std::uint32_t Renderer::readPixel(int x, int y) {
    flush();
    std::uint8_t p[4] = {0, 0, 0, 0};
    SDL_Rect r{x, y, 1, 1};
    if (SDL_RenderReadPixels(renderer_, &r, SDL_PIXELFORMAT_RGBA32, p, 4) != 0) return 0;
    // The bytes 255, 128, 0, 255 give 0xFF8000FF on any machine, because they are shifted into
    // place one by one.
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           p[3];
}

}  // namespace engine
