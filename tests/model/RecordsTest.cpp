// The records' database and local JSON forms.

#include "model/Category.h"
#include "model/Discover.h"
#include "model/Faved.h"
#include "model/Group.h"
#include "model/History.h"
#include "model/Link.h"
#include "model/Reward.h"
#include "model/Tag.h"
#include "model/Type.h"
#include "model/User.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <ctime>

namespace quorb {
namespace {

using backend::DataSnapshot;
using backend::Variant;
using Map = Variant::Map;

// Checks how the records turn into and out of their two stored forms: database nodes through
// fromFirebase and toMap, and local JSON text through fromJson and toJson. Snapshots are built by
// hand from a key and a map of children, so no database takes part. The reading tests mix good,
// missing and wrongly typed values, and the round trips feed what a record wrote into a fresh one.
// The last test fixes what equality means for history items and rewards, which ignore some of
// their fields.
DataSnapshot node(const std::string& key, Map children) {
    return DataSnapshot(key, Variant(std::move(children)));
}

TEST(CatalogueRecords, ReadEveryFieldAndKeepDefaultsForMissingOrWronglyTypedChildren) {
    Type type;
    // 0x100000007 is 4294967296 + 7, so its low 32 bits are 7. An id out of range is cut, not
    // rejected or clamped.
    type.fromFirebase(node("t1", {{"id", int64_t{0x100000007}},  // kept in 32 bits: 7
                                  {"name", "Facebook"},
                                  {"color", 12},  // wrong type: stays ""
                                  {"detection", "facebook\\.com"},
                                  {"enabled", "true"}}));  // wrong type: stays false
    EXPECT_EQ(type.id, 7);
    EXPECT_EQ(type.name, "Facebook");
    // A number is not turned into text: 12 does not become "12".
    EXPECT_EQ(type.color, "");
    EXPECT_EQ(type.detection, "facebook\\.com");
    EXPECT_FALSE(type.enabled);  // a type without a boolean "enabled" counts as disabled

    Group group;
    group.fromFirebase(node("g", {{"id", 2}, {"links", 5}, {"colors", true}, {"price", 3.5}}));
    EXPECT_EQ(group.id, 2);
    EXPECT_EQ(group.links, 5);
    EXPECT_TRUE(group.colors);
    // The price is text in the record, so the number 3.5 is passed over like any other wrong type.
    EXPECT_EQ(group.price, "");

    Category category;
    category.fromFirebase(node("c", {{"name", "Music"},
                                     {"types", "3,7"},
                                     {"order", -2},
                                     {"id", 4},
                                     {"discoverEnabled", true}}));
    EXPECT_EQ(category.types, "3,7");
    EXPECT_EQ(category.order, -2);
    EXPECT_TRUE(category.discoverEnabled);
    EXPECT_FALSE(category.enabled);

    Discover discover;
    discover.fromFirebase(
        node("-Nitem", {{"name", "quorb"}, {"country", "GLOBAL"}, {"enabled", true}}));
    // The key comes from the node itself, not from one of its children.
    EXPECT_EQ(discover.key, "-Nitem");
    EXPECT_EQ(discover.name, "quorb");
    EXPECT_EQ(discover.country, "GLOBAL");
    EXPECT_TRUE(discover.enabled);
}

TEST(TagRecord, DefaultsWhenTheNodeIsBare) {
    Tag tag;
    tag.fromFirebase(node("K", {{"tag", "bob"}}));
    EXPECT_EQ(tag.key, "K");
    EXPECT_EQ(tag.tag, "bob");
    // This flag is on when its child is missing, unlike `enabled` below, which is then off.
    EXPECT_TRUE(tag.mobileStatsEnabled);
    EXPECT_EQ(tag.color1, "#1FBB7E");
    EXPECT_EQ(tag.color2, "#FFB933");
    EXPECT_EQ(tag.color3, "#F75556");
    EXPECT_EQ(tag.color4, "#37CDE7");
    EXPECT_EQ(tag.tagImageBorderColor, "#FFB933");
    EXPECT_EQ(tag.tagImageBackgroundColor, "#FFFFFF");
    EXPECT_FALSE(tag.enabled);
    EXPECT_TRUE(tag.links.empty());
    EXPECT_TRUE(tag.country.empty());
}

TEST(TagRecord, ReadsListsLinksInKeyOrderAndWrongTypes) {
    Tag tag;
    // The links are listed with "-Lb" first and the aliases with stray commas, to show that
    // neither the order of writing nor empty pieces survive.
    tag.fromFirebase(
        node("K", {
                      {"country", "US,FR"},
                      {"aliases", ",bobby,,bo,"},
                      {"mobileStatsEnabled", false},
                      {"counter", "12"},  // wrong type: stays 0
                      {"color1", "#000000"},
                      {"links", Map{{"-Lb", Map{{"type", 9}, {"url", "b"}, {"enabled", true}}},
                                    {"-La", Map{{"type", 4}, {"url", "a"}, {"position", 1}}}}},
                  }));
    EXPECT_EQ(tag.country, (std::vector<std::string>{"US", "FR"}));
    // ",bobby,,bo," splits into five pieces, three of them empty; the empty ones are dropped.
    EXPECT_EQ(tag.aliases, (std::vector<std::string>{"bobby", "bo"}));
    EXPECT_FALSE(tag.mobileStatsEnabled);
    EXPECT_EQ(tag.counter, 0);
    EXPECT_EQ(tag.color1, "#000000");
    ASSERT_EQ(tag.links.size(), 2u);
    // Key order decides, not position: "-La" has position 1 and "-Lb" has the default, yet "-La"
    // comes first.
    EXPECT_EQ(tag.links[0].key, "-La");
    EXPECT_EQ(tag.links[0].type, 4);
    EXPECT_EQ(tag.links[0].position, 1);
    EXPECT_FALSE(tag.links[0].enabled);
    EXPECT_EQ(tag.links[1].key, "-Lb");
    EXPECT_EQ(tag.links[1].url, "b");
    EXPECT_TRUE(tag.links[1].enabled);
}

TEST(TagRecord, ToMapWritesTheCreationForm) {
    Tag tag;
    tag.key = "K";
    tag.tag = "bob";
    tag.description = "about bob";
    tag.directLink = true;
    tag.country = {"US", "FR"};
    tag.startingDate = 1700000000;
    // The tag has a link, so the empty list expected below shows that toMap does not write the
    // links.
    tag.links.push_back(Link{});
    Map map = tag.toMap();

    EXPECT_EQ(map.size(), 34u);
    // These three are set above and must be left out; the exact size also catches a child added or
    // dropped by mistake.
    EXPECT_EQ(map.count("key"), 0u);
    EXPECT_EQ(map.count("description"), 0u);
    EXPECT_EQ(map.count("directLink"), 0u);
    EXPECT_EQ(map["country"], Variant("USFR"));  // entries joined with nothing between them
    EXPECT_EQ(map["aliases"], Variant(""));
    EXPECT_EQ(map["links"], Variant::emptyList());
    EXPECT_EQ(map["startingDate"], Variant(int64_t{1700000000}));
    EXPECT_EQ(map["mobileStatsEnabled"], Variant(true));
    EXPECT_EQ(map["tag"], Variant("bob"));
    EXPECT_EQ(map["color4"], Variant("#37CDE7"));

    // What toMap writes reads back as the same tag, apart from what it leaves out.
    Tag back;
    back.fromFirebase(node("K", map));
    // Starts from the original and undoes what the written form loses. The key needs no change,
    // since the node is given "K" again.
    Tag expected = tag;
    expected.description.clear();
    expected.directLink = false;
    // "US" and "FR" are written as "USFR". With no comma to split at, reading gives a single
    // entry.
    expected.country = {"USFR"};
    expected.links.clear();
    EXPECT_EQ(back, expected);
}

TEST(LinkRecord, ToMapRoundTripWithoutKey) {
    Link link;
    link.key = "L";
    link.type = 33;
    link.typeText = "BLOG";
    link.url = "https://example.org";
    link.counter = 4;
    link.enabled = true;
    Map map = link.toMap();
    EXPECT_EQ(map.size(), 9u);
    EXPECT_EQ(map.count("key"), 0u);
    Link back;
    // The map has no key, so the link gets "L" back from the node; without it the comparison below
    // would not hold.
    back.fromFirebase(node("L", map));
    EXPECT_EQ(back, link);
}

// Only the key and url matter to the list tests; the other fields keep their defaults.
Link linkWithKey(const std::string& key, const std::string& url = "") {
    Link link;
    link.key = key;
    link.url = url;
    return link;
}

TEST(TagRecord, EditsItsLinkList) {
    Tag tag;
    tag.addLink(linkWithKey("a"));
    tag.addLink(linkWithKey("b"));
    tag.addLink(linkWithKey("c"));

    // An unknown key removes nothing and raises no error.
    tag.removeLink("nope");
    ASSERT_EQ(tag.links.size(), 3u);

    tag.updateLink(linkWithKey("b", "new"));  // in place
    ASSERT_EQ(tag.links.size(), 3u);
    EXPECT_EQ(tag.links[1].key, "b");
    EXPECT_EQ(tag.links[1].url, "new");

    tag.updateLink(linkWithKey("d", "added"));  // unknown key: appended
    ASSERT_EQ(tag.links.size(), 4u);
    EXPECT_EQ(tag.links[3].url, "added");

    // addLink does not look for duplicates, so the list is now a, b, c, d, a. Removing "a" takes
    // the first and leaves b, c, d, a, with the second "a" at index 3.
    tag.addLink(linkWithKey("a", "second a"));
    tag.removeLink("a");  // only the first one goes; later links move up
    ASSERT_EQ(tag.links.size(), 4u);
    EXPECT_EQ(tag.links[0].key, "b");
    EXPECT_EQ(tag.links[3].url, "second a");
}

TEST(UserRecord, DefaultsAndDatabaseForm) {
    User user(1700000123);
    EXPECT_EQ(user.lastSavedTime, 1700000123);

    user.points = 12;
    user.shared = 3;
    user.name = "Ann";
    user.key = "uid1";
    Map map = user.toMap();
    EXPECT_EQ(map.size(), 9u);
    EXPECT_EQ(map.count("key"), 0u);
    // Built with time 0, so the comparison below can hold only if the saved time is read from the
    // map.
    User back(0);
    back.fromFirebase(node("uid1", map));
    EXPECT_EQ(back, user);

    // The local form is much smaller than the database one: the name, set above, is not in it.
    EXPECT_EQ(user.toJson(), R"({"points": 12, "shared": 3})");
}

// Whole texts are compared, so a change in the order of members or in spacing fails here, even
// where a JSON parser would see no difference.
TEST(UserSideRecords, ToJsonIsExactText) {
    Faved faved;
    faved.key = "not written";
    faved.userObjectId = "not written either";
    faved.tagObjectId = "-Kabc";
    faved.tagName = "bob";
    faved.savedTime = -1;
    EXPECT_EQ(faved.toJson(), R"({"tagObjectId": "-Kabc", "tagName": "bob", "savedTime": -1})");

    History history;
    history.tagObjectId = "-K";
    history.tagName = "bob";
    history.savedTime = 1700000000;
    EXPECT_EQ(history.toJson(),
              R"({"tagObjectId": "-K", "tagName": "bob", "savedTime": 1700000000})");

    Reward reward;
    reward.points = -20;
    reward.tagObjectId = "-K";
    reward.savedTime = 5;
    EXPECT_EQ(reward.toJson(), R"({"points": -20, "tagObjectId": "-K", "savedTime": 5})");
}

// Covers quotes, a backslash, control characters, a NUL inside the text, UTF-8 and a slash. Each
// name goes through real parsing, so any valid way of escaping passes.
TEST(UserSideRecords, ToJsonEscapesAndReadsBackUnchanged) {
    const std::vector<std::string> names = {
        "say \"hi\"",       "back\\slash",
        "line\nbreak\ttab", std::string("nul\0byte", 8),
        "\x01\x1f",         "caf\xc3\xa9 \xe2\x9c\x93",
        "</script>",
    };
    for (const std::string& name : names) {
        History history;
        history.tagObjectId = name;
        history.tagName = name;
        history.savedTime = 42;
        const std::string text = history.toJson();
        // With exceptions switched off, bad text gives a discarded value, which the next line
        // turns into a failure that shows the text.
        nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
        ASSERT_FALSE(parsed.is_discarded()) << text;
        History back;
        back.fromJson(parsed);
        // The fields are compared one by one because == on History ignores the saved time.
        EXPECT_EQ(back.tagName, name) << text;
        EXPECT_EQ(back.tagObjectId, name) << text;
        EXPECT_EQ(back.savedTime, 42);
    }
    // Bytes that are not UTF-8 cannot be a JSON string: they are written as U+FFFD, never thrown.
    History broken;
    // The literal is split because a hex escape takes every hex digit that follows: "\xfeb" would
    // be read as one escape and not as the byte FE and a "b".
    broken.tagName =
        "a\xff\xfe"
        "b";
    nlohmann::json parsed = nlohmann::json::parse(broken.toJson(), nullptr, false);
    ASSERT_TRUE(parsed.is_object());
    // Each bad byte gets its own U+FFFD, three bytes EF BF BD, so two bad bytes give two of them
    // and the letters around them stay.
    EXPECT_EQ(parsed["tagName"],
              "a\xef\xbf\xbd\xef\xbf\xbd"
              "b");

    Faved faved;
    faved.tagName = "say \"hi\"";
    EXPECT_EQ(faved.toJson(), R"({"tagObjectId": "", "tagName": "say \"hi\"", "savedTime": 0})");
}

TEST(UserSideRecords, FromJsonKeepsDefaultsForMissingOrWronglyTypedMembers) {
    Reward reward;
    // Text is not converted to a number nor a number to text, so the first two members are passed
    // over. The third is still read: one bad member does not stop the others.
    reward.fromJson(nlohmann::json::parse(R"({"points": "7", "tagObjectId": 3, "savedTime": 9})"));
    EXPECT_EQ(reward.points, 0);
    EXPECT_EQ(reward.tagObjectId, "");
    EXPECT_EQ(reward.savedTime, 9);

    User user(0);
    // A profile text without "points" is accepted, and the points stay at 0.
    user.fromJson(nlohmann::json::parse(R"({"shared": 4})"));
    EXPECT_EQ(user.points, 0);
    EXPECT_EQ(user.shared, 4);

    Faved faved;
    faved.fromJson(nlohmann::json::parse("[1,2]"));  // not an object: nothing read
    EXPECT_EQ(faved, Faved{});
}

TEST(UserSideRecords, EqualityIgnoresKeyAndTime) {
    // The two items differ only in key and time, so a visit can be found again whenever it was
    // made. The name does count, as the last pair shows.
    History a;
    a.tagObjectId = "-K";
    a.userObjectId = "u";
    a.tagName = "bob";
    a.savedTime = 1;
    a.key = "x";
    History b = a;
    b.savedTime = 2;
    b.key = "y";
    EXPECT_EQ(a, b);
    b.tagName = "bobby";
    EXPECT_NE(a, b);

    Reward r1;
    r1.tagObjectId = "-K";
    r1.userObjectId = "u";
    r1.points = 5;
    Reward r2 = r1;
    // Points do not count either: 5 and 50 for the same tag and person are the same reward. A
    // different person makes it another one.
    r2.points = 50;
    EXPECT_EQ(r1, r2);
    r2.userObjectId = "v";
    EXPECT_NE(r1, r2);
}

}  // namespace
}  // namespace quorb
