#include "server/TagPage.h"

#include "backend/contract/Database.h"
#include "base/Utf8.h"
#include "base/LinkAddress.h"
#include "base/QrCode.h"
#include "base/ShareAddress.h"
#include "server/CountWindow.h"
#include "server/PageIcons.h"
#include "server/Store.h"
#include "services/Json.h"
#include "services/Random.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <unordered_map>

namespace quorb::server {

using nlohmann::json;

namespace {

// How long the catalogue's types and banned names are kept before they are read again.
constexpr auto kCatalogueLifetime = std::chrono::seconds(5);
const char* const kIconPrefix = "/-/i/";

// The badge's colours when the tag has none of its own: left, top, right, bottom.
const char* const kPlainColours[4] = {"#1FBB7E", "#FFB933", "#F75556", "#37CDE7"};

// What a page says, in each language it speaks.
struct Texts {
    const char* lang;
    const char* links;         // the label of the list of links
    const char* scan;          // under the QR code
    const char* getApp;        // the footer's offer
    const char* notFound;      // the 404 page's title
    const char* notFoundText;  // followed by the name
    const char* notFoundHint;
    const char* qrAlt;   // followed by the address
    const char* pageOf;  // the description of a tag that has none, followed by the name
};

const Texts kEnglish = {"en",
                        "Links",
                        "Scan to open this tag",
                        "Get the Quorb app",
                        "Tag not found",
                        "There is no tag called ",
                        "Check the name, or make it yours in the Quorb app.",
                        "QR code of ",
                        "Every link of "};
const Texts kFrench = {"fr",
                       "Liens",
                       "Scannez pour ouvrir ce tag",
                       "Installer l'app Quorb",
                       "Tag introuvable",
                       "Aucun tag ne s'appelle ",
                       "Vérifiez le nom, ou prenez-le dans l'app Quorb.",
                       "QR code de ",
                       "Tous les liens de "};

// The visitor's language among those the pages speak, from Accept-Language ("fr-CA,fr;q=0.9,
// en;q=0.8"): the one with the highest weight, English when none is spoken.
const Texts& textsFor(const Request& request) {
    const std::string header = request.header("accept-language");
    double best = 0;
    const Texts* chosen = &kEnglish;
    size_t start = 0;
    while (start < header.size()) {
        size_t end = header.find(',', start);
        if (end == std::string::npos) end = header.size();
        std::string item = header.substr(start, end - start);
        start = end + 1;
        double weight = 1;
        if (auto semi = item.find(';'); semi != std::string::npos) {
            auto q = item.find("q=", semi);
            if (q != std::string::npos) weight = std::atof(item.c_str() + q + 2);
            item.resize(semi);
        }
        item.erase(0, item.find_first_not_of(' '));
        std::string primary = base::asciiLower(item.substr(0, item.find_first_of("- ")));
        const Texts* texts = primary == "fr" ? &kFrench : primary == "en" ? &kEnglish : nullptr;
        if (texts && weight > best) {
            best = weight;
            chosen = texts;
        }
    }
    return *chosen;
}

// Text for HTML, inside elements and inside quoted attributes alike.
std::string escape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string field(const json& record, const char* name) {
    auto it = record.find(name);
    if (it == record.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer()) return std::to_string(it->get<int64_t>());
    return {};
}

bool flag(const json& record, const char* name, bool otherwise) {
    auto it = record.find(name);
    return it != record.end() && it->is_boolean() ? it->get<bool>() : otherwise;
}

int64_t number(const json& record, const char* name, int64_t otherwise) {
    auto it = record.find(name);
    if (it == record.end()) return otherwise;
    if (it->is_number()) return it->get<int64_t>();
    if (it->is_string()) {
        char* end = nullptr;
        const std::string& s = it->get_ref<const std::string&>();
        long long v = std::strtoll(s.c_str(), &end, 10);
        if (end && *end == '\0' && !s.empty()) return v;
    }
    return otherwise;
}

// A colour text the page may write into its style: "#RRGGBB" ("#AARRGGBB" drops its alpha, as
// the app reads it); anything else gives `otherwise`.
std::string cssColour(const std::string& text, const char* otherwise) {
    auto hex = [](const std::string& s) {
        return std::all_of(s.begin(), s.end(),
                           [](char c) { return std::isxdigit((unsigned char)c); });
    };
    if (text.size() == 7 && text[0] == '#' && hex(text.substr(1))) return text;
    if (text.size() == 9 && text[0] == '#' && hex(text.substr(1))) return "#" + text.substr(3);
    return otherwise;
}

std::string base64(const unsigned char* bytes, size_t n) {
    std::string out(4 * ((n + 2) / 3), '\0');
    int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes, int(n));
    out.resize(size_t(std::max(0, written)));
    return out;
}

std::string sha256Base64(const std::string& text) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    return base64(digest, sizeof digest);
}

