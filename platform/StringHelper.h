#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorb {

// Joining and splitting of texts, and the short display form of counters.
class StringHelper {
public:
    // The strings concatenated in order, with nothing between them.
    static std::string combine(const std::vector<std::string>& strings);

    // The non-empty pieces of `text` between occurrences of `delimiter`. Empty pieces (two
    // delimiters in a row, a leading or a trailing one) are dropped, so "" gives no piece. An
    // empty delimiter cuts nothing: the whole text is the one piece.
    static std::vector<std::string> split(const std::string& text, const std::string& delimiter);

    // The decimal integers at the start of `text`, each optionally followed by one comma. White
    // space before a number is skipped; reading stops quietly at the first text that is not a
    // number (or does not fit 32 bits). The separator is always the comma; `delimiter` is kept for
    // the callers' symmetry with split.
    static std::vector<int32_t> splitInt(const std::string& text, const std::string& delimiter);

    // Counters as people read them: 999, 1.23K, 12.3K, 1M, 1.5M, 2.15B.
    static std::string formatNumber(int32_t n);

    // The longest prefix of `text` of at most `maxBytes` bytes that ends on a UTF-8 character
    // boundary: a text cut by bytes never shows half a character. Bytes that are not valid UTF-8
    // count as one character each.
    static std::string prefixBytes(const std::string& text, size_t maxBytes);

    // A tag name as a small badge or a list shows it: a name longer than 8 bytes becomes its
    // whole characters within the first 7 bytes followed by "..".
    static constexpr size_t kShortNameBytes = 7;
    static std::string shortName(const std::string& name);

    // The text with its ASCII letters in upper (lower) case; every other byte as it was, so
    // UTF-8 letters beyond ASCII are kept unchanged.
    static std::string asciiUpper(std::string text);
    static std::string asciiLower(std::string text);
};

}  // namespace quorb
