// The desktop program as a person runs it: its flags, its config file, a headless run with
// screenshots, and an end by signal that leaves the data folder whole.

#include "support/ChildProcess.h"

#include "backend/contract/Database.h"
#include "engine/core/KeyValueStore.h"
#include "services/EmbeddedServices.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#ifdef QUORB_PROGRAM

namespace quorb::testing {
namespace {

namespace fs = std::filesystem;

// A fresh home for the program: its XDG folders point inside, so that no test reads or writes the
// real ones.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/quorb-program-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(home, ignored);
    }

    std::map<std::string, std::string> environment() const {
        return {{"HOME", home.string()},
                {"XDG_DATA_HOME", (home / "data").string()},
                {"XDG_CONFIG_HOME", (home / "config").string()}};
    }

    std::unique_ptr<ChildProcess> start(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), QUORB_PROGRAM);
        return std::make_unique<ChildProcess>(std::move(arguments), environment());
    }

    // Everything in the home folder, for checks that nothing was written.
    std::vector<std::string> written() const {
        std::vector<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(home))
            files.push_back(fs::relative(entry.path(), home).string());
        std::sort(files.begin(), files.end());
        return files;
    }

    void writeFile(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }

    fs::path home;
};

TEST_F(ProgramTest, HelpAndVersion) {
    auto help = start({"--help"});
    EXPECT_EQ(help->wait(), 0);
    for (const char* flag :
         {"--data-dir", "--config", "--size", "--tablet", "--language=", "--country=", "--offline",
          "--headless", "--screenshots", "--frames", "--version"})
        EXPECT_NE(help->output().find(flag), std::string::npos) << flag;
    auto version = start({"--version"});
    EXPECT_EQ(version->wait(), 0);
    EXPECT_EQ(version->output().rfind("quorb ", 0), 0u);
    EXPECT_TRUE(written().empty());
}

TEST_F(ProgramTest, BadInputExitsWithTwoAndWritesNothing) {
    writeFile(home / "bad.json", "{\"shareBaseAddress\": 3}");
    // A data folder that is a file, one its owner made read-only, and one under a file.
    writeFile(home / "file", "");
    fs::create_directories(home / "readonly");
    fs::permissions(home / "readonly", fs::perms::owner_read | fs::perms::owner_exec);
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},
        {"--headless", "--size", "0x640"},
        {"--size", "960"},
        {"--size", "960x640x2"},
        {"--size"},
        {"--frames", "-1"},
        {"--frames", "ten"},
        {"--data-dir"},
        {"--language=f1"},
        {"--country=GBR"},
        {"--keyboard-height=tall"},
        {"--config", (home / "missing.json").string()},
        {"--config", (home / "bad.json").string()},
        {"--headless", "frames"},
        {"--backend=ftp://server.example"},
        {"--backend"},
        // Every option with a value takes it either way.
        {"--size=0x640"},
        {"--frames=ten"},
        {"--language", "f1"},
        {"--keyboard-height", "tall"},
        {"--backend", "ftp://server.example"},
        {"--data-dir="},
        {"--data-dir", "--headless"},
        // Sound flags naming what cannot be used.
        {"--config", home.string()},
        {"--language=zz"},
        {"--data-dir", (home / "file").string()},
        {"--data-dir", (home / "readonly").string()},
        {"--data-dir", (home / "file" / "quorb").string()},
        {"--data-dir", (home / "readonly" / "quorb").string()},
    };
    const std::vector<std::string> before = {"bad.json", "file", "readonly"};
    for (const auto& arguments : cases) {
        // The data folder here is a sound one unless the case names another (the last counts).
        std::vector<std::string> all = {"--headless", "--data-dir=" + (home / "folder").string()};
        all.insert(all.end(), arguments.begin(), arguments.end());
        auto child = start(all);
        EXPECT_EQ(child->wait(), 2) << arguments.front();
        const std::string errors = child->errors();
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        EXPECT_EQ(errors.rfind("quorb: ", 0), 0u) << errors;
        EXPECT_TRUE(child->output().empty()) << child->output();
        EXPECT_EQ(written(), before) << arguments.front();
    }

    // The default config file, when it is there, must be sound too.
    writeFile(home / "config" / "quorb" / "config.json", "{broken");
    auto child = start({"--headless", "--frames", "1"});
    EXPECT_EQ(child->wait(), 2);
    EXPECT_NE(child->errors().find("config.json"), std::string::npos) << child->errors();
    EXPECT_FALSE(fs::exists(home / "data"));
}

