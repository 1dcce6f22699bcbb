#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/AddressLimits.h"

struct MHD_Daemon;
struct MHD_Connection;

namespace quorb::server {

struct Request {
    std::string method;
    std::string path;                            // decoded, without the query
    std::map<std::string, std::string> query;    // decoded arguments
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    std::string remoteAddress;  // what the per-address limits count (AddressLimits::keyOf)
    std::string clientAddress;  // the client's own: "203.0.113.5", "2001:db8::1"

    std::string header(const std::string& lowerName) const;
    const std::string* arg(const std::string& name) const;
};

// A server-sent event stream that stays open after its handler returned. Whoever holds it may
// send; the connection is parked (no thread held) while there is nothing to send.
class EventStream {
public:
    // False once the client went away or the stream was closed. A client that stops reading
    // is dropped (the stream closes, what waited for it is freed) once more than the server's
    // stream buffer limit waits to be sent.
    bool send(const std::string& text);
    // The same event for many streams: each keeps a reference, not a copy.
    bool send(std::shared_ptr<const std::string> event);
    void close();
    bool isOpen();
    // True once the connection is gone (after close, when the end was sent).
    bool isFinished();

    // What all the streams of a server hold waiting for their readers, and how much they may.
    struct Budget {
        std::atomic<size_t> bytes{0};
        size_t limit = SIZE_MAX;
    };

private:
    friend struct StreamAccess;
    std::mutex mutex_;
    std::deque<std::shared_ptr<const std::string>> _queue;  // waiting to be sent
    size_t _offset = 0;   // of the first, already handed to the connection
    size_t _waiting = 0;  // bytes in the queue not yet handed over
    bool closed_ = false;
    bool finished_ = false;  // the connection is gone
    bool suspended_ = false;
    bool _dropped = false;  // closed for a client that did not read: the connection is cut
    size_t _limit = SIZE_MAX;
    Budget* _budget = nullptr;
    MHD_Connection* connection_ = nullptr;
};

struct Response {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    std::shared_ptr<EventStream> stream;  // when set, the answer is this event stream
};

// A request's end, once its answer was sent (for a stream: when it closed).
struct Finished {
    const Request& request;
    int status;
    uint64_t bytes;  // of the answer's body
    std::chrono::nanoseconds duration;
};

// HTTP/1.1 on one address, over libmicrohttpd: a pool of threads each running an epoll loop;
// TCP_NODELAY on every connection. Handlers run on the pool's threads.
class HttpServer {
public:
    struct Options {
        std::string host = "127.0.0.1";
        uint16_t port = 0;  // 0: any free port
        unsigned threads = defaultThreads();
        size_t maxBodyBytes = 1 << 20;
        size_t maxUploadBytes = 8 << 20;  // for paths under uploadPrefix
        std::string uploadPrefix = "/v1/storage/";
        // What a client may take: connections in all and per address, event streams and
        // requests per second per address (0: no limit), the bytes waiting for one stream's
        // reader, and how long a connection may stay silent.
        unsigned maxConnections = 10000;
        unsigned connectionsPerAddress = 256;
        AddressLimits::Settings perAddress;
        size_t maxStreamBufferBytes = 256 << 10;
        size_t maxStreamBufferTotalBytes = 256 << 20;  // all streams together
        unsigned idleTimeoutSeconds = 30;
        // HTTPS with the certificate that Tls.h holds (and replaces on reload).
        bool tls = false;
        // Told of every request's end, on the thread that ended it.
        std::function<void(const Finished&)> onFinished;
    };
    using Handler = std::function<Response(const Request&)>;
    // Twice the cores: a handler spends much of its time waiting for PostgreSQL.
    static unsigned defaultThreads();

    HttpServer(Options options, Handler handler);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    uint16_t port() const { return port_; }
    void stop();
    // Stops taking connections: the listening socket is closed.
    void stopAccepting();
    // Waits at most `grace` for the requests under way (streams must have been closed), then
    // stops.
    void finish(std::chrono::milliseconds grace);
    // Requests begun and not yet finished (open streams among them).
    size_t active() const { return active_.load(); }

private:
    struct Call;
    static int onRequest(void* cls, MHD_Connection* connection, const char* url, const char* method,
                         const char* version, const char* uploadData, size_t* uploadSize,
                         void** callContext);
    static void onCompleted(void* cls, MHD_Connection* connection, void** callContext, int reason);
    int queue(MHD_Connection* connection, Response response, const std::string& address,
              Call* call = nullptr);

    Options options_;
    Handler handler_;
    AddressLimits _limits;
    EventStream::Budget _streamBudget;
    MHD_Daemon* daemon_ = nullptr;
    uint16_t port_ = 0;
    std::atomic<size_t> active_{0};
};

}  // namespace quorb::server
