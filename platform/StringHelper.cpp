/*
 * Joins, splits and shortens byte strings and turns counters into short labels. The functions
 * share no state, so calls need no particular order. Shortening goes through prefixBytes, which
 * leaves the cut to base::utf8PrefixWithin. formatNumber picks a unit and threeDigits does the
 * rounding, so the limits in the first must fit the rounding in the second.
 */
#include "platform/StringHelper.h"

#include "base/Utf8.h"

#include <charconv>
#include <limits>
#include <utility>

namespace quorb {

namespace {

// `value` in general notation with 3 significant digits, trailing zeros and a trailing point
// dropped, with "." as the decimal point whatever the process's locale.
std::string threeDigits(double value) {
    char buffer[32];
    auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 3);
    // to_chars writes no terminating zero, so result.ptr marks the end. With 3 digits even the
    // longest exponent form fits the buffer. A value that rounds to 1000 would come out as
    // "1e+03".
    return std::string(buffer, result.ptr);
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

std::string StringHelper::combine(const std::vector<std::string>& strings) {
    std::string result;
    for (const auto& s : strings) result += s;
    return result;
}

std::vector<std::string> StringHelper::split(const std::string& text,
                                             const std::string& delimiter) {
    std::vector<std::string> pieces;
    if (delimiter.empty()) {
        // Searching for an empty delimiter finds it everywhere and never moves on.
        if (!text.empty()) pieces.push_back(text);
        return pieces;
    }
    size_t start = 0;
    size_t found = 0;
    do {
        found = text.find(delimiter, start);
        // A missing delimiter counts as one at the end of the text, so the tail becomes the last
        // piece and the loop ends.
        if (found == std::string::npos) found = text.size();
        if (found > start) pieces.push_back(text.substr(start, found - start));
        start = found + delimiter.size();
    } while (found < text.size() && start < text.size());
    return pieces;
}

std::vector<int32_t> StringHelper::splitInt(const std::string& text, const std::string&) {
    std::vector<int32_t> numbers;
    size_t i = 0;
    const size_t n = text.size();
    while (true) {
        while (i < n && isBlank(text[i])) ++i;
        bool negative = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) {
            negative = text[i] == '-';
            ++i;
        }
        if (i >= n || text[i] < '0' || text[i] > '9') break;
        // Magnitudes up to 2^31 fit (the most negative number); anything larger ends the reading.
        int64_t magnitude = 0;
        bool overflow = false;
        while (i < n && text[i] >= '0' && text[i] <= '9') {
            magnitude = magnitude * 10 + (text[i] - '0');
            // Clamping at 2^31 keeps a long run of digits from overflowing the 64-bit magnitude.
            if (magnitude > int64_t(std::numeric_limits<int32_t>::max()) + 1)
                overflow = true, magnitude = int64_t(std::numeric_limits<int32_t>::max()) + 1;
            ++i;
        }
        int64_t value = negative ? -magnitude : magnitude;
        // The flag is needed besides the range test: -2147483649 is clamped to 2^31 and, negated,
        // would pass as -2147483648.
        if (overflow || value > std::numeric_limits<int32_t>::max()) break;
        numbers.push_back(static_cast<int32_t>(value));
        // Only a comma directly after the digits is taken: "1,,2" and "1 ,2" both give just 1,
        // while "1 2" gives 1 and 2.
        if (i < n && text[i] == ',') ++i;
    }
    return numbers;
}

std::string StringHelper::prefixBytes(const std::string& text, size_t maxBytes) {
    return std::string(base::utf8PrefixWithin(text, maxBytes));
}

std::string StringHelper::shortName(const std::string& name) {
    // An 8-byte name stays whole, since 7 bytes plus ".." would be longer than the name itself.
    if (name.size() <= kShortNameBytes + 1) return name;
    return prefixBytes(name, kShortNameBytes) + "..";
}

std::string StringHelper::asciiUpper(std::string text) { return base::asciiUpper(std::move(text)); }

std::string StringHelper::asciiLower(std::string text) { return base::asciiLower(std::move(text)); }

std::string StringHelper::formatNumber(int32_t n) {
    // Negative numbers also leave here, written out in full.
    if (n < 1000) return std::to_string(n);
    // 999499 gives "999K"; from 999500 on, three digits would round up to 1000, so the next line
    // answers "1M".
    if (n <= 999'499) return threeDigits(n / 1000.0) + "K";
    if (n <= 999'999) return "1M";
    if (n <= 999'499'999) return threeDigits(n / 1000000.0) + "M";
    // Past 999.499 millions the millions would round up to 1000: count in thousands of millions.
    if (n <= 999'999'999) return "1B";
    return threeDigits(n / 1000000000.0) + "B";
}

}  // namespace quorb
