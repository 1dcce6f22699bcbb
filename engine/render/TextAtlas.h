#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/core/RefPtr.h"
#include "engine/render/Texture.h"

namespace engine {

// Pages of label pictures shared by every label: a frame's labels draw from one texture, so the
// renderer sends them (and any sprite drawn from the same page) as one batch instead of one draw
// call each.
//
// A page is packed in shelves: rows whose height is a picture's height rounded up to 4 pixels,
// filled from the left. A picture given back leaves a gap that the next picture of its height
// class reuses; an empty shelf merges with empty neighbours and takes pictures of any lower
// height, and a page left with no picture is dropped (the first one is kept). Every picture has a
// 1-pixel transparent border, so filtering at its edges never reads a neighbour.
//
// A place given back is reused only after the frame ends (the renderer says so): quads drawn
// earlier in the frame and not yet sent may still show what it held, and new pictures go to
// places no quad of the frame reads, so the renderer uploads them without breaking its batch.
//
// Main thread only.
class TextAtlas {
public:
    static constexpr int kPageSize = 1024;
    static constexpr int kPadding = 1;

    class Page;

    // A picture's place in a page, given back when the slot goes. Empty when the picture did not
    // go into the atlas.
    class Slot {
    public:
        Slot() = default;
        Slot(Slot&& other) noexcept;
        Slot& operator=(Slot&& other) noexcept;
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;
        ~Slot();

        explicit operator bool() const { return page_ != nullptr; }
        // The page's texture (null for an empty slot).
        Texture* texture() const;
        // The picture in the page, in pixels from its top left (without the border).
        int x() const { return x_ + kPadding; }
        int y() const { return shelfY_ + kPadding; }
        int width() const { return width_; }
        int height() const { return height_; }
        // The same as a texture rectangle (0..1, top left origin).
        Rect texRect() const;

        // Puts the picture (width() x height() RGBA, rows from the top, tightly packed) in its
        // place; the GPU copy of that part follows at the next draw.
        void write(const std::uint8_t* rgba);

    private:
        friend class TextAtlas;
        void release();

        std::shared_ptr<Page> page_;
        int x_ = 0;       // left of the padded area
        int shelfY_ = 0;  // top of the shelf
        int paddedWidth_ = 0;
        int width_ = 0, height_ = 0;
    };

    static TextAtlas& instance();

    // A place for a picture of width x height pixels; an empty slot when it is too large for a
    // page (wider than a page, or taller than a quarter of one) or the atlas is off.
    Slot place(int width, int height);

    // Off, labels draw from textures of their own (the baseline of the render benchmark).
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

    int pageCount() const { return int(pages_.size()); }

    // Makes the places given back during the frame free again, and drops empty pages.
    void frameEnded();

private:
    TextAtlas() = default;

    std::vector<std::shared_ptr<Page>> pages_;
    bool released_ = false;  // places were given back since the last frameEnded
    bool enabled_ = true;
};

}  // namespace engine
