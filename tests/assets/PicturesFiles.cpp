/*
 * Finds the SVG pictures under res and reads PNG renderings back as straight-alpha colours.
 * allSources measures each usable picture and returns them sorted by name; renderedPath turns one
 * of those entries plus a size into a PNG path, which loadPng can open for pixelAt to sample.
 */
#include "PicturesFiles.h"

#include <librsvg/rsvg.h>

#include <algorithm>

namespace pictures {

namespace fs = std::filesystem;

// A picture that fails to load or measure is left out and the scan goes on; its reason is appended
// to error, which may be null.
std::vector<Source> allSources(std::string* error) {
    std::vector<Source> out;
    const fs::path root = fs::path(QUORB_SOURCE_DIR) / "res";
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".svg") continue;
        const std::string rel = fs::relative(entry.path(), root).generic_string();
        if (rel.rfind("render/", 0) == 0) continue;
        Source source;
        source.name = rel.substr(0, rel.size() - 4);
        source.svg = entry.path();
        GError* gerror = nullptr;
        RsvgHandle* handle = rsvg_handle_new_from_file(entry.path().c_str(), &gerror);
        if (!handle) {
            if (error) *error += rel + ": " + (gerror ? gerror->message : "cannot load") + "\n";
            if (gerror) g_error_free(gerror);
            continue;
        }
        gboolean hasW = FALSE, hasH = FALSE, hasViewBox = FALSE;
        RsvgLength w{}, h{};
        RsvgRectangle viewBox{};
        rsvg_handle_get_intrinsic_dimensions(handle, &hasW, &w, &hasH, &h, &hasViewBox, &viewBox);
        g_object_unref(handle);
        // Lengths are kept as bare numbers, so a width such as 100% or 10mm is refused here.
        if (!hasW || !hasH || !hasViewBox || w.unit != RSVG_UNIT_PX || h.unit != RSVG_UNIT_PX) {
            if (error) *error += rel + ": needs width and height in points and a viewBox\n";
            continue;
        }
        source.width = w.length;
        source.height = h.length;
        out.push_back(source);
    }
    // Directory iteration has no guaranteed order, so sorting keeps the result repeatable.
    std::sort(out.begin(), out.end(),
              [](const Source& a, const Source& b) { return a.name < b.name; });
    return out;
}

fs::path renderedPath(const Source& source, const Size& size) {
    return fs::path(QUORB_ASSET_DIR) / size.folder / "res" / (source.name + ".png");
}

Surface loadPng(const fs::path& path) {
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    // Cairo reports failure through an error surface, not a null pointer, and that surface still
    // has to be destroyed.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return Surface(nullptr, &cairo_surface_destroy);
    }
    return Surface(surface, &cairo_surface_destroy);
}

// Expects 32-bit ARGB pixels and x, y inside the surface; neither is checked. Cairo premultiplies
// colour by alpha, so it is divided out: red 64 at alpha 128 gives 0.5.
Rgba pixelAt(cairo_surface_t* surface, int x, int y) {
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    uint32_t p = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
    const double a = ((p >> 24) & 0xff) / 255.0;
    if (a == 0) return {0, 0, 0, 0};
    return {((p >> 16) & 0xff) / 255.0 / a, ((p >> 8) & 0xff) / 255.0 / a, (p & 0xff) / 255.0 / a,
            a};
}

}  // namespace pictures
