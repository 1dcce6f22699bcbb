#include "engine/core/KeyValueStore.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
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
    for (const std::string& bad : {std::string("{\"sessions\": 4, "), std::string("[1,2]"),
                                   std::string("\x01\xff garbage")}) {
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

// One value the store cannot hold costs that key only; non-finite numbers are refused up front.
TEST(KeyValueStore, BadValuesCostTheirKeyOnly) {
    fs::path file = freshFolder("badvalues") / "store.json";
    {
        KeyValueStore store(file.string());
        for (int i = 0; i < 100; ++i) store.setInteger("k" + std::to_string(i), i);
        EXPECT_FALSE(store.setDouble("k7", std::nan("")));
        EXPECT_FALSE(store.setDouble("inf", -HUGE_VAL));
        EXPECT_TRUE(store.setDouble("half", 0.5));
        EXPECT_EQ(store.getInteger("k7"), 7);
        EXPECT_FALSE(store.has("inf"));
        ASSERT_TRUE(store.flush());
    }
    EXPECT_EQ(KeyValueStore(file.string()).getInteger("k99"), 99);

    // A file written elsewhere with values of other kinds.
    std::string text = readFile(file);
    text.insert(1, R"("null": null, "list": [1], "map": {"a": 1}, "huge": 18446744073709551615,)");
    { std::ofstream(file, std::ios::binary) << text; }
    KeyValueStore store(file.string());
    EXPECT_EQ(store.getLoadState(), KeyValueStore::LoadState::Loaded);
    for (const char* dropped : {"null", "list", "map", "huge"}) EXPECT_FALSE(store.has(dropped));
    for (int i = 0; i < 100; ++i) EXPECT_EQ(store.getInteger("k" + std::to_string(i), -1), i);
    EXPECT_DOUBLE_EQ(store.getDouble("half"), 0.5);
}

// A store file that exists but cannot be read is neither judged corrupt nor replaced.
TEST(KeyValueStore, UnreadableFileIsLeftAlone) {
    fs::path dir = freshFolder("unreadable");
    fs::path file = dir / "store.json";
    fs::create_directory(file);  // reading it fails (EISDIR)
    {
        KeyValueStore store(file.string());
        EXPECT_EQ(store.getLoadState(), KeyValueStore::LoadState::Unreadable);
        store.setInteger("sessions", 1);
        EXPECT_FALSE(store.flush());
    }
    EXPECT_TRUE(fs::is_directory(file));
    EXPECT_FALSE(fs::exists(file.string() + ".corrupt"));
    fs::remove(file);

    if (::geteuid() == 0) return;  // permissions do not stop the superuser
    { std::ofstream(file) << R"({"sessions": 5})"; }
    fs::permissions(file, fs::perms::none);
    {
        KeyValueStore store(file.string());
        EXPECT_EQ(store.getLoadState(), KeyValueStore::LoadState::Unreadable);
        store.setInteger("sessions", 1);
        EXPECT_FALSE(store.flush());
    }
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(readFile(file), R"({"sessions": 5})");
}

// Integers keep 64 bits through the file; the int getter clamps instead of wrapping.
TEST(KeyValueStore, IntegersKeepSixtyFourBits) {
    fs::path file = freshFolder("int64") / "store.json";
    const int64_t big = int64_t{1} << 32, low = -(int64_t{1} << 40);
    {
        KeyValueStore store(file.string());
        store.setInteger64("big", big);
        store.setInteger64("low", low);
        store.setInteger64("max", INT64_MAX);
        store.setInteger("int", -5);
        ASSERT_TRUE(store.flush());
    }
    KeyValueStore store(file.string());
    EXPECT_EQ(store.getInteger64("big"), big);
    EXPECT_EQ(store.getInteger64("max"), INT64_MAX);
    EXPECT_EQ(store.getInteger("big"), 2147483647);
    EXPECT_EQ(store.getInteger("low"), -2147483647 - 1);
    EXPECT_EQ(store.getInteger("int"), -5);
    EXPECT_EQ(store.getInteger64("int"), -5);
}

// Two processes flush the same store over and over while this one reads the file and starts
// stores on it: every read is a whole file of one writer, and no start judges it corrupt.
TEST(KeyValueStore, TwoProcessesFlushingWhileAThirdReadsAndStarts) {
    fs::path file = freshFolder("twoproc") / "store.json";
    {
        KeyValueStore seed(file.string());
        seed.setInteger("writer", 0);
        ASSERT_TRUE(seed.flush());
    }
    constexpr int kFlushes = 400;
    pid_t writers[2];
    for (int w = 0; w < 2; ++w) {
        writers[w] = ::fork();
        ASSERT_GE(writers[w], 0);
        if (writers[w] == 0) {
            KeyValueStore store(file.string());
            for (int i = 0; i < kFlushes; ++i) {
                store.setInteger("writer", w + 1);
                store.setInteger("n", i);
                // Each writer's payload differs in length and content, so a mix would show.
                store.setString("payload", std::string(8192 + w * 3000 + i, char('a' + w)));
                if (!store.flush()) ::_exit(1);
            }
            ::_exit(0);
        }
    }
    int reads = 0, alive = 2;
    int status[2] = {0, 0};
    bool done[2] = {false, false};
    while (alive > 0) {
        for (int w = 0; w < 2; ++w) {
            if (!done[w] && ::waitpid(writers[w], &status[w], WNOHANG) == writers[w]) {
                done[w] = true;
                --alive;
            }
        }
        ++reads;
        std::string text = readFile(file);
        nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
        ASSERT_TRUE(doc.is_object()) << "read " << reads << ": " << text.size() << " bytes";
        KeyValueStore store(file.string());
        ASSERT_EQ(store.getLoadState(), KeyValueStore::LoadState::Loaded) << "start " << reads;
        int writer = store.getInteger("writer");
        if (writer > 0) {
            EXPECT_EQ(store.getString("payload"),
                      std::string(8192 + (writer - 1) * 3000 + store.getInteger("n"),
                                  char('a' + writer - 1)));
        }
    }
    for (int w = 0; w < 2; ++w) EXPECT_TRUE(WIFEXITED(status[w]) && WEXITSTATUS(status[w]) == 0);
    // No temporary file is left behind; the lock file stays.
    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
        const fs::path name = entry.path().filename();
        EXPECT_TRUE(name == "store.json" || name == "store.json.lock") << name;
    }
}

