#include "base/LinkGuess.h"

#include "base/LinkAddress.h"
#include "base/Regex.h"
#include "base/Utf8.h"
#include "base/ValidationHelper.h"

#include <algorithm>
#include <array>

namespace quorb {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The length of the white space that starts at `at`, 0 when there is none.
size_t spaceAt(const std::string& text, size_t at) {
    static const std::array<const char*, 6> kWide = {
        "\xC2\xA0",      // no-break space
        "\xE2\x80\xAF",  // narrow no-break space
        "\xE2\x80\x87",  // figure space
        "\xE2\x80\x8B",  // zero-width space
        "\xE2\x81\xA0",  // word joiner
        "\xEF\xBB\xBF",  // byte-order mark
    };
    if (at >= text.size()) return 0;
    char c = text[at];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') return 1;
    for (const char* wide : kWide) {
        size_t n = std::char_traits<char>::length(wide);
        if (text.compare(at, n, wide) == 0) return n;
    }
    return 0;
}

// The same, for white space that ends just before `end`.
size_t spaceBefore(const std::string& text, size_t end) {
    for (size_t n = 1; n <= 3 && n <= end; ++n)
        if (spaceAt(text, end - n) == n) return n;
    return 0;
}

bool startsWithNoCase(const std::string& text, const char* prefix) {
    size_t n = std::char_traits<char>::length(prefix);
    return text.size() >= n && base::asciiLower(text.substr(0, n)) == prefix;
}

// The text without the white space and the full stops at its end ("hello@luna.fr." at the end of
// a sentence) and at its start, around it and around what a "Name <address>" form holds.
std::string withoutSpacesAndDots(const std::string& text) {
    std::string out = LinkGuess::trim(text);
    size_t end = out.size();
    while (end > 0) {
        if (out[end - 1] == '.') {
            --end;
        } else if (size_t n = spaceBefore(out, end)) {
            end -= n;
        } else {
            break;
        }
    }
    out.resize(end);
    return out;
}

std::string clean(const std::string& typed) {
    std::string text = withoutSpacesAndDots(typed);
    if (!text.empty() && text.back() == '>') {
        size_t open = text.rfind('<');
        if (open != std::string::npos)
            text = withoutSpacesAndDots(text.substr(open + 1, text.size() - open - 2));
    }
    return text;
}

std::string written(const LinkGuess::Phone& phone) {
    return phone.extension.empty() ? phone.number : phone.number + " ext. " + phone.extension;
}

}  // namespace

std::string LinkGuess::trim(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (size_t n = spaceAt(text, begin)) begin += n;
    while (end > begin) {
        size_t n = spaceBefore(text, end);
        if (n == 0) break;
        end -= n;
    }
    return text.substr(begin, end - begin);
}

LinkGuess::Phone LinkGuess::phone(const std::string& text) {
    Phone phone;
    size_t i = 0;
    const size_t n = text.size();
    while (size_t s = spaceAt(text, i)) i += s;
    std::string number;
    if (i < n && text[i] == '+') number += text[i++];
    size_t digits = 0;
    while (i < n) {
        char c = text[i];
        if (isDigit(c)) {
            number += c;
            ++digits;
            ++i;
        } else if (c == '(' && text.compare(i, 3, "(0)") == 0 && number.size() > 1 &&
                   number[0] == '+') {
            i += 3;  // the trunk prefix written beside a country code is not dialled
        } else if (c == '.' || c == '-' || c == '(' || c == ')' || c == '/') {
            ++i;
        } else if (size_t s = spaceAt(text, i)) {
            i += s;
        } else {
            break;
        }
    }
    if (digits < 3) return phone;
    std::string rest = base::asciiLower(trim(text.substr(i)));
    if (!rest.empty()) {
        // Only an extension may follow the number.
        bool marked = false;
        for (const char* marker : {";ext=", "ext.", "ext", "x", "#", ","}) {
            if (rest.rfind(marker, 0) == 0) {
                rest = trim(rest.substr(std::char_traits<char>::length(marker)));
                marked = true;
                break;
            }
        }
        if (!marked || rest.empty() || rest.size() > 6 ||
            !std::all_of(rest.begin(), rest.end(), isDigit))
            return phone;
        phone.extension = rest;
    }
    phone.number = number;
    return phone;
}

bool LinkGuess::isPhoneNumber(const std::string& text) {
    const Phone found = phone(text);
    return std::count_if(found.number.begin(), found.number.end(), isDigit) >= 4;
}

LinkGuess LinkGuess::of(const std::string& typed) {
    LinkGuess guess;
    std::string text = clean(typed);

    // A scheme that names the kind of link.
    if (startsWithNoCase(text, "mailto:")) {
        std::string address = trim(text.substr(7));
        bool plain = address.find('?') == std::string::npos && ValidationHelper::isMail(address);
        guess.text = plain ? address : "mailto:" + address;
        guess.filter = "mail";
        guess.detect = true;
        return guess;
    }
    if (startsWithNoCase(text, "tel:")) {
        std::string number = trim(text.substr(4));
        Phone phone = LinkGuess::phone(number);
        guess.text = phone.number.empty() ? number : written(phone);
        guess.filter = "phone";
        guess.detect = true;
        return guess;
    }
    if (startsWithNoCase(text, "sms:") || startsWithNoCase(text, "smsto:")) {
        std::string rest = text.substr(text.find(':') + 1);
        if (rest.rfind("//", 0) == 0) rest.erase(0, 2);
        size_t end = rest.find_first_of("?&;");
        Phone phone = LinkGuess::phone(rest.substr(0, end));
        std::string tail = end == std::string::npos ? "" : rest.substr(end);
        guess.text =
            "sms:" +
            (phone.number.empty() || !phone.extension.empty() ? rest : phone.number + tail);
        guess.filter = "phone";
        guess.detect = true;
        return guess;
    }

    if (isPhoneNumber(text)) {
        guess.text = written(LinkGuess::phone(text));
        guess.filter = "phone";
        return guess;
    }
    guess.text = text;
    const std::string lower = base::asciiLower(text);
    if (LinkAddress::hasScheme(text) || ValidationHelper::isURL(lower) ||
        Regex::search(R"(^[a-z0-9-]+(\.[a-z0-9-]+)+[/?#])", lower)) {
        // A web or app address (a mail address with a known domain ending among them), or a
        // host the web-address check does not know followed by a path ("strava.app.link/...",
        // "signal.group/#...").
        guess.detect = true;
    } else if (ValidationHelper::isMail(text)) {
        guess.filter = "mail";
    } else {
        guess.filter = "profile";
    }
    return guess;
}

}  // namespace quorb
