#pragma once

#include <optional>
#include <string>
#include <string_view>

// Base64 (RFC 4648) through OpenSSL's encoder.
namespace base {

// Standard alphabet with "=" padding.
std::string base64Encode(std::string_view bytes);
// Standard alphabet; blanks and line breaks are skipped, padding is required at the end;
// nullopt for any other character or a cut-off group.
std::optional<std::string> base64Decode(std::string_view text);

// The address- and file-safe alphabet ("-" and "_"), without padding, as in signed tokens.
std::string base64UrlEncode(std::string_view bytes);
// The same alphabet, padding optional; nullopt for any other character or an impossible length.
std::optional<std::string> base64UrlDecode(std::string_view text);

}  // namespace base