std::string quotedTag(const std::string& body) {
    return "\"" + services::sha256Hex(body).substr(0, 20) + "\"";
}

// Whether the request's If-None-Match names this entity tag (or any).
bool unchanged(const Request& request, const std::string& etag) {
    const std::string match = request.header("if-none-match");
    return !match.empty() && (match == "*" || match.find(etag) != std::string::npos);
}

// The schemes a page writes as links: the web, mail, calls and messages. A link whose address
// has any other (a "javascript:" the owner typed, an app's own scheme) is left off the page.
bool allowedOnPage(const std::string& address) {
    auto colon = address.find(':');
    if (colon == std::string::npos) return false;
    const std::string scheme = base::asciiLower(address.substr(0, colon));
    static const char* const kSchemes[] = {"http", "https", "mailto", "tel", "sms"};
    return std::any_of(std::begin(kSchemes), std::end(kSchemes),
                       [&](const char* s) { return scheme == s; });
}

// The address as it goes into a Location header and an href: bytes that an address may not hold
// as they are (blanks, quotes, angle brackets, bytes beyond ASCII) percent-encoded, the rest kept
// (an owner's "%20" stays). Nothing when it holds a control character.
std::optional<std::string> wireForm(const std::string& address) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : address) {
        auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) return std::nullopt;
        if (b >= 0x80 || b == ' ' || b == '"' || b == '<' || b == '>' || b == '\\' || b == '^' ||
            b == '`' || b == '{' || b == '|' || b == '}') {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        } else {
            out += c;
        }
    }
    return out;
}

// The style every page shares. Colours: text #1B2430 on #FFFFFF and #F3F5FA (at least 12 : 1),
// secondary text #4A5566 on white (7.4 : 1).
const char* const kStyle =
    "*{box-sizing:border-box}"
    "body{margin:0;font:16px/1.4 system-ui,-apple-system,'Segoe UI',Roboto,sans-serif;"
    "color:#1B2430;background:#F3F5FA}"
    "header,main,footer{max-width:560px;margin:0 auto;padding:16px}"
    "header a{font-weight:700;color:#1B2430;text-decoration:none;letter-spacing:.04em}"
    "main{text-align:center}"
    "h1{font-size:24px;margin:8px 0}"
    ".b{display:inline-block;margin:8px 0 12px;padding:10px 18px;border:8px solid;"
    "border-radius:22px;background:#fff;font-size:22px;font-weight:800;letter-spacing:.05em;"
    "text-transform:uppercase;word-break:break-all}"
    ".p{display:block;width:112px;height:112px;margin:12px auto;border-radius:50%;"
    "object-fit:cover;border:4px solid #fff;box-shadow:0 1px 4px #0003}"
    ".d{white-space:pre-line;color:#4A5566;margin:0 0 16px;word-break:break-word}"
    "ul{list-style:none;margin:0;padding:0}"
    "li{margin:10px 0}"
    ".l{display:flex;align-items:center;gap:12px;min-height:60px;padding:8px 14px;"
    "border-radius:16px;background:#fff;color:#1B2430;text-decoration:none;text-align:left;"
    "box-shadow:0 1px 3px #0002;border:2px solid transparent}"
    ".l:hover,.l:focus{border-color:#1B2430}"
    ".i{flex:none;display:flex;align-items:center;justify-content:center;width:44px;height:44px;"
    "border-radius:50%;color:#fff;font-weight:800;font-size:12px}"
    ".i img{width:28px;height:28px}"
    ".t{display:flex;flex-direction:column;min-width:0}"
    ".t b{font-size:17px}"
    ".t small{font-size:14px;color:#4A5566;overflow:hidden;text-overflow:ellipsis;"
    "white-space:nowrap}"
    ".q{margin:28px 0 8px}"
    ".q img{width:168px;height:168px;background:#fff;padding:8px;border-radius:12px}"
    ".q p{margin:4px 0;color:#4A5566;font-size:14px;word-break:break-all}"
    "footer{text-align:center;font-size:14px}"
    "footer a{color:#1B2430}"
    "@media(min-width:900px){header,main,footer{max-width:640px}.b{font-size:26px}}";

