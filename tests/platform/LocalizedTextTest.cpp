// Counted messages, placeholders, short counters and dates in each shipped language, through the
// desktop host and the real string files.

#include "host/desktop/DesktopHost.h"
#include "platform/LocaleRules.h"
#include "platform/LocalizedText.h"
#include "platform/QuorbHelper.h"

#include "engine/core/Scene.h"
#include "engine/testing/TestDriver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>

namespace {

using quorb::LocalizedText;
using quorb::QuorbHelper;
using quorb::locale::Plural;

TEST(LocaleRules, PluralCategoriesOfEachLanguage) {
    struct Case {
        const char* language;
        int64_t n;
        Plural category;
    };
    const Case cases[] = {
        {"en", 0, Plural::Other},      {"en", 1, Plural::One},
        {"en", 2, Plural::Other},      {"en", 5, Plural::Other},
        {"en", 21, Plural::Other},     {"en", 1000000, Plural::Other},
        {"de", 0, Plural::Other},      {"de", 1, Plural::One},
        {"de", 2, Plural::Other},      {"de", 5, Plural::Other},
        {"de", 21, Plural::Other},     {"de", 1000000, Plural::Other},
        {"fr", 0, Plural::One},        {"fr", 1, Plural::One},
        {"fr", 2, Plural::Other},      {"fr", 5, Plural::Other},
        {"fr", 21, Plural::Other},     {"fr", 1000000, Plural::Many},
        {"fr", 2000000, Plural::Many}, {"fr", 1000001, Plural::Other},
        {"es", 0, Plural::Other},      {"es", 1, Plural::One},
        {"es", 2, Plural::Other},      {"es", 5, Plural::Other},
        {"es", 21, Plural::Other},     {"es", 1000000, Plural::Many},
        {"xx", 1, Plural::One},        {"xx", 0, Plural::Other},
    };
    for (const Case& c : cases)
        EXPECT_EQ(quorb::locale::pluralOf(c.language, c.n), c.category) << c.language << " " << c.n;
}

TEST(LocaleRules, PlaceholdersAreFilledOnceAndUnknownOnesKept) {
    using quorb::locale::fill;
    EXPECT_EQ(fill("Stats of {name}", {{"name", "LUNA"}}), "Stats of LUNA");
    EXPECT_EQ(fill("{a}{b}{a}", {{"a", "1"}, {"b", "2"}}), "121");
    // A value that looks like a placeholder is not filled again; braces naming nothing stay.
    EXPECT_EQ(fill("{name} {count}", {{"name", "{count}"}, {"count", "3"}}), "{count} 3");
    EXPECT_EQ(fill("{x} { {name", {{"name", "n"}}), "{x} { {name");
    EXPECT_EQ(quorb::locale::placeholdersOf("{count} of {name}, {count} {no such}"),
              (std::vector<std::string>{"count", "name"}));
}

// The desktop host answering in one language after another.
class LocalizedTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        driver = std::make_unique<engine::TestDriver>();
        driver->runScene(engine::Scene::create());
        quorb::DesktopHostSettings settings;
        settings.language = "en";
        settings.country = "GB";
        host = std::make_shared<quorb::DesktopHost>(settings);
        QuorbHelper::setHostChannel(host);
        const char* tz = std::getenv("TZ");
        savedZone = tz ? std::optional<std::string>(tz) : std::nullopt;
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    void TearDown() override {
        if (savedZone)
            ::setenv("TZ", savedZone->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
        QuorbHelper::setHostChannel(nullptr);
        host.reset();
        driver.reset();
    }
    std::unique_ptr<engine::TestDriver> driver;
    std::shared_ptr<quorb::DesktopHost> host;
    std::optional<std::string> savedZone;
};

TEST_F(LocalizedTextTest, CountedMessagesTakeTheirLanguagesPluralForm) {
    struct Case {
        const char* language;
        int64_t n;
        const char* text;
    };
    const Case cases[] = {
        {"en", 0, "Visited 0 tags"},
        {"en", 1, "Visited 1 tag"},
        {"en", 2, "Visited 2 tags"},
        {"en", 5, "Visited 5 tags"},
        {"en", 21, "Visited 21 tags"},
        {"fr", 0, "0 tag visit\u00e9"},
        {"fr", 1, "1 tag visit\u00e9"},
        {"fr", 2, "2 tags visit\u00e9s"},
        {"fr", 5, "5 tags visit\u00e9s"},
        {"fr", 21, "21 tags visit\u00e9s"},
        {"fr", 1000000, "1000000 de tags visit\u00e9s"},
        {"es", 0, "0 etiquetas visitadas"},
        {"es", 1, "1 etiqueta visitada"},
        {"es", 2, "2 etiquetas visitadas"},
        {"es", 5, "5 etiquetas visitadas"},
        {"es", 21, "21 etiquetas visitadas"},
        {"es", 1000000, "1000000 de etiquetas visitadas"},
        {"de", 0, "0 Tags besucht"},
        {"de", 1, "1 Tag besucht"},
        {"de", 2, "2 Tags besucht"},
        {"de", 5, "5 Tags besucht"},
        {"de", 21, "21 Tags besucht"},
    };
    for (const Case& c : cases) {
        QuorbHelper::setAppLanguage(c.language);
        ASSERT_EQ(LocalizedText::language(), c.language);
        EXPECT_EQ(LocalizedText::count("dialog_account_label1", c.n), c.text)
            << c.language << " " << c.n;
    }
    // The statistics rows: the number inside one sentence, never "Viewed 1 times".
    QuorbHelper::setAppLanguage("en");
    EXPECT_EQ(LocalizedText::count("dialog_stats_label1", 1), "Viewed 1 time");
    EXPECT_EQ(LocalizedText::count("dialog_stats_label1", 12345), "Viewed 12345 times");
}

TEST_F(LocalizedTextTest, ShortCountersAndDatesAreWrittenTheLanguagesWay) {
    struct Case {
        const char* language;
        const char* thousands;  // 1234
        const char* millions;   // 2500000
        const char* date;       // 2027-01-04 00:00:00 UTC
        const char* epoch;      // 0
    };
    const Case cases[] = {
        {"en", "1.23K", "2.5M", "Jan 4, 2027", "Jan 1, 1970"},
        {"fr", "1,23K", "2,5M", "4 janv. 2027", "1 janv. 1970"},
        {"es", "1,23K", "2,5M", "4 ene 2027", "1 ene 1970"},
        {"de", "1,23K", "2,5M", "4. Jan. 2027", "1. Jan. 1970"},
    };
    for (const Case& c : cases) {
        QuorbHelper::setAppLanguage(c.language);
        EXPECT_EQ(LocalizedText::shortNumber(1234), c.thousands) << c.language;
        EXPECT_EQ(LocalizedText::shortNumber(2500000), c.millions) << c.language;
        EXPECT_EQ(LocalizedText::shortNumber(999), "999") << c.language;
        EXPECT_EQ(LocalizedText::date(1799020800), c.date) << c.language;
        EXPECT_EQ(LocalizedText::date(0), c.epoch) << c.language;
    }
}

TEST_F(LocalizedTextTest, AHostThatDoesNotSayItsLanguageCountsInEnglish) {
    QuorbHelper::setHostChannel(nullptr);
    EXPECT_EQ(LocalizedText::language(), "en");
    EXPECT_EQ(LocalizedText::shortNumber(1500), "1.5K");
    EXPECT_EQ(LocalizedText::textOr("no_such_key", "fallback"), "fallback");
}

}  // namespace
