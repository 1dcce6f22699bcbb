// A contact sheet of every picture, written to the artifact folder as assets.png for people to look
// at: first the pictures put together as the app shows them (badges, bubbles, a dialog frame), then
// each picture on its own, tinted where the app tints it, on the kind of ground it is shown on.
#include "PicturesFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace pictures;
namespace fs = std::filesystem;

namespace {

struct Colour {
    double r, g, b;
};
Colour hex(const char* text)
{
    unsigned v = std::stoul(text + 1, nullptr, 16);
    return { ((v >> 16) & 0xff) / 255.0, ((v >> 8) & 0xff) / 255.0, (v & 0xff) / 255.0 };
}
const Colour kWhite { 1, 1, 1 };

// The medium size is drawn on the sheet; one point is this many sheet pixels.
const double kPx = kSizes[1].scale;

class Sheet {
public:
    Sheet(int width, int height)
        : m_surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height), &cairo_surface_destroy)
        , m_cr(cairo_create(m_surface.get()))
    {
        cairo_set_source_rgb(m_cr, 0.93, 0.94, 0.95);
        cairo_paint(m_cr);
    }
    ~Sheet() { cairo_destroy(m_cr); }
    cairo_t* cr() { return m_cr; }

    // A picture centred at (x, y) sheet pixels, at `scale` of its size, multiplied by `tint`.
    bool draw(const std::string& name, double x, double y, double scale = 1, Colour tint = kWhite,
        double opacity = 1, double rotation = 0)
    {
        cairo_surface_t* picture = tinted(name, tint);
        if (!picture)
            return false;
        const double w = cairo_image_surface_get_width(picture), h = cairo_image_surface_get_height(picture);
        cairo_save(m_cr);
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
        double capY, Colour tint = kWhite)
    {
        cairo_surface_t* picture = tinted(name, tint);
        if (!picture)
            return false;
        const double pw = cairo_image_surface_get_width(picture), ph = cairo_image_surface_get_height(picture);
        const double cx = std::round(capX * kPx), cy = std::round(capY * kPx);
        const double sx[4] = { 0, cx, pw - cx, pw }, sy[4] = { 0, cy, ph - cy, ph };
        const double dx[4] = { std::round(x), std::round(x + cx), std::round(x + w * kPx - cx), std::round(x + w * kPx) };
        const double dy[4] = { std::round(y), std::round(y + cy), std::round(y + h * kPx - cy), std::round(y + h * kPx) };
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                const double sw = sx[i + 1] - sx[i], sh = sy[j + 1] - sy[j];
                const double tw = dx[i + 1] - dx[i], th = dy[j + 1] - dy[j];
                if (sw <= 0 || sh <= 0 || tw <= 0 || th <= 0)
                    continue;
                cairo_save(m_cr);
                cairo_rectangle(m_cr, dx[i], dy[j], tw, th);
                cairo_clip(m_cr);
                cairo_translate(m_cr, dx[i], dy[j]);
                cairo_scale(m_cr, tw / sw, th / sh);
                cairo_set_source_surface(m_cr, picture, -sx[i], -sy[j]);
                cairo_pattern_set_extend(cairo_get_source(m_cr), CAIRO_EXTEND_PAD);
                cairo_paint(m_cr);
                cairo_restore(m_cr);
            }
        return true;
    }
    void text(const std::string& s, double x, double y, double size = 11, Colour c = { 0.15, 0.2, 0.22 },
        bool centred = true, bool bold = false)
    {
        cairo_select_font_face(m_cr, "Lato", CAIRO_FONT_SLANT_NORMAL, bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(m_cr, size);
        cairo_text_extents_t e;
        cairo_text_extents(m_cr, s.c_str(), &e);
        cairo_set_source_rgb(m_cr, c.r, c.g, c.b);
        cairo_move_to(m_cr, centred ? x - e.width / 2 - e.x_bearing : x, y);
        cairo_show_text(m_cr, s.c_str());
    }
    void box(double x, double y, double w, double h, Colour top, Colour bottom)
    {
        cairo_pattern_t* p = cairo_pattern_create_linear(x, y, x + w * 0.5, y + h);
        cairo_pattern_add_color_stop_rgb(p, 0, top.r, top.g, top.b);
        cairo_pattern_add_color_stop_rgb(p, 1, bottom.r, bottom.g, bottom.b);
        cairo_rectangle(m_cr, x, y, w, h);
        cairo_set_source(m_cr, p);
        cairo_fill(m_cr);
        cairo_pattern_destroy(p);
    }
    bool write(const fs::path& path)
    {
        return cairo_surface_write_to_png(m_surface.get(), path.c_str()) == CAIRO_STATUS_SUCCESS;
    }
    std::vector<std::string> missing;

private:
    cairo_surface_t* tinted(const std::string& name, Colour tint)
    {
        const std::string key = name + "|" + std::to_string(tint.r) + std::to_string(tint.g) + std::to_string(tint.b);
        auto it = m_cache.find(key);
        if (it != m_cache.end())
            return it->second.get();
        Surface picture = loadPng(fs::path(QUORB_ASSET_DIR) / kSizes[1].folder / "res" / (name + ".png"));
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
                const uint32_t a = *p >> 24, r = (*p >> 16) & 0xff, g = (*p >> 8) & 0xff, b = *p & 0xff;
                *p = (a << 24) | (uint32_t(r * tint.r + 0.5) << 16) | (uint32_t(g * tint.g + 0.5) << 8)
                    | uint32_t(b * tint.b + 0.5);
            }
        cairo_surface_mark_dirty(picture.get());
        cairo_surface_t* raw = picture.get();
        m_cache.emplace(key, std::move(picture));
        return raw;
    }

    Surface m_surface;
    cairo_t* m_cr;
    std::map<std::string, Surface> m_cache;
};

