#include "platform/NativeLaunchersHelper.h"

#include "engine/platform/HttpClient.h"
#include "engine/testing/TestDriver.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <thread>

using quorb::NativeLaunchersHelper;

namespace {

std::string launcher(const std::string& network, const std::string& url) {
    int calls = 0;
    std::string result = "(not called)";
    NativeLaunchersHelper::getNativeLauncher(network, url, [&](const std::string& address) {
        ++calls;
        result = address;
    });
    EXPECT_EQ(calls, 1) << network << " " << url;
    return result;
}

}  // namespace

TEST(NativeLaunchersHelper, NativeAddresses) {
    struct Case {
        const char* network;
        std::string url;
        std::string address;
    };
    const std::string tw = "twitter://user?screen_name=";
    const std::string ig = "instagram://user?username=";
    const std::vector<Case> cases = {
        // The account from every host of the network, lower-cased, cut at "/", "?" and "#".
        {"twitter", "https://www.twitter.com/SomeName", tw + "somename"},
        {"twitter", "http://twitter.com/SomeName", tw + "somename"},
        {"twitter", "twitter.com/name/status/12", tw + "name"},
        {"twitter", "Https://X.com/Name?s=20", tw + "name"},
        {"twitter", "mobile.twitter.com/name#top", tw + "name"},
        {"instagram", "instagram.com/name?hl=en", ig + "name"},
        {"instagram", "https://www.Instagram.com/Some.Name/", ig + "some.name"},
        {"instagram", "instagram.com/name?igsh=abc==", ig + "name"},
        {"instagram", "https://instagr.am/name", ig + "name"},
        {"instagram", "m.instagram.com/@name", ig + "name"},
        // A bare name keeps its case; the "@" in front of it is not part of it.
        {"twitter", "SomeName", tw + "SomeName"},
        {"instagram", "@name", ig + "name"},
        // No account: a post, a list, a search, the bare host, another site, a sentence.
        {"instagram", "https://www.instagram.com/p/C1a2B3/", "https://www.instagram.com/p/C1a2B3/"},
        {"instagram", "instagram.com/reel/C1a2B3", "instagram.com/reel/C1a2B3"},
        {"twitter", "https://x.com/i/lists/12", "https://x.com/i/lists/12"},
        {"twitter", "twitter.com/intent/user?screen_name=x",
         "twitter.com/intent/user?screen_name=x"},
        {"twitter", "twitter.com/", "twitter.com/"},
        {"twitter", "see twitter.com/who:else=1", "see twitter.com/who:else=1"},
        {"twitter", "twitterXcom/name", "twitterXcom/name"},
        {"twitter", "instagram.com/name", "instagram.com/name"},
        {"twitter", "x.company.com/name", "x.company.com/name"},
        {"instagram", "Luna Bakery", "Luna Bakery"},
        {"Twitter", "https://twitter.com/SomeName", "https://twitter.com/SomeName"},
        // WhatsApp from a number only, as digits.
        {"whatsapp", "123", "whatsapp://send?text=Hello From Quorb!&phone=123&abid=123"},
        {"whatsapp", "+33 6 12 34 56 78",
         "whatsapp://send?text=Hello From Quorb!&phone=33612345678&abid=33612345678"},
        {"whatsapp", "https://wa.me/15551234567?text=hi",
         "whatsapp://send?text=Hello From Quorb!&phone=15551234567&abid=15551234567"},
        {"whatsapp", "api.whatsapp.com/send?text=hi&phone=%2B15551234567",
         "whatsapp://send?text=Hello From Quorb!&phone=15551234567&abid=15551234567"},
        {"whatsapp", "https://chat.whatsapp.com/AbCd", "https://chat.whatsapp.com/AbCd"},
        {"whatsapp", "Luna", "Luna"},
        // Mail and phone: a scheme already there, in any case, is not doubled.
        {"mail", "a@b.com", "mailto:a@b.com"},
        {"gmail", "a@b.com", "mailto:a@b.com"},
        {"mail", "mailto:a@b.com?subject=Hi", "mailto:a@b.com?subject=Hi"},
        {"gmail", "MAILTO:a@gmail.com", "MAILTO:a@gmail.com"},
        // A number is dialled as "+" and digits, an extension after a pause.
        {"phone", "+44 20 1234", "tel:+44201234"},
        {"phone",
         "+33\xC2\xA0"
         "6\xC2\xA0"
         "12\xC2\xA0"
         "34\xC2\xA0"
         "56\xC2\xA0"
         "78",
         "tel:+33612345678"},
        {"phone", "(555) 123-4567", "tel:5551234567"},
        {"phone", "+49 (0)30 1234567", "tel:+49301234567"},
        {"phone", "+44 20 7946 0958 ext. 123", "tel:+442079460958,123"},
        {"phone", "555 1234 x 9", "tel:5551234,9"},
        {"phone", "tel:+15551234", "tel:+15551234"},
        {"phone", "TEL:555", "TEL:555"},
        {"phone", "555-CAKE", "tel:555-CAKE"},
        {"facebook", "https://facebook.com/x", "https://facebook.com/x"},
        {"", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(launcher(c.network, c.url), c.address) << c.network << " " << c.url;
}

TEST(NativeLaunchersHelper, WebDomainsAreSettings) {
    NativeLaunchersHelper::setWebDomains("tw.example", "ig.example");
    EXPECT_EQ(launcher("twitter", "https://tw.example/Name"), "twitter://user?screen_name=name");
    // The dot is a dot, not any character.
    EXPECT_EQ(launcher("twitter", "twXexample/Name"), "twXexample/Name");
    EXPECT_EQ(launcher("instagram", "ig.example/pic"), "instagram://user?username=pic");
    // The network's own hosts still count beside the configured one.
    EXPECT_EQ(launcher("twitter", "https://twitter.com/Name"), "twitter://user?screen_name=name");
    EXPECT_EQ(launcher("twitter", "x.com/Name"), "twitter://user?screen_name=name");
    NativeLaunchersHelper::setWebDomains("twitter.com", "instagram.com");
    EXPECT_EQ(NativeLaunchersHelper::twitterDomain(), "twitter.com");
}

namespace {

// A one-shot HTTP server on loopback: accepts one connection, keeps the request's head and
// answers 200 with a small body.
class OneShotServer {
public:
    OneShotServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 1);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~OneShotServer() {
        thread_.join();
        ::close(listener_);
    }
    int port() const { return port_; }
    // The request head, once the server has answered.
    std::string request() {
        std::lock_guard lock(mutex_);
        return request_;
    }

private:
    void serve() {
        pollfd waiting{listener_, POLLIN, 0};
        if (::poll(&waiting, 1, 10'000) != 1) return;
        int client = ::accept(listener_, nullptr, nullptr);
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos) {
            pollfd readable{client, POLLIN, 0};
            if (::poll(&readable, 1, 10'000) != 1) break;
            ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            head.append(buffer, static_cast<size_t>(n));
        }
        {
            std::lock_guard lock(mutex_);
            request_ = head;
        }
        const std::string reply =
            "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello";
        ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
        ::close(client);
    }

    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::string request_;
};

}  // namespace

TEST(NativeLaunchersHelper, HttpRequestIsAGetWithTheBrowserIdentity) {
    engine::TestDriver driver;
    OneShotServer server;
    bool answered = false;
    std::string body;
    long code = 0;
    std::thread::id handlerThread;
    NativeLaunchersHelper::performHttpRequest(
        "http://127.0.0.1:" + std::to_string(server.port()) + "/page?x=1",
        [&](engine::HttpClient*, engine::HttpResponse* response) {
            answered = true;
            handlerThread = std::this_thread::get_id();
            code = response->getResponseCode();
            body = response->getResponseDataString();
        });
    for (int i = 0; i < 2000 && !answered; ++i) {
        driver.advance();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(answered);
    EXPECT_EQ(handlerThread, std::this_thread::get_id());
    EXPECT_EQ(code, 200);
    EXPECT_EQ(body, "hello");

    const std::string head = server.request();
    EXPECT_EQ(head.rfind("GET /page?x=1 HTTP/1.", 0), 0u) << head;
    const std::string agent =
        "\r\nUser-Agent: Mozilla/5.0 (Windows NT 6.1; WOW64; rv:40.0) Gecko/20100101 "
        "Firefox/40.1\r\n";
    EXPECT_NE(head.find(agent), std::string::npos) << head;
    // One identity line only.
    EXPECT_EQ(head.find("User-Agent:"), head.rfind("User-Agent:")) << head;
}
