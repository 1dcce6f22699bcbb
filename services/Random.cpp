#include "services/Random.h"

#include "base/Hex.h"

#include <openssl/evp.h>
#include <sys/random.h>

#include <cerrno>
#include <stdexcept>

namespace quorb::services {

std::vector<uint8_t> randomBytes(size_t count) {
    std::vector<uint8_t> out(count);
    size_t filled = 0;
    while (filled < count) {
        ssize_t n = getrandom(out.data() + filled, count - filled, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("getrandom failed");
        }
        filled += static_cast<size_t>(n);
    }
    return out;
}

std::string randomHex(size_t bytes) {
    auto b = randomBytes(bytes);
    return base::toHex(b.data(), b.size());
}

std::string randomUid() {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string uid;
    while (uid.size() < 28) {
        for (uint8_t b : randomBytes(32)) {
            if (b < 248 && uid.size() < 28) uid += alphabet[b % 62];  // 248 = 4 * 62: no bias
        }
    }
    return uid;
}

std::string sha256Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // Fetched once: naming the digest by EVP_sha256() looks it up again at every call.
    static EVP_MD* const sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    if (!sha256 || EVP_Digest(text.data(), text.size(), digest, &size, sha256, nullptr) != 1) {
        throw std::runtime_error("SHA-256 failed");
    }
    return base::toHex(digest, size);
}

}  // namespace quorb::services
