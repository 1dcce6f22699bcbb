/*
 * Loads the seed JSON and turns the PNG pictures embedded in it into raw pixels that tests can
 * measure and compare. An icon text goes through Base64 and then cairo's PNG reader into a
 * Picture. Bad input comes back as a value to check: a discarded JSON value for text that does not
 * parse, a Picture without pixels for an icon that does not decode.
 */
#pragma once
// Reading the seed database and its pictures in the seed tests.

#include <cairo.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>

#include "tools/seedgen/SeedGen.h"

namespace quorb_test {

inline std::filesystem::path seedDir() {
    return std::filesystem::path(QUORB_SOURCE_DIR) / "data/seed";
}

inline std::string readSeedFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline nlohmann::json loadSeed(const std::filesystem::path& path = seedDir() / "database.json") {
    // With exceptions turned off, malformed text gives a discarded value; a file that cannot be
    // opened reads as empty text and ends the same way.
    return nlohmann::json::parse(readSeedFile(path), nullptr, false);
}

// A decoded picture: premultiplied ARGB32 pixels, row by row.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    bool empty() const { return pixels.empty(); }
};

inline Picture decodePng(const std::string& png) {
    struct Reader {
        const std::string* data;
        size_t at = 0;
    } reader{&png};
    auto read = [](void* closure, unsigned char* out, unsigned int length) {
        auto* r = static_cast<Reader*>(closure);
        // A request past the end means a truncated PNG, so it fails instead of copying a short
        // block.
        if (r->at + length > r->data->size()) return CAIRO_STATUS_READ_ERROR;
        std::copy_n(r->data->data() + r->at, length, out);
        r->at += length;
        return CAIRO_STATUS_SUCCESS;
    };
    Picture picture;
    cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(read, &reader);
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        // PNGs without alpha load in another cairo format; painting onto ARGB32 gives one pixel
        // layout for comparing.
        cairo_surface_t* argb =
            cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(surface),
                                       cairo_image_surface_get_height(surface));
        cairo_t* cr = cairo_create(argb);
        cairo_set_source_surface(cr, surface, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(argb);
        picture.width = cairo_image_surface_get_width(argb);
        picture.height = cairo_image_surface_get_height(argb);
        int stride = cairo_image_surface_get_stride(argb);
        const unsigned char* data = cairo_image_surface_get_data(argb);
        for (int y = 0; y < picture.height; ++y) {
            // Rows start stride bytes apart, which may be more than width * 4.
            const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
            picture.pixels.insert(picture.pixels.end(), row, row + picture.width);
        }
        cairo_surface_destroy(argb);
    }
    cairo_surface_destroy(surface);
    return picture;
}

// The picture behind an icon text: the part after the first comma, Base64-decoded, as PNG.
inline Picture decodeIcon(const std::string& icon) {
    size_t comma = icon.find(',');
    if (comma == std::string::npos) return {};
    const auto png = base::base64Decode(icon.substr(comma + 1));
    return png ? decodePng(*png) : Picture{};
}

}  // namespace quorb_test
