#pragma once

#include "engine/render/Image.h"

#include <filesystem>
#include <string>
#include <vector>

namespace quorb {

// The product logo in a tag's four colours: the logo's SVG with its four colours replaced, drawn
// with librsvg into RGBA pixels. Safe on any thread.
class LogoPainter {
public:
    // The logo's own colours, in the order of the four colours asked for.
    static constexpr const char* kLogoColours[4] = {"#1FBB7E", "#FFB933", "#F75556", "#37CDE7"};

    // The logo at `scale` times its own size, or an empty picture when the source cannot be read
    // or drawn. A colour that is not of the form #RRGGBB keeps the logo's own colour.
    static engine::Image paint(const std::filesystem::path& source,
                               const std::vector<std::string>& colours, double scale);
    // The four colours that paint draws, each upper-case #RRGGBB: a colour asked for, or the
    // logo's own where the one asked for is not of that form.
    static std::vector<std::string> effectiveColours(const std::vector<std::string>& colours);
    // The SVG text with the colours replaced.
    static std::string recolour(std::string svg, const std::vector<std::string>& colours);
};

}  // namespace quorb