struct Html {
    std::string style;  // what goes into the page's one style element
    std::string body;
};

// A whole page: the head with its meta, the header and footer around `html.body`.
std::string document(const Texts& texts, const std::string& title, const std::string& head,
                     const Html& html, const std::string& appAddress) {
    std::string out;
    out.reserve(4096 + html.body.size());
    out += "<!doctype html><html lang=\"";
    out += texts.lang;
    out +=
        "\"><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\"><title>";
    out += escape(title);
    out += "</title>";
    out += head;
    out += "<style>";
    out += html.style;
    out += "</style></head><body><header><a href=\"";
    out += escape(appAddress);
    out += "\">QUORB</a></header><main>";
    out += html.body;
    out += "</main><footer><a href=\"";
    out += escape(appAddress);
    out += "\">";
    out += texts.getApp;
    out += "</a></footer></body></html>";
    return out;
}

// The hash of a page's style for its Content-Security-Policy: the style differs between tags by
// their colours only, so the hashes of the last styles are kept.
std::string styleHash(const std::string& style) {
    static std::mutex mutex;
    static std::unordered_map<std::string, std::string> known;
    {
        std::lock_guard lock(mutex);
        if (auto it = known.find(style); it != known.end()) return it->second;
    }
    std::string hash = sha256Base64(style);
    std::lock_guard lock(mutex);
    if (known.size() >= 256) known.clear();
    known.emplace(style, hash);
    return hash;
}

Response htmlResponse(int status, std::string body, const std::string& style) {
    Response r;
    r.status = status;
    r.contentType = "text/html; charset=utf-8";
    r.body = std::move(body);
    r.headers.emplace_back("Content-Security-Policy",
                           "default-src 'none'; img-src 'self'; style-src 'sha256-" +
                               styleHash(style) +
                               "'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'");
    r.headers.emplace_back("X-Content-Type-Options", "nosniff");
    r.headers.emplace_back("Vary", "Accept-Language");
    return r;
}

// The icons by name, with the address each is served at: the name and a hash of the picture,
// so that a changed picture has a new address and an address may be cached for good.
struct IconIndex {
    std::map<std::string, std::string> addressOf;  // "facebook" -> "/-/i/facebook-1a2b3c4d.svg"
    std::map<std::string, const char*> svgOf;      // "facebook-1a2b3c4d.svg" -> the picture

    static const IconIndex& get() {
        static const IconIndex index = [] {
            IconIndex i;
            for (size_t n = 0; n < kPageIconCount; ++n) {
                std::string file = std::string(kPageIcons[n].name) + "-" +
                                   services::sha256Hex(kPageIcons[n].svg).substr(0, 10) + ".svg";
                i.addressOf[kPageIcons[n].name] = kIconPrefix + file;
                i.svgOf[file] = kPageIcons[n].svg;
            }
            return i;
        }();
        return index;
    }
};

