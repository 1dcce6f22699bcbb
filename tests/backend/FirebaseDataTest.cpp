// The catalogue in memory: listeners on the five nodes, lookups and detectType.

#include "support/AppFixture.h"

#include "backend/FirebaseData.h"

#include <gtest/gtest.h>

namespace quorb {
namespace {

using backend::Variant;
using Map = Variant::Map;

// Builds catalogue nodes, writes them to the database and checks what the listeners make of them
// in memory. The tests read the public members directly, on the thread that also receives the
// replacements.
class FirebaseDataTest : public testing::AppFixture {
protected:
    FirebaseData* data() { return FirebaseData::getInstance(); }

    // Builds a complete entry whose values carry the id, so a lookup that picks the wrong entry is
    // noticed: id 4 gives "net4", "d4" and "com.app4". The colour uses only the last digit to stay
    // at six digits, so id 13 gives "#000003".
    static Map type(int id, const std::string& detection, bool enabled = true) {
        const std::string n = std::to_string(id);
        return Map{{"id", id},
                   {"detection", detection},
                   {"enabled", enabled},
                   {"icon", "data:image/png;base64,T" + n},
                   {"color", "#00000" + std::to_string(id % 10)},
                   {"network", "net" + n},
                   {"android", "com.app" + n},
                   {"ios", "ios" + n},
                   {"domain", "d" + n},
                   {"extension", "e"},
                   {"connection", "c"},
                   {"placeholder", "p"}};
    }

