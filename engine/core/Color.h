/*
 * Defines the colour value types and the conversions between bytes and floats. Going to floats
 * divides by 255, and going back runs through toColorByte, which clamps and rounds. Default values
 * are full white, opaque where there is an alpha.
 */
#pragma once

#include <cstdint>

namespace engine {

struct Color4B;
// Declared ahead because Color4B names it in a constructor. That constructor's body stands at the
// end, where both types and toColorByte are known.
struct Color4F;

// An opaque colour, 0-255 per channel. Node colours tint (multiply) what a node draws.
struct Color3B {
    // White is the neutral default for a tint, as multiplying by it changes nothing.
    uint8_t r = 255;
    uint8_t g = 255;
    uint8_t b = 255;

    constexpr Color3B() = default;
    constexpr Color3B(uint8_t r_, uint8_t g_, uint8_t b_) : r(r_), g(g_), b(b_) {}
    constexpr bool operator==(const Color3B& o) const { return r == o.r && g == o.g && b == o.b; }
    constexpr bool operator!=(const Color3B& o) const { return !(*this == o); }

    static constexpr Color3B white() { return {255, 255, 255}; }
    static constexpr Color3B black() { return {0, 0, 0}; }
};

// A colour with alpha, 0-255 per channel.
struct Color4B {
    uint8_t r = 255;
    uint8_t g = 255;
    uint8_t b = 255;
    uint8_t a = 255;

    constexpr Color4B() = default;
    constexpr Color4B(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_)
        : r(r_), g(g_), b(b_), a(a_) {}
    // Adds an alpha, which has to be given because Color3B has none.
    constexpr Color4B(const Color3B& c, uint8_t a_) : r(c.r), g(c.g), b(c.b), a(a_) {}
    // Explicit because it loses precision and clamps values outside 0-1.
    explicit Color4B(const Color4F& c);
    constexpr bool operator==(const Color4B& o) const {
        return r == o.r && g == o.g && b == o.b && a == o.a;
    }
    constexpr bool operator!=(const Color4B& o) const { return !(*this == o); }
};

// A colour with alpha, 0-1 per channel.
struct Color4F {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;

    constexpr Color4F() = default;
    constexpr Color4F(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr Color4F(const Color3B& c, float a_)
        : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(a_) {}
    constexpr explicit Color4F(const Color4B& c)
        : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(c.a / 255.0f) {}
    // Exact float comparison with no tolerance, so colours reached by different arithmetic may
    // differ.
    constexpr bool operator==(const Color4F& o) const {
        return r == o.r && g == o.g && b == o.b && a == o.a;
    }
    constexpr bool operator!=(const Color4F& o) const { return !(*this == o); }
};

// Adding 0.5 before the cut rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128. The two early
// returns keep the cast within 0-255.
inline uint8_t toColorByte(float v) {
    if (v <= 0.0f) return 0;
    if (v >= 1.0f) return 255;
    return static_cast<uint8_t>(v * 255.0f + 0.5f);
}

inline Color4B::Color4B(const Color4F& c)
    : r(toColorByte(c.r)), g(toColorByte(c.g)), b(toColorByte(c.b)), a(toColorByte(c.a)) {}

}  // namespace engine
