#include "backend/contract/DatabasePath.h"

#include "base/Utf8.h"

#include <charconv>
#include <cstdint>

namespace quorb::backend::path {

std::vector<std::string> split(const std::string& path) {
    std::vector<std::string> keys;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) keys.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return keys;
}

std::string join(const std::vector<std::string>& keys) {
    if (keys.empty()) return "/";
    std::string out;
    for (const auto& key : keys) {
        out += '/';
        out += key;
    }
    return out;
}

std::string normalize(const std::string& p) { return join(split(p)); }

std::string childPath(const std::string& parent, const std::string& child) {
    return normalize(parent + "/" + child);
}

std::string parentPath(const std::string& p) {
    auto keys = split(p);
    if (!keys.empty()) keys.pop_back();
    return join(keys);
}

std::string lastKey(const std::string& p) {
    auto keys = split(p);
    return keys.empty() ? std::string() : keys.back();
}

bool isValidKey(const std::string& key) {
    if (key.empty() || key.size() > kMaxKeyBytes || !base::isValidUtf8(key)) return false;
    for (unsigned char c : key) {
        if (c < 0x20 || c == 0x7f) return false;
        switch (c) {
            case '.':
            case '#':
            case '$':
            case '[':
            case ']':
            case '/':
                return false;
            default:
                break;
        }
    }
    return true;
}

std::string validatePath(const std::string& p) {
    auto keys = split(p);
    if (keys.size() > kMaxDepth) {
        return "path is deeper than " + std::to_string(kMaxDepth) + " keys";
    }
    for (const auto& key : keys) {
        if (!isValidKey(key))
            return "refused key in path: keys are UTF-8 without . # $ [ ] or controls";
    }
    return {};
}

std::optional<int32_t> integerKey(const std::string& key) {
    if (key.empty() || key.size() > 11) return std::nullopt;
    size_t digits = key[0] == '-' ? 1 : 0;
    if (digits == key.size()) return std::nullopt;
    if (key[digits] == '0' && key.size() > digits + 1) return std::nullopt;  // leading zero
    if (key == "-0") return std::nullopt;
    int32_t value = 0;
    auto [ptr, ec] = std::from_chars(key.data(), key.data() + key.size(), value);
    if (ec != std::errc() || ptr != key.data() + key.size()) return std::nullopt;
    return value;
}

bool keyLess(const std::string& a, const std::string& b) {
    auto ia = integerKey(a);
    auto ib = integerKey(b);
    if (ia && ib) return *ia < *ib;
    if (ia != std::nullopt) return true;
    if (ib != std::nullopt) return false;
    return a < b;
}

}  // namespace quorb::backend::path
