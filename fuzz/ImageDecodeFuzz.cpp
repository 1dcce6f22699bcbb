// libFuzzer over picture decoding: any bytes give a picture or a reason, never a crash, a hang or
// a picture whose pixel buffer does not match its size.
#include "engine/render/Image.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const engine::Image image = engine::Image::decode(data, size);
    if (image.empty()) {
        if (image.error().empty()) std::abort();  // a failure always says why
        return 0;
    }
    const std::size_t w = std::size_t(image.width()), h = std::size_t(image.height());
    if (w > engine::Image::kMaxDimension || h > engine::Image::kMaxDimension ||
        image.pixels().size() != w * h * 4) {
        std::abort();
    }
    // Every pixel is readable (the sanitizers see a short buffer).
    std::uint32_t sum = 0;
    for (std::uint8_t b : image.pixels()) sum += b;
    volatile std::uint32_t keep = sum + image.pixelAt(int(w) - 1, int(h) - 1);
    (void)keep;
    return 0;
}
