#pragma once

#include <cstddef>
#include <string>

namespace engine::ui {

// Characters (code points) of UTF-8 text; a stray continuation byte counts as its own character.
size_t utf8Length(const std::string& text);
// The byte length of the first `count` characters.
size_t utf8PrefixBytes(const std::string& text, size_t count);
// Removes the last character; false when the text is empty.
bool utf8PopBack(std::string& text);

}  // namespace engine::ui
