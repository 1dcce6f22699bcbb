/*
 * Converts between hexadecimal digits and their values, and writes runs of bytes as text by
 * looking up each half byte in a digit table.
 */
#include "base/Hex.h"

namespace base {

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

char hexDigit(unsigned value, HexCase letters) {
    static constexpr char kLower[] = "0123456789abcdef";
    static constexpr char kUpper[] = "0123456789ABCDEF";
    // Only the low four bits count, so the index stays inside the table. toHex relies on this for
    // the low half: 0xAB & 15 is 11, "b".
    return (letters == HexCase::Upper ? kUpper : kLower)[value & 15];
}

std::string toHex(const void* data, size_t size, HexCase letters) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::string out(2 * size, '0');
    for (size_t i = 0; i < size; ++i) {
        out[2 * i] = hexDigit(bytes[i] >> 4, letters);
        out[2 * i + 1] = hexDigit(bytes[i], letters);
    }
    return out;
}

std::string toHex(std::string_view bytes, HexCase letters) {
    return toHex(bytes.data(), bytes.size(), letters);
}

}  // namespace base
