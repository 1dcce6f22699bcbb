// The desktop program with --backend: the app runs over a quorb-server instead of a data folder's
// embedded services.

#include "server/helpers/TestBackend.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#ifdef QUORB_PROGRAM

namespace fs = std::filesystem;

TEST(ProgramOverServer, TheAppStartsOverTheServerAndKeepsNoDatabaseOfItsOwn) {
    const std::string url = quorb::test::TestBackend::instance().url();
    char pattern[] = "/tmp/quorb-program-remote-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path home = pattern;
    const std::map<std::string, std::string> environment = {
        {"HOME", home.string()},
        {"XDG_DATA_HOME", (home / "data").string()},
        {"XDG_CONFIG_HOME", (home / "config").string()}};
    const fs::path shots = home / "shots";
    quorb::testing::ChildProcess child({QUORB_PROGRAM, "--headless", "--backend=" + url, "--frames",
                                        "200", "--screenshots", shots.string()},
                                       environment);
    ASSERT_EQ(child.wait(), 0) << child.errors();
    // The first launch reaches the intro over the server's data.
    EXPECT_TRUE(fs::exists(shots / "02-IntroScene.png")) << child.output();
    // Nothing of the embedded services was made: no database, no file storage, in the data folder.
    for (const auto& entry : fs::recursive_directory_iterator(home / "data")) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.find(".sqlite"), std::string::npos) << entry.path();
        EXPECT_NE(name, "storage") << entry.path();
    }
    std::error_code ignored;
    fs::remove_all(home, ignored);
}

#endif
