#include "base/AtomicFile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public testing::Test {
protected:
    void SetUp() override {
        _folder = fs::temp_directory_path() /
                  ("base-atomic-" + std::to_string(::getpid()) + "-" +
                   testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(_folder);
        fs::create_directories(_folder);
    }
    void TearDown() override { fs::remove_all(_folder); }

    // The names in the folder, so that a left-over temporary file shows.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(_folder))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }

    fs::path _folder;
};

TEST_F(AtomicFileTest, ReplacesTheContentWithTheModeAsked) {
    const fs::path file = _folder / "store.json";
    base::writeFileAtomically(file, "first");
    base::writeFileAtomically(file, "second, longer");
    EXPECT_EQ(base::readWholeFile(file), "second, longer");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    ASSERT_TRUE(base::tryWriteFileAtomically(file, "shown", nullptr, {0644, false}));
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    EXPECT_EQ(names(), std::vector<std::string>{"store.json"});
}

TEST_F(AtomicFileTest, AFailedWriteLeavesTheOldFile) {
    const fs::path file = _folder / "store.json";
    base::writeFileAtomically(file, "old");

    // A file size limit makes the write itself fail part way (EFBIG instead of the signal).
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    const bool written = base::tryWriteFileAtomically(file, std::string(64 * 1024, 'x'), &error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(written);
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    EXPECT_EQ(base::readWholeFile(file), "old");
    EXPECT_EQ(names(), std::vector<std::string>{"store.json"});
}

TEST_F(AtomicFileTest, AFailedRenameThrowsAndLeavesNoTemporaryFile) {
    // A folder with something in it cannot be replaced by a file.
    const fs::path taken = _folder / "taken";
    fs::create_directories(taken / "inside");
    EXPECT_THROW(base::writeFileAtomically(taken, "new"), std::runtime_error);
    EXPECT_TRUE(fs::is_directory(taken / "inside"));
    EXPECT_EQ(names(), std::vector<std::string>{"taken"});
    EXPECT_THROW(base::writeFileAtomically(_folder / "missing" / "file", "new"),
                 std::runtime_error);
    EXPECT_THROW(base::readWholeFile(_folder / "missing" / "file"), std::runtime_error);
}

}  // namespace
