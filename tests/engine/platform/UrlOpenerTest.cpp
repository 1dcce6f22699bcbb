/*
 * Points UrlOpener at a small shell script instead of the desktop's opener, so the tests can see
 * exactly which arguments a launched program receives. The script leaves its arguments in a file
 * inside a directory named after the process id, and openerArguments() waits for that file, splits
 * it and deletes it. UrlOpener is one shared instance, so SetUp() sets its program and app
 * schemes, and TearDown() sets "xdg-open" and an empty scheme list for whatever runs next.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "engine/platform/UrlOpener.h"

namespace {

namespace fs = std::filesystem;
using engine::UrlOpener;

// An opener that writes the arguments it got, each followed by a NUL byte, to a file.
class UrlOpenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("quorb-opener-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        out_ = dir_ / "args";
        const fs::path script = dir_ / "opener";
        // The script writes args.tmp and then renames it, so a waiting test never reads a
        // half-written args. printf repeats its format for each argument, and the NUL after each
        // one keeps spaces, quotes and newlines inside an argument intact.
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" << out_.string()
                              << ".tmp'\n"
                              << "mv '" << out_.string() << ".tmp' '" << out_.string() << "'\n";
        ::chmod(script.c_str(), 0755);
        UrlOpener::instance().setOpenerProgram(script.string());
        UrlOpener::instance().setAppSchemes({"twitter", "whatsapp"});
    }
    void TearDown() override {
        UrlOpener::instance().setOpenerProgram("xdg-open");
        UrlOpener::instance().setAppSchemes({});
        fs::remove_all(dir_);
    }

    // The arguments of the opener's one run, waiting up to 10 s for it.
    std::vector<std::string> openerArguments() {
        for (int i = 0; i < 1000 && !fs::exists(out_); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // If the wait ran out, the stream fails to open and the result is an empty list, which the
        // callers' size check reports.
        std::ifstream in(out_, std::ios::binary);
        std::string all{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::vector<std::string> args;
        std::size_t start = 0;
        // For the bytes "ab\0c\0", the NUL at index 2 yields "ab" and moves start to 3, then the
        // NUL at index 4 yields "c".
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (all[i] == '\0') {
                args.push_back(all.substr(start, i - start));
                start = i + 1;
            }
        }
        // Without this, a second call in the same test would find the old file and return at once.
        fs::remove(out_);
        return args;
    }

    fs::path dir_;
    fs::path out_;
};

TEST_F(UrlOpenerTest, AllowsOnlyKnownSchemes) {
    struct Case {
        const char* url;
        bool allowed;
    } cases[] = {
        {"http://example.org/a", true},
        {"HTTPS://example.org", true},
        {"mailto:someone@example.org", true},
        {"tel:+44 20 1234", true},
        {"sms:+4420", true},
        {"twitter://user?screen_name=x", true},
        {"WhatsApp://send?text=hi", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"instagram://user?username=x", false},
        {"example.org", false},
        {"", false},
        {":http", false},
        {"-http://x", false},
        {"ht tp://x", false},
        {"/usr/bin/xterm", false},
    };
    // Schemes match in either case. The twitter and WhatsApp rows pass only because SetUp()
    // registered those schemes; instagram has the same form but was not registered.
    for (const auto& c : cases)
        EXPECT_EQ(UrlOpener::instance().isAllowed(c.url), c.allowed) << c.url;
}

TEST_F(UrlOpenerTest, RefusedAddressStartsNothing) {
    EXPECT_FALSE(UrlOpener::instance().openUrl("file:///etc/passwd"));
    // The script runs as a separate process, so checking at once could miss a launch that had not
    // written its file yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(fs::exists(out_));
}

TEST_F(UrlOpenerTest, ShellCharactersReachTheOpenerAsOneArgument) {
    // In a shell the semicolon would end the command and touch would create the file "pwned"; its
    // absence and the unchanged single argument show that no shell read the address.
    const std::string url =
        "https://example.org/?q=a b;touch " + (dir_ / "pwned").string() + "&x=$(id)`id`|cat>'\"";
    ASSERT_TRUE(UrlOpener::instance().openUrl(url));
    const auto args = openerArguments();
    ASSERT_EQ(args.size(), 1u);
    EXPECT_EQ(args[0], url);
    EXPECT_FALSE(fs::exists(dir_ / "pwned"));
}

// A mail address from someone else must not make the mail program attach a private file.
TEST_F(UrlOpenerTest, MailAddressesLoseTheirAttachments) {
    struct Case {
        const char* url;
        const char* opened;
    } cases[] = {
        {"mailto:a@example.org?attach=/home/me/.ssh/id_rsa", "mailto:a@example.org"},
        {"mailto:a@example.org?subject=Hi&ATTACHMENT=%2Fetc%2Fshadow&body=x",
         "mailto:a@example.org?subject=Hi&body=x"},
        {"MAILTO:a@example.org?%61ttach=file:///x&attach&cc=b@example.org",
         "MAILTO:a@example.org?cc=b@example.org"},
        {"mailto:a@example.org?subject=attach=me", "mailto:a@example.org?subject=attach=me"},
        {"https://example.org/?attach=x", "https://example.org/?attach=x"},
    };
    // Names are compared after percent-decoding and without regard to case, so "%61ttach" goes,
    // and so does a bare "attach". A value such as "attach=me" stays, and the question mark goes
    // when no parameter is left.
    for (const auto& c : cases) EXPECT_EQ(UrlOpener::withoutAttachments(c.url), c.opened) << c.url;
    ASSERT_TRUE(UrlOpener::instance().openUrl(cases[1].url));
    const auto args = openerArguments();
    ASSERT_EQ(args.size(), 1u);
    EXPECT_EQ(args[0], cases[1].opened);
}

TEST_F(UrlOpenerTest, MissingOpenerReportsFailure) {
    // The address is an allowed one, so false here can only come from the program that does not
    // exist.
    UrlOpener::instance().setOpenerProgram((dir_ / "no-such-opener").string());
    EXPECT_FALSE(UrlOpener::instance().openUrl("https://example.org"));
}

}  // namespace
