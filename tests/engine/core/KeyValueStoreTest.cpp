#include "engine/core/KeyValueStore.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>

using namespace engine;
namespace fs = std::filesystem;

namespace {

fs::path freshFolder(const std::string& name) {
    fs::path dir =
        fs::path(QUORB_TEST_BINARY_DIR) / "kvs" / (name + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(KeyValueStore, RoundTripWithDefaultsAndTypes) {
    fs::path file = freshFolder("roundtrip") / "store.json";
    {
        KeyValueStore store(file.string());
        EXPECT_EQ(store.getLoadState(), KeyValueStore::LoadState::Missing);
        EXPECT_TRUE(store.getBool("sound", true));
        EXPECT_EQ(store.getInteger("sessions"), 0);
        store.setInteger("sessions", 3);
        store.setBool("introVisited", true);
        store.setString("user", "{\"points\":5,\"name\":\"Zoë \\\"q\\\"\"}\n");
        store.setDouble("keyboardHeight", 216.5);
        ASSERT_TRUE(store.flush());
        store.setInteger("sessions", 99);  // not flushed: lost
    }
    KeyValueStore store(file.string());
    EXPECT_EQ(store.getLoadState(), KeyValueStore::LoadState::Loaded);
    EXPECT_EQ(store.getInteger("sessions"), 3);
    EXPECT_TRUE(store.getBool("introVisited"));
    EXPECT_EQ(store.getString("user"), "{\"points\":5,\"name\":\"Zoë \\\"q\\\"\"}\n");
    EXPECT_DOUBLE_EQ(store.getDouble("keyboardHeight"), 216.5);
    // Another type under the key gives the default.
    EXPECT_EQ(store.getInteger("user", 7), 7);
    EXPECT_FALSE(store.getBool("sessions", false));
    EXPECT_FALSE(fs::exists(file.string() + ".tmp"));

    KeyValueStore memoryOnly;
    memoryOnly.setBool("x", true);
    EXPECT_FALSE(memoryOnly.flush());
    EXPECT_TRUE(memoryOnly.getBool("x"));
}

TEST(KeyValueStore, UnreadableFileIsMovedAside) {
    fs::path dir = freshFolder("corrupt");
    for (const std::string& bad :
         {std::string("{\"sessions\": 4, "), std::string("[1,2]"),
          std::string("{\"a\":{\"nested\":1}}"), std::string("\x01\xff garbage")}) {
        fs::path file = dir / "store.json";
        { std::ofstream(file, std::ios::binary) << bad; }
        KeyValueStore store(file.string());
        EXPECT_EQ(store.getLoadState(), KeyValueStore::LoadState::Corrupt) << bad;
        EXPECT_EQ(store.getInteger("sessions", -1), -1);
        EXPECT_EQ(readFile(file.string() + ".corrupt"), bad);
        EXPECT_FALSE(fs::exists(file));
        store.setInteger("sessions", 1);
        EXPECT_TRUE(store.flush());
        EXPECT_EQ(KeyValueStore(file.string()).getInteger("sessions"), 1);
        fs::remove(file);
    }
}

// A child process rewrites the store in a loop and is killed at random moments; every time the
// file must parse and hold one complete generation.
TEST(KeyValueStore, KillDuringFlushLoopLeavesOldOrNewContent) {
    fs::path file = freshFolder("kill") / "store.json";
    {
        KeyValueStore seed(file.string());
        seed.setInteger("generation", 0);
        seed.setString("payload", std::string(4096, 'a'));
        ASSERT_TRUE(seed.flush());
    }
    std::mt19937 rng(1234);
    int lastGeneration = 0;
    for (int round = 0; round < 25; ++round) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            KeyValueStore store(file.string());
            int generation = store.getInteger("generation");
            for (;;) {
                ++generation;
                store.setInteger("generation", generation);
                // The payload matches its generation, so a mixed file would show.
                store.setString("payload",
                                std::string(4096 + generation % 512, char('a' + generation % 26)));
                store.setInteger("check", generation * 7);
                store.flush();
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(2000 + rng() % 20000));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);

        std::string text = readFile(file);
        nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
        ASSERT_TRUE(doc.is_object()) << "round " << round << ": " << text.substr(0, 80);
        KeyValueStore store(file.string());
        ASSERT_EQ(store.getLoadState(), KeyValueStore::LoadState::Loaded);
        int generation = store.getInteger("generation");
        EXPECT_GE(generation, lastGeneration);
        if (generation > 0) {
            EXPECT_EQ(store.getInteger("check"), generation * 7);
            EXPECT_EQ(store.getString("payload"),
                      std::string(4096 + generation % 512, char('a' + generation % 26)));
        }
        lastGeneration = generation;
    }
    EXPECT_GT(lastGeneration, 0);
}
