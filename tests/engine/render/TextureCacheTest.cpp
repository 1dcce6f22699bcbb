#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "engine/core/Director.h"
#include "engine/render/Image.h"
#include "engine/render/NineSliceSprite.h"
#include "engine/render/Resources.h"
#include "engine/render/Sprite.h"
#include "engine/render/TextureCache.h"
#include "engine/testing/TestDriver.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;

class TextureCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        driver_ = std::make_unique<TestDriver>();
        root_ = fs::temp_directory_path() / ("quorb-textures-" + std::to_string(::getpid()));
        fs::create_directories(root_ / "medium/res");
        fs::create_directories(root_ / "small/res");
        // The same picture at two resource sizes: 64 x 32 pixels (medium) and 30 x 15 (small).
        Image(64, 32, std::vector<std::uint8_t>(64 * 32 * 4, 255))
            .savePng((root_ / "medium/res/pic.png").string());
        Image(30, 15, std::vector<std::uint8_t>(30 * 15 * 4, 255))
            .savePng((root_ / "small/res/pic.png").string());
        std::ofstream(root_ / "medium/res/broken.png") << "not a picture";
        saved_ = Resources::instance().searchPaths();
        Resources::instance().setSearchPaths({root_.string()});
        Resources::instance().setResourceFolder("medium");
        Director::getInstance()->setContentScaleFactor(2.0f);
    }
    void TearDown() override {
        TextureCache::instance().removeAllTextures();
        Resources::instance().setSearchPaths(saved_);
        Resources::instance().setResourceFolder("");
        fs::remove_all(root_);
        driver_.reset();
    }

    std::unique_ptr<TestDriver> driver_;
    fs::path root_;
    std::vector<std::string> saved_;
};

TEST_F(TextureCacheTest, OneTexturePerFileSizedInPoints) {
    Texture* a = TextureCache::instance().addImage("res/pic.png");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(TextureCache::instance().addImage("res/pic.png"), a);
    EXPECT_EQ(TextureCache::instance().getTextureForKey("res/pic.png"), a);
    EXPECT_EQ(a->getPixelsWide(), 64);
    EXPECT_EQ(a->getContentSize(), Size(32, 16));  // 2 pixels a point

    Sprite* sprite = Sprite::create("res/pic.png");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getTexture(), a);
    EXPECT_EQ(sprite->getContentSize(), Size(32, 16));
    EXPECT_EQ(sprite->getAnchorPoint(), Vec2(0.5f, 0.5f));

    // The small rendering of the same path is another texture; the scale the app chooses with
    // it (a window resized) sizes it, and the one on the screen keeps its points.
    Resources::instance().setResourceFolder("small");
    Director::getInstance()->setContentScaleFactor(1.0f);
    Texture* small = TextureCache::instance().addImage("res/pic.png");
    ASSERT_NE(small, nullptr);
    EXPECT_NE(small, a);
    EXPECT_EQ(small->getPixelsWide(), 30);
    EXPECT_EQ(small->getContentSize().width, 30);
    EXPECT_EQ(sprite->getContentSize(), Size(32, 16));
    EXPECT_EQ(a->getContentSize(), Size(32, 16));
}

TEST_F(TextureCacheTest, MissingAndBrokenPicturesAreReportedAndGiveEmptySprites) {
    std::vector<std::string> reported;
    Resources::instance().setMissingAssetHandler(
        [&](const std::string& path, const std::string&) { reported.push_back(path); });
    EXPECT_EQ(TextureCache::instance().addImage("res/none.png"), nullptr);
    EXPECT_NE(TextureCache::instance().lastError().find("res/none.png"), std::string::npos);
    EXPECT_EQ(TextureCache::instance().addImage("res/broken.png"), nullptr);
    EXPECT_NE(TextureCache::instance().lastError().find("neither PNG nor JPEG"), std::string::npos);

    // Callers place what they asked for without a check: a sprite that draws nothing.
    Sprite* missing = Sprite::create("res/none.png");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->getTexture(), nullptr);
    EXPECT_EQ(missing->getContentSize(), Size(0, 0));
    NineSliceSprite* broken = NineSliceSprite::create("res/broken.png", Rect(1, 1, 2, 2));
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(broken->getTexture(), nullptr);
    EXPECT_EQ(Texture::create(Image()), nullptr);

    // A picture the app wrote into its data folder is data, not an asset: not reported.
    EXPECT_EQ(TextureCache::instance().addImage("/nonexistent/quorb/tag.png"), nullptr);
    Resources::instance().setMissingAssetHandler(nullptr);
    EXPECT_EQ(reported, (std::vector<std::string>{"res/none.png", "res/broken.png", "res/none.png",
                                                  "res/broken.png"}));
}

TEST_F(TextureCacheTest, TextureSwapFollowsTheNewPicture) {
    Sprite* sprite = Sprite::create("res/pic.png");
    Texture* other = Texture::create(Image(20, 10, std::vector<std::uint8_t>(20 * 10 * 4, 0)));
    sprite->setTexture(other);
    EXPECT_EQ(sprite->getContentSize(), Size(10, 5));
    EXPECT_FALSE(sprite->setTexture("res/none.png"));
    EXPECT_EQ(sprite->getTexture(), other);

    // A sized nine-slice keeps its size when its picture changes.
    NineSliceSprite* box = NineSliceSprite::create("res/pic.png", Rect(4, 4, 8, 8));
    EXPECT_EQ(box->getContentSize(), Size(32, 16));
    box->setContentSize(Size(100, 40));
    box->setTexture(other);
    EXPECT_EQ(box->getContentSize(), Size(100, 40));
}

}  // namespace
