// Drawing helpers for the picture sheets: rendered pictures placed, scaled, rotated and tinted
// (multiplied by a colour) as the app does, nine-slice stretching, text and gradients.
#pragma once

#include "PicturesFiles.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace pictures {

namespace fs = std::filesystem;

struct Colour {
    double r, g, b;
};
// Skips the first character unread and reads the rest as base 16; `std::stoul` throws when no
// digit follows. "#FF8000" becomes 0xFF8000 and so 1, 128/255 (about 0.502) and 0.
inline Colour hex(const char* text) {
    unsigned v = std::stoul(text + 1, nullptr, 16);
    return {((v >> 16) & 0xff) / 255.0, ((v >> 8) & 0xff) / 255.0, (v & 0xff) / 255.0};
}
inline const Colour kWhite{1, 1, 1};

// The medium size is drawn on the sheet; one point is this many sheet pixels.
inline const double kPx = kSizes[1].scale;

// Pairs one ARGB surface with the context that draws on it, and keeps the tinted pictures for
// reuse. Coordinates are sheet pixels from the top left, and later calls paint over earlier ones,
// so callers draw from back to front.
class Sheet {
public:
    Sheet(int width, int height)
        : m_surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height),
                    &cairo_surface_destroy),
          m_cr(cairo_create(m_surface.get())) {
        cairo_set_source_rgb(m_cr, 0.93, 0.94, 0.95);
        cairo_paint(m_cr);
    }
    // Runs before the members are destroyed, so the context lets go of the sheet and of its last
    // source picture while `m_surface` and `m_cache` still hold them.
    ~Sheet() { cairo_destroy(m_cr); }
    cairo_t* cr() { return m_cr; }

    // A picture centred at (x, y) sheet pixels, at `scale` of its size, multiplied by `tint`.
    bool draw(const std::string& name, double x, double y, double scale = 1, Colour tint = kWhite,
              double opacity = 1, double rotation = 0) {
        cairo_surface_t* picture = tinted(name, tint);
        if (!picture) return false;
        const double w = cairo_image_surface_get_width(picture),
                     h = cairo_image_surface_get_height(picture);
        cairo_save(m_cr);
        // The steps act on the picture in reverse order: the source offset puts its middle on the
        // origin, then it is scaled, turned and moved to (x, y), so it turns about its own centre.
        // Unturned, a picture 40 pixels wide at scale 0.5 spans x - 10 to x + 10.
        cairo_translate(m_cr, x, y);
        cairo_rotate(m_cr, rotation);
        cairo_scale(m_cr, scale, scale);
        cairo_set_source_surface(m_cr, picture, -w / 2, -h / 2);
        cairo_pattern_set_filter(cairo_get_source(m_cr), CAIRO_FILTER_GOOD);
        cairo_paint_with_alpha(m_cr, opacity);
        cairo_restore(m_cr);
        return true;
    }
    // A nine-slice picture stretched to w x h points with caps of `cap` points, top left at (x, y).
    bool drawNineSlice(const std::string& name, double x, double y, double w, double h, double capX,
                       double capY, Colour tint = kWhite, double px = kPx, double opacity = 1) {
        cairo_surface_t* picture = tinted(name, tint);
        if (!picture) return false;
        const double pw = cairo_image_surface_get_width(picture),
                     ph = cairo_image_surface_get_height(picture);
        // Source caps are measured with `kPx`, because the loaded picture has that resolution
        // whatever `px` the target uses.
        const double cx = std::round(capX * kPx), cy = std::round(capY * kPx);
        // Caps shrink with a target smaller than both caps together.
        const double shrink = std::min({1.0, w * px / (2 * capX * px), h * px / (2 * capY * px)});
        // One factor serves both axes, so the corners keep their proportions. With w = 20 and capX
        // = 16 it is at most 20 / 32 = 0.625, which makes each side cap 10 points wide.
        const double tx = std::round(capX * px * shrink), ty = std::round(capY * px * shrink);
        const double sx[4] = {0, cx, pw - cx, pw}, sy[4] = {0, cy, ph - cy, ph};
        // Neighbouring cells share these rounded edges, so they meet without a gap or a blended
        // seam.
        const double dx[4] = {std::round(x), std::round(x + tx), std::round(x + w * px - tx),
                              std::round(x + w * px)};
        const double dy[4] = {std::round(y), std::round(y + ty), std::round(y + h * px - ty),
                              std::round(y + h * px)};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                const double sw = sx[i + 1] - sx[i], sh = sy[j + 1] - sy[j];
                const double tw = dx[i + 1] - dx[i], th = dy[j + 1] - dy[j];
                // A cap of 0 gives empty outer cells and a small target an empty middle; skipping
                // them also avoids dividing by a zero `sw` or `sh` below.
                if (sw <= 0 || sh <= 0 || tw <= 0 || th <= 0) continue;
                cairo_save(m_cr);
                cairo_rectangle(m_cr, dx[i], dy[j], tw, th);
                cairo_clip(m_cr);
                cairo_translate(m_cr, dx[i], dy[j]);
                cairo_scale(m_cr, tw / sw, th / sh);
                cairo_set_source_surface(m_cr, picture, -sx[i], -sy[j]);
                // Sampling past the picture's border repeats its edge pixels, so the outer edges
                // do not fade when stretched.
                cairo_pattern_set_extend(cairo_get_source(m_cr), CAIRO_EXTEND_PAD);
                cairo_paint_with_alpha(m_cr, opacity);
                cairo_restore(m_cr);
            }
        return true;
    }
    void text(const std::string& s, double x, double y, double size = 11,
              Colour c = {0.15, 0.2, 0.22}, bool centred = true, bool bold = false) {
        cairo_select_font_face(m_cr, "Lato", CAIRO_FONT_SLANT_NORMAL,
                               bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(m_cr, size);
        cairo_text_extents_t e;
        cairo_text_extents(m_cr, s.c_str(), &e);
        cairo_set_source_rgb(m_cr, c.r, c.g, c.b);
        // `y` is the baseline. Centring goes by the inked width, so the left bearing is taken off
        // too: at x = 100 with width 30 and bearing 2 the pen starts at 83 and the ink covers 85
        // to 115.
        cairo_move_to(m_cr, centred ? x - e.width / 2 - e.x_bearing : x, y);
        cairo_show_text(m_cr, s.c_str());
    }
    void box(double x, double y, double w, double h, Colour top, Colour bottom, double alpha = 1) {
        cairo_pattern_t* p = cairo_pattern_create_linear(x, y, x + w * 0.5, y + h);
        cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, alpha);
        cairo_pattern_add_color_stop_rgba(p, 1, bottom.r, bottom.g, bottom.b, alpha);
        cairo_rectangle(m_cr, x, y, w, h);
        cairo_set_source(m_cr, p);
        cairo_fill(m_cr);
        cairo_pattern_destroy(p);
    }
    bool write(const fs::path& path) {
        return cairo_surface_write_to_png(m_surface.get(), path.c_str()) == CAIRO_STATUS_SUCCESS;
    }
    // Names whose picture did not load. A failure is not cached, so a name is added again on each
    // further attempt.
    std::vector<std::string> missing;

