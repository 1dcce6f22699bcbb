#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorb::services {

// Bytes from the kernel's random source (getrandom).
std::vector<uint8_t> randomBytes(size_t count);
// `bytes` random bytes as lower-case hexadecimal text.
std::string randomHex(size_t bytes);
// 28 random letters and digits, the form of the sign-in service's user ids.
std::string randomUid();
// SHA-256 of the text, as lower-case hexadecimal.
std::string sha256Hex(const std::string& text);

}  // namespace quorb::services
