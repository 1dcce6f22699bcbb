#include "widgets/IconTexture.h"

#include "engine/render/Image.h"
#include "engine/render/Texture.h"

#include <openssl/evp.h>

#include <memory>

namespace quorb {

bool IconTexture::decodeDataAddress(const std::string& text, std::string& bytes) {
    bytes.clear();
    const size_t comma = text.find(',');
    if (comma == std::string::npos) return false;
    const std::string data = text.substr(comma + 1);
    if (data.empty()) return true;

    std::unique_ptr<EVP_ENCODE_CTX, decltype(&EVP_ENCODE_CTX_free)> context(EVP_ENCODE_CTX_new(),
                                                                            EVP_ENCODE_CTX_free);
    if (!context) return false;
    EVP_DecodeInit(context.get());
    // Three bytes out for every four in, plus room for the final block.
    bytes.resize(data.size() / 4 * 3 + 3);
    int written = 0;
    if (EVP_DecodeUpdate(context.get(), reinterpret_cast<unsigned char*>(bytes.data()), &written,
                         reinterpret_cast<const unsigned char*>(data.data()),
                         static_cast<int>(data.size())) < 0) {
        bytes.clear();
        return false;
    }
    int last = 0;
    if (EVP_DecodeFinal(context.get(), reinterpret_cast<unsigned char*>(bytes.data()) + written,
                        &last) < 0) {
        bytes.clear();
        return false;
    }
    bytes.resize(static_cast<size_t>(written + last));
    return true;
}

engine::Texture* IconTexture::fromDataAddress(const std::string& text) {
    std::string bytes;
    if (!decodeDataAddress(text, bytes)) return nullptr;
    return engine::Texture::create(engine::Image::decode(bytes.data(), bytes.size()));
}

}  // namespace quorb
