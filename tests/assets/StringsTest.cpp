// The host's localised texts: both languages carry the same keys, every key the screens ask for
// has a text, and every key that the app's code passes to the localisation call exists.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/Regex.h"

namespace fs = std::filesystem;

namespace {

// The keys the screens ask the host for, by the screen that shows them.
const std::vector<std::string> kScreenKeys = {
    // splash
    "splash_internet_testing",
    "splash_internet_failed",
    "splash_internet_retry_button",
    // home scene and its panels
    "home_title",
    "home_button_create",
    "home_button_save",
    "home_button_share",
    "home_bottom_stats_title",
    "home_bottom_stats_label1",
    "home_bottom_stats_label2",
    "home_bottom_stats_label3",
    "home_bottom_stats_label4",
    "home_bottom_links_title",
    "home_bottom_user_title",
    "home_bottom_user_label1",
    "home_bottom_user_label2",
    "home_bottom_user_label3",
    "home_bottom_user_label4",
    "home_bottom_history_title",
    "home_bottom_history_empty",
    // tag creation and edit links
    "create_title",
    "create_button",
    "edit_save",
    "edit_link_item_create",
    "edit_link_item_placeholder",
    "edit_link_item_test",
    // intro
    "intro_skip",
    "intro_button_tour",
    "intro_button_next",
    "intro_button_create",
    "intro_message_0",
    "intro_message_1",
    "intro_message_2",
    "intro_message_3",
    "intro_message_4",
    "intro_message_5",
    "intro_message_6",
    "intro_message_7",
    "intro_message_8",
    // bubbles and drawer
    "bubble_open_label",
    "drawer_account",
    "drawer_discover",
    "drawer_faved",
    "drawer_history",
    "drawer_settings",
    "drawer_bubble_open",
    "drawer_bubble_stats",
    "drawer_bubble_edit",
    "drawer_bubble_delete",
    // delete confirmation
    "dialog_delete_tag_title",
    "dialog_delete_tag_message",
    "dialog_delete_tag_confirm",
    "dialog_delete_tag_toast",
    // sign-up dialog
    "dialog_signup_title",
    "dialog_signup_points_message",
    "dialog_signup_points",
    "dialog_signup_message1",
    "dialog_signup_message2",
    "dialog_signup_message3",
    "dialog_signup_skip",
    "dialog_signup_facebook",
    "dialog_signup_twitter",
    "dialog_signup_google",
    "dialog_signup_policy",
    "dialog_signup_refused_toast",
    // edit link dialog
    "dialog_edit_link_title",
    "dialog_edit_link_title_custom",
    "dialog_edit_link_title_update",
    "dialog_edit_link_placeholder",
    "dialog_edit_link_test",
    "dialog_edit_link_save",
    "dialog_edit_link_test_failed",  // the toast of an address the system does not open
    // type pickers
    "dialog_type_title",
    "dialog_type_title2",
    "dialog_type_placeholder",
    "dialog_type_text_title",
    "dialog_type_text_desc",
    "dialog_type_text_placeholder",
    "dialog_type_text_remaining",
    // saved and history
    "dialog_faved_title",
    "dialog_faved_empty",
    "dialog_history_title",
    "dialog_history_empty",
    // account
    "dialog_account_title",
    "dialog_account_add",
    "dialog_account_button",
    "dialog_account_label1",
    "dialog_account_label2",
    "dialog_account_label3",
    "dialog_account_label4",
    "dialog_account_tags",
    "dialog_account_points",
    // settings
    "dialog_settings_title",
    "dialog_settings_feedback",
    "dialog_settings_sound",
    "dialog_settings_vibrate",
    "dialog_settings_notifications",
    "dialog_settings_rate_android",
    "dialog_settings_sign_out",
    // statistics
    "dialog_stats_title",
    "dialog_stats_label1",
    "dialog_stats_label2",
    "dialog_stats_label3",
    "dialog_stats_label4",
    "dialog_stats_label_times",
    "dialog_stats_message",
    "dialog_stats_links_title",
    "dialog_stats_button",
    // share
    "dialog_share_title",
    "dialog_share_message",
    "dialog_share_tip",
    "dialog_share_no_address",
    "dialog_share_button",
};

// The app folders whose code asks the host for texts.
const std::vector<std::string> kCodeFolders = {"app",      "scenes", "dialogs", "widgets",
                                               "platform", "model",  "backend", "host"};

// Literals that look like text keys but name something else.
const std::set<std::string> kNotTextKeys = {"create_enabled"};

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

using Texts = std::map<std::string, std::string>;

// Reads one language file; a file that is not a flat object of texts fails the test.
Texts loadTexts(const fs::path& path) {
    Texts texts;
    std::ifstream in(path);
    EXPECT_TRUE(in) << "cannot open " << path;
    if (!in) return texts;
    nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    EXPECT_TRUE(doc.is_object()) << path << " is not a JSON object";
    if (!doc.is_object()) return texts;
    for (auto& [key, value] : doc.items()) {
        EXPECT_TRUE(value.is_string()) << path << ": " << key << " is not a text";
        if (value.is_string()) texts[key] = value.get<std::string>();
    }
    return texts;
}

// Every match of `re` in `text`, left to right, as its groups.
std::vector<std::vector<std::string>> findAll(const quorb::Regex& re, std::string_view text) {
    std::vector<std::vector<std::string>> out;
    size_t from = 0;
    quorb::Regex::Match m;
    while (from < text.size() && re.search(text.substr(from), m)) {
        std::vector<std::string> groups;
        for (size_t i = 0; i < m.size(); ++i) groups.push_back(m.str(i));
        out.push_back(std::move(groups));
        from += m.position() + std::max<size_t>(1, m.str().size());
    }
    return out;
}

struct Use {
    std::string key;
    std::string where;  // file:line
    bool stem = false;  // the start of keys made by appending to it ("intro_message_" + n)
};

// Finds the text keys that code under `root` uses: every literal passed straight to
// getLocalizedString, and every literal that looks like a key of the text files (its first word
// is one of `prefixes` and it has at least one more word), since screens also keep keys in tables
// and hand them over through variables. A literal followed by "+" (or ending in "_") starts keys
// that the code completes, such as "intro_message_" + n: some key must start with it.
std::vector<Use> keysUsedInCode(const fs::path& root, const std::vector<std::string>& folders,
                                const std::set<std::string>& prefixes) {
    static const quorb::Regex call(
        R"re(getLocalizedString\s*\(\s*"((?:[^"\\\n]|\\.)*)"\s*(\+?))re");
    static const quorb::Regex literal(R"re("([a-z]+)((?:_[a-z0-9]+)*(_?))"\s*(\+?))re");
    std::vector<Use> uses;
    for (const auto& folder : folders) {
        fs::path dir = root / folder;
        if (!fs::is_directory(dir)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            auto ext = entry.path().extension();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            std::string code = readFile(entry.path());
            auto lineOf = [&](const std::string& needle) {
                size_t at = code.find(needle);
                return 1 + std::count(code.begin(),
                                      code.begin() + (at == std::string::npos ? 0 : at), '\n');
            };
            auto where = [&](const std::string& needle) {
                return fs::relative(entry.path(), root).string() + ":" +
                       std::to_string(lineOf(needle));
            };
            for (const auto& m : findAll(call, code))
                uses.push_back({m[1], where(m[0]), !m[2].empty()});
            for (const auto& m : findAll(literal, code)) {
                std::string key = m[1] + m[2];
                bool stem = !m[3].empty() || !m[4].empty();
                if (prefixes.count(m[1]) && !kNotTextKeys.count(key) && (stem || !m[2].empty()))
                    uses.push_back({key, where(m[0]), stem});
            }
        }
    }
    return uses;
}

class StringsTest : public ::testing::Test {
protected:
    void SetUp() override {
        en = loadTexts(fs::path(QUORB_SOURCE_DIR) / "strings/en.json");
        fr = loadTexts(fs::path(QUORB_SOURCE_DIR) / "strings/fr.json");
        for (const auto& [key, text] : en) prefixes.insert(key.substr(0, key.find('_')));
    }
    Texts en, fr;
    std::set<std::string> prefixes;
};

TEST_F(StringsTest, BothLanguagesCarryTheSameNonEmptyTexts) {
    ASSERT_FALSE(en.empty());
    for (const auto& [key, text] : en) {
        EXPECT_TRUE(fr.count(key)) << key << " has no French text";
        EXPECT_NE(text.find_first_not_of(' '), std::string::npos) << key << " is blank in English";
    }
    for (const auto& [key, text] : fr) {
        EXPECT_TRUE(en.count(key)) << key << " has no English text";
        EXPECT_NE(text.find_first_not_of(' '), std::string::npos) << key << " is blank in French";
    }
}

TEST_F(StringsTest, EveryScreenKeyHasATextInBothLanguages) {
    for (const auto& key : kScreenKeys) {
        EXPECT_TRUE(en.count(key)) << key << " has no English text";
        EXPECT_TRUE(fr.count(key)) << key << " has no French text";
    }
    // A key that no screen asks for is a leftover or a typo of a real key.
    std::set<std::string> wanted(kScreenKeys.begin(), kScreenKeys.end());
    for (const auto& [key, text] : en)
        EXPECT_TRUE(wanted.count(key)) << key << " is asked for by no screen";
}

TEST_F(StringsTest, EveryKeyTheCodeUsesHasATextInBothLanguages) {
    auto startsWith = [](const Texts& texts, const std::string& stem) {
        auto it = texts.lower_bound(stem);
        return it != texts.end() && it->first.rfind(stem, 0) == 0;
    };
    for (const auto& use : keysUsedInCode(QUORB_SOURCE_DIR, kCodeFolders, prefixes)) {
        if (use.stem) {
            EXPECT_TRUE(startsWith(en, use.key) && startsWith(fr, use.key))
                << use.where << ": no text has a key starting with \"" << use.key << "\"";
            continue;
        }
        EXPECT_TRUE(en.count(use.key))
            << use.where << ": \"" << use.key << "\" has no English text";
        EXPECT_TRUE(fr.count(use.key)) << use.where << ": \"" << use.key << "\" has no French text";
    }
}

TEST_F(StringsTest, TheCodeScanFindsDirectAndTabledKeys) {
    fs::path root = fs::path(QUORB_TEST_BINARY_DIR) / "strings-scan";
    fs::remove_all(root);
    fs::create_directories(root / "dialogs/deep");
    fs::create_directories(root / "engine");
    std::ofstream(root / "dialogs/deep/Some.cpp")
        << "auto t = QuorbHelper::getLocalizedString( \"home_title\" );\n"
           "auto u = getLocalizedString(\"no such key\");\n"
           "static const char* kKeys[] = {\"dialog_faved_title\", \"create_enabled\", "
           "\"res/x.png\"};\n"
           "auto v = getLocalizedString(\"intro_message_\" + std::to_string(n));\n"
           "auto w = \"home_bottom_stats_label\" + std::to_string(n + 1);\n";
    std::ofstream(root / "dialogs/Other.h") << "// \"intro_message_9\"\n";
    std::ofstream(root / "dialogs/notes.txt") << "getLocalizedString(\"ignored_text_file\")\n";
    std::ofstream(root / "engine/E.cpp") << "getLocalizedString(\"outside_the_app\")\n";

    std::set<std::string> found, stems;
    for (const auto& use : keysUsedInCode(root, kCodeFolders, prefixes))
        (use.stem ? stems : found).insert(use.key);
    EXPECT_EQ(found, (std::set<std::string>{"home_title", "no such key", "dialog_faved_title",
                                            "intro_message_9"}));
    EXPECT_EQ(stems, (std::set<std::string>{"intro_message_", "home_bottom_stats_label"}));
    for (const auto& use : keysUsedInCode(root, kCodeFolders, prefixes)) {
        if (use.key == "dialog_faved_title") {
            EXPECT_EQ(use.where, "dialogs/deep/Some.cpp:3");
        }
    }
}

TEST_F(StringsTest, TheBuildLaysTheTextsOutUnchanged) {
    for (const char* lang : {"en", "fr"}) {
        fs::path built = fs::path(QUORB_ASSET_DIR) / "strings" / (std::string(lang) + ".json");
        ASSERT_TRUE(fs::exists(built)) << built;
        EXPECT_EQ(readFile(built),
                  readFile(fs::path(QUORB_SOURCE_DIR) / "strings" / (std::string(lang) + ".json")));
    }
}

}  // namespace
