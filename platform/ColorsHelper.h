#pragma once

#include "engine/core/Color.h"

#include <string>

namespace quorb {

// Colour texts (a number sign and six hexadecimal digits) to the engine's RGB colour.
class ColorsHelper {
public:
    // The first character is skipped whatever it is; the rest is read as a hexadecimal number
    // (leading blanks, a sign and a 0x prefix accepted, reading stops at the first other
    // character, too large a number reads as the largest 64-bit one, nothing readable is 0), of
    // which the low 24 bits are red, green and blue. "#1FBB7E" is (31, 187, 126); "" is black.
    static engine::Color3B fromHex(const std::string& text);

    // The colour, or the darker shade of its hue (every channel scaled alike) that reaches
    // `ratio` : 1 of contrast against white (white text on it, or it as text on white), by the
    // relative luminance of sRGB.
    static engine::Color3B shadeAgainstWhite(const engine::Color3B& color, double ratio = 4.5);
    // The tint that turns a picture of `color` into shadeAgainstWhite(color, ratio): white where
    // the colour passes.
    static engine::Color3B tintAgainstWhite(const engine::Color3B& color, double ratio = 4.5);
    // The contrast of two colours as the readability guidelines measure it: (L1 + 0.05) /
    // (L2 + 0.05) of their relative luminances, the lighter over the darker; 1 to 21.
    static float contrastRatio(const engine::Color3B& a, const engine::Color3B& b);
    // Of white and `dark`, the text colour that reads best on `background`.
    static engine::Color3B readableOn(const engine::Color3B& background,
                                      const engine::Color3B& dark);
};

}  // namespace quorb
