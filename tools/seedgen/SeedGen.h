#pragma once
// Builds the seed database from its source: every text of the form "svg:PATH" in the source tree
// becomes the data address ("data:image/png;base64,...") of the SVG at PATH (relative to the icon
// folder) rendered by librsvg into a square PNG of kIconPixels. Everything else is copied as is.
// Header-only so that the seed test can run the same code as the seedgen tool.

#include "base/Base64.h"

#include <cairo.h>
#include <librsvg/rsvg.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace seedgen {

// Edge of the icon pictures in pixels.
constexpr int kIconPixels = 48;
constexpr std::string_view kSvgPrefix = "svg:";
constexpr std::string_view kPngDataPrefix = "data:image/png;base64,";

// Renders the SVG file into a pixels x pixels PNG; on failure returns "" and sets `error`.
inline std::string renderSvgToPng(const std::filesystem::path& file, int pixels,
                                  std::string& error) {
    GError* gerror = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_file(file.c_str(), &gerror);
    if (!handle) {
        error = file.string() + ": " + (gerror ? gerror->message : "cannot be read");
        if (gerror) g_error_free(gerror);
        return {};
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixels, pixels);
    cairo_t* cr = cairo_create(surface);
    RsvgRectangle viewport{0, 0, double(pixels), double(pixels)};
    std::string png;
    if (!rsvg_handle_render_document(handle, cr, &viewport, &gerror)) {
        error = file.string() + ": " + (gerror ? gerror->message : "cannot be rendered");
        if (gerror) g_error_free(gerror);
    } else {
        cairo_surface_flush(surface);
        auto append = [](void* closure, const unsigned char* data, unsigned int length) {
            static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
            return CAIRO_STATUS_SUCCESS;
        };
        if (cairo_surface_write_to_png_stream(surface, append, &png) != CAIRO_STATUS_SUCCESS) {
            error = file.string() + ": PNG encoding failed";
            png.clear();
        }
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    g_object_unref(handle);
    return png;
}

// Copies `source`, replacing every "svg:PATH" text by the data address of the rendered picture.
// Problems (missing or broken SVGs) are appended to `errors`; their texts are left as they were.
inline nlohmann::json expand(const nlohmann::json& source, const std::filesystem::path& iconDir,
                             std::vector<std::string>& errors) {
    if (source.is_object()) {
        nlohmann::json out = nlohmann::json::object();
        for (auto& [key, value] : source.items()) out[key] = expand(value, iconDir, errors);
        return out;
    }
    if (source.is_array()) {
        nlohmann::json out = nlohmann::json::array();
        for (auto& value : source) out.push_back(expand(value, iconDir, errors));
        return out;
    }
    if (source.is_string()) {
        const std::string& text = source.get_ref<const std::string&>();
        if (text.rfind(kSvgPrefix, 0) == 0) {
            std::string error;
            std::string png =
                renderSvgToPng(iconDir / text.substr(kSvgPrefix.size()), kIconPixels, error);
            if (png.empty()) {
                errors.push_back(error);
                return source;
            }
            return std::string(kPngDataPrefix) + base::base64Encode(png);
        }
    }
    return source;
}

// The seed file's text: two-space indentation and a final newline, keys in sorted order.
inline std::string dump(const nlohmann::json& seed) { return seed.dump(2) + "\n"; }

}  // namespace seedgen
