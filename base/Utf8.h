#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// UTF-8 texts as people read them: characters, cuts that never split one, validation, and the
// conversions to and from UTF-16.
//
// A character is a lead byte with the continuation bytes it calls for (as many of them as are
// there). Any other byte, a stray continuation byte or one that no UTF-8 text holds, is a
// character by itself, so every text, valid or not, is a run of whole characters.
namespace base {

// The byte length of the character that starts at `at` (0 at or past the end).
size_t utf8CharBytes(std::string_view text, size_t at);
// The number of characters.
size_t utf8Length(std::string_view text);
// The byte length of the first `count` characters (the whole text when it holds fewer).
size_t utf8PrefixBytes(std::string_view text, size_t count);
// The longest prefix of at most `maxBytes` bytes that ends on a character boundary.
std::string_view utf8PrefixWithin(std::string_view text, size_t maxBytes);
// Removes the last character; false when the text is empty.
bool utf8PopBack(std::string& text);

// Well-formed UTF-8: no stray or missing continuation bytes, no overlong forms, no surrogates,
// nothing beyond U+10FFFF.
bool isValidUtf8(std::string_view text);

// To and from UTF-16 (the JVM's strings). A malformed sequence becomes one U+FFFD, as does an
// unpaired surrogate the other way.
std::u16string utf8ToUtf16(std::string_view utf8);
std::string utf16ToUtf8(std::u16string_view utf16);

// The text with its ASCII letters in upper (lower) case; every other byte as it was, so letters
// beyond ASCII are kept unchanged, whatever the process's locale.
std::string asciiUpper(std::string text);
std::string asciiLower(std::string text);

}  // namespace base