// Two processes on one file each raise a count 500 times, as launches do, and flush a value of
// their own in between: every raise counts, and neither flush takes back the other's keys.
TEST(KeyValueStore, RaisesFromTwoProcessesAllCount) {
    fs::path file = freshFolder("raise") / "store.json";
    constexpr int kRaises = 500;
    pid_t raisers[2];
    for (int w = 0; w < 2; ++w) {
        raisers[w] = ::fork();
        ASSERT_GE(raisers[w], 0);
        if (raisers[w] == 0) {
            KeyValueStore store(file.string());
            for (int i = 0; i < kRaises; ++i) {
                store.raiseInteger("sessions", 1);
                store.setInteger("mine" + std::to_string(w), i + 1);
                if (!store.flush()) ::_exit(1);
            }
            ::_exit(0);
        }
    }
    for (pid_t pid : raisers) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    KeyValueStore store(file.string());
    EXPECT_EQ(store.getInteger("sessions"), 2 * kRaises);
    EXPECT_EQ(store.getInteger("mine0"), kRaises);
    EXPECT_EQ(store.getInteger("mine1"), kRaises);
}

// Stores opened on one file before either writes: a flush writes what this store changed over
// the file as it is then, removals and clear() included, and a raise starts from the file.
TEST(KeyValueStore, FlushMergesWithWhatOthersWrote) {
    fs::path file = freshFolder("merge") / "store.json";
    {
        KeyValueStore seed(file.string());
        seed.setInteger("sessions", 4);
        seed.setString("gone", "x");
        seed.setString("kept", "x");
        ASSERT_TRUE(seed.flush());
    }
    KeyValueStore a(file.string()), b(file.string());
    EXPECT_EQ(a.raiseInteger("sessions", 1), 5);
    EXPECT_EQ(a.raiseInteger("sessions", 1, 0, 0, 5), 5) << "kept within the limit";
    a.setBool("sound", false);
    ASSERT_TRUE(a.flush());
    b.remove("gone");
    b.setString("user", "{}");
    ASSERT_TRUE(b.flush());
    EXPECT_EQ(b.getInteger("sessions"), 5) << "b holds what the file holds after its flush";
    EXPECT_EQ(b.raiseInteger("sessions", 2), 7);
    EXPECT_EQ(a.updateString("user", [](const std::string& v) { return v + "!"; }), "{}!");

    KeyValueStore reader(file.string());
    EXPECT_EQ(reader.getInteger("sessions"), 7);
    EXPECT_FALSE(reader.getBool("sound", true));
    EXPECT_FALSE(reader.has("gone"));
    EXPECT_EQ(reader.getString("kept"), "x");
    EXPECT_EQ(reader.getString("user"), "{}!");

    b.clear();
    b.setInteger("only", 1);
    ASSERT_TRUE(b.flush());
    KeyValueStore cleared(file.string());
    EXPECT_FALSE(cleared.has("sessions"));
    EXPECT_EQ(cleared.getInteger("only"), 1);
}
