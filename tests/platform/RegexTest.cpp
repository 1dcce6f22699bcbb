#include "base/Regex.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using quorb::Regex;

namespace {

struct Case {
    const char* pattern;
    std::string text;
    bool found;
};

}  // namespace

TEST(Regex, ReadsPatternsAsEcmaScriptDoes) {
    const std::vector<Case> cases = {
        // `$` is the end of the text only, not the place before a final newline.
        {"^abc$", "abc", true},
        {"^abc$", "abc\n", false},
        {"abc$", "x abc", true},
        // `.` stops at CR and LF.
        {"^a.c$", "a\nc", false},
        {"^a.c$", "a\rc", false},
        {"^a.c$", "a-c", true},
        // ECMAScript escapes: \uhhhh, \xhh, and a letter escape that means nothing is the letter.
        {"^\\u0041$", "A", true},
        {"^\\x41\\x42$", "AB", true},
        {"^\\U$", "U", true},
        {"^\\j$", "j", true},
        // `[]` matches nothing, `[^]` anything.
        {"a[]", "a]", false},
        {"^a[^]b$", "a\nb", true},
        // Bytes above 0x7F are plain bytes: the class range of the web address pattern.
        {"^[^\\x7F-\\xFF]+$", "plain", true},
        {"^[^\\x7F-\\xFF]+$", "caf\xc3\xa9", false},
        // A hyphen after a range is a literal hyphen, and \w, \d, \b are ASCII.
        {"^[-a-z-A-Z0-9]+$", "a-B-9", true},
        {"\\bcom\\b", "x.com", true},
        {"\\bcom\\b", "xcom", false},
        {"^\\w+$", "caf\xc3\xa9", false},
        // Searching finds a match anywhere; a NUL byte is an ordinary character.
        {"b+", "aabbbcc", true},
        {"a\\x00b", std::string("a\0b", 3), true},
        {"^a\\sb$", "a\tb", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Regex::search(c.pattern, c.text), c.found) << c.pattern << " on " << c.text;
}

TEST(Regex, FlagsAndWholeTextMatch) {
    EXPECT_TRUE(
        Regex::search("^abc$", "xx\nABC\nyy", Regex::Flags::IgnoreCase | Regex::Flags::Multiline));
    EXPECT_FALSE(Regex::search("^abc$", "xx\nABC\nyy", Regex::Flags::IgnoreCase));
    EXPECT_FALSE(Regex::search("abc", "ABC"));

    // A whole-text match tries every alternative, as std::regex_match does.
    EXPECT_TRUE(Regex::fullMatch("a|ab", "ab"));
    EXPECT_FALSE(Regex::fullMatch("b", "ab"));
    EXPECT_TRUE(Regex::search("b", "ab"));
    EXPECT_FALSE(Regex::fullMatch("ab", "ab\n"));
}

TEST(Regex, GroupsOfTheLeftmostMatch) {
    Regex regex("(x)?([a-z]+)@([a-z]+)");
    ASSERT_TRUE(regex.valid());
    Regex::Match match;
    ASSERT_TRUE(regex.search("mail: bob@host and eve@other", match));
    EXPECT_EQ(match.size(), 4u);
    EXPECT_EQ(match.str(0), "bob@host");
    EXPECT_EQ(match.position(0), 6u);
    EXPECT_FALSE(match.matched(1));
    EXPECT_EQ(match.str(1), "");
    EXPECT_EQ(match.str(2), "bob");
    EXPECT_EQ(match.str(3), "host");
    EXPECT_FALSE(match.matched(9));
    EXPECT_EQ(match.str(9), "");

    EXPECT_FALSE(regex.search("nothing here", match));
    EXPECT_EQ(match.size(), 0u);
}

TEST(Regex, BrokenPatternsNeverMatch) {
    // The last one would compile if the guard were glued on in front without checking.
    for (const char* pattern : {"(", "a)(b", "[a", "*a", "a{2,1}", "\\", "a\\\\\\", "(?<", "a)"}) {
        Regex regex(pattern);
        EXPECT_FALSE(regex.valid()) << pattern;
        EXPECT_FALSE(regex.error().empty()) << pattern;
        EXPECT_FALSE(regex.search("a)(b ( [a *a \\")) << pattern;
        EXPECT_FALSE(regex.fullMatch("")) << pattern;
        Regex::Match match;
        EXPECT_FALSE(regex.search("a", match)) << pattern;
    }
    Regex empty("");
    EXPECT_TRUE(empty.valid());
    EXPECT_TRUE(empty.search("anything"));
}

TEST(Regex, RunawayBacktrackingIsNoMatch) {
    // Exponential backtracking from the first start position: stopped by the step limit.
    std::string as(64 * 1024, 'a');
    EXPECT_FALSE(Regex::search("^(a+)+b", as));
    EXPECT_FALSE(Regex::search("(a|aa)+c", as));
    // The same pattern finds a match that needs few steps.
    EXPECT_TRUE(Regex::search("^(a+)+b", "aaab"));

    // Each start position alone stays under its step limit, but all of them together would run
    // for minutes: the time budget ends the search.
    Regex::Limits limits;
    limits.stepsPerStart = 100'000'000;
    limits.milliseconds = 20;
    Regex quadratic("(?:a|b)*(?:a|b)*c|d", Regex::Flags::None, limits);
    EXPECT_FALSE(quadratic.search(std::string(4 * 1024, 'a')));
    EXPECT_TRUE(quadratic.search(std::string(4 * 1024, 'a') + "c"));
}

TEST(Regex, SharedAcrossThreads) {
    Regex regex("^([a-z]+)-(\\d+)$");
    std::vector<std::thread> threads;
    std::vector<int> hits(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i) {
                Regex::Match match;
                if (regex.search("item-" + std::to_string(i * 4 + t), match) &&
                    match.str(1) == "item")
                    ++hits[t];
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < 4; ++t) EXPECT_EQ(hits[t], 500);
}
