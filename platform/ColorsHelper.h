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
};

}  // namespace quorb
