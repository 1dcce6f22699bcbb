// The two font paths of the app resolve to real TrueType faces of the right weight.

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_ttf.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

struct Face {
    const char* path;   // as the app names it, under the asset folder
    const char* style;  // the face's style name
};

TEST(FontsTest, BothPathsOpenAsLatoInTheirWeight) {
    ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
    for (Face face :
         {Face{"fonts/AvenirNext-Regular.ttf", "Regular"}, Face{"fonts/avenir-bold.ttf", "Bold"}}) {
        fs::path file = fs::path(QUORB_ASSET_DIR) / face.path;
        ASSERT_TRUE(fs::is_regular_file(file)) << file << " is not laid out";
        TTF_Font* font = TTF_OpenFont(file.c_str(), 16);
        ASSERT_NE(font, nullptr) << file << ": " << TTF_GetError();
        EXPECT_STREQ(TTF_FontFaceFamilyName(font), "Lato") << face.path;
        EXPECT_STREQ(TTF_FontFaceStyleName(font), face.style) << face.path;
        // The accented letters of the French texts must be in the face.
        for (Uint16 ch : {u'é', u'è', u'à', u'ç', u'É', u'’'})
            EXPECT_TRUE(TTF_GlyphIsProvided(font, ch))
                << face.path << " lacks U+" << std::hex << ch;
        int w = 0, h = 0;
        EXPECT_EQ(TTF_SizeUTF8(font, "Réessayer", &w, &h), 0);
        EXPECT_GT(w, 0);
        TTF_CloseFont(font);
    }
    // Bold is wider than regular for the same text: the two paths are not the same face.
    TTF_Font* regular =
        TTF_OpenFont((fs::path(QUORB_ASSET_DIR) / "fonts/AvenirNext-Regular.ttf").c_str(), 16);
    TTF_Font* bold =
        TTF_OpenFont((fs::path(QUORB_ASSET_DIR) / "fonts/avenir-bold.ttf").c_str(), 16);
    ASSERT_TRUE(regular && bold);
    int wr = 0, wb = 0, h = 0;
    TTF_SizeUTF8(regular, "CREATE THIS TAG", &wr, &h);
    TTF_SizeUTF8(bold, "CREATE THIS TAG", &wb, &h);
    EXPECT_GT(wb, wr);
    TTF_CloseFont(regular);
    TTF_CloseFont(bold);
    TTF_Quit();
}

}  // namespace