    // Writes the node and waits until the main thread has the replacement.
    void putAndWait(const std::string& path, const Variant& value,
                    const std::function<bool()>& arrived) {
        // The condition passed in must be false before this write. If it already holds, the wait
        // ends at once and the test reads the old data.
        put(path, value);
        // On a timeout ASSERT leaves only this helper; the calling test carries on with its next
        // line.
        ASSERT_TRUE(pumpUntil(arrived)) << path;
    }
};

TEST_F(FirebaseDataTest, TypesLookupsAndDetection) {
    // Before any data is loaded, lookups answer with an empty text and detection with 0, the value
    // for "no type".
    EXPECT_EQ(data()->getTypeIcon(4), "");
    EXPECT_EQ(data()->detectType("https://facebook.com/bob"), 0);
    data()->loadRealTimeData();
    data()->loadRealTimeData();  // attaches once

    // Keys in the database's order: "a" < "b" < "c" < "d" < "e" < "f".
    putAndWait("/types",
               Variant(Map{{"a", type(4, "facebook\\.com")},
                           {"b", type(9, "^https?://")},
                           {"c", type(12, "(unclosed")},   // does not compile: skipped
                           {"d", type(13, "bob", false)},  // disabled: never detected
                           {"e", type(14, "")},            // empty: never detected
                           {"f", type(15, "(a+)+$")}}),    // may run past the match limits
               [&] { return data()->types.size() == 6; });

    EXPECT_EQ(data()->getTypeIcon(4), "data:image/png;base64,T4");
    EXPECT_EQ(data()->getTypeColor(9), "#000009");
    // Type 13 is disabled, yet lookups still answer for it. The flag only keeps it out of
    // detection.
    EXPECT_EQ(data()->getTypeNetwork(13), "net13");
    EXPECT_EQ(data()->getTypeDomain(4), "d4");
    EXPECT_EQ(data()->getTypeExtension(4), "e");
    EXPECT_EQ(data()->getTypeConnection(4), "c");
    EXPECT_EQ(data()->getTypePlaceholder(4), "p");
    // Both this call and the next give the "android" value here, while getTypeIBI gives the "ios"
    // one.
    EXPECT_EQ(data()->getTypeAPN(4), "com.app4");
    EXPECT_EQ(data()->getPlatformAppName(4), "com.app4");
    EXPECT_EQ(data()->getTypeIBI(4), "ios4");
    EXPECT_EQ(data()->getTypeIcon(99), "");

    struct Case {
        std::string text;
        int expected;
    };
    // All types are tried in key order and the last match counts. "facebook.com/bob" has no
    // scheme, so only 4 matches; "bob" would match 13 alone, which is disabled. Type 15 comes last
    // and matches any text ending in "a", so it would win over 4 and 9 there.
    const Case cases[] = {
        {"https://facebook.com/bob", 9},  // both 4 and 9 match: the later one wins
        {"facebook.com/bob", 4},
        {"bob", 0},
        {"", 0},
        {std::string(40000, 'a') + "b", 0},  // catastrophic backtracking counts as no match
        {"aaa", 15},
    };
    // Cuts the text in the failure message, because one case is 40001 characters long.
    for (const Case& c : cases)
        EXPECT_EQ(data()->detectType(c.text), c.expected) << c.text.substr(0, 40);

    // An emptied node keeps the last known types.
    put("/types", Variant());
    // The emptied node changes nothing that could be waited for. This write to another node is the
    // marker: when the group shows up, the earlier change has had its turn.
    put("/groups", Variant(Map{{"g", Map{{"id", 1}, {"links", 3}, {"colors", true}}}}));
    ASSERT_TRUE(pumpUntil([&] { return data()->groups.size() == 1; }));
    EXPECT_EQ(data()->types.size(), 6u);
}

TEST_F(FirebaseDataTest, GroupsCategoriesAndSettings) {
    data()->loadRealTimeData();
    putAndWait("/groups",
               Variant(Map{{"g1", Map{{"id", 1}, {"links", 3}, {"colors", true}}},
                           {"g2", Map{{"id", 2}, {"links", 8}}}}),
               [&] { return data()->groups.size() == 2; });
    EXPECT_TRUE(data()->groupHasCustomColors(1));
    // Group 2 has no "colors" field and group 3 does not exist; both count as false.
    EXPECT_FALSE(data()->groupHasCustomColors(2));
    EXPECT_FALSE(data()->groupHasCustomColors(3));
    EXPECT_EQ(data()->groupLinkLimit(2), 8);
    // An unknown group has the limit 0, so callers cannot tell it from a group that allows no
    // links.
    EXPECT_EQ(data()->groupLinkLimit(3), 0);

    // Only entries with "enabled" set to true are kept, so "off" and "unflagged" both drop out.
    // The rest is sorted by "order", not by key: "early" with -1 comes before "late" with 9,
    // although its key "d" follows "a".
    putAndWait("/categories",
               Variant(Map{{"a", Map{{"name", "late"}, {"order", 9}, {"enabled", true}}},
                           {"b", Map{{"name", "off"}, {"order", 1}, {"enabled", false}}},
                           {"c", Map{{"name", "unflagged"}, {"order", 0}}},
                           {"d", Map{{"name", "early"}, {"order", -1}, {"enabled", true}}}}),
               [&] { return data()->categories.size() == 2; });
    EXPECT_EQ(data()->categories[0].name, "early");
    EXPECT_EQ(data()->categories[1].name, "late");

    // Entries are recognised by their "name" field, not by their key, and the value is split at
    // commas without trimming. The wait looks at the banned names alone; the premium check below
    // relies on both lists being filled in the same step.
    putAndWait("/settings",
               Variant(Map{{"s1", Map{{"name", "bannedList"}, {"value", "admin,root, quorb"}}},
                           {"s2", Map{{"name", "premiumList"}, {"value", "gold"}}},
                           {"s3", Map{{"name", "other"}, {"value", "x"}}}}),
               [&] { return !data()->bannedList.empty(); });
    EXPECT_EQ(data()->bannedList, (std::vector<std::string>{"admin", "root", " quorb"}));
    EXPECT_TRUE(data()->isInBanned("root"));
    // Names are compared exactly, including upper and lower case.
    EXPECT_FALSE(data()->isInBanned("Root"));
    EXPECT_FALSE(data()->isInBanned("quorb"));  // the blank belongs to the name
    EXPECT_TRUE(data()->isInPremium("gold"));

    // A settings node with only "premiumList" leaves the banned names as they were.
    putAndWait("/settings",
               Variant(Map{{"s2", Map{{"name", "premiumList"}, {"value", "gold,silver"}}}}),
               [&] { return data()->premiumList.size() == 2; });
    EXPECT_EQ(data()->bannedList.size(), 3u);

    // Deleting the whole categories node leaves the old categories in place.
    put("/categories", Variant());
    // Again a marker for a change that leaves no trace. It also shows that groups are replaced as
    // a whole: two become one.
    putAndWait("/groups", Variant(Map{{"g3", Map{{"id", 3}}}}),
               [&] { return data()->groups.size() == 1; });
    EXPECT_EQ(data()->categories.size(), 2u);
}

TEST_F(FirebaseDataTest, DiscoverCountries) {
    data()->loadRealTimeData();
    putAndWait("/discover/countries",
               Variant(Map{{"1", Map{{"name", "GLOBAL"}, {"enabled", true}, {"count", 5}}},
                           {"2", Map{{"name", "FR"}, {"enabled", true}}},
                           {"3", Map{{"name", "US"}, {"enabled", false}, {"count", 4}}}}),
               [&] { return data()->discoverCountries.size() == 2; });
    // The disabled country is left out, and the others keep the order of their keys.
    EXPECT_EQ(data()->discoverCountries, (std::vector<std::string>{"GLOBAL", "FR"}));
    EXPECT_EQ(data()->discoverCounts["GLOBAL"], 5);
    // A country without a "count" field is counted as 0.
    EXPECT_EQ(data()->discoverCounts["FR"], 0);
    // Uses count(), because operator[] would insert an entry for the very name that must be
    // missing.
    EXPECT_EQ(data()->discoverCounts.count("US"), 0u);

    putAndWait("/discover/countries",
               Variant(Map{{"1", Map{{"name", "DE"}, {"enabled", true}, {"count", 2}}}}),
               [&] { return data()->discoverCountries.size() == 1; });
    EXPECT_EQ(data()->discoverCountries, (std::vector<std::string>{"DE"}));
    EXPECT_EQ(data()->discoverCounts["DE"], 2);
    EXPECT_EQ(data()->discoverCounts["GLOBAL"], 5);  // no longer listed, still counted
}

}  // namespace
}  // namespace quorb