const Colour kGreen = hex("#1FBB7E"), kAmber = hex("#FFB933"), kRed = hex("#F75556"), kCyan = hex("#37CDE7");
const Colour kSkyTop = hex("#2F8CF0"), kSkyBottom = hex("#2A3F66");
const Colour kWarmTop = hex("#FE8F47"), kWarmBottom = hex("#E8467B");

// How the app tints a picture when it is shown alone on the sheet.
const std::map<std::string, Colour> kSheetTint {
    { "quorb/components/left-small", kGreen }, { "quorb/components/left-large", kGreen },
    { "quorb/components/top-small", kAmber }, { "quorb/components/top-large", kAmber },
    { "quorb/components/right-small", kRed }, { "quorb/components/right-large", kRed },
    { "quorb/components/bottom1-small", kCyan }, { "quorb/components/bottom1-large", kCyan },
    { "quorb/components/bottom2-small", kCyan }, { "quorb/components/bottom2-large", kCyan },
    { "bubblebg", kGreen }, { "bubblebg-small", kRed }, { "linkPreviewBg", hex("#4A90E2") },
    { "linkPreviewConnection", hex("#4A90E2") }, { "desc-border", hex("#043D7F") }, { "inputBg", kAmber },
};

// Pictures shown on the white dialog panel rather than on the coloured background.
bool onWhite(const std::string& name)
{
    for (const char* prefix : { "dialogs/icons/", "icons/settings/", "icons/spinner-black", "dialogs/bg",
             "dialogs/editBg", "dialogs/shareTagInput", "enterLinkBg", "desc-input", "saveTagTextBg",
             "icons/category/", "signup", "empty" })
        if (name.rfind(prefix, 0) == 0)
            return true;
    return false;
}

// A badge as the tag badge widget stacks it.
void badge(Sheet& s, double x, double y, const char* suffix, double scale, bool empty)
{
    const Colour left = empty ? hex("#C1C1C1") : kGreen, top = empty ? hex("#E1E1E1") : kAmber,
                 right = empty ? hex("#B3B3B3") : kRed, bottom = empty ? hex("#939393") : kCyan;
    const std::string base = std::string("quorb/components/");
    s.draw(base + "bottom2-" + suffix, x, y, scale, bottom);
    s.draw(base + "left-" + suffix, x, y, scale, left);
    s.draw(base + "top-" + suffix, x, y, scale, top);
    s.draw(base + "right-" + suffix, x, y, scale, right);
    s.draw(base + "bottom1-" + suffix, x, y, scale, bottom);
    s.draw(base + "sign-" + suffix, x, y, scale);
    if (empty)
        s.draw(base + "create", x + (33 - 22.5) * kPx, y - (13 - 22.5) * kPx);
    else
        s.text("QUORB", x, y + 3.5 * scale * kPx * (std::string(suffix) == "large" ? 1.4 : 1),
            (std::string(suffix) == "large" ? 9 : 7) * scale * kPx, { 0, 0, 0 });
}

