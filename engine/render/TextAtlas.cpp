#include "engine/render/TextAtlas.h"

#include <algorithm>
#include <cstring>

namespace engine {

namespace {

constexpr int kShelfStep = 4;

int heightClass(int paddedHeight) {
    return (paddedHeight + kShelfStep - 1) / kShelfStep * kShelfStep;
}

}  // namespace

class TextAtlas::Page {
public:
    struct Span {
        int x, width;
    };
    struct Shelf {
        int y, height;
        std::vector<Span> free;  // by x, never touching
        bool empty() const {
            return free.size() == 1 && free[0].x == 0 && free[0].width == kPageSize;
        }
    };

    Page() {
        std::vector<std::uint8_t> pixels(std::size_t(kPageSize) * kPageSize * 4);
        for (std::size_t i = 0; i < pixels.size(); i += 4)
            pixels[i] = pixels[i + 1] = pixels[i + 2] = 255, pixels[i + 3] = 0;
        texture = Texture::create(Image(kPageSize, kPageSize, std::move(pixels)));
        // One texel a pixel: the labels give their own size in points.
        if (texture) texture->setPixelsPerPoint(1.0f);
    }

    // Takes width x height (padded) pixels; false when the page has no room.
    bool take(int width, int height, int& x, int& y) {
        const int cls = heightClass(height);
        // A gap in a shelf of the height class.
        for (Shelf& shelf : shelves) {
            if (shelf.height != cls) continue;
            for (std::size_t i = 0; i < shelf.free.size(); ++i) {
                Span& span = shelf.free[i];
                if (span.width < width) continue;
                x = span.x, y = shelf.y;
                span.x += width;
                span.width -= width;
                if (span.width == 0) shelf.free.erase(shelf.free.begin() + long(i));
                ++live;
                return true;
            }
        }
        // The lowest empty shelf tall enough, cut down to the class.
        Shelf* best = nullptr;
        for (Shelf& shelf : shelves) {
            if (shelf.empty() && shelf.height >= cls && (!best || shelf.height < best->height))
                best = &shelf;
        }
        if (!best && top + cls <= kPageSize) {
            shelves.push_back({top, cls, {{0, kPageSize}}});
            top += cls;
            best = &shelves.back();
        }
        if (!best) return false;
        if (best->height > cls) {
            const Shelf rest{best->y + cls, best->height - cls, {{0, kPageSize}}};
            best->height = cls;
            const auto at = shelves.begin() + (best - shelves.data()) + 1;
            best = &*(shelves.insert(at, rest) - 1);
        }
        x = 0, y = best->y;
        best->free[0].x = width;
        best->free[0].width -= width;
        if (best->free[0].width == 0) best->free.clear();
        ++live;
        return true;
    }

    // Gives back what take gave at (x, y), `width` wide.
    void give(int x, int y, int width) {
        auto it =
            std::find_if(shelves.begin(), shelves.end(), [y](const Shelf& s) { return s.y == y; });
        if (it == shelves.end()) return;
        --live;
        std::vector<Span>& free = it->free;
        auto next = std::lower_bound(free.begin(), free.end(), x,
                                     [](const Span& s, int v) { return s.x < v; });
        next = free.insert(next, Span{x, width});
        // Joins the gap with its neighbours.
        if (next + 1 != free.end() && next->x + next->width == (next + 1)->x) {
            next->width += (next + 1)->width;
            free.erase(next + 1);
        }
        if (next != free.begin() && (next - 1)->x + (next - 1)->width == next->x) {
            (next - 1)->width += next->width;
            free.erase(next);
        }
        if (!it->empty()) return;
        // An empty shelf joins empty neighbours; the last one goes back to the free space below.
        std::size_t i = std::size_t(it - shelves.begin());
        if (i + 1 < shelves.size() && shelves[i + 1].empty()) {
            shelves[i].height += shelves[i + 1].height;
            shelves.erase(shelves.begin() + long(i) + 1);
        }
        if (i > 0 && shelves[i - 1].empty()) {
            shelves[i - 1].height += shelves[i].height;
            shelves.erase(shelves.begin() + long(i));
            --i;
        }
        if (i + 1 == shelves.size()) {
            top = shelves[i].y;
            shelves.pop_back();
        }
    }

