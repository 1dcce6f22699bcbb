#pragma once

#include "server/HttpServer.h"
#include "server/Pg.h"
#include "server/Tree.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace quorb::server {

struct TagPageOptions {
    // The address before a tag's name in its share address, ending in "/" (a tag's page is
    // this followed by its name as one percent-encoded path segment). Empty: the server's
    // public address followed by "/".
    std::string shareBase;
    // Where the pages send someone who wants the app.
    std::string appAddress = "https://quorb.app/";
};

// The web page of every tag, at its share address: GET or HEAD
//   /NAME            the tag's page (its badge, picture, description and switched-on links);
//                    a view counted once per visitor within the window; 404 for a name that is
//                    unknown, banned or switched off, with a page that offers the app
//   /NAME/qr.svg     the QR code of the share address
//   /NAME/go/KEY     a click on the link KEY counted, then 302 to the link's own address
//   /-/i/ICON.svg    a network's icon (cached for a year: its name holds its hash)
// The pages are plain HTML with their style inline and no script, in English or French after
// Accept-Language, under a Content-Security-Policy that allows nothing else.
class TagPage {
public:
    struct Backend {
        // Where tags and the catalogue are read.
        std::function<pg::Connection&()> read;
        // Counts one view or click of the counter at `where` for `visitor` (within the window).
        std::function<void(const Location& where, const std::string& visitor)> count;
        // The server's public address, without a trailing "/".
        std::function<std::string()> publicUrl;
    };

    TagPage(Backend backend, TagPageOptions options);

    // The answer when the request is one of the page's; nothing when it is not.
    std::optional<Response> handle(const Request& request);

    // The share address of a tag's name on this server.
    std::string shareAddressOf(const std::string& name);

private:
    struct Found {
        std::string key;
        nlohmann::json tag;
    };
    struct Catalogue {
        std::chrono::steady_clock::time_point readAt;
        nlohmann::json types;  // id (as text) -> type record
        std::vector<std::string> banned;
    };

    std::optional<Found> find(const std::string& name);
    Catalogue catalogue();
    Response page(const Request& request, const std::string& name);
    Response qr(const std::string& name);
    Response go(const Request& request, const std::string& name, const std::string& linkKey);
    Response notFound(const Request& request, const std::string& name);
    Response icon(const std::string& file);

    Backend _backend;
    TagPageOptions _options;
    std::mutex _mutex;
    std::optional<Catalogue> _catalogue;
};

}  // namespace quorb::server
