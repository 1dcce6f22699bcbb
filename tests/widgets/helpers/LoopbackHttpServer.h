#pragma once

// A small HTTP/1.1 server on 127.0.0.1 (an ephemeral port) with routes set by the test: each
// path answers a status line and a body, optionally after holding the request until the server
// stops (for time-outs). Counts the requests per path. One request per connection.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quorb::testing {

class LoopbackHttpServer {
public:
    struct Route {
        std::string status = "200 OK";
        std::string contentType = "application/octet-stream";
        std::string body;
        // Never answers: the connection is held open until the server stops.
        bool hang = false;
    };

    LoopbackHttpServer() {
        _fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        ::setsockopt(_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        ::bind(_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(_fd, 16);
        socklen_t len = sizeof addr;
        ::getsockname(_fd, reinterpret_cast<sockaddr*>(&addr), &len);
        _port = ntohs(addr.sin_port);
        _thread = std::thread([this] { serve(); });
    }

    ~LoopbackHttpServer() {
        _stop = true;
        _thread.join();
        for (auto& t : _handlers) t.join();
        ::close(_fd);
    }

    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    void route(const std::string& path, Route route) {
        std::lock_guard lock(_mutex);
        _routes[path] = std::move(route);
    }

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(_port) + path;
    }

    int requests(const std::string& path) const {
        std::lock_guard lock(_mutex);
        auto it = _counts.find(path);
        return it == _counts.end() ? 0 : it->second;
    }

private:
    void serve() {
        // Bounded: the server stops with the test and never runs more than 60 s.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!_stop && std::chrono::steady_clock::now() < deadline) {
            pollfd p{_fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const int client = ::accept4(_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            _handlers.emplace_back([this, client] { handle(client); });
        }
    }

    void handle(int client) {
        std::string request;
        char buf[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            pollfd p{client, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0) break;
            const ssize_t n = ::recv(client, buf, sizeof buf, 0);
            if (n <= 0) break;
            request.append(buf, std::size_t(n));
        }
        const std::size_t start = request.find(' ') + 1;
        const std::string path = request.substr(start, request.find(' ', start) - start);
        Route route;
        bool found = false;
        {
            std::lock_guard lock(_mutex);
            ++_counts[path];
            if (auto it = _routes.find(path); it != _routes.end()) {
                route = it->second;
                found = true;
            }
        }
        if (!found) {
            route.status = "404 Not Found";
            route.body = "no such page";
        }
        if (route.hang) {
            while (!_stop) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ::close(client);
            return;
        }
        const std::string response = "HTTP/1.1 " + route.status +
                                     "\r\nContent-Type: " + route.contentType +
                                     "\r\nContent-Length: " + std::to_string(route.body.size()) +
                                     "\r\nConnection: close\r\n\r\n" + route.body;
        std::size_t sent = 0;
        while (sent < response.size()) {
            const ssize_t n =
                ::send(client, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += std::size_t(n);
        }
        ::close(client);
    }

    int _fd = -1;
    int _port = 0;
    std::atomic<bool> _stop{false};
    mutable std::mutex _mutex;
    std::map<std::string, Route> _routes;
    std::map<std::string, int> _counts;
    std::thread _thread;
    std::vector<std::thread> _handlers;
};

}  // namespace quorb::testing