// The custom type: its bubble shows the link's short text instead of an icon.
constexpr int64_t kCustomType = 33;

LinkTypeFields fieldsOf(const json& type) {
    LinkTypeFields f;
    f.network = field(type, "network");
    f.connection = field(type, "connection");
    f.domain = field(type, "domain");
    f.extension = field(type, "extension");
    f.apn = field(type, "android");
    f.ibi = field(type, "ios");
    f.detection = field(type, "detection");
    return f;
}

// Points into the tag and the catalogue it was made from, which outlive it.
struct PageLink {
    std::string key;
    std::string address;  // where it leads (already in its wire form)
    const json* link;
    const json* type;
};

// The tag's switched-on links that lead somewhere a page may send a person, in the tag's order
// (position, then key).
std::vector<PageLink> linksOf(const json& tag, const json& types) {
    std::vector<PageLink> out;
    auto links = tag.find("links");
    if (links == tag.end() || !links->is_object()) return out;
    for (const auto& [key, link] : links->items()) {
        if (!link.is_object() || !flag(link, "enabled", true)) continue;
        const std::string url = field(link, "url");
        if (url.empty()) continue;
        const std::string typeId = std::to_string(number(link, "type", 0));
        static const json kNoType = json::object();
        auto known = types.find(typeId);
        const json& type = known != types.end() ? *known : kNoType;
        auto address = wireForm(LinkAddress::getPageLink(url, fieldsOf(type)));
        if (!address || !allowedOnPage(*address)) continue;
        out.push_back({key, *address, &link, &type});
    }
    std::stable_sort(out.begin(), out.end(), [](const PageLink& a, const PageLink& b) {
        return number(*a.link, "position", 0) < number(*b.link, "position", 0);
    });
    return out;
}

}  // namespace

TagPage::TagPage(Backend backend, TagPageOptions options)
    : _backend(std::move(backend)), _options(std::move(options)) {}

std::string TagPage::shareAddressOf(const std::string& name) {
    std::string base = _options.shareBase.empty() ? _backend.publicUrl() + "/" : _options.shareBase;
    return shareAddress(base, name);
}

std::optional<Response> TagPage::handle(const Request& request) {
    if (request.method != "GET" && request.method != "HEAD") return std::nullopt;
    const std::string& path = request.path;
    // The API's own paths keep its own answers.
    if (path.size() < 2 || path[0] != '/' || path.rfind("/v1/", 0) == 0) return std::nullopt;
    if (path.rfind(kIconPrefix, 0) == 0) return icon(path.substr(std::string(kIconPrefix).size()));
    // The name is one path segment, but the server sees it decoded: a name holding "/" comes as
    // several. What follows it is known, so it is taken from the end.
    const std::string rest = path.substr(1);
    const std::string qrSuffix = "/qr.svg";
    if (rest.size() > qrSuffix.size() && rest.ends_with(qrSuffix)) {
        return qr(rest.substr(0, rest.size() - qrSuffix.size()));
    }
    if (auto go = rest.rfind("/go/"); go != std::string::npos && go > 0) {
        const std::string key = rest.substr(go + 4);
        if (!key.empty() && key.find('/') == std::string::npos) {
            return this->go(request, rest.substr(0, go), key);
        }
    }
    return page(request, rest);
}

