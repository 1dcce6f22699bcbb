#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quorb::backend {

// Paths of the database tree: "/" followed by keys separated by "/". Empty segments are dropped,
// so "tags//K/" is "/tags/K". Keys may not hold ".", "#", "$", "[", "]", "/" or control
// characters, nor be longer than kMaxKeyBytes, and are well-formed UTF-8; paths hold at most
// kMaxDepth keys.
namespace path {

inline constexpr size_t kMaxDepth = 32;
inline constexpr size_t kMaxKeyBytes = 768;

std::vector<std::string> split(const std::string& path);
std::string join(const std::vector<std::string>& keys);  // "/" for none
std::string normalize(const std::string& path);
std::string childPath(const std::string& parent, const std::string& child);
std::string parentPath(const std::string& path);  // "/" for the root and its children
std::string lastKey(const std::string& path);     // "" for the root

bool isValidKey(const std::string& key);
// Empty when the path can be written, else a message naming the refused key or the depth.
std::string validatePath(const std::string& path);

// The database's key order: keys that are 32-bit integers in canonical form ("0", "7", "-3",
// not "07") come first in numeric order, then every other key in byte order.
bool keyLess(const std::string& a, const std::string& b);
std::optional<int32_t> integerKey(const std::string& key);

}  // namespace path
}  // namespace quorb::backend
