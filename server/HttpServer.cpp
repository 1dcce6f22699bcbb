#include "server/HttpServer.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace quorb::server {

std::string Request::header(const std::string& lowerName) const {
    auto it = headers.find(lowerName);
    return it == headers.end() ? std::string() : it->second;
}

const std::string* Request::arg(const std::string& name) const {
    auto it = query.find(name);
    return it == query.end() ? nullptr : &it->second;
}

bool EventStream::send(const std::string& text) {
    std::lock_guard lock(mutex_);
    if (closed_ || finished_) return false;
    pending_ += text;
    if (suspended_ && connection_) {
        suspended_ = false;
        MHD_resume_connection(connection_);
    }
    return true;
}

void EventStream::close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    if (suspended_ && connection_ && !finished_) {
        suspended_ = false;
        MHD_resume_connection(connection_);
    }
}

bool EventStream::isOpen() {
    std::lock_guard lock(mutex_);
    return !closed_ && !finished_;
}

bool EventStream::isFinished() {
    std::lock_guard lock(mutex_);
    return finished_;
}

struct StreamAccess {
    static ssize_t read(void* cls, uint64_t, char* buf, size_t max);
    static void free(void* cls);
    static void attach(EventStream& s, MHD_Connection* c) {
        std::lock_guard lock(s.mutex_);
        s.connection_ = c;
    }
};

namespace {

struct StreamHolder {
    std::shared_ptr<EventStream> stream;
};

}  // namespace

ssize_t StreamAccess::read(void* cls, uint64_t, char* buf, size_t max) {
    auto* holder = static_cast<StreamHolder*>(cls);
    auto& s = *holder->stream;
    std::lock_guard lock(s.mutex_);
    if (!s.pending_.empty()) {
        size_t n = std::min(max, s.pending_.size());
        std::memcpy(buf, s.pending_.data(), n);
        s.pending_.erase(0, n);
        return static_cast<ssize_t>(n);
    }
    if (s.closed_) return MHD_CONTENT_READER_END_OF_STREAM;
    // Nothing to send: park the connection until EventStream::send resumes it.
    s.suspended_ = true;
    MHD_suspend_connection(s.connection_);
    return 0;
}

void StreamAccess::free(void* cls) {
    auto* holder = static_cast<StreamHolder*>(cls);
    {
        std::lock_guard lock(holder->stream->mutex_);
        holder->stream->finished_ = true;
        holder->stream->connection_ = nullptr;
    }
    delete holder;
}