std::shared_ptr<const TagPage::Catalogue> TagPage::catalogue() {
    {
        std::lock_guard lock(_mutex);
        if (_catalogue &&
            std::chrono::steady_clock::now() - _catalogue->readAt < kCatalogueLifetime)
            return _catalogue;
    }
    auto made = std::make_shared<Catalogue>();
    Catalogue& c = *made;
    c.readAt = std::chrono::steady_clock::now();
    c.types = json::object();
    pg::Connection& db = _backend.read();
    backend::QuerySpec types;
    types.path = "/types";
    ReadResult t = Store::read(db, Caller(), types);
    if (t.outcome.ok()) {
        json all = services::toJson(t.value);
        if (all.is_object()) {
            for (const auto& [key, type] : all.items()) {
                if (!type.is_object()) continue;
                // Only what a page uses: the icons' pictures alone are tens of kilobytes.
                json kept = json::object();
                for (const char* f : {"name", "network", "connection", "domain", "extension",
                                      "android", "ios", "detection", "color"}) {
                    if (auto it = type.find(f); it != type.end()) kept[f] = *it;
                }
                c.types[std::to_string(number(type, "id", -1))] = std::move(kept);
            }
        }
    }
    backend::QuerySpec settings;
    settings.path = "/settings";
    ReadResult s = Store::read(db, Caller(), settings);
    if (s.outcome.ok()) {
        json all = services::toJson(s.value);
        if (all.is_object()) {
            for (const auto& [key, entry] : all.items()) {
                if (!entry.is_object() || field(entry, "name") != "bannedList") continue;
                const std::string list = field(entry, "value");
                size_t start = 0;
                while (start <= list.size()) {
                    size_t end = list.find(',', start);
                    if (end == std::string::npos) end = list.size();
                    if (end > start) c.banned.push_back(list.substr(start, end - start));
                    start = end + 1;
                }
            }
        }
    }
    std::lock_guard lock(_mutex);
    _catalogue = made;
    return made;
}

std::optional<TagPage::Found> TagPage::find(const std::string& typed) {
    // Matched as the app matches a typed name: in lower case, by name, then by alias.
    const std::string name = base::asciiLower(typed);
    if (name.empty()) return std::nullopt;
    const auto c = catalogue();
    if (std::find(c->banned.begin(), c->banned.end(), name) != c->banned.end()) return std::nullopt;
    for (const char* child : {"tag", "aliases"}) {
        backend::QuerySpec q;
        q.path = "/tags";
        q.orderByChild = child;
        q.equalTo = backend::Variant(name);
        ReadResult r = Store::read(_backend.read(), Caller(), q);
        if (!r.outcome.ok()) continue;
        json found = services::toJson(r.value);
        if (!found.is_object()) continue;
        for (auto& [key, tag] : found.items()) {
            if (!tag.is_object() || !flag(tag, "enabled", true)) continue;
            return Found{key, std::move(tag)};
        }
    }
    return std::nullopt;
}

