#pragma once

// A progressive JPEG of a flat grey picture whose last scan is repeated until the stream holds
// `scans` scans. Each repeat is a few bytes, yet a decoder makes one pass over the whole picture
// for each: the shape of a small file that takes seconds to decode.

#include <jpeglib.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace quorb::test {

inline std::vector<std::uint8_t> manyScanJpeg(int w, int h, int scans) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = JDIMENSION(w);
    cinfo.image_height = JDIMENSION(h);
    cinfo.input_components = 1;
    cinfo.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<std::uint8_t> row(std::size_t(w), 128);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::vector<std::uint8_t> bytes(out, out + size);
    const int written = cinfo.num_scans;
    jpeg_destroy_compress(&cinfo);
    std::free(out);

    // The last scan runs from its SOS marker to the EOI marker at the end.
    std::size_t lastSos = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xDA) lastSos = i;
    }
    const std::vector<std::uint8_t> scan(bytes.begin() + long(lastSos), bytes.end() - 2);
    bytes.resize(bytes.size() - 2);
    for (int n = written; n < scans; ++n) bytes.insert(bytes.end(), scan.begin(), scan.end());
    bytes.push_back(0xFF);
    bytes.push_back(0xD9);
    return bytes;
}

}  // namespace quorb::test
