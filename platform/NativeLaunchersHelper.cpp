#include "platform/NativeLaunchersHelper.h"

#include "base/LinkAddress.h"
#include "base/LinkGuess.h"
#include "base/Regex.h"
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
    for (const std::string& host : network.hosts) {
        if (!host.empty())
            hosts += (hosts.empty() ? "" : "|") + escaped(StringHelper::asciiLower(host));
    }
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

// The international number of a WhatsApp link, digits only as the app's parameters take it: a
// plain number, "wa.me/NUMBER" or a send address with "phone=NUMBER"; "" for anything else (a
// group invite, a channel, a catalogue, a message link).
std::string whatsappNumber(const std::string& url) {
    LinkGuess::Phone dial = LinkGuess::phone(url);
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
            LinkGuess::Phone dial = LinkGuess::phone(url);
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
