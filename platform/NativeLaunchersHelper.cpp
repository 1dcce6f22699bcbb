#include "platform/NativeLaunchersHelper.h"

#include "platform/LinkAddress.h"
#include "platform/Regex.h"
#include "platform/StringHelper.h"

#include "engine/platform/HttpClient.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace quorb {

namespace {

struct Domains {
    std::mutex mutex;
    std::string twitter = "twitter.com";
    std::string instagram = "instagram.com";
};

Domains& domains() {
    static Domains d;
    return d;
}

// The domain as pattern text: every character but letters and digits escaped, so that the dots
// (and anything else a setting may hold) stand for themselves.
std::string escaped(const std::string& domain) {
    std::string out;
    for (char c : domain) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!plain) out += '\\';
        out += c;
    }
    return out;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isHandle(const std::string& text, bool dots) {
    if (text.empty()) return false;
    for (char c : text) {
        bool ok = isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
                  (dots && c == '.');
        if (!ok) return false;
    }
    return true;
}

// How a network's accounts are found in its links.
struct Network {
    std::string prefix;                 // the native scheme's address, before the account
    std::vector<std::string> hosts;     // the network's web hosts, the configured one first
    std::vector<std::string> reserved;  // first path pieces that name no account
    bool dots = false;                  // account names may hold "."
};

// The account of a link on one of the network's hosts (any letter case, with or without a
// scheme, "www.", "m." or "mobile."), cut at "/", "?" and "#", lower-cased; or a bare name
// ("SomeName", "@SomeName") as it is written. Anything else is no account: an address of another
// site, a post, a search or a list.
std::string accountOf(const Network& network, const std::string& url) {
    std::string hosts;
    for (const std::string& host : network.hosts)
        hosts += (hosts.empty() ? "" : "|") + escaped(StringHelper::asciiLower(host));
    const std::string pattern =
        "^(https?://)?((www|mobile|m)\\.)?(" + hosts + ")(/([^/?#]*))?([/?#]|$)";
    const std::string lower = StringHelper::asciiLower(url);
    Regex::Match match;
    if (Regex::shared(pattern)->search(lower, match)) {
        std::string account = match.str(6);
        if (!account.empty() && account[0] == '@') account.erase(0, 1);
        for (const std::string& word : network.reserved)
            if (account == word) return "";
        return isHandle(account, network.dots) ? account : "";
    }
    std::string name = url;
    if (!name.empty() && name[0] == '@') name.erase(0, 1);
    return isHandle(name, network.dots) ? name : "";
}

std::string withAccount(const Network& network, const std::string& url) {
    const std::string account = accountOf(network, url);
    return account.empty() ? url : network.prefix + account;
}

// A phone number as it is written ("+33 6 12 34 56 78", "(555) 123-4567", "+49 (0)30 1234567",
// no-break spaces, "+44 20 7946 0958 ext. 123"), as "+" and digits and the extension's digits;
// `number` is empty when the text is not a phone number.
struct DialNumber {
    std::string number;
    std::string extension;
};

DialNumber dialNumber(const std::string& text) {
    DialNumber dial;
    size_t i = 0;
    const size_t n = text.size();
    auto isBlank = [&](size_t at) {
        return text[at] == ' ' || (at + 1 < n && static_cast<unsigned char>(text[at]) == 0xC2 &&
                                   static_cast<unsigned char>(text[at + 1]) == 0xA0);
    };
    auto skipBlanks = [&] {
        while (i < n && isBlank(i)) i += text[i] == ' ' ? 1 : 2;
    };
    skipBlanks();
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
        } else if (isBlank(i)) {
            i += c == ' ' ? 1 : 2;
        } else {
            break;
        }
    }
    if (digits < 3) return dial;
    std::string rest = StringHelper::asciiLower(text.substr(i));
    if (!rest.empty()) {
        // Only an extension may follow the number.
        bool marked = false;
        for (const char* marker : {";ext=", "ext.", "ext", "x", "#", ","}) {
            if (rest.rfind(marker, 0) == 0) {
                rest.erase(0, std::char_traits<char>::length(marker));
                marked = true;
                break;
            }
        }
        size_t at = 0;
        while (at < rest.size() && (rest[at] == ' ' || rest.compare(at, 2, "\xC2\xA0") == 0))
            at += rest[at] == ' ' ? 1 : 2;
        rest.erase(0, at);
        if (!marked || rest.empty() || rest.size() > 6 ||
            !std::all_of(rest.begin(), rest.end(), isDigit))
            return dial;
        dial.extension = rest;
    }
    dial.number = number;
    return dial;
}

