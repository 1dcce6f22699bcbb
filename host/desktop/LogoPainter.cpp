#include "host/desktop/LogoPainter.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cmath>
#include <fstream>
#include <sstream>

namespace quorb {

namespace {

bool isHexColour(const std::string& text) {
    if (text.size() != 7 || text[0] != '#') return false;
    for (size_t i = 1; i < 7; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Cairo's premultiplied native-endian ARGB words into straight RGBA bytes.
std::vector<std::uint8_t> straightRgba(cairo_surface_t* surface, int width, int height) {
    std::vector<std::uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(data + static_cast<size_t>(y) * stride);
        std::uint8_t* out = rgba.data() + static_cast<size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x, out += 4) {
            const std::uint32_t p = row[x];
            const unsigned a = p >> 24;
            if (a == 0) {
                out[0] = out[1] = out[2] = out[3] = 0;
                continue;
            }
            const auto un = [a](unsigned c) {
                return static_cast<std::uint8_t>(std::min(255u, (c * 255u + a / 2) / a));
            };
            out[0] = un((p >> 16) & 0xFF);
            out[1] = un((p >> 8) & 0xFF);
            out[2] = un(p & 0xFF);
            out[3] = static_cast<std::uint8_t>(a);
        }
    }
    return rgba;
}

}  // namespace

std::vector<std::string> LogoPainter::effectiveColours(const std::vector<std::string>& colours) {
    std::vector<std::string> out;
    for (size_t k = 0; k < 4; ++k) {
        out.push_back(k < colours.size() && isHexColour(colours[k]) ? upper(colours[k])
                                                                    : std::string(kLogoColours[k]));
    }
    return out;
}

std::string LogoPainter::recolour(std::string svg, const std::vector<std::string>& colours) {
    // One pass over the text, so that a new colour equal to another of the logo's own colours is
    // not replaced a second time.
    const std::string folded = lower(svg);
    std::string out;
    out.reserve(svg.size());
    size_t i = 0;
    while (i < svg.size()) {
        bool replaced = false;
        for (size_t k = 0; k < 4 && k < colours.size(); ++k) {
            if (isHexColour(colours[k]) && folded.compare(i, 7, lower(kLogoColours[k])) == 0) {
                out += upper(colours[k]);
                i += 7;
                replaced = true;
                break;
            }
        }
        if (!replaced) out += svg[i++];
    }
    return out;
}

engine::Image LogoPainter::paint(const std::filesystem::path& source,
                                 const std::vector<std::string>& colours, double scale) {
    std::ifstream file(source, std::ios::binary);
    if (!file) return {};
    std::stringstream text;
    text << file.rdbuf();
    const std::string svg = recolour(text.str(), colours);

    GError* error = nullptr;
    RsvgHandle* handle =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error);
    if (!handle) {
        if (error) g_error_free(error);
        return {};
    }
    gdouble width = 0, height = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height) || width <= 0 ||
        height <= 0) {
        width = 92;
        height = 92;
    }
    if (!(scale > 0) || scale > 16) scale = 1;
    const int pixelsWide = static_cast<int>(std::lround(width * scale));
    const int pixelsHigh = static_cast<int>(std::lround(height * scale));

    engine::Image picture;
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelsWide, pixelsHigh);
    cairo_t* cr = cairo_create(surface);
    RsvgRectangle viewport{0, 0, static_cast<double>(pixelsWide), static_cast<double>(pixelsHigh)};
    if (rsvg_handle_render_document(handle, cr, &viewport, &error)) {
        cairo_surface_flush(surface);
        picture =
            engine::Image(pixelsWide, pixelsHigh, straightRgba(surface, pixelsWide, pixelsHigh));
    } else if (error) {
        g_error_free(error);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    g_object_unref(handle);
    return picture;
}

}  // namespace quorb
