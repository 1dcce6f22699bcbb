// The headless tour of the desktop program: every screen and dialog saved with a contact sheet on
// a new data folder, and a non-zero exit with the failed step when a screen is not reached.

#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <filesystem>

#ifdef QUORB_PROGRAM

namespace quorb::testing {
namespace {

namespace fs = std::filesystem;

TEST(Tour, EveryScreenAndAContactSheetThenAFailedStepOnAUsedFolder) {
#if defined(__SANITIZE_THREAD__)
    // Thirty-odd screens of a program built with TSan take minutes; the other builds run it.
    GTEST_SKIP() << "left to the builds without TSan";
#endif
    char pattern[] = "/tmp/quorb-tour-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path home = pattern, data = home / "data", shots = home / "shots";
    const std::map<std::string, std::string> environment = {
        {"HOME", home.string()}, {"XDG_CONFIG_HOME", (home / "config").string()}};
    auto tour = [&](const fs::path& to) {
        return std::make_unique<ChildProcess>(
            std::vector<std::string>{QUORB_PROGRAM, "--headless", "--tour", "--size", "960x640",
                                     "--data-dir", data.string(), "--screenshots", to.string()},
            environment);
    };

    auto first = tour(shots);
    ASSERT_EQ(first->wait(240), 0) << first->errors();
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(shots)) names.push_back(entry.path().stem());
    std::sort(names.begin(), names.end());
    for (const char* screen :
         {"01-SplashScene-splash", "08-IntroScene-signup", "09-IntroScene-sign-in-chooser",
          "13-HomeScene-found", "14-HomeScene-preview", "contact-sheet"})
        EXPECT_TRUE(std::binary_search(names.begin(), names.end(), screen)) << screen;
    const auto has = [&](const std::string& suffix) {
        return std::any_of(names.begin(), names.end(), [&](const std::string& n) {
            return n.size() > suffix.size() &&
                   n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0;
        });
    };
    for (const char* screen :
         {"-account", "-settings", "-share", "-category", "-saved", "-historyPage",
          "-description-card", "-share-sheet", "-edit-links", "-edit-links-tag-options",
          "-edit-links-colours", "-edit-links-picture", "-edit-links-picture-panel",
          "-edit-links-stats", "-edit-links-description", "-select-type", "-offline"})
        EXPECT_TRUE(has(screen)) << screen;
    EXPECT_GT(fs::file_size(shots / "contact-sheet.png"), 100000u);

    // The folder now has a person who has seen the intro: the tour cannot go its way again.
    auto second = tour(home / "again");
    EXPECT_EQ(second->wait(120), 1);
    EXPECT_NE(second->errors().find("the tour stopped at intro"), std::string::npos)
        << second->errors();

    std::error_code ignored;
    fs::remove_all(home, ignored);
}

}  // namespace
}  // namespace quorb::testing

#endif
