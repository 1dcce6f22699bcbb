#pragma once

#include <cstddef>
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
    // An answer whose body or headers would pass this is cut off and fails: a server, or
    // anything on the way, sending without end takes no more of the app's memory.
    size_t maxBodyBytes = kMaxAnswerBytes;
    static constexpr size_t kMaxAnswerBytes = 16 << 20;
    static constexpr size_t kMaxHeaderBytes = 256 << 10;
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
