/*
 * Builds one PNG out of many picture files, entirely in memory. writeContactSheet() loads and
 * rescales the pictures first, because the tallest thumbnail decides the cell height and so the
 * size of the sheet. A Sheet then blends the thumbnails and their captions into a single RGBA
 * buffer, which is finally moved into an image and saved. Positions are pixels from the top left
 * corner.
 */
#include "app/desktop/ContactSheet.h"

#include "engine/render/Image.h"
#include "engine/render/Resources.h"
#include "platform/Constants.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace quorb {

namespace {

// The gap serves both as the outer margin and as the space between cells.
constexpr int kGap = 12;
// Height kept free under the tallest thumbnail of the sheet for the file name.
constexpr int kCaption = 26;
constexpr uint8_t kGround = 0x3a;

// The picture scaled to `width` pixels, each pixel the mean of the source pixels it covers.
engine::Image scaled(const engine::Image& image, int width) {
    // Keeps the proportions, with at least one row: 1920 x 1080 at width 400 gives 1080 * 400 /
    // 1920 = 225. The product is taken in 64 bits so that it cannot overflow an int.
    const int height = std::max(1, int(int64_t(image.height()) * width / image.width()));
    std::vector<uint8_t> out(size_t(width) * height * 4);
    const uint8_t* in = image.pixels().data();
    for (int y = 0; y < height; ++y) {
        const int y0 = int(int64_t(y) * image.height() / height);
        // For 1080 rows reduced to 225, row 1 covers source rows 4 to 8. When the picture is
        // enlarged the range could be empty; the max() keeps one row in it, so the divisor `n` is
        // never zero.
        const int y1 = std::max(y0 + 1, int(int64_t(y + 1) * image.height() / height));
        for (int x = 0; x < width; ++x) {
            const int x0 = int(int64_t(x) * image.width() / width);
            const int x1 = std::max(x0 + 1, int(int64_t(x + 1) * image.width() / width));
            uint32_t sum[4] = {0, 0, 0, 0};
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx)
                    for (int k = 0; k < 4; ++k)
                        sum[k] += in[(size_t(sy) * image.width() + sx) * 4 + k];
            const uint32_t n = uint32_t((y1 - y0) * (x1 - x0));
            for (int k = 0; k < 4; ++k) out[(size_t(y) * width + x) * 4 + k] = uint8_t(sum[k] / n);
        }
    }
    return engine::Image(width, height, std::move(out));
}

// An opaque canvas of 4 bytes a pixel, rows packed without padding. What is placed later covers
// what was placed before.
class Sheet {
public:
    Sheet(int width, int height) : _width(width), _height(height) {
        _pixels.resize(size_t(width) * height * 4);
        for (size_t i = 0; i < _pixels.size(); i += 4) {
            _pixels[i] = _pixels[i + 1] = _pixels[i + 2] = kGround;
            _pixels[i + 3] = 255;
        }
    }

    // Clips at the right and bottom edges only, so `left` and `top` must not be negative.
    void place(const engine::Image& image, int left, int top) {
        for (int y = 0; y < image.height() && top + y < _height; ++y)
            for (int x = 0; x < image.width() && left + x < _width; ++x) {
                const uint8_t* p = image.pixels().data() + (size_t(y) * image.width() + x) * 4;
                uint8_t* q = at(left + x, top + y);
                const unsigned a = p[3];
                // Weighs the picture against the ground by its alpha: white at alpha 128 over 58
                // gives (255 * 128 + 58 * 127) / 255 = 156. The sheet's own alpha is left at 255.
                for (int k = 0; k < 3; ++k) q[k] = uint8_t((p[k] * a + q[k] * (255 - a)) / 255);
            }
    }

    // Text in white, its top left at (left, top), cut at `maxWidth` pixels.
    void write(TTF_Font* font, const std::string& text, int left, int top, int maxWidth) {
        // Without a font the sheet is still made, just without captions.
        if (!font) return;
        SDL_Surface* drawn =
            TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
        if (!drawn) return;
        // place() reads bytes in the order red, green, blue, alpha, which this format gives on any
        // byte order.
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(drawn, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(drawn);
        if (!rgba) return;
        const int w = std::min(rgba->w, maxWidth);
        std::vector<uint8_t> pixels(size_t(w) * rgba->h * 4);
        // Copied row by row, since a surface row may be padded beyond its pixels and the text may
        // be cut to `w`.
        for (int y = 0; y < rgba->h; ++y)
            std::copy_n(static_cast<const uint8_t*>(rgba->pixels) + size_t(y) * rgba->pitch,
                        size_t(w) * 4, pixels.data() + size_t(y) * w * 4);
        place(engine::Image(w, rgba->h, std::move(pixels)), left, top);
        SDL_FreeSurface(rgba);
    }

    // Gives the pixel buffer away, so this has to be the last use of the sheet.
    engine::Image image() { return engine::Image(_width, _height, std::move(_pixels)); }

private:
    uint8_t* at(int x, int y) { return _pixels.data() + (size_t(y) * _width + x) * 4; }

    int _width;
    int _height;
    std::vector<uint8_t> _pixels;
};

}  // namespace

bool writeContactSheet(const std::vector<std::filesystem::path>& pictures,
                       const std::filesystem::path& sheetFile, std::string* error, int columns,
                       int thumbWidth) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    std::vector<std::pair<std::string, engine::Image>> thumbs;
    int thumbHeight = 0;
    for (const auto& path : pictures) {
        const engine::Image image = engine::Image::load(path.string());
        // An unreadable picture is left out; the call fails only when none remains.
        if (image.empty()) continue;
        thumbs.emplace_back(path.stem().string(), scaled(image, thumbWidth));
        thumbHeight = std::max(thumbHeight, thumbs.back().second.height());
    }
    if (thumbs.empty()) return fail("no picture to put on the sheet");

    // Three pictures with five columns asked for make a sheet three wide. The row count is rounded
    // up: 7 pictures in 5 columns need (7 + 4) / 5 = 2 rows.
    columns = std::max(1, std::min(columns, int(thumbs.size())));
    const int rows = (int(thumbs.size()) + columns - 1) / columns;
    const int cellWidth = thumbWidth + kGap, cellHeight = thumbHeight + kCaption + kGap;
    Sheet sheet(columns * cellWidth + kGap, rows * cellHeight + kGap);

    // The font library is shut down at the end only if it was started here, so that other users of
    // it in the process keep it.
    const bool ttfWasUp = TTF_WasInit() > 0;
    if (!ttfWasUp) TTF_Init();
    TTF_Font* font = nullptr;
    const std::string fontPath = engine::Resources::instance().fullPath(FONT_REGULAR);
    if (!fontPath.empty()) font = TTF_OpenFont(fontPath.c_str(), 16);
    for (size_t i = 0; i < thumbs.size(); ++i) {
        // Picture 7 of a five-column sheet with 400-pixel thumbnails lands in column 2, row 1, at
        // left = 12 + 2 * 412 = 836.
        const int left = kGap + int(i % columns) * cellWidth;
        const int top = kGap + int(i / columns) * cellHeight;
        sheet.place(thumbs[i].second, left, top);
        sheet.write(font, thumbs[i].first, left, top + thumbs[i].second.height() + 3, thumbWidth);
    }
    if (font) TTF_CloseFont(font);
    if (!ttfWasUp) TTF_Quit();

    if (!sheet.image().savePng(sheetFile.string()))
        return fail(sheetFile.string() + ": cannot be written");
    return true;
}

}  // namespace quorb
