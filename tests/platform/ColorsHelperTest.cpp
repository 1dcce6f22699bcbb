#include "platform/ColorsHelper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>

using quorb::ColorsHelper;

TEST(ColorsHelper, FromHex) {
    struct Case {
        std::string text;
        int r, g, b;
    };
    const std::vector<Case> cases = {
        {"#1FBB7E", 31, 187, 126},
        {"#1fbb7e", 31, 187, 126},
        {"#FFFFFF", 255, 255, 255},
        {"#000000", 0, 0, 0},
        {"FFFFFF", 15, 255, 255},         // the first digit is skipped as if it were the sign
        {"#80112233", 0x11, 0x22, 0x33},  // #AARRGGBB drops the alpha byte
        {"#FFF", 0, 0x0F, 0xFF},
        {"#12 34", 0, 0, 0x12},
        {"#  0x1FBB7E", 31, 187, 126},
        {"#0x", 0, 0, 0},
        {"#0xZZ", 0, 0, 0},
        {"#-1", 255, 255, 255},
        {"#+10", 0, 0, 0x10},
        {"#GGGGGG", 0, 0, 0},
        {"#", 0, 0, 0},
        {"", 0, 0, 0},
        {"#FFFFFFFFFFFFFFFFFFFF", 255, 255, 255},  // too large: the largest 64-bit value
        {"#7FFFFFFFFFFFFFFF", 255, 255, 255},
        {"#8000000000000000", 255, 255, 255},
        {"#-8000000000000000", 0, 0, 0},
        {"#-FFFFFFFFFFFFFFFFFF", 0, 0, 0},
    };
    for (const auto& c : cases) {
        auto colour = ColorsHelper::fromHex(c.text);
        EXPECT_EQ(colour, engine::Color3B(c.r, c.g, c.b))
            << '"' << c.text << "\" gave " << int(colour.r) << "," << int(colour.g) << ","
            << int(colour.b);
    }
}

// The readability ratio, on pairs with known figures, and the text colour chosen by it.
TEST(ColorsHelper, ContrastRatio) {
    const struct {
        engine::Color3B a, b;
        float ratio;
    } cases[] = {
        {{255, 255, 255}, {0, 0, 0}, 21.0f},       {{0, 0, 0}, {255, 255, 255}, 21.0f},
        {{255, 185, 51}, {255, 255, 255}, 1.72f},  {{81, 162, 232}, {255, 255, 255}, 2.73f},
        {{118, 118, 118}, {255, 255, 255}, 4.54f}, {{10, 20, 30}, {10, 20, 30}, 1.0f},
    };
    for (const auto& c : cases) EXPECT_NEAR(ColorsHelper::contrastRatio(c.a, c.b), c.ratio, 0.01f);
    const engine::Color3B dark(38, 50, 56);
    EXPECT_EQ(ColorsHelper::readableOn({255, 185, 51}, dark), dark);
    EXPECT_EQ(ColorsHelper::readableOn({4, 61, 127}, dark), engine::Color3B(255, 255, 255));
}

TEST(ColorsHelper, AgreesWithTheCLibraryOnRandomTexts) {
    // strtoll is the reference for reading the number (this test runs in the "C" locale).
    std::mt19937 random(11);
    const std::string alphabet = "0123456789abcdefABCDEFxX+- \t#gz";
    for (int round = 0; round < 5000; ++round) {
        std::string text(1 + random() % 24, ' ');
        for (char& c : text) c = alphabet[random() % alphabet.size()];
        const auto value =
            static_cast<unsigned long long>(std::strtoll(text.c_str() + 1, nullptr, 16));
        const engine::Color3B expected((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
        EXPECT_EQ(ColorsHelper::fromHex(text), expected) << '"' << text << '"';
    }
}

namespace quorb {
namespace {

double contrastWithWhite(const engine::Color3B& c) {
    auto lin = [](double v) {
        v /= 255;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const double l = 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
    return 1.05 / (l + 0.05);
}

TEST(ColorsHelper, ShadeAgainstWhiteDarkensOnlyAsFarAsTheRatioNeedsKeepingTheHue) {
    struct Case {
        const char* hex;
        double ratio;
    };
    for (const Case& c :
         {Case{"#1FBB7E", 4.5}, Case{"#FFB933", 4.5}, Case{"#FEBB29", 3.0}, Case{"#37CDE7", 4.5}}) {
        const engine::Color3B from = ColorsHelper::fromHex(c.hex);
        const engine::Color3B shade = ColorsHelper::shadeAgainstWhite(from, c.ratio);
        EXPECT_GE(contrastWithWhite(shade), c.ratio) << c.hex;
        EXPECT_LT(contrastWithWhite(shade), c.ratio + 0.3) << c.hex << ": darker than needed";
        // The same hue: each channel scaled by the same factor, to within a step of rounding.
        const double k = double(shade.g) / from.g;
        EXPECT_NEAR(shade.r, from.r * k, 1.5) << c.hex;
        EXPECT_NEAR(shade.b, from.b * k, 1.5) << c.hex;
        const engine::Color3B tint = ColorsHelper::tintAgainstWhite(from, c.ratio);
        EXPECT_NEAR(tint.r / 255.0, k, 0.01) << c.hex;
    }
    // Dark enough already: unchanged, and a white tint.
    const engine::Color3B navy = ColorsHelper::fromHex("#043D7F");
    EXPECT_EQ(ColorsHelper::shadeAgainstWhite(navy), navy);
    EXPECT_EQ(ColorsHelper::tintAgainstWhite(navy), engine::Color3B(255, 255, 255));
}

}  // namespace
}  // namespace quorb
