#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "engine/platform/HttpClient.h"
#include "engine/testing/TestDriver.h"

using namespace engine;

// A header line holding CR or LF (in its name or its value) would reach the server as more than
// one header: such a request fails unsent, on the main thread like any answer.
TEST(HttpHeaders, LineBreaksInHeadersFailTheRequestUnsent) {
    auto driver = std::make_unique<TestDriver>();
    const std::vector<std::string> bad[] = {
        {"X-Token: a\r\nX-Admin: 1"},
        {"X-Token: a\nX-Admin: 1"},
        {"Accept: */*", "X-Evil\rName: 1"},
        {std::string("X-Token: a\0b", 12)},
    };
    for (const auto& headers : bad) {
        bool done = false, succeeded = true;
        std::string error;
        HttpRequest* request = HttpRequest::create();
        // Port 1 on loopback refuses: a request that were sent would fail for another reason.
        request->setUrl("http://127.0.0.1:1/");
        request->setHeaders(headers);
        EXPECT_NE(request->headerError(), "");
        request->setResponseCallback([&](HttpClient*, HttpResponse* response) {
            done = true;
            succeeded = response->isSucceed();
            error = response->getErrorBuffer();
        });
        HttpClient::getInstance()->send(request);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done && std::chrono::steady_clock::now() < deadline) {
            driver->advance(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(done);
        EXPECT_FALSE(succeeded);
        EXPECT_NE(error.find("line break"), std::string::npos) << error;
    }
    HttpRequest* fine = HttpRequest::create();
    fine->setHeaders({"User-Agent: Mozilla/5.0 (X11; Linux)", "X-Empty:"});
    EXPECT_EQ(fine->headerError(), "");
    EXPECT_EQ(HttpClient::getInstance()->pendingRequests(), 0u);
}