private:
    // Loads the medium-size picture, multiplies it by `tint` and caches the result per name and
    // colour. The surface belongs to the cache: callers must not destroy it, and it lasts as long
    // as the sheet. Null means the file did not load.
    cairo_surface_t* tinted(const std::string& name, Colour tint) {
        const std::string key =
            name + "|" + std::to_string(tint.r) + std::to_string(tint.g) + std::to_string(tint.b);
        auto it = m_cache.find(key);
        if (it != m_cache.end()) return it->second.get();
        Surface picture =
            loadPng(fs::path(QUORB_ASSET_DIR) / kSizes[1].folder / "res" / (name + ".png"));
        if (!picture) {
            missing.push_back(name);
            return nullptr;
        }
        cairo_surface_flush(picture.get());
        unsigned char* data = cairo_image_surface_get_data(picture.get());
        const int stride = cairo_image_surface_get_stride(picture.get());
        for (int y = 0; y < cairo_image_surface_get_height(picture.get()); ++y)
            for (int x = 0; x < cairo_image_surface_get_width(picture.get()); ++x) {
                auto* p = reinterpret_cast<uint32_t*>(data + y * stride + x * 4);
                // Pixels are premultiplied, so scaling the colour channels and leaving alpha alone
                // is the whole tint. Tint values must stay within 0 to 1, or a product could run
                // past 255 into the next channel. A red of 200 at 0.6 gives 120.5, cut to 120.
                const uint32_t a = *p >> 24, r = (*p >> 16) & 0xff, g = (*p >> 8) & 0xff,
                               b = *p & 0xff;
                *p = (a << 24) | (uint32_t(r * tint.r + 0.5) << 16) |
                     (uint32_t(g * tint.g + 0.5) << 8) | uint32_t(b * tint.b + 0.5);
            }
        cairo_surface_mark_dirty(picture.get());
        cairo_surface_t* raw = picture.get();
        m_cache.emplace(key, std::move(picture));
        return raw;
    }

    Surface m_surface;
    // Declared after `m_surface`, since members are initialised in this order and the context is
    // created from the surface.
    cairo_t* m_cr;
    std::map<std::string, Surface> m_cache;
};

// Frees the fonts cairo's text calls looked up. Call it once every sheet is gone: the leak checker
// would count those caches as leaks at exit.
inline void releaseFontCaches() {
    // Cairo goes first: its cached fonts can still hold fontconfig data, which `FcFini` then tears
    // down.
    cairo_debug_reset_static_data();
    FcFini();
}

}  // namespace pictures
