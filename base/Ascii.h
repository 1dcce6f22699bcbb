#pragma once

#include <string>

namespace quorb {

// The text with its ASCII letters in lower case; every other byte (UTF-8 included) kept.
inline std::string asciiLower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// The text with its ASCII letters in upper case; every other byte kept.
inline std::string asciiUpper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

}  // namespace quorb
