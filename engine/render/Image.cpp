#include "engine/render/Image.h"

#include "base/AtomicFile.h"

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>
#include <filesystem>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>
#include <jerror.h>

namespace engine {

namespace {

bool isPng(const std::uint8_t* p, std::size_t n) {
    static const std::uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    return n >= 8 && std::memcmp(p, sig, 8) == 0;
}

bool isJpeg(const std::uint8_t* p, std::size_t n) {
    return n >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF;
}

std::string tooLarge(std::uint64_t w, std::uint64_t h) {
    return "picture of " + std::to_string(w) + " x " + std::to_string(h) +
           " pixels is larger than " + std::to_string(Image::kMaxDimension) + " x " +
           std::to_string(Image::kMaxDimension);
}

// The PNG header (IHDR) sits at a fixed place: check the declared size there so that even a
// lying header never reaches an allocation.
bool pngDeclaredSize(const std::uint8_t* p, std::size_t n, std::uint32_t& w, std::uint32_t& h) {
    if (n < 24 || std::memcmp(p + 12, "IHDR", 4) != 0) return false;
    w = (std::uint32_t(p[16]) << 24) | (std::uint32_t(p[17]) << 16) | (std::uint32_t(p[18]) << 8) |
        p[19];
    h = (std::uint32_t(p[20]) << 24) | (std::uint32_t(p[21]) << 16) | (std::uint32_t(p[22]) << 8) |
        p[23];
    return true;
}

struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool truncated = false;
    bool tooManyScans = false;
};

// Called while libjpeg reads the data, at least once a scan: stops a picture of too many scans.
void jpegProgress(j_common_ptr common) {
    auto* cinfo = reinterpret_cast<j_decompress_ptr>(common);
    if (cinfo->input_scan_number > Image::kMaxJpegScans) {
        auto* err = reinterpret_cast<JpegError*>(cinfo->err);
        err->tooManyScans = true;
        std::longjmp(err->jump, 1);
    }
}

void jpegFail(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    cinfo->err->format_message(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

void jpegMessage(j_common_ptr cinfo, int level) {
    // A warning about data ending early means libjpeg padded the rest of the picture with grey:
    // such a picture is truncated and is refused.
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) {
        reinterpret_cast<JpegError*>(cinfo->err)->truncated = true;
    }
}

// Kept apart from Image::decode so that the only objects between setjmp and longjmp are plain
// ones of this frame; the outputs live in the caller's frame.
bool decodeJpeg(const std::uint8_t* bytes, std::size_t size, int& width, int& height,
                std::vector<std::uint8_t>& pixels, std::string& reason) {
    jpeg_decompress_struct cinfo;
    JpegError err;
    jpeg_progress_mgr progress;
    progress.progress_monitor = jpegProgress;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegFail;
    err.mgr.emit_message = jpegMessage;
    err.message[0] = '\0';
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        pixels.clear();
        reason = err.tooManyScans
                     ? "JPEG data has more than " + std::to_string(Image::kMaxJpegScans) + " scans"
                     : std::string("JPEG data is not decodable: ") + err.message;
        return false;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.progress = &progress;
    jpeg_mem_src(&cinfo, bytes, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    if (cinfo.image_width > JDIMENSION(Image::kMaxDimension) ||
        cinfo.image_height > JDIMENSION(Image::kMaxDimension) ||
        std::uint64_t(cinfo.image_width) * cinfo.image_height > Image::kMaxPixels) {
        reason = tooLarge(cinfo.image_width, cinfo.image_height);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    cinfo.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&cinfo);
    const std::size_t w = cinfo.output_width, h = cinfo.output_height;
    pixels.resize(w * h * 4);
    while (cinfo.output_scanline < cinfo.output_height && !err.truncated) {
        JSAMPROW row = pixels.data() + std::size_t(cinfo.output_scanline) * w * 4;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    if (!err.truncated) jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    if (err.truncated) {
        pixels.clear();
        reason = "JPEG data is truncated";
        return false;
    }
    width = int(w);
    height = int(h);
    return true;
}

}  // namespace

Image::Image(int width, int height, std::vector<std::uint8_t> rgba)
    : width_(width), height_(height), pixels_(std::move(rgba)) {
    if (width_ <= 0 || height_ <= 0 ||
        pixels_.size() != std::size_t(width_) * std::size_t(height_) * 4) {
        *this = failed("pixel buffer does not match the picture size");
    }
}

Image Image::failed(std::string reason) {
    Image image;
    image.error_ = std::move(reason);
    return image;
}

Image Image::decode(const void* data, std::size_t size, std::size_t byteLimit) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (bytes == nullptr || size == 0) return failed("no data");
    if (size > byteLimit) {
        return failed("data of " + std::to_string(size) + " bytes is over the limit of " +
                      std::to_string(byteLimit) + " bytes");
    }

    if (isPng(bytes, size)) {
        std::uint32_t w = 0, h = 0;
        if (!pngDeclaredSize(bytes, size, w, h)) return failed("PNG data has no header");
        if (w > std::uint32_t(kMaxDimension) || h > std::uint32_t(kMaxDimension) ||
            std::uint64_t(w) * h > kMaxPixels)
            return failed(tooLarge(w, h));

        png_image png;
        std::memset(&png, 0, sizeof png);
        png.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&png, bytes, size)) {
            std::string reason = std::string("PNG data is not decodable: ") + png.message;
            png_image_free(&png);
            return failed(reason);
        }
        if (png.width == 0 || png.height == 0 || png.width > std::uint32_t(kMaxDimension) ||
            png.height > std::uint32_t(kMaxDimension)) {
            png_image_free(&png);
            return failed(tooLarge(png.width, png.height));
        }
        png.format = PNG_FORMAT_RGBA;
        std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(png));
        if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) {
            std::string reason = std::string("PNG data is truncated or corrupt: ") + png.message;
            png_image_free(&png);
            return failed(reason);
        }
        return Image(int(png.width), int(png.height), std::move(pixels));
    }

    if (isJpeg(bytes, size)) {
        int w = 0, h = 0;
        std::vector<std::uint8_t> pixels;
        std::string reason;
        if (!decodeJpeg(bytes, size, w, h, pixels, reason)) return failed(reason);
        return Image(w, h, std::move(pixels));
    }

    return failed("data is neither PNG nor JPEG");
}