void composites(Sheet& s, double top, double width)
{
    const double h = 420;
    s.box(0, top, width, h, kSkyTop, kSkyBottom);
    s.text("Put together", 16, top + 24, 16, kWhite, false, true);
    // Badges: small, default, large and the empty slot.
    badge(s, 90, top + 150, "small", 0.65, false);
    badge(s, 200, top + 150, "small", 1.0, false);
    badge(s, 340, top + 150, "large", 1.0, false);
    badge(s, 470, top + 150, "small", 0.65, true);
    // The home ring with the search logo, the prompt bubble at the top and link bubbles.
    const double rx = 760, ry = top + 215;
    s.draw("icons/linkpath", rx, ry);
    s.draw("icons/quorb", rx, ry);
    s.text("HELLO_", rx, ry + 5 * kPx, 14 * kPx * 0.9, hex("#263238"));
    const char* icons[] = { "icons/type", "icons/link", "icons/found", "icons/notfound", "icons/timeout",
        "icons/loading", "icons/plus", "icons/editLink", "icons/discover" };
    const Colour colours[] = { kAmber, kGreen, kGreen, kRed, hex("#FF7A33"), kCyan, kGreen, kGreen, kGreen };
    for (int i = 0; i < 9; ++i) {
        const double a = (90 + i * 40) * 3.14159265358979 / 180, r = 80 * kPx;
        const double bx = rx + r * std::cos(a), by = ry - r * std::sin(a);
        s.draw("bubblebg", bx, by, 1, colours[i]);
        s.draw(icons[i], bx, by, i == 8 ? 0.85 : 1);
    }
    // A dialog frame: panel, header, close button and title icon.
    const double dx = 1000, dy = top + 40, dw = 200, dh = 110;
    s.drawNineSlice("dialogs/bg", dx, dy, dw, dh, 16, 16);
    s.drawNineSlice("dialogs/settingsHeaderBg", dx, dy, dw, 35, 16, 12);
    s.draw("dialogs/close", dx + (dw - 7 - 10) * kPx, dy + 17 * kPx);
    s.draw("settings", dx + (dw / 2 - 38) * kPx, dy + 19 * kPx);
    s.text("Settings", dx + dw / 2 * kPx, dy + 24 * kPx, 14 * kPx, kWhite);
}

TEST(Pictures, ContactSheet)
{
    const auto sources = allSources(nullptr);
    ASSERT_FALSE(sources.empty());
    const int columns = 10;
    const double cellW = 170, cellH = 150;
    const double width = columns * cellW;
    const double compositeH = 420;
    const int rows = (static_cast<int>(sources.size()) + columns - 1) / columns;
    Sheet sheet(static_cast<int>(width), static_cast<int>(compositeH + rows * cellH + 10));
    composites(sheet, 0, width);
    for (size_t i = 0; i < sources.size(); ++i) {
        const auto& source = sources[i];
        const double x = (i % columns) * cellW, y = compositeH + (i / columns) * cellH;
        if (onWhite(source.name)) {
            sheet.box(x + 3, y + 3, cellW - 6, cellH - 6, kWhite, kWhite);
        } else if (source.name.rfind("intro/", 0) == 0) {
            sheet.box(x + 3, y + 3, cellW - 6, cellH - 6, hex("#4FC3F7"), hex("#1E88E5"));
        } else {
            const bool warm = source.name == "bottomInfoBgWhite" || source.name == "inputBg";
            sheet.box(x + 3, y + 3, cellW - 6, cellH - 6, warm ? kWarmTop : kSkyTop, warm ? kWarmBottom : kSkyBottom);
        }
        // Fit the picture into the cell; most are smaller and drawn at their own size.
        const double pw = source.width * kPx, ph = source.height * kPx;
        const double fit = std::min({ 1.0, (cellW - 16) / pw, (cellH - 34) / ph });
        auto tint = kSheetTint.find(source.name);
        sheet.draw(source.name, x + cellW / 2, y + 8 + (cellH - 34) / 2, fit,
            tint == kSheetTint.end() ? kWhite : tint->second);
        const bool dark = onWhite(source.name);
        sheet.text(source.name, x + cellW / 2, y + cellH - 18, 10, dark ? hex("#263238") : kWhite);
        char size[64];
        std::snprintf(size, sizeof size, "%gx%g pt%s", source.width, source.height, fit < 1 ? " (shrunk)" : "");
        sheet.text(size, x + cellW / 2, y + cellH - 6, 9, dark ? hex("#607D8B") : hex("#DDE6EE"));
    }
    EXPECT_TRUE(sheet.missing.empty()) << sheet.missing.front();
    fs::create_directories(QUORB_ARTIFACT_DIR);
    EXPECT_TRUE(sheet.write(fs::path(QUORB_ARTIFACT_DIR) / "assets.png"));
}

} // namespace
