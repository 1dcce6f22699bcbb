#pragma once

// A server on loopback that answers what a test tells it to: garbled bodies, broken events,
// answers without end. It plays whatever sits between the app and quorb-server on a plain HTTP
// path. A thread per connection, each connection closed after its answer.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace quorb::test {

class HostileServer {
public:
    struct Answer {
        std::string bytes;        // status line, headers and body, as sent
        size_t endlessBytes = 0;  // then this many more body bytes ('x'), or until the client goes
    };
    // Gets the request's first line ("GET /v1/db/x HTTP/1.1") and how many requests with that
    // line came before this one.
    using Script = std::function<Answer(const std::string& requestLine, int before)>;

    explicit HostileServer(Script script) : _script(std::move(script)) {
        _fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        ::setsockopt(_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
        if (::bind(_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(_fd, 16) != 0) {
            throw std::runtime_error("the hostile server cannot listen");
        }
        socklen_t length = sizeof addr;
        ::getsockname(_fd, reinterpret_cast<sockaddr*>(&addr), &length);
        _port = ntohs(addr.sin_port);
        _thread = std::thread([this] { serve(); });
    }
    ~HostileServer() {
        _stopping = true;
        _thread.join();
        ::close(_fd);
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(_port); }
    // The body bytes of endless answers the clients took before they hung up.
    size_t endlessBytesTaken() const { return _taken; }

    static Answer json(int status, const std::string& body) {
        return {"HTTP/1.1 " + std::to_string(status) +
                " X\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                std::to_string(body.size()) + "\r\n\r\n" + body};
    }
    static Answer events(const std::string& text) {
        return {"HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nConnection: close\r\n\r\n" +
                text};
    }

private:
    void serve() {
        while (!_stopping) {
            pollfd p{_fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            int c = ::accept4(_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            _connections.emplace_back([this, c] {
                answer(c);
                ::close(c);
            });
        }
        for (auto& t : _connections) t.join();
    }

    void answer(int c) {
        std::string request;
        char buf[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            pollfd p{c, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0) return;
            ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) return;
            request.append(buf, static_cast<size_t>(n));
        }
        std::string line = request.substr(0, request.find("\r\n"));
        Answer a;
        {
            std::lock_guard lock(_mutex);
            a = _script(line, _seen[line]++);
        }
        if (!sendAll(c, a.bytes)) return;
        std::string chunk(64 << 10, 'x');
        for (size_t sent = 0; sent < a.endlessBytes && !_stopping; sent += chunk.size()) {
            if (!sendAll(c, chunk)) return;
            _taken += chunk.size();
        }
        // Wait for the client to close, so that it reads everything sent.
        pollfd p{c, POLLIN, 0};
        ::poll(&p, 1, 1000);
    }

    static bool sendAll(int c, const std::string& bytes) {
        size_t sent = 0;
        while (sent < bytes.size()) {
            ssize_t n = ::send(c, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    }

    Script _script;
    int _fd = -1;
    uint16_t _port = 0;
    std::mutex _mutex;
    std::map<std::string, int> _seen;
    std::vector<std::thread> _connections;
    std::atomic<size_t> _taken{0};
    std::atomic<bool> _stopping{false};
    std::thread _thread;
};

}  // namespace quorb::test
