#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// A decoded picture: tightly packed RGBA, 8 bits a channel, straight (not premultiplied) alpha,
// rows from the top. A failed decode gives an empty image whose error() says why.
class Image {
public:
    // Pictures wider or taller than this are refused before any pixel memory is allocated.
    static constexpr int kMaxDimension = 4096;
    // Pictures of more pixels than this are refused before decoding (a cap on memory and time).
    static constexpr std::uint64_t kMaxPixels = 4096u * 4096u;
    // A progressive JPEG of more scans than this is refused while it is read: each scan is a pass
    // over the whole picture, so a small file of many scans would otherwise take seconds.
    static constexpr int kMaxJpegScans = 32;
    // Default cap on the encoded size a caller hands in (or a file may have).
    static constexpr std::size_t kDefaultByteLimit = 32u * 1024u * 1024u;

    Image() = default;
    Image(int width, int height, std::vector<std::uint8_t> rgba);

    // Decodes PNG or JPEG data (recognised by its signature). Bytes after the end of the picture
    // are ignored, so a larger buffer holding a picture at its start decodes.
    static Image decode(const void* data, std::size_t size,
                        std::size_t byteLimit = kDefaultByteLimit);
    // Reads and decodes a file; a file larger than byteLimit is refused without being read.
    static Image load(const std::string& path, std::size_t byteLimit = kDefaultByteLimit);

    bool empty() const { return width_ == 0 || height_ == 0; }
    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }
    std::vector<std::uint8_t>& pixels() { return pixels_; }
    const std::string& error() const { return error_; }

    // RGBA of one pixel (x from the left, y from the top); zero outside the picture.
    std::uint32_t pixelAt(int x, int y) const;

    // The picture as an 8-bit RGBA PNG file's bytes (empty on failure, error() set).
    std::vector<std::uint8_t> encodePng() const;
    // Writes the picture as an 8-bit RGBA PNG; false (and error() set) on failure.
    bool savePng(const std::string& path) const;

private:
    static Image failed(std::string reason);

    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> pixels_;
    mutable std::string error_;
};

}  // namespace engine