Response TagPage::page(const Request& request, const std::string& typed) {
    const Texts& texts = textsFor(request);
    auto found = find(typed);
    if (!found) return notFound(request, typed);
    const json& tag = found->tag;
    const std::string name = field(tag, "tag");
    const std::string shown = "+" + name;
    const std::string share = shareAddressOf(name);
    const std::string base = "/" + encodePathSegment(name);
    std::string description = field(tag, "description");
    const std::string summary = description.empty() ? texts.pageOf + shown : description;

    // Only GET is a view: a HEAD is a link checker or a preview asking whether the page is there.
    if (request.method == "GET") {
        _backend.count(locate("/tags/" + found->key + "/counter"),
                       CountWindow::visitorOf(Caller(), request.remoteAddress));
    }

    Html html;
    html.style = kStyle;
    const bool own = flag(tag, "customColorsEnabled", false);
    std::string sides[4];
    const char* keys[4] = {"color1", "color2", "color3", "color4"};
    for (int i = 0; i < 4; ++i) {
        sides[i] = own ? cssColour(field(tag, keys[i]), kPlainColours[i]) : kPlainColours[i];
    }
    // CSS names the sides top, right, bottom, left.
    html.style +=
        ".b{border-color:" + sides[1] + " " + sides[2] + " " + sides[3] + " " + sides[0] + "}";

    std::string& b = html.body;
    // The badge is the page's heading: the name, drawn in capitals by the style.
    b += "<h1 class=\"b\">" + escape(shown) + "</h1>";
    const bool picture = !field(tag, "tagImage").empty() &&
                         (flag(tag, "tagImageWeb", false) || flag(tag, "tagImageMobile", false));
    const std::string pictureAddress =
        "/o/" + encodePathSegment("tags") + "/" + encodePathSegment(found->key) + ".png";
    if (picture) {
        b += "<img class=\"p\" src=\"" + escape(pictureAddress) +
             "\" alt=\"\" width=\"112\" "
             "height=\"112\">";
    }
    if (!description.empty()) b += "<p class=\"d\">" + escape(description) + "</p>";

    const auto kept = catalogue();
    const std::vector<PageLink> links = linksOf(tag, kept->types);
    const IconIndex& icons = IconIndex::get();
    std::map<std::string, bool> coloured;
    b += "<nav aria-label=\"";
    b += texts.links;
    b += "\"><ul>";
    for (const PageLink& l : links) {
        const int64_t typeId = number(*l.link, "type", 0);
        const std::string typeName = field(*l.type, "name");
        std::string colourClass = "c" + std::to_string(typeId);
        if (!coloured[colourClass]) {
            coloured[colourClass] = true;
            html.style += "." + colourClass +
                          "{background:" + cssColour(field(*l.type, "color"), "#1B2430") + "}";
        }
        std::string title;
        std::string mark;
        if (typeId == kCustomType) {
            const std::string text = base::asciiUpper(field(*l.link, "typeText").substr(0, 6));
            mark = escape(text);
            title = text.empty() ? "Link" : text;
        } else {
            auto icon = icons.addressOf.find(typeName);
            if (icon == icons.addressOf.end()) icon = icons.addressOf.find("custom");
            if (icon != icons.addressOf.end()) {
                mark = "<img src=\"" + icon->second + "\" alt=\"\" width=\"28\" height=\"28\">";
            }
            title = LinkAddress::networkTitle(field(*l.type, "network"));
            if (title.empty()) title = "Link";
        }
        std::string detail = field(*l.link, "description");
        if (detail.empty()) {
            detail = LinkAddress::getPreviewUrl(field(*l.link, "url"), fieldsOf(*l.type));
        }
        b += "<li><a class=\"l\" href=\"" + escape(base + "/go/" + encodePathSegment(l.key)) +
             "\"><span class=\"i " + colourClass + "\">" + mark + "</span><span class=\"t\"><b>" +
             escape(title) + "</b><small>" + escape(detail) + "</small></span></a></li>";
    }
    b += "</ul></nav>";
    b += "<div class=\"q\"><img src=\"" + escape(base + "/qr.svg") + "\" alt=\"" +
         escape(texts.qrAlt + share) + "\" width=\"168\" height=\"168\"><p>" + texts.scan +
         "</p><p>" + escape(plainHttpForm(share)) + "</p></div>";

    std::string head;
    head += "<meta name=\"description\" content=\"" + escape(summary) + "\">";
    head += "<link rel=\"canonical\" href=\"" + escape(share) + "\">";
    head += "<meta property=\"og:type\" content=\"profile\">";
    head += "<meta property=\"og:site_name\" content=\"Quorb\">";
    head += "<meta property=\"og:title\" content=\"" + escape(shown) + "\">";
    head += "<meta property=\"og:description\" content=\"" + escape(summary) + "\">";
    head += "<meta property=\"og:url\" content=\"" + escape(share) + "\">";
    head += "<meta name=\"twitter:card\" content=\"summary\">";
    head += "<meta name=\"twitter:title\" content=\"" + escape(shown) + "\">";
    head += "<meta name=\"twitter:description\" content=\"" + escape(summary) + "\">";
    if (picture) {
        const std::string absolute = _backend.publicUrl() + pictureAddress;
        head += "<meta property=\"og:image\" content=\"" + escape(absolute) + "\">";
        head += "<meta name=\"twitter:image\" content=\"" + escape(absolute) + "\">";
    }

    std::string body = document(texts, shown, head, html, _options.appAddress);
    const std::string etag = quotedTag(body);
    Response r = htmlResponse(200, std::move(body), html.style);
    r.headers.emplace_back("ETag", etag);
    r.headers.emplace_back("Cache-Control", "no-cache");
    if (unchanged(request, etag)) {
        r.status = 304;
        r.body.clear();
    }
    return r;
}

