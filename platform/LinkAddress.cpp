#include "platform/LinkAddress.h"

#include "platform/ValidationHelper.h"

namespace quorb {

namespace {

bool isMailOrPhone(const std::string& url) {
    return ValidationHelper::isMail(url) || ValidationHelper::isPhone(url);
}

std::string asWebAddress(const std::string& url) {
    return LinkAddress::hasScheme(url) ? url : "http://" + url;
}

std::string withoutWebScheme(const std::string& url) {
    if (url.rfind("http://", 0) == 0) return url.substr(7);
    if (url.rfind("https://", 0) == 0) return url.substr(8);
    return url;
}

}  // namespace

bool LinkAddress::hasScheme(const std::string& url) {
    return url.size() >= 4 && url.find("http") != std::string::npos;
}

std::string LinkAddress::getUrl(const std::string& url, const LinkTypeFields& type) {
    if (isMailOrPhone(url)) return url;
    if (ValidationHelper::isURL(url) || type.connection.empty()) return asWebAddress(url);
    if (hasScheme(url)) return url;
    if (!type.domain.empty() && !type.extension.empty())
        return type.extension + "://" + type.domain + "/" + url;
    return url;
}

std::string LinkAddress::getLink(const std::string& url, const LinkTypeFields& type,
                                 const DeploymentSettings& settings) {
    if (isMailOrPhone(url) || hasScheme(url)) return url;

    // The address to wrap.
    std::string target;
    if (ValidationHelper::isURL(url) || type.connection.empty() || type.connection == "empty") {
        target = "http://" + url;
    } else {
        if (type.domain.empty() || type.extension.empty()) return url;
        target = type.extension + "://" + type.domain + "/" + url;
    }

    // Without a dynamic-link service the address is opened as it is: the app parameters belong
    // to the service's query and would only spoil the address.
    if (settings.dynamicLinkAddress.empty()) return target;
    std::string link = settings.dynamicLinkAddress + target;
    if (!type.ibi.empty()) link += "&ibi=" + type.ibi;
    if (!type.apn.empty()) link += "&apn=" + type.apn;
    return link;
}

std::string LinkAddress::getPreviewUrl(const std::string& url, const LinkTypeFields& type) {
    if (isMailOrPhone(url)) return url;
    if (!ValidationHelper::isURL(url) && !type.connection.empty()) return url;
    return withoutWebScheme(url);
}

std::string LinkAddress::networkTitle(const std::string& network) {
    std::string title = network;
    if (!title.empty() && title[0] >= 'a' && title[0] <= 'z')
        title[0] = static_cast<char>(title[0] - 'a' + 'A');
    return title;
}

}  // namespace quorb
