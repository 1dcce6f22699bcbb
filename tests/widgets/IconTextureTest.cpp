// Link-type pictures from their data addresses.

#include "widgets/IconTexture.h"

#include "base/Base64.h"
#include "engine/core/Director.h"
#include "engine/render/Image.h"
#include "engine/render/Texture.h"
#include "engine/testing/TestDriver.h"

#include <gtest/gtest.h>

namespace quorb {
namespace {

TEST(IconTexture, DataAddressesDecoded) {
    engine::TestDriver driver;  // frames free what was autoreleased
    struct Case {
        const char* text;
        bool ok;
        const char* bytes;
    };
    const Case cases[] = {
        {"data:text/plain;base64,SGVsbG8=", true, "Hello"},
        {"data:text/plain;base64,SGVs\nbG8h", true, "Hello!"},  // line breaks skipped
        {"x,", true, ""},
        {"no comma at all", false, ""},
        {"data:,SGV*bG8=", false, ""},  // not Base64
    };
    for (const Case& c : cases) {
        std::string bytes = "left over";
        EXPECT_EQ(IconTexture::decodeDataAddress(c.text, bytes), c.ok) << c.text;
        EXPECT_EQ(bytes, c.bytes) << c.text;
    }
    // Not a picture, or no data address: no texture, and no crash.
    EXPECT_EQ(IconTexture::fromDataAddress("data:image/png;base64,SGVsbG8="), nullptr);
    EXPECT_EQ(IconTexture::fromDataAddress("data:image/png;base64,%%%"), nullptr);
    EXPECT_EQ(IconTexture::fromDataAddress(""), nullptr);
    // A 1 x 1 PNG.
    engine::Texture* one = IconTexture::fromDataAddress(
        "data:image/"
        "png;base64,"
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5Erk"
        "Jggg==");
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->getPixelsWide(), 1);
    EXPECT_EQ(one->getPixelsHigh(), 1);
    driver.advance(1);
}

// A catalogue glyph keeps its size in points on every picture set: the small, medium and large
// content scales all draw a 48-pixel glyph 22.5 points wide (the large one drew it at half size).
TEST(IconTexture, SameSizeInPointsOnEveryContentScale) {
    engine::TestDriver driver;
    std::vector<uint8_t> rgba(size_t(48) * 48 * 4, 255);
    const std::vector<uint8_t> png = engine::Image(48, 48, std::move(rgba)).encodePng();
    const std::string address =
        "data:image/png;base64," + base::base64Encode(std::string(png.begin(), png.end()));
    for (float scale : {1.0f, 1024.0f / 480.0f, 2048.0f / 480.0f}) {
        SCOPED_TRACE(scale);
        engine::Director::getInstance()->setContentScaleFactor(scale);
        engine::Texture* glyph = IconTexture::fromDataAddress(address);
        ASSERT_NE(glyph, nullptr);
        EXPECT_FLOAT_EQ(glyph->getContentSize().width, 22.5f);
        EXPECT_FLOAT_EQ(glyph->getContentSize().height, 22.5f);
    }
    engine::Director::getInstance()->setContentScaleFactor(1);
    driver.advance(1);
}

}  // namespace
}  // namespace quorb
