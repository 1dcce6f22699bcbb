#pragma once

// Plain TCP clients of a server on loopback, for what an HTTP library would not do: connect from
// another loopback address (127.0.0.2, ...), send half a request, never read.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace quorb::test {

class RawClient {
public:
    // Connects to 127.0.0.1:port from `from`; a receive buffer of `receiveBuffer` bytes when
    // given (a reader that stalls with little room).
    RawClient(uint16_t port, const std::string& from = "127.0.0.1", int receiveBuffer = 0) {
        _fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (_fd < 0) throw std::runtime_error("no socket");
        if (receiveBuffer > 0) {
            ::setsockopt(_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        }
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, from.c_str(), &local.sin_addr);
        if (::bind(_fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            throw std::runtime_error("cannot bind to " + from);
        }
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        if (::connect(_fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
            throw std::runtime_error("cannot connect");
        }
    }
    ~RawClient() { ::close(_fd); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    void send(const std::string& bytes) {
        size_t sent = 0;
        while (sent < bytes.size()) {
            ssize_t n = ::send(_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;  // the server closed the connection
            sent += static_cast<size_t>(n);
        }
    }

    // What arrives within `ms`, up to `atMost` bytes; `closed` tells whether the server ended
    // the connection.
    std::string receive(int ms, bool* closed = nullptr, size_t atMost = 1 << 20) {
        std::string out;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        if (closed) *closed = false;
        while (out.size() < atMost) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
            if (left <= 0) break;
            pollfd p{_fd, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left)) <= 0) break;
            char buf[16384];
            ssize_t n = ::recv(_fd, buf, sizeof buf, 0);
            if (n <= 0) {
                if (closed) *closed = true;
                break;
            }
            out.append(buf, static_cast<size_t>(n));
        }
        return out;
    }

    // One whole request's answer's status line code, or 0 when the connection closed first.
    int request(const std::string& text, int ms = 5000) {
        send(text);
        std::string got = receive(ms, nullptr, 12);
        if (got.size() < 12 || got.compare(0, 5, "HTTP/") != 0) return 0;
        return std::atoi(got.c_str() + 9);
    }

private:
    int _fd = -1;
};

}  // namespace quorb::test
