#pragma once

#include <optional>
#include <string>

namespace quorb::services {

// The bytes a percent-encoded text stands for ("%2F" → "/"); nullopt when a "%" is not followed
// by two hexadecimal digits. Object names in download addresses travel this way.
std::optional<std::string> percentDecode(const std::string& text);

}  // namespace quorb::services
