// Texts that sit in a fixed space fit it in both languages, measured with the app's regular face
// at the size the screen draws them (sizes and widths in design points).

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <SDL_ttf.h>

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
};

nlohmann::json loadTexts(const char* lang) {
    std::ifstream in(fs::path(QUORB_SOURCE_DIR) / "strings" / (std::string(lang) + ".json"));
    return nlohmann::json::parse(in, nullptr, false);
}

TEST(StringsFitTest, FixedPlaceTextsFitInBothLanguages) {
    ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
    std::string face = (fs::path(QUORB_ASSET_DIR) / "fonts/AvenirNext-Regular.ttf").string();
    for (const char* lang : {"en", "fr"}) {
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

}  // namespace