namespace {

void setNoDelay(void*, MHD_Connection* connection, void**, MHD_ConnectionNotificationCode code) {
    if (code != MHD_CONNECTION_NOTIFY_STARTED) return;
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    if (!info) return;
    int one = 1;
    setsockopt(info->connect_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

MHD_Result collect(void* cls, MHD_ValueKind, const char* key, const char* value) {
    auto* map = static_cast<std::map<std::string, std::string>*>(cls);
    std::string k = key ? key : "";
    std::transform(k.begin(), k.end(), k.begin(), [](unsigned char c) { return std::tolower(c); });
    (*map)[k] = value ? value : "";
    return MHD_YES;
}

MHD_Result collectArg(void* cls, MHD_ValueKind, const char* key, const char* value) {
    auto* map = static_cast<std::map<std::string, std::string>*>(cls);
    (*map)[key ? key : ""] = value ? value : "";
    return MHD_YES;
}

std::string errorBody(const std::string& message) {
    std::string out = "{\"error\":\"";
    for (char c : message) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\",\"code\":1}";
}

}  // namespace

constexpr size_t kMaxDiscardBytes = 64 << 20;

struct HttpServer::Call {
    Request request;
    size_t limit = 0;
    bool tooLarge = false;
    bool answered = false;
};

unsigned HttpServer::defaultThreads() {
    return std::max(2u, 2 * std::thread::hardware_concurrency());
}

HttpServer::HttpServer(Options options, Handler handler)
    : options_(std::move(options)), handler_(std::move(handler)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(options_.port);
    if (inet_pton(AF_INET, options_.host.c_str(), &addr.sin_addr) != 1) {
        throw std::runtime_error("not an IPv4 address to listen on: " + options_.host);
    }
    unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME |
                     MHD_USE_ERROR_LOG;
    daemon_ =
        MHD_start_daemon(flags, options_.port, nullptr, nullptr,
                         reinterpret_cast<MHD_AccessHandlerCallback>(&HttpServer::onRequest), this,
                         MHD_OPTION_SOCK_ADDR, reinterpret_cast<sockaddr*>(&addr),
                         MHD_OPTION_THREAD_POOL_SIZE, options_.threads, MHD_OPTION_CONNECTION_LIMIT,
                         10000u, MHD_OPTION_CONNECTION_TIMEOUT, 120u, MHD_OPTION_NOTIFY_COMPLETED,
                         reinterpret_cast<MHD_RequestCompletedCallback>(&HttpServer::onCompleted),
                         this, MHD_OPTION_NOTIFY_CONNECTION, &setNoDelay, nullptr, MHD_OPTION_END);
    if (!daemon_) {
        throw std::runtime_error("cannot listen on " + options_.host + ":" +
                                 std::to_string(options_.port));
    }
    const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
    port_ = info ? info->port : options_.port;
}

HttpServer::~HttpServer() { stop(); }

void HttpServer::stop() {
    if (daemon_) MHD_stop_daemon(daemon_);
    daemon_ = nullptr;
}

int HttpServer::onRequest(void* cls, MHD_Connection* connection, const char* url,
                          const char* method, const char*, const char* uploadData,
                          size_t* uploadSize, void** callContext) {
    auto* self = static_cast<HttpServer*>(cls);
    auto* call = static_cast<Call*>(*callContext);
    if (!call) {
        call = new Call();
        *callContext = call;
        call->request.method = method ? method : "";
        call->request.path = url ? url : "/";
        MHD_get_connection_values(connection, MHD_HEADER_KIND, &collect, &call->request.headers);
        MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, &collectArg,
                                  &call->request.query);
        call->limit = call->request.path.rfind(self->options_.uploadPrefix, 0) == 0
                          ? self->options_.maxUploadBytes
                          : self->options_.maxBodyBytes;
        // A body over the limit is read and dropped, and refused at its end: a client still
        // sending when the connection closes may never read the answer. Only a body too large
        // to be worth reading is refused before it comes.
        const std::string length = call->request.header("content-length");
        if (!length.empty() && std::strtoull(length.c_str(), nullptr, 10) > kMaxDiscardBytes) {
            call->answered = true;
            Response r;
            r.status = 413;
            r.body = errorBody("the request body is larger than " + std::to_string(call->limit) +
                               " bytes");
            return self->queue(connection, std::move(r));
        }
        return MHD_YES;
    }
    if (call->answered) {
        *uploadSize = 0;
        return MHD_YES;
    }
    if (*uploadSize > 0) {
        if (call->request.body.size() + *uploadSize > call->limit) {
            call->tooLarge = true;
        } else {
            call->request.body.append(uploadData, *uploadSize);
        }
        *uploadSize = 0;
        return MHD_YES;
    }
    call->answered = true;
    if (call->tooLarge) {
        Response r;
        r.status = 413;
        r.body =
            errorBody("the request body is larger than " + std::to_string(call->limit) + " bytes");
        return self->queue(connection, std::move(r));
    }
    Response response;
    try {
        response = self->handler_(call->request);
    } catch (const std::exception& e) {
        response = Response();
        response.status = 500;
        response.body = errorBody(std::string("the server failed: ") + e.what());
    }
    return self->queue(connection, std::move(response));
}

int HttpServer::queue(MHD_Connection* connection, Response response) {
    MHD_Response* r = nullptr;
    if (response.stream) {
        StreamAccess::attach(*response.stream, connection);
        auto* holder = new StreamHolder{response.stream};
        r = MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, 4096, &StreamAccess::read, holder,
                                              &StreamAccess::free);
        MHD_add_response_header(r, "Content-Type", "text/event-stream");
        MHD_add_response_header(r, "Cache-Control", "no-cache");
    } else {
        r = MHD_create_response_from_buffer(response.body.size(), response.body.data(),
                                            MHD_RESPMEM_MUST_COPY);
        MHD_add_response_header(r, "Content-Type", response.contentType.c_str());
    }
    for (const auto& [k, v] : response.headers) MHD_add_response_header(r, k.c_str(), v.c_str());
    MHD_Result result = MHD_queue_response(connection, static_cast<unsigned>(response.status), r);
    MHD_destroy_response(r);
    return result;
}

void HttpServer::onCompleted(void*, MHD_Connection*, void** callContext, int) {
    delete static_cast<Call*>(*callContext);
    *callContext = nullptr;
}

}  // namespace quorb::server
