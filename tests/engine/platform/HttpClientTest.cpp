/*
 * Runs the HTTP client against a small server inside the test process and checks codes, bodies,
 * limits and the fate of answers whose owner has gone. A request is answered on a server thread,
 * but its callback waits in the main-thread queue until the test advances a frame. The tests
 * therefore keep running frames while they watch Result objects that the callbacks fill in. The
 * client is a single shared instance, so some tests also check that it has no request left
 * pending.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Node.h"
#include "engine/core/Scheduler.h"
#include "engine/platform/HttpClient.h"
#include "engine/testing/TestDriver.h"

namespace {

using namespace engine;

// A small HTTP/1.1 server on 127.0.0.1 (an ephemeral port), one thread, one request per
// connection: /ok answers "hello" with the request's User-Agent in a header, /missing 404,
// /slow waits 3 s, /big sends 100,000 bytes, /echo returns the request body with the method.
class LoopbackServer {
public:
    // The socket is already listening when the constructor returns, so a request sent right away
    // waits in the backlog instead of being refused.
    LoopbackServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free port, which getsockname then reads back for url().
        addr.sin_port = 0;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(fd_, 16);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        // Started last, when the descriptor that the loop polls has its final value.
        thread_ = std::thread([this] { serve(); });
    }
    ~LoopbackServer() {
        stop_ = true;
        // The accepting thread is joined first because it is the one that adds to handlers_; after
        // that the list can no longer change. The listening socket is closed last, when nothing
        // polls it any more.
        thread_.join();
        for (auto& t : handlers_) t.join();
        ::close(fd_);
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    void serve() {
        // Bounded: the server stops with the test (stop_) and never runs more than 60 s.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!stop_ && std::chrono::steady_clock::now() < deadline) {
            pollfd p{fd_, POLLIN, 0};
            // The 50 ms limit bounds how long the loop takes to notice stop_. Accepting only after
            // a successful poll keeps it from blocking.
            if (::poll(&p, 1, 50) <= 0) continue;
            const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            // A thread for each connection lets /slow wait without holding up the other answers.
            // The handler owns the client socket and closes it.
            handlers_.emplace_back([this, client] { handle(client); });
        }
    }
    void handle(int client) {
        std::string request;
        char buf[4096];
        std::size_t headerEnd = std::string::npos;
        std::size_t contentLength = 0;
        // A request may arrive in pieces. Reading ends once the announced body is complete, when
        // the peer closes or after 2 s of silence.
        while (true) {
            pollfd p{client, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0) break;
            const ssize_t n = ::recv(client, buf, sizeof buf, 0);
            if (n <= 0) break;
            request.append(buf, std::size_t(n));
            if (headerEnd == std::string::npos &&
                (headerEnd = request.find("\r\n\r\n")) != std::string::npos) {
                // The 16 below is the length of the search text. A match behind the headers
                // belongs to the body and is ignored; without the header the length stays 0.
                const auto cl = request.find("Content-Length: ");
                if (cl != std::string::npos && cl < headerEnd)
                    contentLength = std::stoul(request.substr(cl + 16));
            }
            // The 4 covers the blank line after the headers. With the 7-byte body "a=1&b=2" the
            // request is complete at headerEnd + 11 bytes.
            if (headerEnd != std::string::npos && request.size() >= headerEnd + 4 + contentLength)
                break;
        }
        const std::string method = request.substr(0, request.find(' '));
        // In "GET /ok HTTP/1.1" the path starts at 4 and the next space is at 7, which gives the
        // three characters "/ok". A connection that sent nothing gives an empty path and ends in
        // the 404 branch.
        const std::size_t pathStart = request.find(' ') + 1;
        const std::string path =
            request.substr(pathStart, request.find(' ', pathStart) - pathStart);
        std::string agent;
        if (const auto ua = request.find("User-Agent: "); ua != std::string::npos) {
            agent = request.substr(ua + 12, request.find("\r\n", ua) - ua - 12);
        }
        std::string status = "200 OK", body;
        if (path == "/ok") {
            body = "hello";
        } else if (path == "/missing") {
            status = "404 Not Found";
            body = "no such page";
        } else if (path == "/slow") {
            // Sixty naps of 50 ms make the 3 s; the short steps let the destructor cut the wait
            // off instead of sitting it out.
            for (int i = 0; i < 60 && !stop_; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            body = "late";
        } else if (path == "/big") {
            body.assign(100000, 'x');
        } else if (path == "/echo") {
            body = method + ":" +
                   (headerEnd == std::string::npos ? "" : request.substr(headerEnd + 4));
        } else {
            status = "404 Not Found";
        }
        const std::string response =
            "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) +
            "\r\nX-Agent: " + agent + "\r\nConnection: close\r\n\r\n" + body;
        std::size_t sent = 0;
        // One send may take only part of the data, which matters for the 100,000 bytes of /big.
        // MSG_NOSIGNAL turns a client that hung up early into an error return; otherwise SIGPIPE
        // could end the whole test process.
        while (sent < response.size()) {
            const ssize_t n =
                ::send(client, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += std::size_t(n);
        }
        ::close(client);
    }

    int fd_ = -1;
    int port_ = 0;
    // Atomic because the test thread sets it while the accepting thread and the handlers read it.
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::vector<std::thread> handlers_;
};

// Filled in by the response callback and read by the test on the same thread, so the plain fields
// need no lock. The thread id is kept to prove just that.
struct Result {
    bool done = false;
    bool succeeded = false;
    long code = 0;
    std::string body, error, tag, headers;
    std::thread::id thread;
};

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override { driver_ = std::make_unique<TestDriver>(); }
    // The driver goes while the server is still up, since the fixture's members are destroyed only
    // after TearDown.
    void TearDown() override { driver_.reset(); }

    // Sends a request and runs frames until its handler has run (at most 10 s).
    HttpRequest* request(const std::string& url, Result& result) {
        // The request is only prepared here; the caller sends it, which leaves room to set
        // headers, limits or a body first.
        HttpRequest* req = HttpRequest::create();
        req->setUrl(url);
        req->setTag("tag:" + url);
        // The callback keeps a reference to the result, so the Result has to outlive the delivery
        // or the dropping of the answer.
        req->setResponseCallback([&result](HttpClient*, HttpResponse* response) {
            result.done = true;
            result.succeeded = response->isSucceed();
            result.code = response->getResponseCode();
            result.body = response->getResponseDataString();
            result.error = response->getErrorBuffer();
            result.tag = response->getHttpRequest()->getTag();
            result.headers = response->getResponseHeaders();
            result.thread = std::this_thread::get_id();
        });
        return req;
    }
    // Callbacks run inside advance(), so sleeping alone would never finish the wait. The short
    // sleep gives the network threads time between frames. A failed assertion here leaves this
    // helper only; the calling test goes on.
    void waitFor(const std::vector<Result*>& results) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        auto allDone = [&] {
            for (auto* r : results)
                if (!r->done) return false;
            return true;
        };
        while (!allDone() && std::chrono::steady_clock::now() < deadline) {
            driver_->advance(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(allDone()) << "no answer within 10 s";
    }

    std::unique_ptr<TestDriver> driver_;
    LoopbackServer server_;
};

TEST_F(HttpClientTest, AnswersArriveOnTheMainThreadWithCodeBodyAndTag) {
    Result ok, missing;
    HttpRequest* a = request(server_.url("/ok"), ok);
    // The header goes in as one whole line, and the server sends its value back as X-Agent, which
    // shows what really went over the wire.
    a->setHeaders(
        {"User-Agent: Mozilla/5.0 (Windows NT 6.1; WOW64; rv:40.0) Gecko/20100101 Firefox/40.1"});
    HttpClient::getInstance()->send(a);
    HttpClient::getInstance()->send(request(server_.url("/missing"), missing));
    // Nothing runs before a frame drains the main-thread queue.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(ok.done);
    waitFor({&ok, &missing});

    EXPECT_TRUE(ok.succeeded);
    EXPECT_EQ(ok.code, 200);
    EXPECT_EQ(ok.body, "hello");
    EXPECT_EQ(ok.tag, "tag:" + server_.url("/ok"));
    EXPECT_NE(
        ok.headers.find(
            "X-Agent: Mozilla/5.0 (Windows NT 6.1; WOW64; rv:40.0) Gecko/20100101 Firefox/40.1"),
        std::string::npos);
    EXPECT_EQ(ok.thread, std::this_thread::get_id());

    // A 404 is a complete answer, with code and body delivered, but it still counts as failed and
    // puts its number into the error text.
    EXPECT_FALSE(missing.succeeded);
    EXPECT_EQ(missing.code, 404);
    EXPECT_EQ(missing.body, "no such page");
    EXPECT_NE(missing.error.find("404"), std::string::npos);
    EXPECT_EQ(missing.thread, std::this_thread::get_id());
    EXPECT_EQ(HttpClient::getInstance()->pendingRequests(), 0u);
}

TEST_F(HttpClientTest, TimeOutsAndBodyLimitFail) {
    Result slow, big, refused;
    HttpRequest* s = request(server_.url("/slow"), slow);
    // The limit of 0.3 s runs out long before the 3 s answer of /slow.
    s->setTimeout(0.3);
    HttpClient::getInstance()->send(s);
    HttpRequest* b = request(server_.url("/big"), big);
    // The server sends ten times this amount. The expected result is an error with an empty body,
    // not the first 10000 bytes.
    b->setMaxResponseBytes(10000);
    HttpClient::getInstance()->send(b);
    // A port nobody listens on: the server's port is free again only after it closes, so use
    // port 1 on loopback, which refuses.
    HttpClient::getInstance()->send(request("http://127.0.0.1:1/", refused));
    waitFor({&slow, &big, &refused});

    EXPECT_FALSE(slow.succeeded);
    // Leaving out the first letter lets the check match both "Timed out" and "timed out".
    EXPECT_NE(slow.error.find("imed out"), std::string::npos) << slow.error;
    EXPECT_FALSE(big.succeeded);
    EXPECT_TRUE(big.body.empty());
    EXPECT_NE(big.error.find("over the limit of 10000 bytes"), std::string::npos) << big.error;
    EXPECT_FALSE(refused.succeeded);
    // No HTTP answer ever came, so there is no status code to report, only an error text.
    EXPECT_EQ(refused.code, 0);
    EXPECT_FALSE(refused.error.empty());
}

TEST_F(HttpClientTest, BodiesAndOtherSchemes) {
    Result post, put, file;
    HttpRequest* p = request(server_.url("/echo"), post);
    p->setRequestType(HttpRequest::Type::Post);
    p->setRequestData("a=1&b=2", 7);
    HttpClient::getInstance()->send(p);
    HttpRequest* u = request(server_.url("/echo"), put);
    u->setRequestType(HttpRequest::Type::Put);
    u->setRequestData("{}", 2);
    HttpClient::getInstance()->send(u);
    // Only http and https are fetched.
    HttpClient::getInstance()->send(request("file:///etc/hostname", file));
    waitFor({&post, &put, &file});
    EXPECT_EQ(post.body, "POST:a=1&b=2");
    EXPECT_EQ(put.body, "PUT:{}");
    // A refused scheme still reaches its callback, as a failure with an empty body; otherwise the
    // wait above would run into its limit.
    EXPECT_FALSE(file.succeeded);
    EXPECT_TRUE(file.body.empty());
}

}  // namespace

TEST_F(HttpClientTest, AnAnswerForAGoneOwnerIsDropped) {
    Node* gone = Node::create();
    gone->retain();
    // Holds the second owner until the test ends, so its answer has somebody to go to.
    RefPtr<Node> alive(Node::create());
    int goneCalls = 0;
    Result kept;
    HttpRequest* a = HttpRequest::create();
    a->setUrl(server_.url("/ok"));
    a->setResponseCallback(gone, [&](HttpClient*, HttpResponse*) { ++goneCalls; });
    HttpRequest* b = request(server_.url("/ok"), kept);
    // Registers the callback made by request() again, this time tied to an owner, so that both
    // requests take the same path and differ only in whether the owner still exists.
    b->setResponseCallback(alive.get(), b->getResponseCallback());
    HttpClient::getInstance()->send(a);
    HttpClient::getInstance()->send(b);
    gone->release();  // freed before any answer reaches the main thread
    waitFor({&kept});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The wait above watches only the kept request. Frames go on until the other one is finished
    // too, since a count of 0 would prove nothing while its answer was still on the way.
    while (HttpClient::getInstance()->pendingRequests() > 0 &&
           std::chrono::steady_clock::now() < deadline)
        driver_->advance(1);
    // A dropped answer has to be counted off like a delivered one.
    EXPECT_EQ(HttpClient::getInstance()->pendingRequests(), 0u);
    EXPECT_TRUE(kept.succeeded);
    EXPECT_EQ(goneCalls, 0);
}

TEST_F(HttpClientTest, ShutdownJoinsTheWorkerAndDropsWhatIsUnderWay) {
    Result slow, after;
    HttpClient::getInstance()->send(request(server_.url("/slow"), slow));
    ASSERT_TRUE(HttpClient::getInstance()->isRunning());
    // The request is still waiting for its 3 s answer at this point, so the shutdown has to deal
    // with one that is under way.
    HttpClient::getInstance()->shutdown();
    EXPECT_FALSE(HttpClient::getInstance()->isRunning());
    EXPECT_EQ(HttpClient::getInstance()->pendingRequests(), 0u);
    // These frames would run a callback left in the main-thread queue, so the check below also
    // covers answers already posted.
    driver_->advance(2);
    EXPECT_FALSE(slow.done);

    // The next request starts a worker again.
    HttpClient::getInstance()->send(request(server_.url("/ok"), after));
    // Shutting down is not final: sending is enough to get an answer again, with no separate start
    // call.
    waitFor({&after});
    EXPECT_TRUE(after.succeeded);
}
