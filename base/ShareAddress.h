#pragma once

#include <string>

namespace quorb {

// The public web address of a tag, as the app and the hosts both build it from the tag's name:
// the site's address (ending in "/") followed by the name as one path segment. The name is
// percent-encoded byte by byte (UTF-8, upper-case hexadecimal) except the unreserved characters,
// ASCII letters, digits and "-._~", so a name holding "#", "?", "/", "%", a space or a letter
// beyond ASCII still leads to that tag.
std::string shareAddress(const std::string& baseAddress, const std::string& name);

// `text` percent-encoded as one path segment of an address, as above.
std::string encodePathSegment(const std::string& text);

// The address as a person reads it: "https://" at the front becomes "http://"; any other address
// is given back as it is.
std::string plainHttpForm(const std::string& address);

}  // namespace quorb
