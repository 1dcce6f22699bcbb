// Over a quorb-server, tags are shared at the addresses its pages answer, unless a setting says
// otherwise.

#include "server/helpers/TestBackend.h"

#include <gtest/gtest.h>

#include <filesystem>

#ifdef QUORB_PROGRAM

#include "app/desktop/DesktopWiring.h"
#include "platform/DeploymentSettings.h"

namespace fs = std::filesystem;

TEST(ShareBaseOverServer, TheServersAddressUnlessOneIsSet) {
    const std::string url = quorb::test::TestBackend::instance().url();
    char pattern[] = "/tmp/quorb-share-base-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const struct {
        std::string set;
        std::string backend;
        std::string shared;
    } cases[] = {
        {"", url, url + "/"},
        {"https://tags.example/", url, "https://tags.example/"},
        // A server that cannot be reached says nothing: none is configured.
        {"", "http://127.0.0.1:1", ""},
    };
    for (const auto& c : cases) {
        quorb::DesktopWiring wiring;
        wiring.dataDir = fs::path(pattern) / "data";
        wiring.backendAddress = c.backend;
        wiring.deployment.shareBaseAddress = c.set;
        ASSERT_NE(quorb::installDesktopWiring(wiring), nullptr);
        EXPECT_EQ(quorb::DeploymentSettings::current().shareBaseAddress, c.shared) << c.backend;
        quorb::removeDesktopWiring();
    }
    std::error_code ignored;
    fs::remove_all(pattern, ignored);
}

#endif
