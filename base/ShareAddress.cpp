/*
 * Joins the base and the encoded name with nothing between them, so the base has to bring its own
 * final slash.
 */
#include "base/ShareAddress.h"

#include "base/Percent.h"

namespace quorb {

std::string encodePathSegment(const std::string& text) { return base::percentEncode(text); }

std::string shareAddress(const std::string& baseAddress, const std::string& name) {
    return baseAddress + encodePathSegment(name);
}

std::string plainHttpForm(const std::string& address) {
    const std::string secure = "https://";
    // A text shorter than the prefix compares unequal and is returned whole.
    if (address.compare(0, secure.size(), secure) != 0) return address;
    return "http://" + address.substr(secure.size());
}

}  // namespace quorb
