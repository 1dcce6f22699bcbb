/*
 * Checks that pictures survive encoding and decoding, and that input which is damaged, too large
 * or too costly yields an empty image with a reason instead of a crash. The helpers build small
 * PNG and JPEG streams in memory, and the tests decode them whole, padded, cut short or with bytes
 * overwritten. Limits on dimensions, byte count and JPEG scans are probed at or just past their
 * edge. A last test takes the same route through a temporary file.
 */
#include <gtest/gtest.h>

#include <jpeglib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include "engine/render/Image.h"
#include "engine/render/helpers/HostileJpeg.h"

namespace {

using engine::Image;

// The process id keeps test processes that run at the same time from sharing a file.
std::string tempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() /
            ("quorb-image-" + std::to_string(::getpid()) + "-" + name))
        .string();
}

// A w x h picture: red rising to the right, green rising downwards, half-transparent last row.
Image gradient(int w, int h) {
    std::vector<std::uint8_t> px(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &px[(std::size_t(y) * w + x) * 4];
            // The divisor is at least 1, so a picture one pixel wide or high does not divide by
            // zero. With w = 17, x = 8 gives 8 * 255 / 16 = 127 and x = 16 gives 255.
            p[0] = std::uint8_t(x * 255 / std::max(1, w - 1));
            p[1] = std::uint8_t(y * 255 / std::max(1, h - 1));
            p[2] = 40;
            p[3] = y == h - 1 ? 128 : 255;
        }
    }
    return Image(w, h, std::move(px));
}

std::vector<std::uint8_t> pngBytes(const Image& image) {
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so compiles
    // only in void functions.
    auto bytes = image.encodePng();
    EXPECT_FALSE(bytes.empty()) << image.error();
    return bytes;
}

std::vector<std::uint8_t> jpegBytes(int w, int h) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    // The standard handler ends the process on a libjpeg error, so a failed encode stops the whole
    // test program.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    // A null pointer and zero size make jpeg_mem_dest allocate the buffer itself and grow it as
    // needed; it stays ours to free.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = JDIMENSION(w);
    cinfo.image_height = JDIMENSION(h);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults are derived from in_color_space, so that has to be set first; the quality comes
    // after, or the defaults would replace it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<std::uint8_t> row(std::size_t(w) * 3);
    // jpeg_write_scanlines advances next_scanline, which both ends this loop and sets the green of
    // the next row.
    while (cinfo.next_scanline < cinfo.image_height) {
        for (int x = 0; x < w; ++x) {
            row[x * 3] = 200;
            row[x * 3 + 1] = std::uint8_t(cinfo.next_scanline * 2);
            row[x * 3 + 2] = 30;
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    // Copied only after the finish call, which writes the last bytes and sets out and size.
    // Destroying the compressor does not release the buffer, hence the separate free.
    std::vector<std::uint8_t> bytes(out, out + size);
    jpeg_destroy_compress(&cinfo);
    free(out);
    return bytes;
}

// Rewrites the frame size in the first SOF0 marker of a JPEG stream.
void patchJpegSize(std::vector<std::uint8_t>& jpeg, int w, int h) {
    // After the two marker bytes come a two-byte length and one byte of precision, so the height
    // starts at i + 5 and the width at i + 7, high byte first: 60000 is stored as EA 60. The bound
    // keeps these writes inside the stream.
    for (std::size_t i = 0; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            jpeg[i + 5] = std::uint8_t(h >> 8);
            jpeg[i + 6] = std::uint8_t(h);
            jpeg[i + 7] = std::uint8_t(w >> 8);
            jpeg[i + 8] = std::uint8_t(w);
            return;
        }
    }
    FAIL() << "no SOF0 marker";
}

TEST(ImageDecode, PngRoundTripKeepsEveryPixel) {
    const Image source = gradient(17, 9);
    const auto bytes = pngBytes(source);
    const Image decoded = Image::decode(bytes.data(), bytes.size());
    ASSERT_FALSE(decoded.empty()) << decoded.error();
    EXPECT_EQ(decoded.width(), 17);
    EXPECT_EQ(decoded.height(), 9);
    EXPECT_EQ(decoded.pixels(), source.pixels());
    EXPECT_EQ(decoded.pixelAt(16, 8), source.pixelAt(16, 8));
    // Pixels are packed with red in the top byte and alpha in the lowest. (16, 8) lies in the last
    // row, the one with alpha 128, so this shows that transparency survives too.
    EXPECT_EQ(decoded.pixelAt(16, 8) & 0xFF, 128u);
}

