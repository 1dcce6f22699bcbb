#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace quorb::services::remote {

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    std::vector<std::string> headers;  // "Name: value"
    std::string body;
    long timeoutMs = 30000;
};

struct HttpResponse {
    long status = 0;       // 0 when no answer came (the message is in `error`)
    bool notSent = false;  // no connection was made: the request never reached a server
    std::string body;
    std::string error;
    std::map<std::string, std::string> headers;  // names in lower case
};

// Blocking HTTP over libcurl. Each thread keeps one handle, so that its requests reuse their
// connections (keep-alive); TCP_NODELAY is on.
HttpResponse perform(const HttpRequest& request);

// "/tags/K" with each key percent-encoded ("/" kept between them).
std::string encodePath(const std::string& path);

}  // namespace quorb::services::remote
