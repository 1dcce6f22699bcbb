#include "base/LinkAddress.h"

#include "base/LinkGuess.h"
#include "base/Regex.h"
#include "base/Utf8.h"
#include "base/ValidationHelper.h"

namespace quorb {

namespace {

// A phone number may be written with blanks, brackets or an extension ("+44 20 7946 0958 ext. 1").
bool isMailOrPhone(const std::string& url) {
    return ValidationHelper::isMail(url) || ValidationHelper::isPhone(url) ||
           LinkGuess::isPhoneNumber(url);
}

bool startsWithNoCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && base::asciiLower(text.substr(0, prefix.size())) == prefix;
}

std::string withoutWebScheme(const std::string& url) {
    if (startsWithNoCase(url, "http://")) return url.substr(7);
    if (startsWithNoCase(url, "https://")) return url.substr(8);
    return url;
}

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool LinkAddress::hasScheme(const std::string& url) {
    if (url.empty() || !isAsciiLetter(url[0])) return false;
    size_t i = 1;
    bool dotted = false;
    while (i < url.size() && (isAsciiLetter(url[i]) || isAsciiDigit(url[i]) || url[i] == '+' ||
                              url[i] == '.' || url[i] == '-')) {
        dotted = dotted || url[i] == '.';
        ++i;
    }
    if (i == url.size() || url[i] != ':') return false;
    // "example.com:8080/menu" is a host and its port.
    return !(dotted && i + 1 < url.size() && isAsciiDigit(url[i + 1]));
}

bool LinkAddress::isWebAddress(const std::string& url, const LinkTypeFields& type) {
    if (ValidationHelper::isURL(url)) return true;
    const std::string lower = base::asciiLower(url);
    if (lower != url && ValidationHelper::isURL(lower)) return true;
    // Only a type with a web form has web addresses to recognise: the patterns of mail, phone
    // and text-message types describe the address itself.
    return !type.domain.empty() && !type.detection.empty() && Regex::search(type.detection, lower);
}

std::string LinkAddress::getUrl(const std::string& url, const LinkTypeFields& type) {
    if (isMailOrPhone(url) || hasScheme(url)) return url;
    if (type.connection.empty() || isWebAddress(url, type)) return "http://" + url;
    if (!type.domain.empty() && !type.extension.empty())
        return type.extension + "://" + type.domain + "/" + url;
    return url;
}

std::string LinkAddress::getLink(const std::string& url, const LinkTypeFields& type,
                                 const std::string& dynamicLinkAddress) {
    if (isMailOrPhone(url) || hasScheme(url)) return url;

    // The address to wrap.
    std::string target;
    if (type.connection.empty() || type.connection == "empty" || isWebAddress(url, type)) {
        target = "http://" + url;
    } else {
        if (type.domain.empty() || type.extension.empty()) return url;
        target = type.extension + "://" + type.domain + "/" + url;
    }

    // Without a dynamic-link service the address is opened as it is: the app parameters belong
    // to the service's query and would only spoil the address.
    if (dynamicLinkAddress.empty()) return target;
    std::string link = dynamicLinkAddress + target;
    if (!type.ibi.empty()) link += "&ibi=" + type.ibi;
    if (!type.apn.empty()) link += "&apn=" + type.apn;
    return link;
}

std::string LinkAddress::getPageLink(const std::string& url, const LinkTypeFields& type) {
    const std::string link = getLink(url, type, "");
    if (hasScheme(link)) return link;
    const bool mail = ValidationHelper::isMail(url);
    if (!mail && !ValidationHelper::isPhone(url) && !LinkGuess::isPhoneNumber(url)) return link;
    std::string value = url;
    if (!mail) {
        const LinkGuess::Phone phone = LinkGuess::phone(url);
        if (!phone.number.empty()) value = phone.number;
    }
    if (!type.extension.empty() && type.extension.find_first_of(":/") == std::string::npos) {
        if (type.domain.empty()) return type.extension + ":" + value;
        return type.extension + "://" + type.domain + "/" + value;
    }
    return (mail ? "mailto:" : "tel:") + value;
}

std::string LinkAddress::getPreviewUrl(const std::string& url, const LinkTypeFields& type) {
    if (isMailOrPhone(url)) return url;
    if (!type.connection.empty() && !hasScheme(url) && !isWebAddress(url, type)) return url;
    return withoutWebScheme(url);
}

std::string LinkAddress::networkTitle(const std::string& network) {
    std::string title = network;
    if (!title.empty() && title[0] >= 'a' && title[0] <= 'z')
        title[0] = static_cast<char>(title[0] - 'a' + 'A');
    return title;
}

}  // namespace quorb