TEST(ImageDecode, BytesAfterThePictureAreIgnored) {
    // A picture at the start of a larger zero-filled buffer, as a download buffer holds it.
    auto bytes = pngBytes(gradient(8, 8));
    bytes.resize(bytes.size() + 4096, 0);
    EXPECT_FALSE(Image::decode(bytes.data(), bytes.size()).empty());
    auto jpeg = jpegBytes(8, 8);
    jpeg.resize(jpeg.size() + 4096, 0);
    EXPECT_FALSE(Image::decode(jpeg.data(), jpeg.size()).empty());
}

TEST(ImageDecode, JpegDecodesToOpaqueRgba) {
    const auto bytes = jpegBytes(32, 16);
    const Image decoded = Image::decode(bytes.data(), bytes.size());
    ASSERT_FALSE(decoded.empty()) << decoded.error();
    EXPECT_EQ(decoded.width(), 32);
    EXPECT_EQ(decoded.height(), 16);
    const std::uint32_t p = decoded.pixelAt(3, 0);
    // JPEG is lossy, so colours get a tolerance of 4; alpha is not stored in the file and must be
    // exactly 255.
    EXPECT_NEAR(int(p >> 24), 200, 4);
    EXPECT_NEAR(int((p >> 8) & 0xFF), 30, 4);
    EXPECT_EQ(p & 0xFF, 255u);
}

TEST(ImageDecode, BadInputGivesAnEmptyImageWithAReason) {
    auto png = pngBytes(gradient(64, 64));
    auto jpeg = jpegBytes(64, 64);
    // These sizes keep the cuts and fixed offsets below in range: the JPEG loses 200 bytes and the
    // PNG is written up to byte 23.
    ASSERT_GT(png.size(), 100u);
    ASSERT_GT(jpeg.size(), 400u);

    auto truncatedPng = png;
    truncatedPng.resize(png.size() / 2);
    auto truncatedJpeg = jpeg;
    truncatedJpeg.resize(jpeg.size() - 200);  // cut inside the scan data
    auto headerOnlyJpeg = jpeg;
    headerOnlyJpeg.resize(jpeg.size() / 4);  // cut before the scan starts
    auto wrongMagic = png;
    wrongMagic[1] = 'X';
    auto hugePng = png;  // IHDR width and height at bytes 16..23
    // 00 01 86 A0 is 65536 + 34464 = 100000. The header's checksum is left unchanged, so the
    // expected reason also shows that the size is judged before a checksum error is reported.
    hugePng[16] = 0x00, hugePng[17] = 0x01, hugePng[18] = 0x86, hugePng[19] = 0xA0;  // 100000
    hugePng[20] = 0x00, hugePng[21] = 0x01, hugePng[22] = 0x86, hugePng[23] = 0xA0;
    auto hugeJpeg = jpeg;
    patchJpegSize(hugeJpeg, 60000, 60000);
    auto wideJpeg = jpeg;
    patchJpegSize(wideJpeg, 4097, 16);
    // Eight signature bytes and two of the first chunk's length: recognised as PNG, with nothing
    // to decode.
    std::vector<std::uint8_t> headerOnly(png.begin(), png.begin() + 10);
    std::vector<std::uint8_t> garbage(300, 0xAB);

    // The cases hold pointers to the vectors above, which must stay alive and unresized until the
    // loop has run.
    struct Case {
        const char* name;
        const std::vector<std::uint8_t>* data;
        std::size_t limit;
        const char* reasonContains;
    } cases[] = {
        {"truncated PNG", &truncatedPng, Image::kDefaultByteLimit, "PNG"},
        {"truncated JPEG", &truncatedJpeg, Image::kDefaultByteLimit, "truncated"},
        {"JPEG tables only", &headerOnlyJpeg, Image::kDefaultByteLimit, "JPEG"},
        {"wrong magic", &wrongMagic, Image::kDefaultByteLimit, "neither PNG nor JPEG"},
        {"huge PNG", &hugePng, Image::kDefaultByteLimit, "larger than 4096 x 4096"},
        {"huge JPEG", &hugeJpeg, Image::kDefaultByteLimit, "larger than 4096 x 4096"},
        {"JPEG one column too wide", &wideJpeg, Image::kDefaultByteLimit, "4097 x 16"},
        {"PNG signature only", &headerOnly, Image::kDefaultByteLimit, "PNG"},
        {"garbage", &garbage, Image::kDefaultByteLimit, "neither"},
        {"over the byte limit", &png, png.size() - 1, "over the limit"},
    };
    // The last case is the undamaged PNG with a limit one byte below its size, so only the limit
    // can refuse it.
    for (const auto& c : cases) {
        const Image image = Image::decode(c.data->data(), c.data->size(), c.limit);
        EXPECT_TRUE(image.empty()) << c.name;
        EXPECT_NE(image.error().find(c.reasonContains), std::string::npos)
            << c.name << ": " << image.error();
    }
    EXPECT_TRUE(Image::decode(nullptr, 0).empty());
}

