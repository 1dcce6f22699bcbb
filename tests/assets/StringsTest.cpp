// The host's localised texts: every language carries the same messages (a counted one with its
// language's plural forms) with the same placeholders, every key the screens ask for has a text,
// and every key that the app's code passes to the localisation call exists.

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
#include "platform/LocaleRules.h"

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
    "home_saved_toast",
    "navigation_title",
    "search_open",
    // tag creation and edit links
    "create_title",
    "create_button",
    "create_title_rename",
    "create_button_rename",
    "drawer_error_toast",
    "edit_save",
    "edit_title",
    "edit_options_title",
    "edit_options_bio",
    "edit_options_colors",
    "edit_options_stats",
    "edit_options_rename",
    "edit_colors_title",
    "edit_colors_left",
    "edit_colors_top",
    "edit_colors_right",
    "edit_colors_bottom",
    "edit_image_title",
    "edit_image_border",
    "edit_image_background",
    "edit_image_upload",
    "edit_image_delete",
    "edit_image_upload_error",
    "edit_image_delete_error",
    "edit_image_pick_dismissed",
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
    "dialog_signup_points",  // counted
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
    "dialog_edit_link_select",
    "dialog_category_title",
    // tag description
    "dialog_description_title",
    "dialog_description_title_tag",
    "dialog_description_hint",
    "dialog_description_save",
    // type pickers
    "dialog_type_title",
    "dialog_type_title2",
    "dialog_type_placeholder",
    "dialog_type_custom",  // the custom type's bubble, at most 6 letters
    "dialog_type_text_title",
    "dialog_type_text_desc",
    "dialog_type_text_placeholder",
    "dialog_type_text_remaining",  // counted
    // saved and history
    "dialog_faved_title",
    "dialog_faved_empty",
    "dialog_history_title",
    "dialog_history_empty",
    // account
    "dialog_account_title",
    "dialog_account_add",
    "dialog_account_button",
    "dialog_account_label1",  // counted, like the three below
    "dialog_account_label2",
    "dialog_account_label3",
    "dialog_account_label4",
    // settings
    "dialog_settings_title",
    "dialog_settings_feedback",
    "dialog_settings_sound",
    "dialog_settings_vibrate",
    "dialog_settings_notifications",
    "dialog_settings_rate_android",
    "dialog_settings_sign_out",
    "dialog_settings_language",
    "dialog_settings_analytics",
    "language_en",
    "language_fr",
    "language_es",
    "language_de",
    // percentages and dates, wherever one is shown
    "number_percent",
    "date_format",
    "date_months",
    // statistics
    "dialog_stats_title",
    "dialog_stats_label1",  // counted, like the two below
    "dialog_stats_label2",
    "dialog_stats_label3",
    "dialog_stats_label4",
    "dialog_stats_message",
    "dialog_stats_links_title",
    "dialog_stats_button",
    // share
    "dialog_share_title",
    "dialog_share_message",
    "dialog_share_tip",
    "dialog_share_no_address",
    "dialog_share_button",
    // words drawn into pictures (res/ sources with data-text)
    "picture_welcome",
    "picture_tagline1",
    "picture_tagline2",
    "picture_tagline3",
    "picture_tagline4",
    "picture_tagline5",
    "picture_discover_title",
    "picture_discover_line1",
    "picture_discover_line2",
    "picture_create_line1",
    "picture_create_line2",
    "picture_signup",
    "picture_sample_name",
    "picture_skip",
    "picture_profile_photos",
    "picture_profile_chat",
    "picture_country_italy",
    "picture_country_portugal",
    "picture_country_france",
    // the desktop host's own dialogs and toasts
    "host_cancel",
    "host_share_copied",
    "host_share_title",
    "host_share_scan",
    "host_copy_address",
    "host_close",
    "host_exit",
    "host_choose_colour",
    "host_sign_in_facebook",
    "host_sign_in_twitter",
    "host_sign_in_google",
    "host_no_local_accounts",
    "host_no_picture_chooser",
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

