#pragma once

#include "engine/platform/HttpRequest.h"

#include <functional>
#include <string>

namespace quorb {

// Turns a link as its owner typed it into the address that the matching native app opens, and
// fetches a web address with a browser's identity. No state beyond the two web domains below.
class NativeLaunchersHelper {
public:
    using LauncherCallback = std::function<void(const std::string& nativeAddress)>;

    // The native address of `url` for the network of the link's type, the network's name
    // compared exactly; the callback is called exactly once, before this returns.
    //   "twitter", "instagram": the app's user address with the account of a link on any of the
    //     network's hosts (cut at "/", "?" and "#", lower-cased) or of a bare name ("@" dropped,
    //     case kept); the url itself when it names no account (a post, a list, another site).
    //   "whatsapp": the app's send address for the number of a plain number, "wa.me/NUMBER" or a
    //     "send?phone=" address, as digits; the url itself for anything else.
    //   "mail", "gmail": "mailto:" + url; "phone": "tel:" + the number as "+" and digits, an
    //     extension after ","; a url that has a scheme already is kept as it is.
    //   any other network: the url unchanged.
    static void getNativeLauncher(const std::string& network, const std::string& url,
                                  const LauncherCallback& callback);

    // A GET of `url` with a fixed browser identity through the engine's shared HTTP client. The
    // callback gets the client and the raw response (or the failure) on the main thread later;
    // time-outs are the client's. Main thread.
    static void performHttpRequest(const std::string& url,
                                   const engine::HttpRequest::ResponseCallback& callback);

    // The web domains in which the account name of a Twitter and an Instagram link is looked for,
    // beside the networks' own hosts ("twitter.com", "x.com"; "instagram.com", "instagr.am").
    static void setWebDomains(const std::string& twitterDomain, const std::string& instagramDomain);
    static std::string twitterDomain();
    static std::string instagramDomain();
};

}  // namespace quorb