// The international number of a WhatsApp link, digits only as the app's parameters take it: a
// plain number, "wa.me/NUMBER" or a send address with "phone=NUMBER"; "" for anything else (a
// group invite, a channel, a catalogue, a message link).
std::string whatsappNumber(const std::string& url) {
    DialNumber dial = dialNumber(url);
    std::string number;
    if (!dial.number.empty() && dial.extension.empty()) {
        number = dial.number;
    } else {
        Regex::Match match;
        const std::string lower = StringHelper::asciiLower(url);
        if (Regex::shared(R"(^(https?://)?(www\.)?wa\.me/\+?([0-9]{3,})([/?#]|$))")
                ->search(lower, match)) {
            number = match.str(3);
        } else if (
            Regex::shared(
                R"(^(https?://)?((api|web|www)\.)?whatsapp\.com/send/?\?([^#]*&)?phone=(%2b|\+)?([0-9]{3,})(&|#|$))")
                ->search(lower, match)) {
            number = match.str(6);
        }
    }
    number.erase(std::remove(number.begin(), number.end(), '+'), number.end());
    return number;
}

const std::vector<std::string> kTwitterReserved = {
    "i",        "intent",        "home",  "hashtag", "search",  "share", "settings", "explore",
    "messages", "notifications", "login", "signup",  "compose", "tos",   "privacy"};
const std::vector<std::string> kInstagramReserved = {"p",       "reel",    "reels",    "tv",
                                                     "stories", "explore", "accounts", "direct",
                                                     "about",   "legal",   "developer"};

}  // namespace

void NativeLaunchersHelper::setWebDomains(const std::string& twitterDomain,
                                          const std::string& instagramDomain) {
    std::lock_guard lock(domains().mutex);
    domains().twitter = twitterDomain;
    domains().instagram = instagramDomain;
}

std::string NativeLaunchersHelper::twitterDomain() {
    std::lock_guard lock(domains().mutex);
    return domains().twitter;
}

std::string NativeLaunchersHelper::instagramDomain() {
    std::lock_guard lock(domains().mutex);
    return domains().instagram;
}

void NativeLaunchersHelper::getNativeLauncher(const std::string& network, const std::string& url,
                                              const LauncherCallback& callback) {
    std::string address;
    if (network == "twitter") {
        address = withAccount({"twitter://user?screen_name=",
                               {twitterDomain(), "twitter.com", "x.com"},
                               kTwitterReserved,
                               false},
                              url);
    } else if (network == "whatsapp") {
        const std::string number = whatsappNumber(url);
        address = number.empty() ? url
                                 : "whatsapp://send?text=Hello From Quorb!&phone=" + number +
                                       "&abid=" + number;
    } else if (network == "instagram") {
        address = withAccount({"instagram://user?username=",
                               {instagramDomain(), "instagram.com", "instagr.am"},
                               kInstagramReserved,
                               true},
                              url);
    } else if (network == "mail" || network == "gmail") {
        address = LinkAddress::hasScheme(url) ? url : "mailto:" + url;
    } else if (network == "phone") {
        if (LinkAddress::hasScheme(url)) {
            address = url;
        } else {
            DialNumber dial = dialNumber(url);
            if (dial.number.empty()) {
                address = "tel:" + url;
            } else {
                address =
                    "tel:" + dial.number + (dial.extension.empty() ? "" : "," + dial.extension);
            }
        }
    } else {
        address = url;
    }
    if (callback) callback(address);
}

void NativeLaunchersHelper::performHttpRequest(
    const std::string& url, const engine::HttpRequest::ResponseCallback& callback) {
    // The request is autoreleased; the client keeps it until its handler has run.
    engine::HttpRequest* request = engine::HttpRequest::create();
    request->setRequestType(engine::HttpRequest::Type::Get);
    request->setUrl(url);
    request->setHeaders(
        {"User-Agent: Mozilla/5.0 (Windows NT 6.1; WOW64; rv:40.0) Gecko/20100101 Firefox/40.1"});
    request->setResponseCallback(callback);
    engine::HttpClient::getInstance()->send(request);
}

}  // namespace quorb