Image Image::load(const std::string& path, std::size_t byteLimit) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return failed("cannot read " + path + ": " + ec.message());
    if (size > byteLimit) {
        return failed(path + " has " + std::to_string(size) + " bytes, over the limit of " +
                      std::to_string(byteLimit) + " bytes");
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<char> data(size);
    if (!in || !in.read(data.data(), std::streamsize(size))) return failed("cannot read " + path);
    Image image = decode(data.data(), data.size(), byteLimit);
    if (image.empty()) image.error_ = path + ": " + image.error_;
    return image;
}

std::uint32_t Image::pixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    const std::uint8_t* p =
        pixels_.data() + (std::size_t(y) * std::size_t(width_) + std::size_t(x)) * 4;
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           p[3];
}

std::vector<std::uint8_t> Image::encodePng() const {
    if (empty()) {
        error_ = "cannot encode an empty picture";
        return {};
    }
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(width_);
    png.height = png_uint_32(height_);
    png.format = PNG_FORMAT_RGBA;
    // One pass into a buffer of the largest size the encoder can produce, cut to what it wrote.
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(png);
    std::vector<std::uint8_t> bytes(size);
    if (!png_image_write_to_memory(&png, bytes.data(), &size, 0, pixels_.data(), 0, nullptr)) {
        error_ = std::string("cannot encode PNG: ") + png.message;
        png_image_free(&png);
        return {};
    }
    bytes.resize(size);
    return bytes;
}

bool Image::savePng(const std::string& path) const {
    const std::vector<std::uint8_t> bytes = encodePng();
    if (bytes.empty()) return false;
    std::error_code ec;
    const auto parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    // Written aside and renamed, so that a reader never sees half a file. A picture is only looked
    // at, so it is not synced, and others may read it.
    std::string error;
    if (!base::tryWriteFileAtomically(
            path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
            &error, {0644, false})) {
        error_ = error;
        return false;
    }
    return true;
}

}  // namespace engine
