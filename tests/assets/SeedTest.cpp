// The seed database: every record in the form the app reads, a catalogue that hangs together
// (ids, type lists, discover counts), demo tags that a search finds, and detection patterns that
// recognise their own network's addresses and nobody else's.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>

#include "SeedFiles.h"
#include "base/Regex.h"
#include "base/ValidationHelper.h"

using namespace quorb_test;
using nlohmann::json;

namespace {

// The JSON kinds a field can be asked to have. Int means a JSON integer, so 1.0 fails, and a flag
// written as 0 or 1 does not pass as Bool.
enum class Kind { Int, Text, Bool };

using Form = std::map<std::string, Kind>;

const Form kTypeForm = {
    {"id", Kind::Int},          {"name", Kind::Text},      {"icon", Kind::Text},
    {"color", Kind::Text},      {"detection", Kind::Text}, {"android", Kind::Text},
    {"ios", Kind::Text},        {"network", Kind::Text},   {"placeholder", Kind::Text},
    {"connection", Kind::Text}, {"domain", Kind::Text},    {"extension", Kind::Text},
    {"enabled", Kind::Bool}};
const Form kGroupForm = {{"id", Kind::Int},     {"tags", Kind::Int},  {"aliases", Kind::Int},
                         {"links", Kind::Int},  {"name", Kind::Text}, {"price", Kind::Text},
                         {"colors", Kind::Bool}};
const Form kCategoryForm = {{"name", Kind::Text},   {"icon", Kind::Text},
                            {"types", Kind::Text},  {"order", Kind::Int},
                            {"id", Kind::Int},      {"discoverEnabled", Kind::Bool},
                            {"enabled", Kind::Bool}};
const Form kSettingForm = {{"name", Kind::Text}, {"value", Kind::Text}};
const Form kCountryForm = {{"name", Kind::Text}, {"enabled", Kind::Bool}, {"count", Kind::Int}};
const Form kDiscoverForm = {{"name", Kind::Text}, {"country", Kind::Text}, {"enabled", Kind::Bool}};
// A tag's links are an object, which no Kind covers, so they are left out here and passed to
// expectForm as an extra key. Two names change kind between forms: price and aliases are Int and
// Text here but Text and Int in a group.
const Form kTagForm = {{"points", Kind::Int},
                       {"shared", Kind::Int},
                       {"tagged", Kind::Int},
                       {"counter", Kind::Int},
                       {"registeredCounter", Kind::Int},
                       {"price", Kind::Int},
                       {"theme", Kind::Int},
                       {"clicksCounter", Kind::Int},
                       {"category", Kind::Int},
                       {"enabled", Kind::Bool},
                       {"primary", Kind::Bool},
                       {"premium", Kind::Bool},
                       {"expired", Kind::Bool},
                       {"customColorsEnabled", Kind::Bool},
                       {"mobileStatsEnabled", Kind::Bool},
                       {"directLink", Kind::Bool},
                       {"tag", Kind::Text},
                       {"ownerKey", Kind::Text},
                       {"color1", Kind::Text},
                       {"color2", Kind::Text},
                       {"color3", Kind::Text},
                       {"color4", Kind::Text},
                       {"gps", Kind::Text},
                       {"password", Kind::Text},
                       {"description", Kind::Text},
                       {"country", Kind::Text},
                       {"aliases", Kind::Text},
                       {"startingDate", Kind::Int},
                       {"endingDate", Kind::Int},
                       {"tagImage", Kind::Text},
                       {"tagImageMobile", Kind::Bool},
                       {"tagImageWeb", Kind::Bool},
                       {"tagImageBorderColor", Kind::Text},
                       {"tagImageBackgroundColor", Kind::Text},
                       {"discoverEnabled", Kind::Bool}};
const Form kLinkForm = {
    {"type", Kind::Int},         {"counter", Kind::Int},          {"registeredCounter", Kind::Int},
    {"position", Kind::Int},     {"typeText", Kind::Text},        {"url", Kind::Text},
    {"description", Kind::Text}, {"longDescription", Kind::Text}, {"enabled", Kind::Bool}};

// Every field of the form is present with its kind, integers fit in 32 bits, and nothing else
// is there (a misspelt key would be read as a missing field).
void expectForm(const json& record, const Form& form, const std::string& where,
                const std::set<std::string>& extra = {}) {
    // A failed ASSERT returns from this function and not from the calling test, which goes on with
    // its own checks.
    ASSERT_TRUE(record.is_object()) << where;
    for (const auto& [key, kind] : form) {
        // The record is const, and operator[] on a const object needs the key to exist, so this
        // has to come before the lookup.
        ASSERT_TRUE(record.contains(key)) << where << " has no \"" << key << "\"";
        const json& v = record[key];
        switch (kind) {
            case Kind::Int:
                EXPECT_TRUE(v.is_number_integer()) << where << "/" << key << " is not an integer";
                // get() would throw on a text, hence the guard. Comparing as 64 bits lets
                // 3000000000 show up as too large instead of wrapping into the 32-bit range.
                if (v.is_number_integer()) {
                    EXPECT_GE(v.get<int64_t>(), INT32_MIN) << where << "/" << key;
                    EXPECT_LE(v.get<int64_t>(), INT32_MAX) << where << "/" << key;
                }
                break;
            case Kind::Text:
                EXPECT_TRUE(v.is_string()) << where << "/" << key << " is not a text";
                break;
            case Kind::Bool:
                EXPECT_TRUE(v.is_boolean()) << where << "/" << key << " is not a boolean";
                break;
        }
    }
    // The loop above finds missing keys; this one goes the other way and finds surplus ones, apart
    // from those the caller names in extra.
    for (auto& [key, v] : record.items())
        EXPECT_TRUE(form.count(key) || extra.count(key))
            << where << " has the unknown key \"" << key << "\"";
}

// Takes the form "#001122": a hash and exactly six hex digits of either case, so "#fff" and an
// empty text fail. The cast to uint8_t is needed because std::isxdigit is undefined for negative
// char values.
bool isHexColor(const std::string& s) {
    return s.size() == 7 && s[0] == '#' &&
           std::all_of(s.begin() + 1, s.end(), [](char c) { return std::isxdigit(uint8_t(c)); });
}

// Keeps empty pieces, so stray commas stay visible to the caller: "a,,b" gives "a", "", "b". An
// empty text gives one empty piece, so the result has at least one element.
std::vector<std::string> splitComma(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    // <= instead of < allows a last round at the end of the text: "a," has size 2, start becomes 2
    // after the first piece, and the empty piece behind the comma is added. start is then 3 and
    // the loop ends.
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// True for one or more ASCII letters a-z and digits. An empty text is refused, which is how a
// stray comma in a list from splitComma comes to light.
bool isLowerName(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
}

// Parses the database once for the whole suite and shares it between the tests, which read it
// through a const reference so that none can change what another sees.
class SeedTest : public ::testing::Test {
protected:
    // loadSeed does not throw on bad JSON, so set-up succeeds with a discarded value and the test
    // of the tree reports it.
    static void SetUpTestSuite() { seed = new json(loadSeed()); }
    static void TearDownTestSuite() { delete seed; }
    static json* seed;
    const json& db() { return *seed; }
    // The children of a node in key order, as the database hands them out.
    std::vector<std::pair<std::string, json>> children(const json& node) {
        // nlohmann::json sorts object keys as text, so "10" comes before "2". Tests that expect
        // ids or positions to rise in this order therefore depend on keys that also sort that way,
        // for instance zero-padded ones. The pairs are copies, so they stay valid after the call.
        std::vector<std::pair<std::string, json>> out;
        for (auto& [k, v] : node.items()) out.emplace_back(k, v);
        return out;
    }
};
json* SeedTest::seed = nullptr;

TEST_F(SeedTest, TheTreeHoldsEveryCatalogueNodeAndTheDemoTags) {
    ASSERT_FALSE(db().is_discarded()) << "database.json is not valid JSON";
    // contains() comes first because operator[] on a const object needs an existing key. The other
    // tests index these nodes without asking again, so a failure here explains theirs.
    for (const char* node : {"settings", "groups", "types", "categories", "discover", "tags"})
        ASSERT_TRUE(db().contains(node) && db()[node].is_object() && !db()[node].empty()) << node;
    ASSERT_TRUE(db()["discover"].contains("countries"));
    ASSERT_TRUE(db()["discover"].contains("items"));
    for (auto& [key, v] : db().items())
        EXPECT_TRUE(
            std::set<std::string>({"settings", "groups", "types", "categories", "discover", "tags"})
                .count(key))
            << key;
    // The services load every JSON file of the seed folder as a node of its own.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(seedDir())) {
        if (entry.path().extension() == ".json") {
            EXPECT_EQ(entry.path().filename(), "database.json")
                << entry.path() << " would become a node";
        }
    }
}

TEST_F(SeedTest, SettingsCarryTheBannedAndPremiumLists) {
    std::map<std::string, int> seen;
    for (auto& [key, entry] : children(db()["settings"])) {
        expectForm(entry, kSettingForm, "/settings/" + key);
        std::string name = entry.value("name", "");
        seen[name]++;
        // This applies to the value of each setting, not just the two lists. Every piece has to be
        // a lower-case name, so "a,,b" and an empty value fail on their empty piece.
        for (const auto& piece : splitComma(entry.value("value", "")))
            // Entries are compared whole and the search box lower-cases what it is given, so an
            // entry with a blank or a capital would never match.
            EXPECT_TRUE(isLowerName(piece)) << name << " holds \"" << piece << "\"";
    }
    // A missing name counts 0 and a repeated one 2, so both fail.
    EXPECT_EQ(seen["bannedList"], 1);
    EXPECT_EQ(seen["premiumList"], 1);
}

TEST_F(SeedTest, GroupsHaveTheirFormAndTheDefaultGroupExists) {
    std::set<int64_t> ids;
    for (auto& [key, group] : children(db()["groups"])) {
        expectForm(group, kGroupForm, "/groups/" + key);
        EXPECT_TRUE(ids.insert(group.value("id", -1)).second) << "duplicate group id in " << key;
        EXPECT_GT(group.value("links", 0), 0) << key;
    }
    EXPECT_TRUE(ids.count(0)) << "a new user's group 0 is missing";
}

TEST_F(SeedTest, TypesAreNumberedOneToNInKeyOrderWithTheCustomTypeAt33) {
    auto types = children(db()["types"]);
    // ASSERT, because types[32] is read after the loop. 34 also means that at least one type
    // follows the custom one.
    ASSERT_GE(types.size(), 34u);
    int expected = 1;
    std::set<std::string> networks;
    for (auto& [key, type] : types) {
        std::string where = "/types/" + key;
        expectForm(type, kTypeForm, where);
        // The picker takes the 33rd entry as the custom type and detection lets the last match
        // win in list order, so the list must run 1, 2, 3, ... in key order.
        EXPECT_EQ(type.value("id", 0), expected++) << where;
        EXPECT_TRUE(type.value("enabled", false)) << where;
        std::string name = type.value("name", ""), network = type.value("network", "");
        // The picker's search keeps the types whose name contains the lower-cased query.
        EXPECT_TRUE(isLowerName(name)) << where << " name \"" << name << "\"";
        EXPECT_TRUE(isLowerName(network)) << where << " network \"" << network << "\"";
        // Unlike name, network has to be unique across the list. The launcher check after the loop
        // looks networks up in this set.
        EXPECT_TRUE(networks.insert(network).second) << where << " repeats the network " << network;
        EXPECT_TRUE(isHexColor(type.value("color", ""))) << where;
        std::string placeholder = type.value("placeholder", "");
        EXPECT_FALSE(placeholder.empty()) << where;
        // size() counts bytes, so an accented letter in UTF-8 takes two of the 23.
        EXPECT_LE(placeholder.size(), 23u) << where << ": the edit item cuts placeholders at 23";
        std::string connection = type.value("connection", "");
        EXPECT_TRUE(connection == "empty" || connection == "profile" || connection == "mail" ||
                    connection == "phone")
            << where << " connection \"" << connection << "\"";
        // A profile link is opened as extension://domain/value, so both must be there.
        if (connection == "profile") {
            EXPECT_FALSE(type.value("domain", "").empty()) << where;
            EXPECT_EQ(type.value("extension", ""), "https") << where;
        }
        // Fails for an empty extension, except on type 33. With id 33 the second half is false and
        // the check passes; with id 5 and no extension both halves are true and EXPECT_FALSE
        // fails.
        EXPECT_FALSE(type.value("extension", "").empty() && type.value("id", 0) != 33) << where;
        Picture icon = decodeIcon(type.value("icon", ""));
        // An icon that does not decode comes back as a Picture of width 0, so the size checks
        // catch that case too.
        EXPECT_EQ(icon.width, seedgen::kIconPixels) << where << " icon";
        EXPECT_EQ(icon.height, seedgen::kIconPixels) << where << " icon";
        // rfind with position 0 is a starts-with test. decodeIcon skips whatever stands before the
        // comma, so a wrong prefix would go unnoticed without this.
        EXPECT_EQ(type.value("icon", "").rfind(seedgen::kPngDataPrefix, 0), 0u) << where;
    }
    // Index 32 is the 33rd entry in key order; with ids running from 1, it has to be id 33.
    const json& custom = types[32].second;
    EXPECT_EQ(custom.value("id", 0), 33);
    EXPECT_EQ(custom.value("name", ""), "custom");
    EXPECT_EQ(custom.value("color", ""), "#001122") << "the custom bubble takes the tag's colours";
    // The native launchers know these networks by name.
    for (const char* n : {"twitter", "whatsapp", "instagram", "mail", "gmail", "phone"})
        EXPECT_TRUE(networks.count(n)) << n;
}

TEST_F(SeedTest, CategoriesHaveIconsAndListOnlyKnownTypes) {
    std::set<int64_t> typeIds, ids, orders;
    for (auto& [key, type] : children(db()["types"])) typeIds.insert(type.value("id", 0));
    int enabled = 0;
    for (auto& [key, cat] : children(db()["categories"])) {
        std::string where = "/categories/" + key;
        expectForm(cat, kCategoryForm, where);
        EXPECT_TRUE(ids.insert(cat.value("id", 0)).second) << where << " repeats an id";
        EXPECT_TRUE(orders.insert(cat.value("order", 0)).second) << where << " repeats an order";
        EXPECT_NE(cat.value("id", 0), 1000) << "1000 means no category";
        enabled += cat.value("enabled", false);
        // An empty text still gives one empty piece, which the digit check in the loop refuses.
        std::vector<std::string> list = splitComma(cat.value("types", ""));
        EXPECT_FALSE(list.empty()) << where;
        std::set<std::string> unique;
        for (const auto& t : list) {
            // The default links are read digit runs separated by single commas; anything else
            // stops the reading.
            ASSERT_TRUE(!t.empty() && std::all_of(t.begin(), t.end(), ::isdigit))
                << where << " types \"" << cat.value("types", "") << "\"";
            EXPECT_TRUE(typeIds.count(std::stoi(t))) << where << " lists the unknown type " << t;
            EXPECT_TRUE(unique.insert(t).second) << where << " lists type " << t << " twice";
        }
        Picture icon = decodeIcon(cat.value("icon", ""));
        EXPECT_EQ(icon.width, seedgen::kIconPixels) << where << " icon";
    }
    EXPECT_GE(enabled, 12);
}

TEST_F(SeedTest, DiscoverCountsMatchTheItemsAndItemsNameDemoTags) {
    std::set<std::string> tagNames;
    for (auto& [key, tag] : children(db()["tags"])) tagNames.insert(tag.value("tag", ""));
    // counted takes the enabled countries, while listed takes all of them, so a repeated name
    // fails even if one of the two is disabled.
    std::map<std::string, int64_t> counted;
    std::set<std::string> listed;
    for (auto& [key, country] : children(db()["discover"]["countries"])) {
        expectForm(country, kCountryForm, "/discover/countries/" + key);
        EXPECT_TRUE(listed.insert(country.value("name", "")).second) << key << " repeats a country";
        if (country.value("enabled", false))
            counted[country.value("name", "")] = country.value("count", 0);
    }
    // count() is used because operator[] would add a GLOBAL key with 0 and upset the comparison at
    // the end.
    ASSERT_TRUE(counted.count("GLOBAL"))
        << "no enabled GLOBAL entry: discover has nothing to fall back on";
    std::map<std::string, int64_t> items;
    for (auto& [key, item] : children(db()["discover"]["items"])) {
        std::string where = "/discover/items/" + key;
        expectForm(item, kDiscoverForm, where);
        // A disabled item has to have the right form, but it is not counted and may name a tag
        // that does not exist.
        if (!item.value("enabled", false)) continue;
        items[item.value("country", "")]++;
        EXPECT_TRUE(tagNames.count(item.value("name", ""))) << where << " names no demo tag";
    }
    // The maps have to agree in both directions. Three enabled items in GLOBAL need a count of 3;
    // items in a country without an enabled entry fail, and so does an enabled country with a
    // count of 0, because items has no key for it.
    EXPECT_EQ(items, counted) << "each country's count must be its number of enabled items";
}

TEST_F(SeedTest, DemoTagsAreSearchableAndHaveWorkingLinks) {
    std::map<int64_t, json> types;
    // Keyed by id, because a link refers to its type by id and not by position or node key.
    for (auto& [key, type] : children(db()["types"])) types[type.value("id", 0)] = type;
    size_t categories = db()["categories"].size();
    // Tag names and aliases share this set, so an alias that repeats a tag's name or another alias
    // fails, whichever comes first.
    std::set<std::string> names;
    auto tags = children(db()["tags"]);
    ASSERT_GE(tags.size(), 12u);
    for (auto& [key, tag] : tags) {
        std::string where = "/tags/" + key;
        expectForm(tag, kTagForm, where, {"links"});
        std::string name = tag.value("tag", "");
        // The search box lower-cases and takes at most 15 characters.
        EXPECT_TRUE(isLowerName(name) && name.size() <= 15) << where << " name \"" << name << "\"";
        EXPECT_TRUE(names.insert(name).second) << where << " repeats " << name;
        for (const auto& alias : splitComma(tag.value("aliases", ""))) {
            // A tag without aliases has an empty text, which splits into one empty piece; it must
            // not enter the set, or the second such tag would count as a repeat.
            if (!alias.empty()) {
                EXPECT_TRUE(names.insert(alias).second) << where << " alias " << alias;
            }
        }
        EXPECT_TRUE(tag.value("enabled", false)) << where;
        EXPECT_FALSE(tag.value("description", "").empty()) << where;
        for (const char* c : {"color1", "color2", "color3", "color4", "tagImageBorderColor",
                              "tagImageBackgroundColor"})
            EXPECT_TRUE(isHexColor(tag.value(c, ""))) << where << "/" << c;
        // category is a position in the list of categories counted from 0, not a category id: with
        // 12 categories, 0 to 11 pass. The sign is tested before the cast because -1 as size_t
        // would be huge.
        int64_t category = tag.value("category", -1);
        EXPECT_TRUE(category >= 0 && size_t(category) < categories)
            << where << " category position";
        EXPECT_LT(tag.value("startingDate", 0), tag.value("endingDate", 0)) << where;

        ASSERT_TRUE(tag.contains("links") && tag["links"].is_object()) << where;
        int position = 0, enabledLinks = 0;
        for (auto& [lkey, link] : children(tag["links"])) {
            std::string lwhere = where + "/links/" + lkey;
            expectForm(link, kLinkForm, lwhere);
            // Positions have to run 0, 1, 2, ... in the key order of the links, without gaps.
            // position rises even after a mismatch, so one wrong link is reported without shifting
            // the expectation for the rest.
            EXPECT_EQ(link.value("position", -1), position++) << lwhere;
            enabledLinks += link.value("enabled", false);
            int64_t type = link.value("type", 0);
            // ASSERT and not EXPECT: types[type] further down would add a null entry for an
            // unknown id, and value() on null throws.
            ASSERT_TRUE(types.count(type)) << lwhere << " has the unknown type " << type;
            std::string text = link.value("typeText", ""), url = link.value("url", "");
            EXPECT_FALSE(url.empty()) << lwhere;
            // A custom link needs a label of one to six characters without lower-case letters.
            // Digits and blanks pass: "SHOP 1" is six characters and is accepted.
            if (type == 33) {
                EXPECT_TRUE(!text.empty() && text.size() <= 6 &&
                            std::none_of(text.begin(), text.end(), ::islower))
                    << lwhere << " typeText";
            }
            // A link typed as a web address must be recognised as its own network by the edit
            // link dialog's guess, or the demo would teach the wrong thing.
            std::string lower = url;
            std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
            std::string pattern = types[type].value("detection", "");
            std::string connection = types[type].value("connection", "");
            // A plain number or mail address without "http" is left to the checks below; an empty
            // pattern is skipped because it has nothing to recognise.
            if (url.find("http") != std::string::npos && !pattern.empty()) {
                EXPECT_TRUE(quorb::Regex(pattern).search(lower)) << lwhere << " " << url;
            }
            if (connection == "mail") {
                EXPECT_TRUE(quorb::ValidationHelper::isMail(url)) << lwhere;
            }
            // A link of a phone type may also be written as a web address; then the pattern check
            // above applies instead of the number check.
            if (connection == "phone" && url.find("http") == std::string::npos) {
                EXPECT_TRUE(quorb::ValidationHelper::isPhone(url)) << lwhere;
            }
        }
        EXPECT_GT(enabledLinks, 0) << where << " would not be enabled";
    }
}

// Addresses as the edit link dialog hands them to the detection: lower-cased.
const std::map<int, std::vector<std::string>> kSamples = {
    {1,
     {"https://www.facebook.com/some.page", "facebook.com/profile.php?id=100",
      "m.facebook.com/someone", "fb.com/someone"}},
    {2,
     {"https://twitter.com/someone", "www.twitter.com/someone/status/12", "https://x.com/someone",
      "mobile.twitter.com/someone"}},
    {3, {"https://www.instagram.com/some.one/", "instagram.com/someone?hl=en", "instagr.am/p/abc"}},
    {4,
     {"https://www.youtube.com/@channel", "youtube.com/watch?v=abc123", "https://youtu.be/abc123",
      "m.youtube.com/c/name"}},
    {5,
     {"https://www.linkedin.com/in/some-one", "linkedin.com/company/acme",
      "fr.linkedin.com/in/someone"}},
    {6, {"https://www.snapchat.com/add/someone", "snapchat.com/add/some.one"}},
    {7,
     {"https://www.tiktok.com/@someone", "tiktok.com/@someone/video/123", "vm.tiktok.com/zmabc/"}},
    {8, {"https://www.pinterest.com/someone/", "pinterest.com/pin/123", "pin.it/abc"}},
    {9,
     {"https://wa.me/15551234567", "api.whatsapp.com/send?phone=15551234567",
      "chat.whatsapp.com/abcdef"}},
    {10, {"https://t.me/someone", "telegram.me/someone", "t.me/joinchat/abc"}},
    {11, {"https://m.me/someone", "messenger.com/t/someone"}},
    {12,
     {"https://open.spotify.com/artist/abc", "open.spotify.com/user/someone",
      "play.spotify.com/track/abc"}},
    {13,
     {"https://soundcloud.com/someone", "m.soundcloud.com/someone/track", "on.soundcloud.com/abc"}},
    {14, {"https://www.twitch.tv/someone", "twitch.tv/videos/123"}},
    {15, {"https://github.com/someone", "github.com/someone/project"}},
    {16, {"https://www.reddit.com/user/someone", "old.reddit.com/r/cats", "reddit.com/u/someone"}},
    {17, {"https://someone.tumblr.com", "tumblr.com/someone", "www.tumblr.com/someone/123"}},
    {18, {"https://vimeo.com/someone", "vimeo.com/123456", "player.vimeo.com/video/123"}},
    {19, {"https://medium.com/@someone", "someone.medium.com/a-story-123", "medium.com/topic"}},
    {20, {"https://dribbble.com/someone", "dribbble.com/shots/123-work"}},
    {21, {"https://www.behance.net/someone", "behance.net/gallery/123/work"}},
    {22, {"https://paypal.me/someone", "paypal.me/someone/10", "www.paypal.com/paypalme/someone"}},
    {23, {"https://www.etsy.com/shop/someshop", "etsy.com/listing/123/thing", "someshop.etsy.com"}},
    {24, {"https://discord.gg/abc123", "discord.com/invite/abc123", "discordapp.com/users/123"}},
    {25, {"someone@example.com", "mailto:first.last@mail.example.org", "a+b@sub.domain.fr"}},
    {26, {"someone@gmail.com", "mailto:first.last@gmail.com", "old@googlemail.com"}},
    {27, {"+1 555 123 4567", "tel:+33-4-78-00-00-00", "(555) 123-4567", "0612345678"}},
    {28, {"sms:+15551234567", "smsto:0612345678"}},
    {29, {"https://signal.me/#p/+15551234567", "https://signal.group/#abc"}},
    {30,
     {"https://maps.google.com/?q=lisbon", "https://www.google.com/maps/place/paris",
      "maps.app.goo.gl/abc123", "goo.gl/maps/abc", "google.fr/maps/@48.8,2.3,12z"}},
    {31,
     {"https://www.strava.com/athletes/12345", "strava.com/clubs/runners",
      "https://strava.app.link/abc"}},
    {32,
     {"https://someband.bandcamp.com", "someband.bandcamp.com/album/first",
      "bandcamp.com/someone"}},
    {34, {"https://www.patreon.com/someone", "patreon.com/posts/123"}},
};

// Addresses that belong to no network of the catalogue, some of them built to look like one.
const std::vector<std::string> kStrangers = {
    "https://www.example.com",
    "example.com/instagram.com/someone",
    "notinstagram.com/x",
    "https://facebook.example.com/x",
    "https://twitter.company.com/x",
    "myyoutube.com/x",
    "https://www.google.com/search?q=maps",
    "https://spotify.com.example.net/x",
    "tumblr.company.com",
    "someone@gmail.company.com.",
    "hello world",
    "https://www.t.me.example.org",
    "xwa.me/123",
    "https://open.example.com/spotify",
    "bandcamp.com.example.org",
    "sms",
    "tel:",
};

TEST_F(SeedTest, DetectionPatternsCompileAndRecogniseOnlyTheirOwnNetwork) {
    std::vector<std::pair<int, std::string>> patterns;  // in list order
    for (auto& [key, type] : children(db()["types"])) {
        int id = type.value("id", 0);
        std::string pattern = type.value("detection", "");
        if (id == 33) {
            // A custom link is any address the user labels: nothing recognises it.
            EXPECT_EQ(pattern, "") << "the custom type must not claim addresses";
            continue;
        }
        ASSERT_FALSE(pattern.empty()) << "type " << id << " has no detection";
        EXPECT_TRUE(quorb::Regex(pattern).valid())
            << "type " << id << ": " << quorb::Regex(pattern).error();
        // The grammar is ECMAScript: the standard library's reading must accept it as well.
        EXPECT_NO_THROW(std::regex(pattern, std::regex::ECMAScript)) << "type " << id;
        // Each type added to the catalogue, apart from 33, needs an entry in kSamples, and this
        // stops the test if one is missing.
        ASSERT_TRUE(kSamples.count(id)) << "type " << id << " has no sample addresses";
        patterns.emplace_back(id, pattern);
    }
    // Runs each sample against each pattern, so a new pattern is tested on the addresses of all
    // other types as well as its own.
    for (const auto& [owner, samples] : kSamples) {
        for (const auto& sample : samples) {
            int detected = 0;
            for (const auto& [id, pattern] : patterns) {
                bool pcre = quorb::Regex(pattern).search(sample);
                // The variable named std does not get in the way of the namespace: a name before
                // :: is looked up among namespaces and types, not variables.
                bool std = std::regex_search(sample, std::regex(pattern, std::regex::ECMAScript));
                EXPECT_EQ(pcre, std)
                    << "the two readings of type " << id << " differ on " << sample;
                if (id == owner) {
                    EXPECT_TRUE(pcre) << "type " << id << " misses its own " << sample;
                } else {
                    EXPECT_FALSE(pcre)
                        << "type " << id << " claims " << sample << " of type " << owner;
                }
                // detected starts at 0, which is no type's id, and each match overwrites it. For a
                // sample of type 3 matched by pattern 3 alone it ends as 3.
                if (pcre) detected = id;  // the last match in list order wins
            }
            EXPECT_EQ(detected, owner) << sample;
        }
    }
    // A search can match in the middle of a text, so "notinstagram.com/x" is refused only if the
    // pattern also checks what stands before the host name.
    for (const auto& stranger : kStrangers)
        for (const auto& [id, pattern] : patterns)
            EXPECT_FALSE(quorb::Regex(pattern).search(stranger))
                << "type " << id << " claims " << stranger;
}

TEST_F(SeedTest, WebSamplesAreWebAddressesSoTheDialogAsksForDetection) {
    // The edit link dialog guesses the network only for texts that pass the web-address check.
    for (auto& [key, type] : children(db()["types"])) {
        int id = type.value("id", 0);
        // Plain numbers and sms: addresses are never web addresses; their types are picked by hand.
        if (!kSamples.count(id) || id == 27 || id == 28) continue;
        for (const auto& sample : kSamples.at(id)) {
            EXPECT_TRUE(quorb::ValidationHelper::isURL(sample)) << "type " << id << ": " << sample;
        }
    }
}

}  // namespace
