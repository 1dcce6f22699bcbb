#include "platform/ColorsHelper.h"

#include <gtest/gtest.h>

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
