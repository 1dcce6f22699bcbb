/*
 * Converts between bytes and Base64 text, with OpenSSL handling the standard alphabet both ways.
 * The address-safe pair is a layer on top: encoding drops the padding and swaps two characters,
 * while decoding checks the alphabet, swaps them back, restores the padding and hands the text to
 * the standard decoder.
 */
#include "base/Base64.h"

#include <openssl/evp.h>

#include <memory>

namespace base {

std::string base64Encode(std::string_view bytes) {
    // Four characters for each started group of three bytes: 4 bytes give 4 * ((4 + 2) / 3) = 8.
    // The terminating zero that OpenSSL adds falls on the string's own terminator.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

std::optional<std::string> base64Decode(std::string_view text) {
    std::unique_ptr<EVP_ENCODE_CTX, decltype(&EVP_ENCODE_CTX_free)> context(EVP_ENCODE_CTX_new(),
                                                                            EVP_ENCODE_CTX_free);
    if (!context) return std::nullopt;
    EVP_DecodeInit(context.get());
    // Three bytes out for every four in, plus room for the final group.
    std::string out(text.size() / 4 * 3 + 3, '\0');
    int written = 0, last = 0;
    auto* to = reinterpret_cast<unsigned char*>(out.data());
    if (EVP_DecodeUpdate(context.get(), to, &written,
                         reinterpret_cast<const unsigned char*>(text.data()),
                         static_cast<int>(text.size())) < 0 ||
        EVP_DecodeFinal(context.get(), to + written, &last) < 0) {
        return std::nullopt;
    }
    out.resize(static_cast<size_t>(written + last));
    return out;
}

std::string base64UrlEncode(std::string_view bytes) {
    std::string out = base64Encode(bytes);
    while (!out.empty() && out.back() == '=') out.pop_back();
    for (char& c : out) {
        if (c == '+') c = '-';
        if (c == '/') c = '_';
    }
    return out;
}

std::optional<std::string> base64UrlDecode(std::string_view text) {
    std::string standard(text);
    while (!standard.empty() && standard.back() == '=') standard.pop_back();
    // One character left over holds only six bits, less than a byte, so no input encodes to such a
    // length.
    if (standard.size() % 4 == 1) return std::nullopt;
    for (char& c : standard) {
        // Only this alphabet: the standard one's "+" and "/", blanks and padding inside are not
        // part of it.
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok) return std::nullopt;
        if (c == '-') c = '+';
        if (c == '_') c = '/';
    }
    // The outer remainder turns 4 into 0 for complete groups: 6 characters get (4 - 2) % 4 = 2
    // signs, 8 get none.
    standard.append((4 - standard.size() % 4) % 4, '=');
    return base64Decode(standard);
}

}  // namespace base
