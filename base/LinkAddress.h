#pragma once

#include <string>

namespace quorb {

// The fields of a link type (the catalogue's type record) that shape a link's addresses.
struct LinkTypeFields {
    // The network's name as the catalogue writes it ("facebook").
    std::string network;
    // Empty (or "empty" for getLink): the link is a web address. Otherwise the type has its own
    // address form, extension + "://" + domain + "/" + the link's text.
    std::string connection;
    std::string domain;
    std::string extension;
    // The app parameters of the dynamic-link address: the Android package and the iOS bundle
    // identifier; empty ones are left out.
    std::string apn;
    std::string ibi;
    // The catalogue's detection pattern of the type (for the lower-cased text): a text it matches
    // is a full address of the network, whatever its host ("x.com/..." for "twitter.com",
    // "strava.app.link/..."), and goes out as a web address rather than behind the domain.
    std::string detection;
};

// The address rules of a link, from its text as the person typed it: what the bubble opens, what
// the search box previews, what the link and share dialogs show. Plain texts in, plain texts out;
// no part of an address is percent-encoded.
class LinkAddress {
public:
    // The scheme test of every rule: the text starts with a scheme (a letter, then letters,
    // digits, "+", "." or "-") and a colon, in any letter case: "Https://...", "mailto:...",
    // "tel:...", "spotify:...". A host with a port ("example.com:8080") has none.
    static bool hasScheme(const std::string& url);

    // A web address written without a scheme: one that passes the web-address check as it is or
    // lower-cased ("FACEBOOK.COM/Luna"), or one that the detection pattern of a type with a
    // domain recognises.
    static bool isWebAddress(const std::string& url, const LinkTypeFields& type);

    // The address that tells whether the link is already a web address: a mail address or a phone
    // number as it is; a web address with "http://" unless it has a scheme; a text of a type with
    // a connection in the type's own form when its domain and extension are known.
    static std::string getUrl(const std::string& url, const LinkTypeFields& type);

    // The address handed to the host to open the link: as getUrl, but a built address is wrapped
    // in the dynamic-link address, followed by "&ibi=" and "&apn=" when they are set. A type whose
    // connection is "empty" counts as a web address here. Without a dynamic-link address (the
    // deployment's; empty when there is no such service) the built address goes out bare,
    // without the app parameters.
    static std::string getLink(const std::string& url, const LinkTypeFields& type,
                               const std::string& dynamicLinkAddress);

    // The address a web page links to, where there is no native app to hand a bare mail address
    // or phone number to: getLink's address (without a dynamic-link service) when it has a
    // scheme; otherwise a mail address or phone number in the type's own form, its extension as
    // the scheme ("mailto:", "tel:", "sms:"; "https://" + domain + "/" for a type with a web
    // domain), or "mailto:" and "tel:" for a type without one. Blanks are dropped from a phone
    // number. Anything else is given back as getLink gives it (with no scheme: no link).
    static std::string getPageLink(const std::string& url, const LinkTypeFields& type);

    // The address as the search box previews it: without "http://" or "https://", except for the
    // text of a type with a connection, which shows as typed.
    static std::string getPreviewUrl(const std::string& url, const LinkTypeFields& type);

    // The network's name as a bubble shows it: its first letter upper-cased (ASCII).
    static std::string networkTitle(const std::string& network);
};

}  // namespace quorb
