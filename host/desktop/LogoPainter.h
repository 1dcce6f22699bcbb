#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quorb {

// The product logo in a tag's four colours: the logo's SVG with its four colours replaced, drawn
// with librsvg into a PNG.
class LogoPainter {
public:
    // The logo's own colours, in the order of the four colours asked for.
    static constexpr const char* kLogoColours[4] = {"#1FBB7E", "#FFB933", "#F75556", "#37CDE7"};

    // PNG bytes of the logo at `scale` times its own size, or nothing when the source cannot be
    // read or drawn. A colour that is not of the form #RRGGBB keeps the logo's own colour.
    static std::vector<unsigned char> paint(const std::filesystem::path& source,
                                            const std::vector<std::string>& colours, double scale);
    // The SVG text with the colours replaced.
    static std::string recolour(std::string svg, const std::vector<std::string>& colours);
};

}  // namespace quorb
