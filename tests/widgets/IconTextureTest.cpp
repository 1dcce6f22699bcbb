// Link-type pictures from their data addresses.

#include "widgets/IconTexture.h"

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

}  // namespace
}  // namespace quorb
