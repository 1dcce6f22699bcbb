// Writes the fuzzers' first inputs: pictures of each kind the decoder reads, and JSON texts.
//   fuzz_seeds IMAGE_DIR JSON_DIR
#include "engine/render/Image.h"
#include "tests/engine/render/helpers/HostileJpeg.h"

#include <jpeglib.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

void save(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<std::uint8_t> baselineJpeg(int w, int h, bool gray) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    // With a null buffer and a zero size, libjpeg allocates the output itself and grows it as
    // needed. This function then has to free it, since jpeg_destroy_compress does not.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = JDIMENSION(w);
    cinfo.image_height = JDIMENSION(h);
    cinfo.input_components = gray ? 1 : 3;
    cinfo.in_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 80, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<std::uint8_t> row(std::size_t(w) * cinfo.input_components);
    while (cinfo.next_scanline < cinfo.image_height) {
        // The value steps by 7 along the row and by 1 per scanline, wrapping at 256, so the
        // picture is not flat.
        for (std::size_t i = 0; i < row.size(); ++i)
            row[i] = std::uint8_t(i * 7 + cinfo.next_scanline);
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    // Finishing flushes the last data and stores the final address and length in out and size, so
    // the copy below must come after it.
    jpeg_finish_compress(&cinfo);
    std::vector<std::uint8_t> bytes(out, out + size);
    jpeg_destroy_compress(&cinfo);
    free(out);
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const std::string images = argv[1], json = argv[2];
    // Four bytes per pixel: 16 * 12 * 4 = 768, the buffer that goes with a 16 by 12 picture. The
    // pattern runs through the fourth byte of each pixel too, so alpha varies: the first pixel is
    // 0, 13, 26, 39.
    std::vector<std::uint8_t> px(16 * 12 * 4);
    for (std::size_t i = 0; i < px.size(); ++i) px[i] = std::uint8_t(i * 13);
    save(images + "/rgba.png", engine::Image(16, 12, px).encodePng());
    save(images + "/rgb.jpg", baselineJpeg(24, 16, false));
    save(images + "/gray.jpg", baselineJpeg(9, 7, true));
    save(images + "/progressive.jpg", quorb::test::manyScanJpeg(32, 24, 0));
    save(images + "/scans.jpg", quorb::test::manyScanJpeg(16, 16, 40));
    const char* texts[] = {
        R"({"tags":{"-K1":{"tag":"abc","ownerKey":"u1","links":[1,2.5,true,null]}}})",
        R"({"create_enabled": true, "flag_text": "YES", "zero": 0})",
        R"({"sessions": 4, "user": "{\"points\": 5}", "keyboardHeight": 216.5, "sound": false})",
        R"("/tags//K1/")",
        R"([[[[{"a":{"b":[{}]}}]]]])",
        R"({"n": 18446744073709551615, "m": -9223372036854775808, "e": 1e308, "u": "\u00e9\ud83d\ude00"})",
    };
    // The number follows the position in texts, giving seed0.json to seed5.json.
    int n = 0;
    for (const char* t : texts) std::ofstream(json + "/seed" + std::to_string(n++) + ".json") << t;
    return 0;
}
