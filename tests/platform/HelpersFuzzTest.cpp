// Random and hostile texts up to 64 KiB through every text helper: none may crash or run away,
// and the results keep the invariants that hold for any input.

#include "platform/ColorsHelper.h"
#include "base/LinkAddress.h"
#include "base/LinkGuess.h"
#include "platform/NativeLaunchersHelper.h"
#include "platform/StringHelper.h"
#include "base/ValidationHelper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using namespace quorb;

namespace {

constexpr size_t kMaxText = 64 * 1024;

// Texts that stress the patterns: long runs that almost match, nested repeats, many places to
// start, and random bytes.
std::vector<std::string> hostileTexts() {
    auto repeat = [](const std::string& unit, size_t size = kMaxText) {
        std::string s;
        while (s.size() + unit.size() <= size) s += unit;
        return s;
    };
    return {
        std::string(kMaxText, 'a'),
        repeat("a."),
        repeat("a-"),
        repeat("a.b") + "@",
        repeat("ab@"),
        "\"" + repeat("a\"") + "@x",
        repeat("a", kMaxText - 8) + "@a.b.c1",
        "x@" + repeat("a-b."),
        "x@[" + repeat("1.2."),
        repeat("1-"),
        repeat("+1"),
        repeat("1") + " ",
        "http://" + repeat("a.") + "!",
        repeat("ab.com/"),
        repeat("a.com:"),
        "/" + repeat(".a"),
        repeat("!,.?a"),
        repeat("twitter.com/"),
        "twitter.com/" + repeat("*_=+"),
        repeat("https://www."),
        repeat(",,"),
        repeat("-1,"),
        repeat("1,1"),
        repeat("#"),
        repeat("\xff\x7f"),
        std::string(kMaxText, '\0'),
    };
}

void exercise(const std::string& text) {
    // The validation helpers: any answer will do, as long as there is one.
    (void)ValidationHelper::isMail(text);
    (void)ValidationHelper::isPhone(text);
    (void)ValidationHelper::isURL(text);

    for (const char* network : {"twitter", "instagram", "whatsapp", "phone", "other"}) {
        int calls = 0;
        NativeLaunchersHelper::getNativeLauncher(network, text,
                                                 [&](const std::string&) { ++calls; });
        EXPECT_EQ(calls, 1);
    }

    // What the edit link dialog stores is never longer than what was typed, and is trimmed.
    LinkGuess guess = LinkGuess::of(text);
    EXPECT_LE(guess.text.size(), text.size() + 4);  // "sms:" for "smsto:", no more
    EXPECT_EQ(LinkGuess::trim(guess.text), guess.text);
    LinkTypeFields facebook{"facebook",
                            "profile",
                            "facebook.com",
                            "https",
                            "",
                            "",
                            R"(^(https?://)?(www\.)?facebook\.com([/?#]|$))"};
    (void)LinkAddress::getLink(text, facebook, "");

    // Splitting and joining again gives the text without its delimiters.
    auto pieces = StringHelper::split(text, ",");
    std::string withoutCommas = text;
    withoutCommas.erase(std::remove(withoutCommas.begin(), withoutCommas.end(), ','),
                        withoutCommas.end());
    EXPECT_EQ(StringHelper::combine(pieces), withoutCommas);
    for (const auto& piece : pieces) EXPECT_FALSE(piece.empty());

    auto numbers = StringHelper::splitInt(text, ",");
    EXPECT_LE(numbers.size(), text.size() / 1 + 1);

    (void)ColorsHelper::fromHex(text);
}

}  // namespace

TEST(HelpersFuzz, HostileTextsUpTo64KiB) {
    for (const auto& text : hostileTexts()) {
        SCOPED_TRACE(text.substr(0, 24) + "... (" + std::to_string(text.size()) + " bytes)");
        exercise(text);
    }
}

TEST(HelpersFuzz, RandomTexts) {
    std::mt19937 random(20260101);
    // Letters the patterns care about, so that random texts come near to matching.
    const std::string alphabet = "aZ09._-+@:/\"[]()<>,; \t\n\\!?#*=%&'{}x\x7f\xff";
    for (int round = 0; round < 300; ++round) {
        // Mostly short texts, some long ones, a few at the limit.
        size_t size =
            round % 50 == 0 ? kMaxText : (round % 10 == 0 ? random() % kMaxText : random() % 200);
        std::string text(size, ' ');
        bool bytes = round % 3 == 0;
        for (char& c : text)
            c = bytes ? static_cast<char>(random() & 0xFF) : alphabet[random() % alphabet.size()];
        SCOPED_TRACE("round " + std::to_string(round));
        exercise(text);
    }
    for (int round = 0; round < 2000; ++round) {
        int32_t n = static_cast<int32_t>(random());
        EXPECT_FALSE(StringHelper::formatNumber(n).empty()) << n;
    }
}
