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

// A channel's linear light, from its sRGB value (0 to 255, a fraction for a scaled shade).
double linear(double channel) {
    const double c = channel / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(double r, double g, double b) {
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

double luminance(const engine::Color3B& c) { return luminance(c.r, c.g, c.b); }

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

namespace {

// The largest factor in (0, 1] by which the colour's channels are scaled so that white on it
// reaches the ratio.
double shadeFactor(const engine::Color3B& c, double ratio) {
    const double most = 1.05 / ratio - 0.05;
    if (luminance(c.r, c.g, c.b) <= most) return 1.0;
    double lo = 0, hi = 1;
    for (int i = 0; i < 30; ++i) {
        const double mid = (lo + hi) / 2;
        (luminance(c.r * mid, c.g * mid, c.b * mid) <= most ? lo : hi) = mid;
    }
    return lo;
}

uint8_t channel(double v) { return static_cast<uint8_t>(std::floor(std::clamp(v, 0.0, 255.0))); }

}  // namespace

engine::Color3B ColorsHelper::shadeAgainstWhite(const engine::Color3B& color, double ratio) {
    const double k = shadeFactor(color, ratio);
    return engine::Color3B(channel(color.r * k), channel(color.g * k), channel(color.b * k));
}

engine::Color3B ColorsHelper::tintAgainstWhite(const engine::Color3B& color, double ratio) {
    const uint8_t k = channel(255 * shadeFactor(color, ratio));
    return engine::Color3B(k, k, k);
}

}  // namespace quorb
