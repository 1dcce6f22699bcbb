#include "platform/ColorsHelper.h"

#include "base/Hex.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace quorb {

namespace {

// The text read as strtoll(text, nullptr, 16) reads it, without the locale.
int64_t readHex(const std::string& text, size_t i) {
    const size_t n = text.size();
    while (i < n && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // "0x" counts as a prefix only when a digit follows; otherwise the "0" is the number.
    if (i + 2 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        base::hexDigitValue(text[i + 2]) >= 0)
        i += 2;
    uint64_t magnitude = 0;
    bool overflow = false;
    for (; i < n && base::hexDigitValue(text[i]) >= 0; ++i) {
        if (magnitude > (std::numeric_limits<uint64_t>::max() >> 4)) overflow = true;
        magnitude = (magnitude << 4) | static_cast<uint64_t>(base::hexDigitValue(text[i]));
    }
    const uint64_t limit = negative ? uint64_t(1) << 63 : (uint64_t(1) << 63) - 1;
    if (overflow || magnitude > limit)
        return negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    return negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
}

// A channel's linear light, from its sRGB value.
double linear(uint8_t channel) {
    const double c = channel / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const engine::Color3B& c) {
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

}  // namespace

float ColorsHelper::contrastRatio(const engine::Color3B& a, const engine::Color3B& b) {
    const double la = luminance(a), lb = luminance(b);
    return static_cast<float>((std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05));
}

engine::Color3B ColorsHelper::readableOn(const engine::Color3B& background,
                                         const engine::Color3B& dark) {
    const engine::Color3B white(255, 255, 255);
    return contrastRatio(white, background) >= contrastRatio(dark, background) ? white : dark;
}

engine::Color3B ColorsHelper::fromHex(const std::string& text) {
    if (text.empty()) return engine::Color3B(0, 0, 0);
    const auto value = static_cast<uint64_t>(readHex(text, 1));
    return engine::Color3B(static_cast<uint8_t>((value >> 16) & 0xFF),
                           static_cast<uint8_t>((value >> 8) & 0xFF),
                           static_cast<uint8_t>(value & 0xFF));
}

}  // namespace quorb
