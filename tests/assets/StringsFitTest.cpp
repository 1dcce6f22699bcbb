// Texts that sit in a fixed space fit it in every language, measured with the app's regular face
// at the size the screen draws them (sizes and widths in design points).

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <SDL_ttf.h>

#include "engine/render/Image.h"
#include "platform/LocaleRules.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

struct Place {
    const char* key;
    int size;      // font size in points
    int maxWidth;  // widest line allowed, in points
    const char* where;
};

// A link bubble is 40 points across; its title keeps a little margin.
constexpr int kBubbleText = 34;

const Place kPlaces[] = {
    {"drawer_bubble_open", 9, kBubbleText, "drawer bubble"},
    {"drawer_bubble_stats", 8, kBubbleText, "drawer bubble"},
    {"drawer_bubble_edit", 9, kBubbleText, "drawer bubble"},
    {"drawer_bubble_delete", 7, kBubbleText, "drawer bubble"},
    {"edit_save", 8, kBubbleText, "save bubble of the edit links scene"},
    // Drawer buttons: the title starts 20 points in, the counter ends 25 points before the
    // 148.5-point panel's edge and needs about 25 points itself.
    {"drawer_account", 12, 78, "drawer button"},
    {"drawer_discover", 12, 78, "drawer button"},
    {"drawer_faved", 12, 78, "drawer button"},
    {"drawer_history", 12, 78, "drawer button"},
    {"drawer_settings", 12, 78, "drawer button"},
    // Full-width centred texts of the 480-point screen.
    {"intro_message_0", 8, 440, "intro"},
    {"intro_message_1", 8, 440, "intro"},
    {"intro_message_2", 8, 440, "intro"},
    {"intro_message_3", 8, 440, "intro"},
    {"intro_message_4", 8, 440, "intro"},
    {"intro_message_5", 8, 440, "intro"},
    {"intro_message_6", 8, 440, "intro"},
    {"intro_message_7", 8, 440, "intro"},
    {"intro_message_8", 8, 440, "intro"},
    // One line without wrapping inside a dialog panel.
    {"dialog_stats_message", 8, 300, "statistics dialog"},
    // The links chart's caption over the right part of the rows' band.
    {"dialog_stats_links_title", 9, 200, "statistics dialog"},
    // Sign-up provider buttons: the label follows the provider picture inside a 21-point high
    // button of the panel's width.
    {"dialog_signup_facebook", 10, 200, "sign-up button"},
    {"dialog_signup_twitter", 10, 200, "sign-up button"},
    {"dialog_signup_google", 10, 200, "sign-up button"},
    // The edit links scene's option buttons: 7-point titles on 65-point buttons.
    {"edit_options_bio", 7, 61, "tag options button"},
    {"edit_options_colors", 7, 61, "tag options button"},
    {"edit_options_stats", 7, 61, "tag options button"},
    {"edit_options_rename", 7, 61, "tag options button"},
    {"edit_image_upload", 7, 61, "tag picture button"},
    {"edit_image_delete", 7, 61, "tag picture button"},
    // Settings rows: the text between the icon and the switch of a row about 300 points wide.
    {"dialog_settings_feedback", 10, 230, "settings row"},
    {"dialog_settings_sound", 10, 230, "settings row"},
    {"dialog_settings_vibrate", 10, 230, "settings row"},
    {"dialog_settings_notifications", 10, 230, "settings row"},
    {"dialog_settings_analytics", 10, 230, "settings row"},
    {"dialog_settings_rate_android", 10, 230, "settings row"},
    {"dialog_settings_sign_out", 10, 230, "settings row"},
};

nlohmann::json loadTexts(const char* lang) {
    std::ifstream in(fs::path(QUORB_SOURCE_DIR) / "strings" / (std::string(lang) + ".json"));
    return nlohmann::json::parse(in, nullptr, false);
}

TEST(StringsFitTest, FixedPlaceTextsFitInEveryLanguage) {
    ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
    std::string face = (fs::path(QUORB_ASSET_DIR) / "fonts/AvenirNext-Regular.ttf").string();
    for (const std::string& language : quorb::locale::shippedLanguages()) {
        const char* lang = language.c_str();
        nlohmann::json texts = loadTexts(lang);
        ASSERT_TRUE(texts.is_object()) << lang;
        for (const Place& place : kPlaces) {
            ASSERT_TRUE(texts.contains(place.key)) << lang << " " << place.key;
            TTF_Font* font = TTF_OpenFont(face.c_str(), place.size);
            ASSERT_NE(font, nullptr) << TTF_GetError();
            std::istringstream lines(texts[place.key].get<std::string>());
            for (std::string line; std::getline(lines, line);) {
                int w = 0, h = 0;
                ASSERT_EQ(TTF_SizeUTF8(font, line.c_str(), &w, &h), 0);
                EXPECT_LE(w, place.maxWidth) << lang << " " << place.key << " (" << place.where
                                             << "): \"" << line << "\" is " << w << " points wide";
            }
            TTF_CloseFont(font);
        }
    }
    TTF_Quit();
}

// Whether any pixel of the column (x) or row (y) at the picture's edge shows.
bool edgeShows(const engine::Image& image, bool column, int at) {
    const int count = column ? image.height() : image.width();
    for (int i = 0; i < count; ++i) {
        const int x = column ? at : i, y = column ? i : at;
        if (image.pixels()[(static_cast<size_t>(y) * image.width() + x) * 4 + 3] > 24) return true;
    }
    return false;
}

TEST(StringsFitTest, WordsDrawnIntoPicturesStayInsideThemInEveryLanguage) {
    // A longer text than the English one would run off the picture's edges and be cut there.
    const fs::path small = fs::path(QUORB_ASSET_DIR) / "small" / "res";
    size_t checked = 0;
    for (const std::string& language : quorb::locale::shippedLanguages()) {
        if (language == "en") continue;
        ASSERT_TRUE(fs::is_directory(small / language)) << language;
        for (const auto& entry : fs::recursive_directory_iterator(small / language)) {
            if (entry.path().extension() != ".png") continue;
            const fs::path english = small / fs::relative(entry.path(), small / language);
            const engine::Image drawn = engine::Image::load(entry.path().string());
            const engine::Image original = engine::Image::load(english.string());
            ASSERT_FALSE(drawn.empty() || original.empty()) << entry.path();
            for (bool column : {true, false}) {
                const int last = (column ? drawn.width() : drawn.height()) - 1;
                for (int at : {0, last})
                    EXPECT_FALSE(edgeShows(drawn, column, at) && !edgeShows(original, column, at))
                        << entry.path() << ": the words reach the picture's edge";
            }
            ++checked;
        }
    }
    EXPECT_GT(checked, 0u);
}

}  // namespace
