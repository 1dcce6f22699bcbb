#pragma once

#include <string>

namespace quorb {

// Is a text an e-mail address, a phone number, a web address? Each test compiles its pattern
// (ECMAScript grammar, case-sensitive) anew and searches the text with it.
class ValidationHelper {
public:
    // The whole text is one mail address.
    static bool isMail(const std::string& text);
    // The whole text is a run of digits or plus signs followed by 3 to 15 digits or hyphens.
    static bool isPhone(const std::string& text);
    // The text contains a web address somewhere (the search is not anchored).
    static bool isURL(const std::string& text);
};

}  // namespace quorb
