#include "server/HttpServer.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include "server/Tls.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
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
    return send(std::make_shared<const std::string>(text));
}

bool EventStream::send(std::shared_ptr<const std::string> event) {
    std::lock_guard lock(mutex_);
    if (closed_ || finished_) return false;
    const size_t size = event->size();
    const bool overBudget = _budget && _budget->bytes.load() + size > _budget->limit;
    if (_waiting > 0 && (_waiting + size > _limit || overBudget)) {
        // A reader this far behind is not reading (or the streams together hold all they may):
        // it is dropped, and what waited is let go. One event larger than the limit still goes
        // to a reader that has taken everything else.
        if (_budget) _budget->bytes -= _waiting;
        std::deque<std::shared_ptr<const std::string>>().swap(_queue);
        _offset = 0;
        _waiting = 0;
        closed_ = true;
        _dropped = true;
    } else if (size > 0) {
        _queue.push_back(std::move(event));
        _waiting += size;
        if (_budget) _budget->bytes += size;
    }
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
    static void attach(EventStream& s, MHD_Connection* c, size_t limit,
                       EventStream::Budget* budget) {
        std::lock_guard lock(s.mutex_);
        s.connection_ = c;
        s._limit = limit;
        s._budget = budget;
        budget->bytes += s._waiting;
    }
};

namespace {

struct StreamHolder {
    std::shared_ptr<EventStream> stream;
    AddressLimits* limits;
    std::string address;                          // whose stream count it is
    std::shared_ptr<std::atomic<uint64_t>> sent;  // bytes, for the request's end
};

}  // namespace

ssize_t StreamAccess::read(void* cls, uint64_t, char* buf, size_t max) {
    auto* holder = static_cast<StreamHolder*>(cls);
    auto& s = *holder->stream;
    std::lock_guard lock(s.mutex_);
    if (s._dropped) return MHD_CONTENT_READER_END_WITH_ERROR;
    if (s._waiting > 0) {
        size_t n = 0;
        while (n < max && !s._queue.empty()) {
            const std::string& front = *s._queue.front();
            size_t part = std::min(max - n, front.size() - s._offset);
            std::memcpy(buf + n, front.data() + s._offset, part);
            n += part;
            s._offset += part;
            if (s._offset == front.size()) {
                s._queue.pop_front();
                s._offset = 0;
            }
        }
        s._waiting -= n;
        if (s._budget) s._budget->bytes -= n;
        if (holder->sent) *holder->sent += n;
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
        auto& st = *holder->stream;
        if (st._budget) st._budget->bytes -= st._waiting;
        st._budget = nullptr;
        std::deque<std::shared_ptr<const std::string>>().swap(st._queue);
        st._offset = 0;
        st._waiting = 0;
    }
    holder->limits->closeStream(holder->address);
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

MHD_Result countContentLength(void* cls, MHD_ValueKind, const char* key, const char*) {
    if (key && strcasecmp(key, "content-length") == 0) ++*static_cast<int*>(cls);
    return MHD_YES;
}

MHD_Result collectArg(void* cls, MHD_ValueKind, const char* key, const char* value) {
    auto* map = static_cast<std::map<std::string, std::string>*>(cls);
    (*map)[key ? key : ""] = value ? value : "";
    return MHD_YES;
}

// The client's address as text; an IPv4 client of a dual-stack socket as plain IPv4.
std::string clientAddressOf(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (!info || !info->client_addr) return {};
    char text[INET6_ADDRSTRLEN] = {};
    const sockaddr* a = info->client_addr;
    if (a->sa_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a)->sin_addr, text, sizeof text);
    } else if (a->sa_family == AF_INET6) {
        const in6_addr& v6 = reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr;
        if (IN6_IS_ADDR_V4MAPPED(&v6)) {
            inet_ntop(AF_INET, v6.s6_addr + 12, text, sizeof text);
        } else {
            inet_ntop(AF_INET6, &v6, text, sizeof text);
        }
    }
    return text;
}

std::string errorBody(const std::string& message) {
    std::string out = "{\"error\":\"";
    for (char c : message) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\",\"code\":1}";
}

Response refusal(int status, const std::string& message) {
    Response r;
    r.status = status;
    r.body = errorBody(message);
    return r;
}

}  // namespace

constexpr size_t kMaxDiscardBytes = 64 << 20;

struct HttpServer::Call {
    Request request;
    size_t limit = 0;
    bool tooLarge = false;
    bool answered = false;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    int status = 0;
    std::shared_ptr<std::atomic<uint64_t>> sent = std::make_shared<std::atomic<uint64_t>>(0);
};

unsigned HttpServer::defaultThreads() {
    return std::max(2u, 2 * std::thread::hardware_concurrency());
}

