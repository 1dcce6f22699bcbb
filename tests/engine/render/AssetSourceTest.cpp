#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include <unistd.h>

#include "engine/render/AssetSource.h"
#include "engine/render/FolderAssetSource.h"
#include "engine/render/FontCache.h"
#include "engine/render/Image.h"
#include "engine/render/Label.h"
#include "engine/render/Resources.h"
#include "engine/render/Sprite.h"
#include "engine/render/TextureCache.h"
#include "engine/testing/TestDriver.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;

const std::string kLato = "/usr/share/fonts/truetype/lato/Lato-Regular.ttf";

// Assets packed into the app, as a phone's host serves them: bytes by path, no files on disk.
class PackedAssets : public AssetSource {
public:
    std::map<std::string, std::vector<std::uint8_t>> files;

    bool contains(const std::string& path) const override { return files.count(path) > 0; }
    bool read(const std::string& path, std::vector<std::uint8_t>& out,
              std::size_t limit) const override {
        auto it = files.find(path);
        if (it == files.end() || it->second.size() > limit) return false;
        out = it->second;
        return true;
    }
    std::string describe() const override { return "packed"; }
};

std::vector<std::uint8_t> bytesOf(const std::string& file) {
    std::vector<std::uint8_t> out;
    EXPECT_TRUE(readWholeFile(file, out, 64u << 20)) << file;
    return out;
}

std::vector<std::uint8_t> text(const std::string& s) { return {s.begin(), s.end()}; }

class AssetSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        driver_ = std::make_unique<TestDriver>();
        saved_ = Resources::instance().source();
        packed_ = std::make_shared<PackedAssets>();
        packed_->files["medium/res/pic.png"] =
            Image(40, 20, std::vector<std::uint8_t>(40 * 20 * 4, 255)).encodePng();
        packed_->files["res/pic.png"] =
            Image(10, 10, std::vector<std::uint8_t>(10 * 10 * 4, 255)).encodePng();
        packed_->files["fonts/face.ttf"] = bytesOf(kLato);
        Resources::instance().setSource(packed_);
        Resources::instance().setResourceFolder("medium");
    }
    void TearDown() override {
        TextureCache::instance().removeAllTextures();
        FontCache::instance().clear();
        Resources::instance().setSource(saved_);
        Resources::instance().setResourceFolder("");
        driver_.reset();
    }

    std::unique_ptr<TestDriver> driver_;
    std::shared_ptr<const AssetSource> saved_;
    std::shared_ptr<PackedAssets> packed_;
};

TEST_F(AssetSourceTest, PicturesAndFontsLoadFromAssetsThatAreNoFiles) {
    EXPECT_EQ(Resources::instance().resolve("res/pic.png"), "medium/res/pic.png");
    EXPECT_EQ(Resources::instance().fullPath("res/pic.png"), "");  // no file behind it
    Sprite* sprite = Sprite::create("res/pic.png");
    ASSERT_NE(sprite->getTexture(), nullptr);
    EXPECT_EQ(sprite->getTexture()->getPixelsWide(), 40);  // the resource size's rendering

    // The font read from memory measures as the same face opened from its file.
    Label* packed = Label::createWithTTF("Quorb tags", "fonts/face.ttf", 14);
    Label* file = Label::createWithTTF("Quorb tags", kLato, 14);
    EXPECT_GT(packed->getContentSize().width, 20.0f);
    EXPECT_EQ(packed->getContentSize(), file->getContentSize());
}

// Without fontconfig (a phone) the system font is the app's own face, read from the packed assets.
TEST_F(AssetSourceTest, TheFallbackSystemFontComesFromAssetsThatAreNoFiles) {
    FontCache::setFallbackSystemFont("fonts/face.ttf");
#if !QUORB_HAVE_FONTCONFIG
    EXPECT_EQ(FontCache::systemFontPath(), "fonts/face.ttf");
#endif
    Label* system = Label::createWithSystemFont("Settings", "Arial", 10);
    EXPECT_TRUE(system->hasFont());
    EXPECT_GT(system->getContentSize().width, 20.0f);
    FontCache::setFallbackSystemFont("");
}

TEST_F(AssetSourceTest, TheManifestIsCheckedThroughTheSource) {
    std::string missing;
    EXPECT_FALSE(verifyAssets(*packed_, &missing));
    EXPECT_EQ(missing, kAssetManifest);
    packed_->files[kAssetManifest] = text("res/pic.png\r\nfonts/face.ttf\n\n");
    EXPECT_TRUE(verifyAssets(*packed_, &missing));
    packed_->files[kAssetManifest] = text("res/pic.png\nres/gone.png\nfonts/face.ttf\n");
    EXPECT_FALSE(verifyAssets(*packed_, &missing));
    EXPECT_EQ(missing, "res/gone.png");
}

TEST(FolderAssetSource, LooksInEachFolderAndStaysInsideThem) {
    const fs::path root = fs::temp_directory_path() / ("quorb-folders-" + std::to_string(getpid()));
    fs::create_directories(root / "a/res");
    fs::create_directories(root / "b/res");
    std::ofstream(root / "a/res/one.png") << "a one";
    std::ofstream(root / "b/res/one.png") << "b one";
    std::ofstream(root / "b/res/two.png") << "b two";
    std::ofstream(root / "secret") << "outside";
    FolderAssetSource source({(root / "a").string(), (root / "b").string()});

    std::vector<std::uint8_t> out;
    EXPECT_TRUE(source.read("res/one.png", out, 100));
    EXPECT_EQ(std::string(out.begin(), out.end()), "a one");
    EXPECT_EQ(source.filePath("res/two.png"), (root / "b/res/two.png").string());
    EXPECT_FALSE(source.read("res/two.png", out, 4));  // over the limit
    for (const char* outside : {"../secret", "res/../../secret", "/etc/passwd", "", "res"})
        EXPECT_FALSE(source.contains(outside)) << outside;
    EXPECT_EQ(source.describe(), (root / "a").string() + ":" + (root / "b").string());
    fs::remove_all(root);
}

}  // namespace
