#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct MHD_Daemon;
struct MHD_Connection;

namespace quorb::server {

struct Request {
    std::string method;
    std::string path;                            // decoded, without the query
    std::map<std::string, std::string> query;    // decoded arguments
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;

    std::string header(const std::string& lowerName) const;
    const std::string* arg(const std::string& name) const;
};

// A server-sent event stream that stays open after its handler returned. Whoever holds it may
// send; the connection is parked (no thread held) while there is nothing to send.
class EventStream {
public:
    // False once the client went away or the stream was closed.
    bool send(const std::string& text);
    void close();
    bool isOpen();
    // True once the connection is gone (after close, when the end was sent).
    bool isFinished();

private:
    friend struct StreamAccess;
    std::mutex mutex_;
    std::string pending_;
    bool closed_ = false;
    bool finished_ = false;  // the connection is gone
    bool suspended_ = false;
    MHD_Connection* connection_ = nullptr;
};

struct Response {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    std::shared_ptr<EventStream> stream;  // when set, the answer is this event stream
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

private:
    struct Call;
    static int onRequest(void* cls, MHD_Connection* connection, const char* url, const char* method,
                         const char* version, const char* uploadData, size_t* uploadSize,
                         void** callContext);
    static void onCompleted(void* cls, MHD_Connection* connection, void** callContext, int reason);
    int queue(MHD_Connection* connection, Response response);

    Options options_;
    Handler handler_;
    MHD_Daemon* daemon_ = nullptr;
    uint16_t port_ = 0;
};

}  // namespace quorb::server