Response TagPage::notFound(const Request& request, const std::string& typed) {
    const Texts& texts = textsFor(request);
    Html html;
    html.style = kStyle;
    html.body = std::string("<h1>") + texts.notFound + "</h1><p class=\"d\">" + texts.notFoundText +
                escape("+" + typed) + ".</p><p class=\"d\">" + texts.notFoundHint +
                "</p><ul><li><a class=\"l\" href=\"" + escape(_options.appAddress) +
                "\"><span class=\"t\"><b>" + texts.getApp + "</b></span></a></li></ul>";
    std::string head = "<meta name=\"robots\" content=\"noindex\">";
    Response r = htmlResponse(404, document(texts, texts.notFound, head, html, _options.appAddress),
                              html.style);
    r.headers.emplace_back("Cache-Control", "no-cache");
    return r;
}

Response TagPage::qr(const std::string& typed) {
    auto found = find(typed);
    if (!found) {
        Request plain;
        return notFound(plain, typed);
    }
    const std::string share = shareAddressOf(field(found->tag, "tag"));
    auto code = QrCode::encode(share);
    if (!code) {
        Request plain;
        return notFound(plain, typed);
    }
    // Dark modules as one path, with the quiet zone of four modules around them.
    const int side = code->size + 8;
    std::string path;
    for (int y = 0; y < code->size; ++y) {
        for (int x = 0; x < code->size; ++x) {
            if (!code->dark(x, y)) continue;
            int run = 1;
            while (x + run < code->size && code->dark(x + run, y)) ++run;
            path += "M" + std::to_string(x + 4) + " " + std::to_string(y + 4) + "h" +
                    std::to_string(run) + "v1h-" + std::to_string(run) + "z";
            x += run - 1;
        }
    }
    Response r;
    r.contentType = "image/svg+xml";
    r.body = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + std::to_string(side) +
             " " + std::to_string(side) +
             "\" shape-rendering=\"crispEdges\"><rect width=\"100%\" height=\"100%\" "
             "fill=\"#fff\"/><path fill=\"#000\" d=\"" +
             path + "\"/></svg>";
    r.headers.emplace_back("Cache-Control", "public, max-age=86400");
    r.headers.emplace_back("X-Content-Type-Options", "nosniff");
    return r;
}

Response TagPage::go(const Request& request, const std::string& typed, const std::string& linkKey) {
    auto found = find(typed);
    if (!found) return notFound(request, typed);
    const auto kept = catalogue();
    for (const PageLink& l : linksOf(found->tag, kept->types)) {
        if (l.key != linkKey) continue;
        if (request.method == "GET") {
            const std::string visitor = CountWindow::visitorOf(Caller(), request.remoteAddress);
            _backend.count(locate("/tags/" + found->key + "/links/" + l.key + "/counter"), visitor);
            _backend.count(locate("/tags/" + found->key + "/clicksCounter"), visitor);
        }
        Response r;
        r.status = 302;
        r.contentType = "text/plain; charset=utf-8";
        r.headers.emplace_back("Location", l.address);
        r.headers.emplace_back("Cache-Control", "no-store");
        r.headers.emplace_back("Referrer-Policy", "no-referrer");
        return r;
    }
    return notFound(request, typed);
}

Response TagPage::icon(const std::string& file) {
    const IconIndex& icons = IconIndex::get();
    auto it = icons.svgOf.find(file);
    Response r;
    if (it == icons.svgOf.end()) {
        r.status = 404;
        r.contentType = "text/plain; charset=utf-8";
        r.body = "no such icon";
        return r;
    }
    r.contentType = "image/svg+xml";
    r.body = it->second;
    r.headers.emplace_back("Cache-Control", "public, max-age=31536000, immutable");
    r.headers.emplace_back("X-Content-Type-Options", "nosniff");
    return r;
}

}  // namespace quorb::server
