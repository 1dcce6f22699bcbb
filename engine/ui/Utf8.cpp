/*
 * Steps through UTF-8 by its continuation bytes without validating it, so broken text still gets a
 * count and a cut position.
 */
#include "engine/ui/Utf8.h"

namespace engine::ui {

namespace {
bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Bytes of the character starting at i (clamped to the text).
size_t charBytes(const std::string& text, size_t i) {
    // Starts at 1 so that callers' loops advance on any byte, and stops at 4, the longest UTF-8
    // sequence.
    size_t n = 1;
    while (i + n < text.size() && isContinuation(static_cast<unsigned char>(text[i + n])) && n < 4)
        ++n;
    return n;
}
}  // namespace

size_t utf8Length(const std::string& text) {
    size_t count = 0;
    for (size_t i = 0; i < text.size(); i += charBytes(text, i)) ++count;
    return count;
}

size_t utf8PrefixBytes(const std::string& text, size_t count) {
    size_t i = 0;
    for (size_t c = 0; c < count && i < text.size(); ++c) i += charBytes(text, i);
    return i;
}

bool utf8PopBack(std::string& text) {
    if (text.empty()) return false;
    // Walks back over at most three continuation bytes to the lead byte: "aé" is 3 bytes, and the
    // cut falls at index 1.
    size_t i = text.size() - 1;
    size_t steps = 0;
    while (i > 0 && isContinuation(static_cast<unsigned char>(text[i])) && steps < 3) {
        --i;
        ++steps;
    }
    text.erase(i);
    return true;
}

}  // namespace engine::ui