    // Gives back the places released during the frame.
    void giveReleased() {
        for (const Released& place : released) give(place.x, place.y, place.width);
        released.clear();
    }

    struct Released {
        int x, width, y;
    };
    RefPtr<Texture> texture;
    std::vector<Released> released;
    std::vector<Shelf> shelves;  // by y, from the top of the page down to `top`
    int top = 0;
    int live = 0;  // pictures in the page
};

TextAtlas& TextAtlas::instance() {
    // Never destroyed: labels that outlive static destruction still give their slots back.
    static TextAtlas* atlas = new TextAtlas();
    return *atlas;
}

TextAtlas::Slot TextAtlas::place(int width, int height) {
    Slot slot;
    const int paddedWidth = width + 2 * kPadding, paddedHeight = height + 2 * kPadding;
    if (!enabled_ || width <= 0 || height <= 0 || paddedWidth > kPageSize ||
        paddedHeight > kPageSize / 4)
        return slot;
    int x = 0, y = 0;
    for (const auto& page : pages_) {
        if (page->take(paddedWidth, paddedHeight, x, y)) {
            slot.page_ = page;
            break;
        }
    }
    if (!slot.page_) {
        auto page = std::make_shared<Page>();
        if (!page->texture || !page->take(paddedWidth, paddedHeight, x, y)) return slot;
        pages_.push_back(page);
        slot.page_ = std::move(page);
    }
    slot.x_ = x;
    slot.shelfY_ = y;
    slot.paddedWidth_ = paddedWidth;
    slot.width_ = width;
    slot.height_ = height;
    return slot;
}

void TextAtlas::frameEnded() {
    if (!released_) return;
    released_ = false;
    for (const auto& page : pages_) page->giveReleased();
    // The first page stays for the next labels; any other empty page goes.
    if (pages_.size() > 1) {
        pages_.erase(std::remove_if(pages_.begin() + 1, pages_.end(),
                                    [](const auto& p) { return p->live == 0; }),
                     pages_.end());
    }
}

TextAtlas::Slot::Slot(Slot&& other) noexcept
    : page_(std::move(other.page_)),
      x_(other.x_),
      shelfY_(other.shelfY_),
      paddedWidth_(other.paddedWidth_),
      width_(other.width_),
      height_(other.height_) {}

TextAtlas::Slot& TextAtlas::Slot::operator=(Slot&& other) noexcept {
    if (this != &other) {
        release();
        page_ = std::move(other.page_);
        x_ = other.x_;
        shelfY_ = other.shelfY_;
        paddedWidth_ = other.paddedWidth_;
        width_ = other.width_;
        height_ = other.height_;
    }
    return *this;
}

TextAtlas::Slot::~Slot() { release(); }

void TextAtlas::Slot::release() {
    if (!page_) return;
    page_->released.push_back({x_, paddedWidth_, shelfY_});
    TextAtlas::instance().released_ = true;
    page_.reset();
}

Texture* TextAtlas::Slot::texture() const { return page_ ? page_->texture.get() : nullptr; }

Rect TextAtlas::Slot::texRect() const {
    const float s = 1.0f / float(kPageSize);
    return Rect(float(x()) * s, float(y()) * s, float(width_) * s, float(height_) * s);
}

void TextAtlas::Slot::write(const std::uint8_t* rgba) {
    if (!page_) return;
    // The picture with its transparent (white) border, in one write.
    static std::vector<std::uint8_t> padded;
    const int w = paddedWidth_, h = height_ + 2 * kPadding;
    const std::size_t pitch = std::size_t(w) * 4;
    padded.resize(pitch * std::size_t(h));
    for (std::size_t i = 0; i < padded.size(); i += 4)
        padded[i] = padded[i + 1] = padded[i + 2] = 255, padded[i + 3] = 0;
    for (int row = 0; row < height_; ++row) {
        std::memcpy(&padded[std::size_t(row + kPadding) * pitch + kPadding * 4],
                    rgba + std::size_t(row) * std::size_t(width_) * 4, std::size_t(width_) * 4);
    }
    page_->texture->writePixels(x_, shelfY_, w, h, padded.data(), pitch);
}

}  // namespace engine
