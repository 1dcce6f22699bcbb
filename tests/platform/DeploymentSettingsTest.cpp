// Deployment settings from a config file and from flags, and the one installed copy.

#include "platform/DeploymentSettings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace quorb {
namespace {

// The stream is a temporary that closes at the end of its statement, so the text is on disk before
// the path is returned.
std::filesystem::path writeFile(const std::string& name, const std::string& text) {
    const auto path = std::filesystem::path(QUORB_TEST_BINARY_DIR) / "deployment-settings" / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
    return path;
}

TEST(DeploymentSettings, FileThenFlagsOverDefaults) {
    // A non-empty default makes a fallback visible: a result equal to it shows that the file or
    // flag supplied nothing.
    DeploymentSettings defaults;
    defaults.dynamicLinkAddress = "https://default.example/?efr=1&link=";

    struct Case {
        const char* file;
        const char* expected;
        bool error;
    };
    // A missing key is no error and keeps the default. A value of the wrong type, a root that is
    // not an object and broken JSON keep it too, but also report an error.
    const Case cases[] = {
        {R"({"dynamicLinkAddress": "https://links.example/?efr=1&link="})",
         "https://links.example/?efr=1&link=", false},
        {R"({"other": 1})", "https://default.example/?efr=1&link=", false},
        {R"({"dynamicLinkAddress": 12})", "https://default.example/?efr=1&link=", true},
        {R"(["not", "an object"])", "https://default.example/?efr=1&link=", true},
        {"{broken", "https://default.example/?efr=1&link=", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Declared inside the loop so that a message from one case cannot leak into the next.
        std::string error;
        const auto read = DeploymentSettings::fromFile(
            writeFile("s" + std::to_string(n++) + ".json", c.file), defaults, &error);
        EXPECT_EQ(read.dynamicLinkAddress, c.expected) << c.file;
        EXPECT_EQ(!error.empty(), c.error) << c.file << ": " << error;
    }
    std::string error;
    // A file that cannot be opened behaves like a malformed one: defaults come back and the error
    // is filled.
    EXPECT_EQ(DeploymentSettings::fromFile("/nonexistent/settings.json", defaults, &error)
                  .dynamicLinkAddress,
              defaults.dynamicLinkAddress);
    EXPECT_FALSE(error.empty());

    // The address itself contains "=", so the value is all that follows the first one. The
    // unrelated flag is passed over.
    const auto flagged = DeploymentSettings::fromArguments(
        {"--offline", "--dynamic-link=https://f.example/?efr=1&link="}, defaults);
    EXPECT_EQ(flagged.dynamicLinkAddress, "https://f.example/?efr=1&link=");
    // An empty value counts as given and overrides the default, unlike an absent flag.
    EXPECT_EQ(DeploymentSettings::fromArguments({"--dynamic-link="}, defaults).dynamicLinkAddress,
              "");
    // The flag name must match up to its "=", so a longer name with the same beginning leaves the
    // default alone.
    EXPECT_EQ(DeploymentSettings::fromArguments({"--dynamic-links=x"}, defaults).dynamicLinkAddress,
              defaults.dynamicLinkAddress);
}

TEST(DeploymentSettings, NothingBuiltInUntilInstalled) {
    // Holds only while nothing has been installed earlier in this process, as the installed copy
    // is shared.
    EXPECT_EQ(DeploymentSettings::current().dynamicLinkAddress, "");
    DeploymentSettings settings;
    settings.dynamicLinkAddress = "https://links.example/?efr=1&link=";
    DeploymentSettings::install(settings);
    EXPECT_EQ(DeploymentSettings::current().dynamicLinkAddress,
              "https://links.example/?efr=1&link=");
    // Puts the shared copy back to empty, so tests that run later in the same process start
    // without an address.
    DeploymentSettings::install({});
    EXPECT_EQ(DeploymentSettings::current().dynamicLinkAddress, "");
}

}  // namespace
}  // namespace quorb
