#pragma once

#include <string>

namespace quorb {

// Is a text an e-mail address, a phone number, a web address? Each test searches the text with its
// pattern (ECMAScript grammar, case-sensitive), compiled once for the process (Regex::shared): no
// call depends on another.
class ValidationHelper {
public:
    // The patterns, byte for byte (every backslash belongs to the pattern).
    static const char* const kMailPattern;
    static const char* const kPhonePattern;
    static const char* const kURLPattern;

    // The whole text is one mail address.
    static bool isMail(const std::string& text);
    // The whole text is a run of digits or plus signs followed by 3 to 15 digits or hyphens.
    static bool isPhone(const std::string& text);
    // The text contains a web address somewhere (the search is not anchored).
    static bool isURL(const std::string& text);
};

}  // namespace quorb
