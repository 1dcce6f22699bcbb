// The picture sources under res/ and the PNG files the build renders from them.
#pragma once

#include <cairo.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace pictures {

struct Size {
    const char* folder;
    double scale;
};

// The three resource sizes of the asset folder.
inline constexpr std::array<Size, 3> kSizes{
    {{"small", 1.0}, {"medium", 1024.0 / 480.0}, {"large", 2048.0 / 480.0}}};

struct Source {
    std::string name;  // "icons/quorb" for res/icons/quorb.svg
    std::filesystem::path svg;
    double width = 0;  // nominal size in points
    double height = 0;
};

// Every SVG under res/ (the renderer's own folder aside), sorted by name.
std::vector<Source> allSources(std::string* error);

std::filesystem::path renderedPath(const Source& source, const Size& size);

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

// A PNG file as a cairo image surface (premultiplied ARGB), or null.
Surface loadPng(const std::filesystem::path& path);

struct Rgba {
    double r, g, b, a;  // straight (not premultiplied), 0..1
};
Rgba pixelAt(cairo_surface_t* surface, int x, int y);

}  // namespace pictures
