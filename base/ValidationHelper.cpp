/*
 * Hands each text with its pattern to Regex's one-shot search, which accepts a match anywhere, so
 * it is the ^ and $ in the mail and phone patterns that make those two tests cover the whole text.
 */
#include "base/ValidationHelper.h"

#include "base/Regex.h"

namespace quorb {

// Every backslash belongs to the pattern (raw literals).
const char* const ValidationHelper::kMailPattern =
    R"re(^(([^<>()\[\]\\.,;:\s@\"]+(\.[^<>()\[\]\\.,;:\s@\"]+)*)|(\".+\"))@((\[[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3})|(([a-zA-Z\-0-9]+\.)+[a-zA-Z]{2,}))$)re";

// The shortest match has four characters, such as +123; the first run has no upper bound.
const char* const ValidationHelper::kPhonePattern = R"re(^[0-9\+]{1,}[0-9\-]{3,15}$)re";

// The scheme is optional: "see example.com now" matches at example.com.
const char* const ValidationHelper::kURLPattern =
    R"re(\b((ftp|https?)://[-\w]+(\.\w[-\w]*)+|(?:[a-zA-Z0-9](?:[-a-z-A-Z0-9]*[a-zA-Z0-9])?\.)+(?:com\b|edu\b|biz\b|gov\b|in(?:t|fo)\b|mil\b|net\b|org\b|[a-z][a-z]\b))(\:\d+)?(/[^.!,?;'<>()\[\]{}\s\x7F-\xFF]*(?:[.!,?]+[^.!,?;'<>()\[\]{}\s\x7F-\xFF]+)*)?)re";

bool ValidationHelper::isMail(const std::string& text) { return Regex::search(kMailPattern, text); }

bool ValidationHelper::isPhone(const std::string& text) {
    return Regex::search(kPhonePattern, text);
}

bool ValidationHelper::isURL(const std::string& text) { return Regex::search(kURLPattern, text); }

}  // namespace quorb
