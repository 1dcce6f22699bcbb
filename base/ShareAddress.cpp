#include "base/ShareAddress.h"

namespace quorb {

std::string encodePathSegment(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                                byte == '_' || byte == '~';
        if (unreserved) {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        }
    }
    return out;
}

std::string shareAddress(const std::string& baseAddress, const std::string& name) {
    return baseAddress + encodePathSegment(name);
}

std::string plainHttpForm(const std::string& address) {
    const std::string secure = "https://";
    if (address.compare(0, secure.size(), secure) != 0) return address;
    return "http://" + address.substr(secure.size());
}

}  // namespace quorb
