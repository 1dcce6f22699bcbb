/*
 * Runs a separate writer program against a data folder and checks what this process sees of its
 * work. Child starts the writer with its standard output on a pipe; one test reads acknowledged
 * numbers from that pipe and then kills the writer, the other waits for it to exit. Both look at
 * the outcome through an embedded app on the same folder, opened after the writers are gone in the
 * first test and already listening in the second.
 */
#include "backend/contract/Database.h"
#include "helpers/TempDir.h"
#include "services/EmbeddedServices.h"
#include "services/Sqlite.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <random>

extern char** environ;

using namespace quorb;
using backend::Variant;

namespace {

// A child process with its standard output on a pipe.
struct Child {
    // Positive only while a child is still to be reaped: wait() sets it back to -1, so the
    // destructor can't signal a pid the system has since given to another process.
    pid_t pid = -1;
    FILE* out = nullptr;

    // The arguments are taken by value because argv needs writable strings; its pointers refer
    // into args, which outlives the spawn call.
    explicit Child(std::vector<std::string> args) {
        int fds[2];
        if (pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The parent must drop its copy of the write end, or fgets would never see the end of the
        // output once the child is gone.
        close(fds[1]);
        out = fdopen(fds[0], "r");
    }
    int wait() {
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ~Child() {
        // A failed ASSERT leaves the test early with the writer still looping; killing it first
        // keeps wait() from blocking.
        if (pid > 0) {
            kill(pid, SIGKILL);
            wait();
        }
        if (out) fclose(out);
    }
};

}  // namespace

TEST(DatabaseProcesses, EveryAcknowledgedWriteSurvivesAKill) {
    test::TempDir dir;
    std::mt19937 random(12345);
    std::vector<std::pair<int, long>> acknowledged;  // (round, i)
    for (int round = 0; round < 4; ++round) {
        Child child({QUORB_DB_WRITER, "loop", dir.path().string(), std::to_string(round)});
        ASSERT_GT(child.pid, 0);
        long want = std::uniform_int_distribution<long>(5, 60)(random);
        char line[64];
        long last = -1;
        // Reads until the acknowledged number reaches want. If the pipe ends sooner, last stays
        // below want and the check after the loop fails.
        while (last < want && std::fgets(line, sizeof line, child.out)) {
            last = std::strtol(line, nullptr, 10);
            acknowledged.emplace_back(round, last);
        }
        ASSERT_EQ(last, want) << "the writer stopped early";
        kill(child.pid, SIGKILL);  // in the middle of a later write
        child.wait();
    }
    {
        services::sqlite::Connection db(dir / "database.sqlite");
        auto check = db.prepare("PRAGMA integrity_check");
        ASSERT_TRUE(check.step());
        EXPECT_EQ(check.columnText(0), "ok");
    }
    auto app = services::createEmbeddedApp(dir.path());
    auto f = backend::Database::getInstance(app.get())->getReference("/kill").getValue();
    ASSERT_TRUE(f.wait());
    ASSERT_NE(f.result(), nullptr);
    // A pair such as (2, 17) is looked up at /kill/2/17, whose "i" must be 17.
    for (auto [round, i] : acknowledged) {
        auto node = f.result()->child(std::to_string(round) + "/" + std::to_string(i));
        EXPECT_EQ(node.child("i").value(), Variant(i)) << round << "/" << i;
    }
}

TEST(DatabaseProcesses, AChangeByAnotherProcessReachesListeners) {
    test::TempDir dir;
    auto app = services::createEmbeddedApp(dir.path());
    struct Listener : backend::ValueListener {
        void OnValueChanged(const backend::DataSnapshot& s) override {
            std::lock_guard lock(m);
            values.push_back(s.value());
            cv.notify_all();
        }
        void OnCancelled(int, const std::string&) override {}
        std::mutex m;
        std::condition_variable cv;
        std::vector<Variant> values;
    } listener;
    auto ref = backend::Database::getInstance(app.get())->getReference("/settings");
    ref.addValueListener(&listener);
    {
        std::unique_lock lock(listener.m);
        // The first event must be in before the writer starts; otherwise its change could already
        // be part of that event and a second one would not come.
        ASSERT_TRUE(listener.cv.wait_for(lock, std::chrono::seconds(5),
                                         [&] { return listener.values.size() == 1; }));
    }
    Child writer({QUORB_DB_WRITER, "set", dir.path().string(), "/settings/s1",
                  R"({"name":"bannedList","value":"a,b"})"});
    ASSERT_EQ(writer.wait(), 0);
    {
        std::unique_lock lock(listener.m);
        ASSERT_TRUE(listener.cv.wait_for(lock, std::chrono::seconds(5),
                                         [&] { return listener.values.size() == 2; }));
        EXPECT_EQ(listener.values[1]["s1"]["value"], Variant("a,b"));
    }
    // The listener is a local declared after app, so it is destroyed first and must be
    // unregistered before that.
    ref.removeValueListener(&listener);
}
