/*
 * Tests a text against one of three fixed patterns; a pattern that does not compile or a search
 * that runs into its limits gives false, just like a text that does not match.
 */
#include "platform/ValidationHelper.h"

#include "platform/Regex.h"

namespace quorb {

namespace {

// Every backslash belongs to the pattern (raw literals).
constexpr const char* kMailPattern =
    R"re(^(([^<>()\[\]\\.,;:\s@\"]+(\.[^<>()\[\]\\.,;:\s@\"]+)*)|(\".+\"))@((\[[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3})|(([a-zA-Z\-0-9]+\.)+[a-zA-Z]{2,}))$)re";

// Both parts accept digits, so the first gives some back: "1234" matches as "1" and "234", and
// four characters is the minimum.
constexpr const char* kPhonePattern = R"re(^[0-9\+]{1,}[0-9\-]{3,15}$)re";

constexpr const char* kURLPattern =
    R"re(\b((ftp|https?)://[-\w]+(\.\w[-\w]*)+|(?:[a-zA-Z0-9](?:[-a-z-A-Z0-9]*[a-zA-Z0-9])?\.)+(?:com\b|edu\b|biz\b|gov\b|in(?:t|fo)\b|mil\b|net\b|org\b|[a-z][a-z]\b))(\:\d+)?(/[^.!,?;'<>()\[\]{}\s\x7F-\xFF]*(?:[.!,?]+[^.!,?;'<>()\[\]{}\s\x7F-\xFF]+)*)?)re";

}  // namespace

bool ValidationHelper::isMail(const std::string& text) { return Regex::search(kMailPattern, text); }

bool ValidationHelper::isPhone(const std::string& text) {
    return Regex::search(kPhonePattern, text);
}

bool ValidationHelper::isURL(const std::string& text) { return Regex::search(kURLPattern, text); }

}  // namespace quorb