// A language's texts as messages: a plain text by its key, and a counted message by its stem
// ("dialog_stats_label1") with one text per plural form ("one", "many", "other").
struct Messages {
    std::map<std::string, std::string> plain;
    std::map<std::string, std::map<std::string, std::string>> counted;

    bool has(const std::string& key) const { return plain.count(key) || counted.count(key); }
    bool hasStartingWith(const std::string& stem) const {
        auto starts = [&](const auto& map) {
            auto it = map.lower_bound(stem);
            return it != map.end() && it->first.rfind(stem, 0) == 0;
        };
        return starts(plain) || starts(counted);
    }
};

Messages messagesOf(const Texts& texts) {
    Messages messages;
    for (const auto& [key, text] : texts) {
        const size_t cut = key.rfind('_');
        const std::string form = cut == std::string::npos ? "" : key.substr(cut + 1);
        if (form == "one" || form == "many" || form == "other")
            messages.counted[key.substr(0, cut)][form] = text;
        else
            messages.plain[key] = text;
    }
    return messages;
}

std::set<std::string> formsOf(const std::string& language) {
    std::set<std::string> forms;
    for (auto category : quorb::locale::pluralsOf(language))
        forms.insert(quorb::locale::pluralSuffix(category));
    return forms;
}

std::set<std::string> placeholders(const std::string& text) {
    auto names = quorb::locale::placeholdersOf(text);
    return {names.begin(), names.end()};
}

class StringsTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const auto& language : quorb::locale::shippedLanguages()) {
            texts[language] =
                loadTexts(fs::path(QUORB_SOURCE_DIR) / "strings" / (language + ".json"));
            messages[language] = messagesOf(texts[language]);
        }
        for (const auto& [key, text] : texts["en"]) prefixes.insert(key.substr(0, key.find('_')));
    }
    std::map<std::string, Texts> texts;
    std::map<std::string, Messages> messages;
    std::set<std::string> prefixes;
};

TEST_F(StringsTest, EveryLanguageCarriesEveryMessageWithItsPluralFormsAndPlaceholders) {
    const Messages& en = messages["en"];
    ASSERT_FALSE(en.plain.empty());
    for (const auto& language : quorb::locale::shippedLanguages()) {
        const Messages& lang = messages[language];
        for (const auto& [key, text] : texts[language])
            EXPECT_NE(text.find_first_not_of(' '), std::string::npos)
                << key << " is blank in " << language;
        for (const auto& [key, text] : en.plain) {
            auto it = lang.plain.find(key);
            if (it == lang.plain.end()) {
                ADD_FAILURE() << key << " has no text in " << language;
                continue;
            }
            EXPECT_EQ(placeholders(it->second), placeholders(text))
                << language << " " << key << ": \"" << it->second << "\"";
        }
        for (const auto& [key, text] : lang.plain)
            EXPECT_TRUE(en.plain.count(key)) << key << " of " << language << " is not in English";

        // A counted message has exactly its language's plural forms, each with the number in it
        // and the same placeholders as the English one.
        for (const auto& [stem, forms] : en.counted) {
            auto it = lang.counted.find(stem);
            if (it == lang.counted.end()) {
                ADD_FAILURE() << stem << " has no counted text in " << language;
                continue;
            }
            std::set<std::string> have;
            for (const auto& [form, text] : it->second) {
                have.insert(form);
                EXPECT_TRUE(placeholders(text).count("count"))
                    << language << " " << stem << "_" << form << " has no {count}";
                EXPECT_EQ(placeholders(text), placeholders(forms.at("other")))
                    << language << " " << stem << "_" << form << ": \"" << text << "\"";
            }
            EXPECT_EQ(have, formsOf(language)) << language << " " << stem;
        }
        for (const auto& [stem, forms] : lang.counted)
            EXPECT_TRUE(en.counted.count(stem))
                << stem << " of " << language << " is not in English";
    }
}

