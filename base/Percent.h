#pragma once

#include <optional>
#include <string>
#include <string_view>

// Percent-encoding of address parts: every byte as "%" and two upper-case hexadecimal digits,
// except the unreserved characters (ASCII letters, digits and "-._~") and those the caller keeps.
namespace base {

// `text` encoded byte by byte; the bytes in `alsoKept` (for example "/" for a whole path) are
// left as they are, like the unreserved ones.
std::string percentEncode(std::string_view text, std::string_view alsoKept = {});
// The bytes an encoded text stands for ("%2F" gives "/"); nullopt when a "%" is not followed by
// two hexadecimal digits.
std::optional<std::string> percentDecode(std::string_view text);
// The same, but a "%" that starts no escape is kept as it is, as lenient readers of addresses
// (mail programs, browsers) take it.
std::string percentDecodeLenient(std::string_view text);

}  // namespace base
