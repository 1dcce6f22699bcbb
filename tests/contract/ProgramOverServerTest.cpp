// The desktop program with --backend: the app runs over a quorb-server instead of a data folder's
// embedded services.

#include "server/helpers/TestBackend.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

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

// A person's first launch over a server, as `quorb --backend=URL` with a new data folder: the
// tour signs up with a local account of the server's local provider and goes through every
// screen over the server's data.
TEST(ProgramOverServer, TheTourSignsInWithANewDataFolder) {
    // A database of its own, seeded as `make server`'s is.
    auto& backend = quorb::test::TestBackend::instance();
    {
        std::unique_ptr<PGconn, void (*)(PGconn*)> db(PQconnectdb(backend.conninfo().c_str()),
                                                      PQfinish);
        PQclear(PQexec(db.get(), "CREATE DATABASE tour"));
    }
    const std::string url =
        backend.startServer({"--database", backend.conninfo() + " dbname=tour", "--seed",
                             std::string(QUORB_SOURCE_DIR) + "/data/seed"});
    char pattern[] = "/tmp/quorb-program-tour-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path home = pattern;
    const std::map<std::string, std::string> environment = {
        {"HOME", home.string()},
        {"XDG_DATA_HOME", (home / "data").string()},
        {"XDG_CONFIG_HOME", (home / "config").string()},
        {"USER", "tourist"}};
    quorb::testing::ChildProcess child(
        {QUORB_PROGRAM, "--headless", "--tour", "--size", "960x640", "--backend=" + url,
         "--data-dir", (home / "fresh").string(), "--screenshots", (home / "shots").string()},
        environment);
    ASSERT_EQ(child.wait(), 0) << child.errors();
    EXPECT_TRUE(fs::exists(home / "shots" / "contact-sheet.png")) << child.output();
    EXPECT_NE(child.output().find("OnAuthStateChanged: signed_in"), std::string::npos);
    std::error_code ignored;
    fs::remove_all(home, ignored);
}

#endif
