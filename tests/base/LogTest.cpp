// The log seam: every line goes to the installed sink, or to the standard streams without one.

#include "base/Log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using base::LogLevel;

struct Line {
    LogLevel level;
    std::string tag, message;
};

TEST(Log, LinesGoToTheSinkUntilItIsRemovedThenToTheStandardStreams) {
    std::vector<Line> lines;
    base::setLogSink([&](LogLevel level, std::string_view tag, std::string_view message) {
        lines.push_back({level, std::string(tag), std::string(message)});
    });
    base::log(LogLevel::Error, "engine", "no picture file for res/x.png");
    base::logf(LogLevel::Info, "quorb services", "%s: %d of %d", "seed", 3, 40);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, LogLevel::Error);
    EXPECT_EQ(lines[0].tag, "engine");
    EXPECT_EQ(lines[0].message, "no picture file for res/x.png");
    EXPECT_EQ(lines[1].message, "seed: 3 of 40");

    base::setLogSink(nullptr);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    base::log(LogLevel::Warning, "KeyValueStore", "cannot read /x (Permission denied)");
    base::log(LogLevel::Info, "OnAuthStateChanged", "signed_out");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "OnAuthStateChanged: signed_out\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "KeyValueStore: cannot read /x (Permission denied)\n");
    EXPECT_EQ(lines.size(), 2u);
}

// A long formatted line is not cut, and a sink may be replaced while other threads log.
TEST(Log, LongLinesAndASinkReplacedWhileThreadsLog) {
    std::atomic<int> seen{0};
    std::string longest;
    std::mutex mutex;
    auto counting = [&](LogLevel, std::string_view, std::string_view message) {
        std::lock_guard lock(mutex);
        if (message.size() > longest.size()) longest = std::string(message);
        ++seen;
    };
    base::setLogSink(counting);
    const std::string big(5000, 'x');
    base::logf(LogLevel::Error, "t", "[%s]", big.c_str());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 200; ++i) base::log(LogLevel::Error, "t", "line");
        });
    for (int i = 0; i < 50; ++i) base::setLogSink(counting);
    for (auto& thread : threads) thread.join();
    base::setLogSink(nullptr);
    EXPECT_EQ(longest, "[" + big + "]");
    EXPECT_EQ(seen.load(), 801);
}

}  // namespace
