/*
 * Walks byte strings one character at a time, under two readings of the bytes. Counting, cutting
 * and popping step with utf8CharBytes, which looks only at the lead's range and the continuation
 * bytes after it, so it takes any input. Validation and conversion step with decodeAt, which also
 * refuses overlong forms, surrogates and values past U+10FFFF. The two can divide bad input
 * differently: C0 80 is one character to utf8Length but becomes two U+FFFD in utf8ToUtf16. Inside
 * the text both step by at least one byte, so the loops end.
 */
#include "base/Utf8.h"

namespace base {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// How many bytes a character that starts with `lead` has; 1 for a byte that starts none.
size_t calledFor(unsigned char lead) {
    if (lead >= 0xC0 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF7) return 4;
    return 1;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void appendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        // U+1F600 less 0x10000 is 0xF600: its top ten bits, 0x3D, give D83D and its low ten,
        // 0x200, give DE00.
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
}

// The code point of the well-formed sequence at `at`, with its length in `length`; nullopt-like
// (-1) when the bytes there are not one, `length` then being the bytes the bad sequence spans
// (the byte that broke it starts afresh).
int32_t decodeAt(std::string_view text, size_t at, size_t& length) {
    // Read without a bounds check: `at` must lie inside the text, as both callers' loop conditions
    // ensure.
    const auto lead = static_cast<unsigned char>(text[at]);
    char32_t c = 0, minimum = 0;
    size_t want = 0;
    if (lead < 0x80) {
        length = 1;
        return lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        // `minimum` is the smallest value that needs this many bytes. E0 80 80 has the right shape
        // for three, but decodes to 0, under 0x800, and is refused at the end.
        want = 2, c = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        want = 3, c = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        want = 4, c = lead & 0x07, minimum = 0x10000;
    } else {
        length = 1;
        return -1;
    }
    size_t j = 1;
    for (; j < want && at + j < text.size(); ++j) {
        const auto next = static_cast<unsigned char>(text[at + j]);
        if (!isContinuation(next)) break;
        c = (c << 6) | (next & 0x3F);
    }
    // For E2 82 41 the loop stops at 41 with a length of 2, so the caller resumes there and keeps
    // the letter A.
    length = j;
    if (j < want || c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return -1;
    return static_cast<int32_t>(c);
}

}  // namespace

size_t utf8CharBytes(std::string_view text, size_t at) {
    if (at >= text.size()) return 0;
    const size_t want = calledFor(static_cast<unsigned char>(text[at]));
    size_t n = 1;
    while (n < want && at + n < text.size() &&
           isContinuation(static_cast<unsigned char>(text[at + n])))
        ++n;
    return n;
}

size_t utf8Length(std::string_view text) {
    size_t count = 0;
    for (size_t i = 0; i < text.size(); i += utf8CharBytes(text, i)) ++count;
    return count;
}

size_t utf8PrefixBytes(std::string_view text, size_t count) {
    size_t i = 0;
    for (size_t c = 0; c < count && i < text.size(); ++c) i += utf8CharBytes(text, i);
    return i;
}

std::string_view utf8PrefixWithin(std::string_view text, size_t maxBytes) {
    size_t end = 0;
    while (end < text.size()) {
        const size_t next = end + utf8CharBytes(text, end);
        // A character that would cross the limit is left out whole: C3 A9 with a limit of 1 gives
        // an empty prefix.
        if (next > maxBytes) break;
        end = next;
    }
    return text.substr(0, end);
}

bool utf8PopBack(std::string& text) {
    if (text.empty()) return false;
    // Scans from the front because a character's extent depends on its lead byte: C3 A9 80 loses
    // only the stray 80, not the letter before it.
    size_t last = 0;
    for (size_t i = 0; i < text.size(); i += utf8CharBytes(text, i)) last = i;
    text.erase(last);
    return true;
}

bool isValidUtf8(std::string_view text) {
    for (size_t i = 0, n = 0; i < text.size(); i += n)
        if (decodeAt(text, i, n) < 0) return false;
    return true;
}

std::u16string utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    // Enough for any input: one to three bytes give one unit, and four give at most two.
    out.reserve(utf8.size());
    for (size_t i = 0, n = 0; i < utf8.size(); i += n) {
        const int32_t c = decodeAt(utf8, i, n);
        appendUtf16(out, c < 0 ? kReplacement : static_cast<char32_t>(c));
    }
    return out;
}

std::string utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size(); ++i) {
        char32_t c = utf16[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            // Steps over the low half, which would otherwise be read again as unpaired and add a
            // U+FFFD.
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacement;
        }
        appendUtf8(out, c);
    }
    return out;
}

std::string asciiUpper(std::string text) {
    // Bytes of multi-byte characters lie outside a to z, so they pass through whether char is
    // signed or not.
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::string asciiLower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace base
