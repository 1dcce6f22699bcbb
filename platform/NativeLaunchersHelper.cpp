#include "platform/NativeLaunchersHelper.h"

#include "platform/Regex.h"

#include "engine/platform/HttpClient.h"

#include <mutex>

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

std::string asciiLower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The scheme prefix followed by the account name found in the url, or by the url itself when
// the url holds no address on the domain.
std::string withAccount(const std::string& prefix, const std::string& domain,
                        const std::string& url) {
    // NOTE: the class holds the range "*-_", so the account also takes "/", "?", ":" and "=".
    const std::string pattern = R"(((https|http)?:\/\/(www\.)?)?)" + escaped(domain) +
                                R"(\/([a-z_+A-Z0-9.,!@#$%^&*-_=+]*))";
    Regex::Match match;
    if (!Regex::shared(pattern)->search(asciiLower(url), match)) return prefix + url;
    std::string account = match.str(4);
    size_t slash = account.find('/');
    if (slash != std::string::npos) account.resize(slash);
    return prefix + account;
}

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
    if (network == "twitter")
        address = withAccount("twitter://user?screen_name=", twitterDomain(), url);
    else if (network == "whatsapp")
        address = "whatsapp://send?text=Hello From Quorb!&phone=" + url + "&abid=" + url;
    else if (network == "instagram")
        address = withAccount("instagram://user?username=", instagramDomain(), url);
    else if (network == "mail" || network == "gmail")
        address = "mailto:" + url;
    else if (network == "phone")
        address = "tel:" + url;
    else
        address = url;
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