TEST_F(StringsTest, EveryScreenKeyHasATextInEveryLanguage) {
    for (const auto& key : kScreenKeys)
        for (const auto& language : quorb::locale::shippedLanguages())
            EXPECT_TRUE(messages[language].has(key)) << key << " has no text in " << language;
    // A key that no screen asks for is a leftover or a typo of a real key; the catalogue's own
    // entries (network placeholders, category names) are checked against the catalogue below.
    std::set<std::string> wanted(kScreenKeys.begin(), kScreenKeys.end());
    auto catalogue = [](const std::string& key) {
        return key.rfind("link_placeholder_", 0) == 0 || key.rfind("category_", 0) == 0;
    };
    for (const auto& [key, text] : messages["en"].plain)
        EXPECT_TRUE(wanted.count(key) || catalogue(key)) << key << " is asked for by no screen";
    for (const auto& [stem, forms] : messages["en"].counted)
        EXPECT_TRUE(wanted.count(stem)) << stem << " is asked for by no screen";
}

TEST_F(StringsTest, EveryNetworkAndCategoryOfTheSeedCatalogueHasItsTexts) {
    std::ifstream in(fs::path(QUORB_SOURCE_DIR) / "data/seed/database.json");
    const nlohmann::json seed = nlohmann::json::parse(in);
    for (const auto& language : quorb::locale::shippedLanguages()) {
        for (const auto& [id, type] : seed["types"].items())
            EXPECT_TRUE(messages[language].plain.count("link_placeholder_" +
                                                       type["network"].get<std::string>()))
                << language << ": no placeholder for " << type["network"];
        for (const auto& [id, category] : seed["categories"].items())
            EXPECT_TRUE(
                messages[language].plain.count("category_" + category["name"].get<std::string>()))
                << language << ": no name for " << category["name"];
    }
}

TEST_F(StringsTest, WordsDrawnIntoPicturesAreTheEnglishTextsOfTheirKeys) {
    // The sources are the English pictures; the other languages' are made from them by key.
    static const quorb::Regex worded(
        R"re(<text data-text="([a-z0-9_]+)"[^>]*>([^<]*)</text>)re");
    size_t found = 0;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(QUORB_SOURCE_DIR) / "res")) {
        if (entry.path().extension() != ".svg") continue;
        for (const auto& m : findAll(worded, readFile(entry.path()))) {
            ++found;
            auto it = texts["en"].find(m[1]);
            ASSERT_NE(it, texts["en"].end()) << entry.path() << ": no text " << m[1];
            EXPECT_EQ(m[2], it->second) << entry.path() << " " << m[1];
        }
    }
    EXPECT_GT(found, 0u);
}

TEST_F(StringsTest, EveryKeyTheCodeUsesHasATextInEveryLanguage) {
    for (const auto& use : keysUsedInCode(QUORB_SOURCE_DIR, kCodeFolders, prefixes)) {
        for (const auto& language : quorb::locale::shippedLanguages()) {
            const Messages& lang = messages[language];
            if (use.stem)
                EXPECT_TRUE(lang.hasStartingWith(use.key))
                    << use.where << ": no " << language << " text has a key starting with \""
                    << use.key << "\"";
            else
                EXPECT_TRUE(lang.has(use.key))
                    << use.where << ": \"" << use.key << "\" has no " << language << " text";
        }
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
    for (const auto& lang : quorb::locale::shippedLanguages()) {
        fs::path built = fs::path(QUORB_ASSET_DIR) / "strings" / (lang + ".json");
        ASSERT_TRUE(fs::exists(built)) << built;
        EXPECT_EQ(readFile(built),
                  readFile(fs::path(QUORB_SOURCE_DIR) / "strings" / (lang + ".json")));
    }
}

}  // namespace