// Without its assets the program says where it looked or what is missing, in one line, and
// stops with 2 before a window opens; a picture gone while it runs ends it the same way.
TEST_F(ProgramTest, MissingAssetsExitWithTwoAndOneLine) {
    const fs::path assets = home / "assets";
    fs::copy(fs::path(QUORB_PROGRAM).parent_path() / "assets", assets, fs::copy_options::recursive);
    auto dropFromManifest = [&](const std::string& line) {
        std::ifstream in(assets / "manifest.txt");
        std::string kept, each;
        while (std::getline(in, each))
            if (each != line) kept += each + "\n";
        in.close();
        std::ofstream(assets / "manifest.txt") << kept;
    };
    struct Case {
        const char* what;
        std::function<void()> damage;
        std::string message;
    } cases[] = {
        {"no assets", [&] { fs::remove(assets / "manifest.txt"); },
         "quorb: QUORB_ASSET_DIR=" + assets.string() + ": no quorb assets there (no manifest.txt)"},
        {"a listed picture gone",
         [&] {
             fs::copy_file(fs::path(QUORB_PROGRAM).parent_path() / "assets/manifest.txt",
                           assets / "manifest.txt", fs::copy_options::overwrite_existing);
             fs::remove(assets / "medium/res/saveBg.png");
         },
         "quorb: " + assets.string() +
             ": medium/res/saveBg.png is missing; reinstall quorb or set QUORB_ASSET_DIR to a "
             "complete asset folder"},
        {"a picture the splash needs gone while running",
         [&] {
             fs::copy_file(fs::path(QUORB_PROGRAM).parent_path() / "assets/medium/res/saveBg.png",
                           assets / "medium/res/saveBg.png");
             for (const char* size : {"small", "medium", "large"}) {
                 fs::remove(assets / size / "res/icons/spinner.png");
                 dropFromManifest(std::string(size) + "/res/icons/spinner.png");
             }
         },
         "quorb: " + assets.string() +
             ": res/icons/spinner.png is missing; reinstall quorb or set QUORB_ASSET_DIR to a "
             "complete asset folder"},
    };
    for (const auto& c : cases) {
        c.damage();
        std::map<std::string, std::string> env = environment();
        env["QUORB_ASSET_DIR"] = assets.string();
        ChildProcess child({QUORB_PROGRAM, "--headless", "--frames", "200", "--data-dir",
                            (home / "data").string()},
                           env);
        EXPECT_EQ(child.wait(), 2) << c.what;
        EXPECT_EQ(child.errors(), c.message + "\n") << c.what;
    }
}

TEST_F(ProgramTest, AHeadlessRunOfFramesWritesTheScreensItReaches) {
    writeFile(
        home / "config" / "quorb" / "config.json",
        R"({"shareBaseAddress": "https://share.example/", "storageBucketHost": "b.example"})");
    const fs::path shots = home / "shots";
    // Values given both ways.
    auto child = start(
        {"--headless", "--size=1280x720", "--frames", "200", "--screenshots=" + shots.string()});
    ASSERT_EQ(child->wait(), 0) << child->errors();
    EXPECT_TRUE(fs::exists(shots / "01-SplashScene.png")) << child->output();
    EXPECT_TRUE(fs::exists(shots / "02-IntroScene.png")) << child->output();
    EXPECT_NE(child->output().find((shots / "01-SplashScene.png").string()), std::string::npos);

    // The default data folder, seeded, with the launch counted.
    const fs::path data = home / "data" / "quorb";
    engine::KeyValueStore store((data / "settings.json").string());
    EXPECT_EQ(store.getInteger("sessions"), 1);
    auto app = services::createEmbeddedApp(services::EmbeddedOptions(data));
    auto types = app->database()->getReference("/types").getValue();
    ASSERT_TRUE(types.wait());
    ASSERT_NE(types.result(), nullptr);
    EXPECT_GE(types.result()->childrenCount(), 34u);
}

TEST_F(ProgramTest, SigtermMidRunEndsCleanlyWithTheDataFolderWhole) {
    const fs::path data = home / "folder";
    for (int signal : {SIGTERM, SIGINT}) {
        auto child = start({"--headless", "--data-dir", data.string()});
        ASSERT_TRUE(child->started());
        // Running: the launch has counted itself in the local store's file.
        const int launches = signal == SIGTERM ? 1 : 2;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (child->running() && std::chrono::steady_clock::now() < deadline &&
               engine::KeyValueStore((data / "settings.json").string()).getInteger("sessions") <
                   launches)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(child->running()) << child->errors();
        child->signal(signal);
        EXPECT_EQ(child->wait(), 0) << "a clean end, not death by the signal";

        engine::KeyValueStore store((data / "settings.json").string());
        EXPECT_EQ(store.getLoadState(), engine::KeyValueStore::LoadState::Loaded);
        EXPECT_EQ(store.getInteger("sessions"), launches);
        EXPECT_FALSE(fs::exists(data / "database.sqlite-wal") &&
                     fs::file_size(data / "database.sqlite-wal") > 0)
            << "the database was closed (its log folded in)";
    }
    auto app = services::createEmbeddedApp(services::EmbeddedOptions(data));
    auto types = app->database()->getReference("/types").getValue();
    ASSERT_TRUE(types.wait());
    ASSERT_NE(types.result(), nullptr);
    EXPECT_GE(types.result()->childrenCount(), 34u);
}

}  // namespace
}  // namespace quorb::testing

#endif