TEST(ImageDecode, DamagedDataNeverCrashes) {
    // Cut and scribbled-over pictures: each decodes to an empty image or a picture within bounds
    // (the sanitizer builds check that no read leaves the buffer).
    const std::vector<std::uint8_t> sources[] = {pngBytes(gradient(48, 32)), jpegBytes(48, 32)};
    // A fixed seed repeats the same damage on every run, so a failure can be reproduced. The
    // generator relies on unsigned arithmetic wrapping at 32 bits.
    std::uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (const auto& source : sources) {
        for (int round = 0; round < 150; ++round) {
            // Keeps between 9 and size - 1 bytes, so at least one is missing and the modulus
            // data.size() - 8 below is never zero.
            std::vector<std::uint8_t> data(source.begin(),
                                           source.begin() + 9 + next() % (source.size() - 9));
            // Up to five edits, all from offset 8 on: the PNG signature stays whole, so the damage
            // reaches the decoder behind the format check.
            for (int flips = next() % 6; flips > 0; --flips)
                data[8 + next() % (data.size() - 8)] ^= std::uint8_t(next());
            const Image image = Image::decode(data.data(), data.size());
            if (image.empty()) {
                EXPECT_FALSE(image.error().empty());
            } else {
                EXPECT_LE(image.width(), Image::kMaxDimension);
                EXPECT_EQ(image.pixels().size(), std::size_t(image.width()) * image.height() * 4);
            }
        }
    }
}

// 4096 must pass, while the 4097 of the bad-input test must not; together they fix the limit to
// the pixel.
TEST(ImageDecode, LargestAllowedSizeDecodes) {
    const Image wide = gradient(4096, 2);
    const auto bytes = pngBytes(wide);
    const Image decoded = Image::decode(bytes.data(), bytes.size());
    EXPECT_EQ(decoded.width(), 4096) << decoded.error();
}

// Each scan of a progressive JPEG is a pass over the whole picture: past the limit, the picture is
// refused while it is read instead of taking seconds. Ordinary progressive pictures decode.
TEST(ImageDecode, ProgressiveJpegOfTooManyScansIsRefused) {
    const auto plain = quorb::test::manyScanJpeg(64, 48, 0);
    const Image ordinary = Image::decode(plain.data(), plain.size());
    ASSERT_FALSE(ordinary.empty()) << ordinary.error();
    EXPECT_EQ(ordinary.pixelAt(10, 10), 0x808080FFu);
    const auto atLimit = quorb::test::manyScanJpeg(64, 48, Image::kMaxJpegScans);
    EXPECT_FALSE(Image::decode(atLimit.data(), atLimit.size()).empty());
    // One scan past the limit pins the boundary, and 5000 is the costly case the limit is there
    // for.
    for (int scans : {Image::kMaxJpegScans + 1, 5000}) {
        const auto bytes = quorb::test::manyScanJpeg(64, 48, scans);
        const Image image = Image::decode(bytes.data(), bytes.size());
        EXPECT_TRUE(image.empty()) << scans;
        EXPECT_NE(image.error().find("scans"), std::string::npos) << image.error();
    }
}

TEST(ImageLoad, FilesAreCheckedAgainstTheLimitBeforeReading) {
    const std::string path = tempPath("load.png");
    ASSERT_TRUE(gradient(5, 5).savePng(path));
    EXPECT_EQ(Image::load(path).width(), 5);
    const auto size = std::filesystem::file_size(path);
    const Image refused = Image::load(path, size - 1);
    EXPECT_TRUE(refused.empty());
    EXPECT_NE(refused.error().find("over the limit"), std::string::npos) << refused.error();
    const Image missing = Image::load(path + ".missing");
    EXPECT_TRUE(missing.empty());
    EXPECT_FALSE(missing.error().empty());
    // No check after the save is fatal, so a failed one still reaches this clean-up.
    std::filesystem::remove(path);
}

}  // namespace