HttpServer::HttpServer(Options options, Handler handler)
    : options_(std::move(options)), handler_(std::move(handler)), _limits(options_.perAddress) {
    _streamBudget.limit = options_.maxStreamBufferTotalBytes;
    // An IPv6 address ("::1"; "::" also takes IPv4 clients) or an IPv4 one.
    sockaddr_storage addr{};
    unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME |
                     MHD_USE_ERROR_LOG | MHD_USE_ITC;
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&addr);
    auto* v4 = reinterpret_cast<sockaddr_in*>(&addr);
    if (inet_pton(AF_INET6, options_.host.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(options_.port);
        flags |= IN6_IS_ADDR_UNSPECIFIED(&v6->sin6_addr) ? MHD_USE_DUAL_STACK : MHD_USE_IPv6;
    } else if (inet_pton(AF_INET, options_.host.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(options_.port);
    } else {
        throw std::runtime_error("not an IP address to listen on: " + options_.host);
    }
    if (options_.tls) flags |= MHD_USE_TLS;
    daemon_ = MHD_start_daemon(
        flags, options_.port, nullptr, nullptr,
        reinterpret_cast<MHD_AccessHandlerCallback>(&HttpServer::onRequest), this,
        MHD_OPTION_SOCK_ADDR, reinterpret_cast<sockaddr*>(&addr), MHD_OPTION_THREAD_POOL_SIZE,
        options_.threads, MHD_OPTION_CONNECTION_LIMIT, options_.maxConnections,
        MHD_OPTION_PER_IP_CONNECTION_LIMIT, options_.connectionsPerAddress,
        MHD_OPTION_CONNECTION_TIMEOUT, options_.idleTimeoutSeconds, MHD_OPTION_NOTIFY_COMPLETED,
        reinterpret_cast<MHD_RequestCompletedCallback>(&HttpServer::onCompleted), this,
        MHD_OPTION_NOTIFY_CONNECTION, &setNoDelay, nullptr,
        options_.tls ? MHD_OPTION_HTTPS_CERT_CALLBACK : MHD_OPTION_END, Tls::certificateCallback(),
        MHD_OPTION_END);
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

void HttpServer::stopAccepting() {
    if (!daemon_) return;
    // The listening socket is closed at once: a client trying now gets refused and goes to
    // another server, not into a queue that is never served.
    MHD_socket listening = MHD_quiesce_daemon(daemon_);
    if (listening != MHD_INVALID_SOCKET) ::close(listening);
}

void HttpServer::finish(std::chrono::milliseconds grace) {
    if (!daemon_) return;
    auto deadline = std::chrono::steady_clock::now() + grace;
    while (active_.load() > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    stop();
}

int HttpServer::onRequest(void* cls, MHD_Connection* connection, const char* url,
                          const char* method, const char*, const char* uploadData,
                          size_t* uploadSize, void** callContext) {
    auto* self = static_cast<HttpServer*>(cls);
    auto* call = static_cast<Call*>(*callContext);
    if (!call) {
        call = new Call();
        *callContext = call;
        ++self->active_;
        call->request.clientAddress = clientAddressOf(connection);
        call->request.method = method ? method : "";
        call->request.path = url ? url : "/";
        MHD_get_connection_values(connection, MHD_HEADER_KIND, &collect, &call->request.headers);
        MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, &collectArg,
                                  &call->request.query);
        const MHD_ConnectionInfo* client =
            MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
        call->request.remoteAddress = AddressLimits::keyOf(client ? client->client_addr : nullptr);
        const std::string& address = call->request.remoteAddress;
        int retryAfter = 1;
        if (!self->_limits.allowRequest(address, retryAfter)) {
            call->answered = true;
            Response r = refusal(429, "too many requests from this address: try again later");
            r.headers.emplace_back("Retry-After", std::to_string(retryAfter));
            return self->queue(connection, std::move(r), address, call);
        }
        // Two lengths would make the body's end a matter of which one a reader believes.
        int lengths = 0;
        MHD_get_connection_values(connection, MHD_HEADER_KIND, &countContentLength, &lengths);
        if (lengths > 1) {
            call->answered = true;
            return self->queue(connection, refusal(400, "a request has one Content-Length"),
                               address, call);
        }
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
            return self->queue(connection, std::move(r), address, call);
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
        return self->queue(connection, std::move(r), call->request.remoteAddress, call);
    }
    Response response;
    try {
        response = self->handler_(call->request);
    } catch (const std::exception& e) {
        response = Response();
        response.status = 500;
        response.body = errorBody(std::string("the server failed: ") + e.what());
    }
    return self->queue(connection, std::move(response), call->request.remoteAddress, call);
}

int HttpServer::queue(MHD_Connection* connection, Response response, const std::string& address,
                      Call* call) {
    MHD_Response* r = nullptr;
    if (response.stream && !_limits.openStream(address)) {
        response.stream->close();
        response = refusal(429, "this address holds as many listener streams as it may");
        response.headers.emplace_back("Retry-After", "5");
    }
    if (call) {
        call->status = response.status;
        if (!response.stream) *call->sent = response.body.size();
    }
    if (response.stream) {
        StreamAccess::attach(*response.stream, connection, options_.maxStreamBufferBytes,
                             &_streamBudget);
        auto* holder =
            new StreamHolder{response.stream, &_limits, address, call ? call->sent : nullptr};
        r = MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, 4096, &StreamAccess::read, holder,
                                              &StreamAccess::free);
        MHD_add_response_header(r, "Content-Type", "text/event-stream");
        MHD_add_response_header(r, "Cache-Control", "no-cache");
        // A proxy in front (nginx) passes each event on as it comes instead of buffering it.
        MHD_add_response_header(r, "X-Accel-Buffering", "no");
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

void HttpServer::onCompleted(void* cls, MHD_Connection*, void** callContext, int) {
    auto* self = static_cast<HttpServer*>(cls);
    auto* call = static_cast<Call*>(*callContext);
    if (!call) return;
    if (self->options_.onFinished) {
        // A request the client gave up on before it was answered ends with status 0.
        self->options_.onFinished(Finished{call->request, call->status, call->sent->load(),
                                           std::chrono::steady_clock::now() - call->start});
    }
    delete call;
    *callContext = nullptr;
    --self->active_;
}

}  // namespace quorb::server
