#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

// One HTTP exchange over libcurl, set up the same way for every client of ours: the app's web
// fetches (on the engine's worker, many at a time) and the services' blocking calls to the shared
// backend. Answers are bounded: a body or headers past their limit end the transfer.
namespace base {

struct HttpExchange {
    std::string method = "GET";
    std::string url;
    std::vector<std::string> headers;  // "Name: value"
    std::string body;
    long connectTimeoutMs = 5000;
    long timeoutMs = 30000;  // 0: none
    size_t maxBodyBytes = 16u << 20;
    size_t maxHeaderBytes = 256u << 10;
    // A web fetch: redirects followed (at most 5, to http and https only, the only schemes any
    // exchange speaks), compressed answers accepted, and no proxy for this machine's own
    // addresses. Otherwise a redirect is the answer.
    bool web = false;
    // A certificate (PEM) trusted instead of the system's authorities; empty for those.
    std::string caFile;
};

struct HttpAnswer {
    bool transferred = false;  // the whole answer came (whatever its status)
    long status = 0;           // 0 when no answer came
    bool tooLarge = false;     // the body or the headers passed their limit
    bool notSent = false;      // no connection was made: the request never reached a server
    std::string error;         // libcurl's message when not transferred
    std::string body;
    // The last response's header lines as they came (a redirect or "100 Continue" starts afresh),
    // and the same by lower-case name.
    std::string rawHeaders;
    std::map<std::string, std::string> headers;
};

// libcurl's process-wide set-up, done once whichever thread asks first.
void initCurl();

// The easy handle of one exchange, with the sinks its answer goes to. For a transfer of one's
// own (in a multi handle, say): make it, run handle(), then finish() with the result.
class HttpTransfer {
public:
    // `reuse` is an easy handle to reset and use (kept open by its owner, so that connections
    // stay alive); without it the transfer makes and frees its own.
    explicit HttpTransfer(HttpExchange exchange, void* reuse = nullptr);
    ~HttpTransfer();
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;

    void* handle() const { return _curl; }
    // The answer, once libcurl has ended the transfer with `result` (a CURLcode).
    HttpAnswer finish(int result);

    struct Sink;

private:
    HttpExchange _exchange;
    void* _curl = nullptr;
    bool _owned = false;
    void* _headerList = nullptr;
    std::unique_ptr<Sink> _sink;
};

// The exchange, blocking. Each thread keeps one handle, so that its exchanges reuse their
// connections (keep-alive).
HttpAnswer performHttp(const HttpExchange& exchange);

}  // namespace base
