#pragma once
// Builds the seed database from its source: every text of the form "svg:PATH" in the source tree
// becomes the data address ("data:image/png;base64,...") of the SVG at PATH (relative to the icon
// folder) rendered by librsvg into a square PNG of kIconPixels. Everything else is copied as is.
// Header-only so that the seed test can run the same code as the seedgen tool.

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

inline std::string base64Encode(std::string_view bytes) {
    static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        uint32_t v = uint8_t(bytes[i]) << 16 | uint8_t(bytes[i + 1]) << 8 | uint8_t(bytes[i + 2]);
        out += table[v >> 18 & 63];
        out += table[v >> 12 & 63];
        out += table[v >> 6 & 63];
        out += table[v & 63];
    }
    if (i < bytes.size()) {
        uint32_t v = uint8_t(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= uint8_t(bytes[i + 1]) << 8;
        out += table[v >> 18 & 63];
        out += table[v >> 12 & 63];
        out += i + 1 < bytes.size() ? table[v >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

// Standard Base64 with padding; false on any other character or a bad length.
inline bool base64Decode(std::string_view text, std::string& out) {
    out.clear();
    if (text.size() % 4 != 0) return false;
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    for (size_t i = 0; i < text.size(); i += 4) {
        int v[4];
        for (int k = 0; k < 4; ++k) {
            char c = text[i + k];
            bool pad = c == '=' && i + 4 == text.size() && k >= 2 && (k == 3 || text[i + 3] == '=');
            v[k] = pad ? 0 : value(c);
            if (v[k] < 0) return false;
        }
        uint32_t n = v[0] << 18 | v[1] << 12 | v[2] << 6 | v[3];
        out += char(n >> 16 & 255);
        if (text[i + 2] != '=') out += char(n >> 8 & 255);
        if (text[i + 3] != '=') out += char(n & 255);
    }
    return true;
}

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
            return std::string(kPngDataPrefix) + base64Encode(png);
        }
    }
    return source;
}

// The seed file's text: two-space indentation and a final newline, keys in sorted order.
inline std::string dump(const nlohmann::json& seed) { return seed.dump(2) + "\n"; }

}  // namespace seedgen
