// The tag picture view over the embedded file storage: pictures put into the bucket and loaded by
// their download address, addresses elsewhere never loaded, the 1 MiB limit, bytes that are not a
// picture, downloads outrun by reset or by a newer load (held with the services' fault injection),
// the fade loop under the virtual clock, and the picture drawn at three frame sizes.

#include "widgets/helpers/WidgetFixture.h"

#include "widgets/GradientBackground.h"
#include "widgets/SearchBox.h"
#include "widgets/TagImageView.h"

#include "backend/contract/Storage.h"
#include "platform/ColorsHelper.h"
#include "platform/Constants.h"
#include "services/EmbeddedStorage.h"
#include "services/FaultInjector.h"

#include "engine/render/Sprite.h"
#include "engine/render/TextureCache.h"

namespace quorb {
namespace {

using services::Operation;
using testing::WidgetFixture;

const engine::Color3B kRed(247, 85, 86), kBlue(81, 162, 232), kGreen(31, 187, 126),
    kAmber(255, 185, 51);

// A square picture of four coloured quarters (top left, top right, bottom left, bottom right).
std::vector<uint8_t> quarters(int side, engine::Color3B tl, engine::Color3B tr, engine::Color3B bl,
                              engine::Color3B br) {
    std::vector<uint8_t> rgba(size_t(side) * side * 4);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const engine::Color3B c =
                y < side / 2 ? (x < side / 2 ? tl : tr) : (x < side / 2 ? bl : br);
            uint8_t* p = rgba.data() + (size_t(y) * side + x) * 4;
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 255;
        }
    return engine::Image(side, side, std::move(rgba)).encodePng();
}

std::vector<uint8_t> solid(engine::Color3B c, int side = 64) { return quarters(side, c, c, c, c); }

class TagImageViewTest : public WidgetFixture {
protected:
    // Puts the bytes into the bucket; gives their download address.
    std::string store(const std::string& path, const std::vector<uint8_t>& bytes) {
        auto put = app->storage()->getReference(path).putBytes(bytes.data(), bytes.size());
        EXPECT_TRUE(put.wait());
        EXPECT_NE(put.result(), nullptr) << put.errorMessage();
        return put.result() ? put.result()->downloadUrl : "";
    }
    services::FaultInjector& faults() { return *services::faultInjector(app.get()); }
    void storageIdle() { dynamic_cast<services::EmbeddedStorage*>(app->storage())->waitIdle(); }

    TagImage* view_() {
        TagImage* t = TagImage::create();
        scene->addChild(t);
        return t;
    }
    // Frames of the owner's loop, calling the per-frame step, until the download is taken.
    bool settle(TagImage* t) {
        return driver->advanceUntil([&] {
            t->upd(float(engine::TestDriver::kFrame));
            return !t->isDownloadPending();
        });
    }
    static engine::Sprite* part(TagImage* t, const char* name) {
        return t->getChildByName<engine::Sprite>(name);
    }
    // The colour in the middle of the shown picture.
    static engine::Color3B centreOf(TagImage* t) {
        const engine::Image& image = part(t, "imageView")->getTexture()->getImage();
        const uint32_t p = image.pixelAt(image.width() / 2, image.height() / 2);
        return {uint8_t(p >> 24), uint8_t(p >> 16), uint8_t(p >> 8)};
    }
};

TEST_F(TagImageViewTest, ThreeHiddenFramesAtTheTop) {
    TagImage* t = view_();
    EXPECT_EQ(t->getBufferCapacity(), 1048576u);
    engine::Texture* card = engine::TextureCache::instance().addImage("res/linkPreviewBg.png");
    const struct {
        const char* name;
        engine::Color3B tint;
        float scale;
    } parts[] = {{"border", ColorsHelper::fromHex(COLOR_NAVY), 1.0f},
                 {"background", engine::Color3B(255, 255, 255), 0.85f},
                 {"imageView", engine::Color3B(255, 255, 255), 0.85f}};
    int order = 0;
    for (const auto& p : parts) {
        engine::Sprite* s = part(t, p.name);
        ASSERT_NE(s, nullptr) << p.name;
        EXPECT_EQ(t->getChildren()[order++], s);
        EXPECT_EQ(s->getTexture(), card);
        EXPECT_EQ(s->getColor(), p.tint) << p.name;
        EXPECT_FLOAT_EQ(s->getScale(), p.scale);
        EXPECT_EQ(s->getOpacity(), 0);
        EXPECT_EQ(s->getPosition(), engine::Vec2(240, 320 - s->getContentSize().height - 33));
    }
    EXPECT_FALSE(t->isShown() || t->isDecoded() || t->isDownloadPending());
    t->setBorderColor("#F75556");
    t->setBackgroundColor("#51A2E8");
    EXPECT_EQ(part(t, "border")->getColor(), kRed);
    EXPECT_EQ(part(t, "background")->getColor(), kBlue);
}

TEST_F(TagImageViewTest, StoredPictureLoadsAndFadesInALoop) {
    const std::string address = store("tags/K1.png", quarters(120, kRed, kBlue, kGreen, kAmber));
    ASSERT_NE(address.find(services::kDefaultBucketHost), std::string::npos);
    TagImage* t = view_();
    t->loadImage(address);
    EXPECT_TRUE(t->isDownloadPending());
    EXPECT_EQ(t->getImageAddress(), address);
    ASSERT_TRUE(settle(t));
    ASSERT_TRUE(t->isShown());
    EXPECT_TRUE(t->isDecoded());

    // The picture, round, fills the frame of the card picture at 0.85.
    engine::Sprite* picture = part(t, "imageView");
    const engine::Image& shown = picture->getTexture()->getImage();
    EXPECT_EQ(shown.width(), 120);
    EXPECT_EQ(shown.pixelAt(0, 0) & 0xFF, 0u);  // outside the circle
    EXPECT_EQ(shown.pixelAt(30, 30), 0xF75556FFu);
    EXPECT_EQ(shown.pixelAt(90, 90), 0xFFB933FFu);
    EXPECT_FLOAT_EQ(picture->getContentSize().width * picture->getScale(),
                    part(t, "background")->getContentSize().width * 0.85f);

    // In over 1 s, shown to 6 s, out until 7 s, hidden until 9.5 s, and again.
    const struct {
        double at;
        int opacity;
    } steps[] = {{0.5, 128}, {1, 255},  {3, 255},    {6, 255},    {6.5, 128}, {7, 0},
                 {9.5, 0},   {10, 128}, {10.5, 255}, {15.5, 255}, {16.5, 0},  {19.5, 128}};
    double now = 0;
    for (const auto& s : steps) {
        while (now < s.at - 1e-9) {
            driver->advance(1, 0.25);
            t->upd(0.25f);
            now += 0.25;
        }
        for (const char* name : {"border", "background", "imageView"})
            EXPECT_NEAR(part(t, name)->getOpacity(), s.opacity, 1) << name << " at " << s.at;
    }

    // Reset hides the three at once and stops the loop.
    t->reset();
    EXPECT_FALSE(t->isShown() || t->isDecoded() || t->isDownloadPending());
    driver->advance(8, 0.25);
    for (const char* name : {"border", "background", "imageView"})
        EXPECT_EQ(part(t, name)->getOpacity(), 0) << name;
}

TEST_F(TagImageViewTest, OnlyTheBucketsOwnAddressesAreLoaded) {
    const std::string address = store("tags/K2.png", solid(kGreen));
    TagImage* t = view_();
    // Another web site, the bucket's name only as a path, nothing: never loaded.
    for (const std::string& other :
         {std::string("https://example.com/o/tags%2FK2.png"), std::string(""),
          std::string("https://storage.quorb.example/o/tags%2FK2.png")}) {
        t->loadImage(other);
        EXPECT_FALSE(t->isDownloadPending()) << other;
        EXPECT_EQ(t->getImageAddress(), "");
    }
    // An address that names the bucket's host elsewhere in it is tried, and fails.
    t->loadImage("https://example.com/o/tags%2FK2.png?from=" +
                 std::string(services::kDefaultBucketHost));
    EXPECT_TRUE(t->isDownloadPending());
    ASSERT_TRUE(settle(t));
    EXPECT_FALSE(t->isShown());
    // A missing object fails too; then the real one shows.
    t->loadImage(address.substr(0, address.size() - 6) + "none.png");
    ASSERT_TRUE(settle(t));
    EXPECT_FALSE(t->isShown());
    t->loadImage(address);
    ASSERT_TRUE(settle(t));
    EXPECT_TRUE(t->isShown());
    EXPECT_EQ(centreOf(t), kGreen);
}

TEST_F(TagImageViewTest, OversizedOrUndecodablePicturesLeaveTheViewEmptyAndReady) {
    // A picture padded to exactly the buffer's size fits; one byte more does not.
    std::vector<uint8_t> full = solid(kBlue);
    full.resize(1048576, 0);
    std::vector<uint8_t> over = full;
    over.push_back(0);
    const std::string fits = store("tags/full.png", full);
    const std::string tooLarge = store("tags/over.png", over);
    const std::string text = store("tags/text.png", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'});
    const std::string good = store("tags/good.png", solid(kAmber));

    TagImage* t = view_();
    t->loadImage(tooLarge);
    ASSERT_TRUE(settle(t));
    EXPECT_FALSE(t->isShown());
    EXPECT_FALSE(t->isDecoded());

    t->loadImage(text);
    ASSERT_TRUE(settle(t));
    EXPECT_FALSE(t->isShown());
    EXPECT_TRUE(t->isDecoded());
    driver->advance(10, 0.5);
    EXPECT_EQ(part(t, "imageView")->getOpacity(), 0);

    // The owner resets only a view that shows a picture: the next load works without one.
    t->loadImage(good);
    ASSERT_TRUE(settle(t));
    EXPECT_TRUE(t->isShown());
    EXPECT_EQ(centreOf(t), kAmber);

    t->reset();
    t->loadImage(fits);
    ASSERT_TRUE(settle(t));
    EXPECT_TRUE(t->isShown());
    EXPECT_EQ(centreOf(t), kBlue);
}

TEST_F(TagImageViewTest, DownloadsOutrunByResetOrANewerLoadAreDropped) {
    const std::string first = store("tags/A.png", solid(kRed));
    const std::string second = store("tags/B.png", solid(kBlue));
    TagImage* t = view_();

    // Reset while the download runs: it finishes later and is never shown.
    faults().holdNext(Operation::StorageGet);
    t->loadImage(first);
    ASSERT_TRUE(driver->advanceUntil([&] { return faults().isHeld(Operation::StorageGet); }));
    t->reset();
    faults().release(Operation::StorageGet);
    storageIdle();
    driver->advance(20, 0.25);
    t->upd(0.25f);
    EXPECT_FALSE(t->isShown());
    EXPECT_FALSE(t->isDownloadPending());
    EXPECT_EQ(part(t, "imageView")->getOpacity(), 0);

    // Reset while the first tag's picture downloads, then the second tag's: only the second.
    faults().holdNext(Operation::StorageGet);
    t->loadImage(first);
    ASSERT_TRUE(driver->advanceUntil([&] { return faults().isHeld(Operation::StorageGet); }));
    t->reset();
    t->loadImage(second);
    faults().release(Operation::StorageGet);
    ASSERT_TRUE(settle(t));
    EXPECT_TRUE(t->isShown());
    EXPECT_EQ(centreOf(t), kBlue);
    EXPECT_EQ(t->getImageAddress(), second);

    // A newer load without a reset replaces the running one.
    t->reset();
    faults().holdNext(Operation::StorageGet);
    t->loadImage(second);
    ASSERT_TRUE(driver->advanceUntil([&] { return faults().isHeld(Operation::StorageGet); }));
    t->loadImage(first);
    faults().release(Operation::StorageGet);
    ASSERT_TRUE(settle(t));
    EXPECT_EQ(centreOf(t), kRed);

    // A shown tag, reset, then another tag's picture.
    t->reset();
    t->loadImage(second);
    ASSERT_TRUE(settle(t));
    EXPECT_EQ(centreOf(t), kBlue);

    // The view goes while its download is held: the storage finishes into its own buffer.
    faults().holdNext(Operation::StorageGet);
    t->loadImage(first);
    ASSERT_TRUE(driver->advanceUntil([&] { return faults().isHeld(Operation::StorageGet); }));
    t->removeFromParent();
    driver->advance(1, 0);
    faults().release(Operation::StorageGet);
    storageIdle();
}

// At 3:2, 16:9 (whose visible area starts above the bottom of the design) and 4:3.
class TagImageDrawnTest : public TagImageViewTest,
                          public ::testing::WithParamInterface<engine::Size> {
protected:
    TagImageDrawnTest() { frameSize = GetParam(); }
};

TEST_P(TagImageDrawnTest, PictureOverTheLogo) {
    const std::string address = store("tags/K3.png", quarters(256, kRed, kBlue, kGreen, kAmber));
    // As the home screen stacks them: the picture over the search box's logo.
    scene->addChild(GradientBackground::create(), -1);
    SearchBox* box = SearchBox::create();
    scene->addChild(box);
    TagImage* t = view_();
    t->setBorderColor(COLOR_CYAN);
    t->setBackgroundColor("#FFFFFF");
    t->loadImage(address);
    ASSERT_TRUE(settle(t));
    ASSERT_TRUE(t->isShown());
    driver->advance(3, 1.0);  // fully shown
    const std::string name = "tagimage-" + std::to_string(int(frameSize.width)) + "x" +
                             std::to_string(int(frameSize.height));
    const engine::Image image = frame(name);
    ASSERT_FALSE(image.empty());

    engine::Sprite* picture = part(t, "imageView");
    const engine::Vec2 c = picture->getPosition();
    EXPECT_EQ(c, box->getQuorbLogo()->getPosition());
    EXPECT_FLOAT_EQ(c.y, engine::Director::getInstance()->getVisibleTop() -
                             part(t, "border")->getContentSize().height - 33);
    const float r = part(t, "border")->getContentSize().width / 2;  // the border's radius
    EXPECT_TRUE(near(pixel(image, c.x - r * 0.3f, c.y + r * 0.3f), kRed, 8));
    EXPECT_TRUE(near(pixel(image, c.x + r * 0.3f, c.y + r * 0.3f), kBlue, 8));
    EXPECT_TRUE(near(pixel(image, c.x - r * 0.3f, c.y - r * 0.3f), kGreen, 8));
    EXPECT_TRUE(near(pixel(image, c.x + r * 0.3f, c.y - r * 0.3f), kAmber, 8));
    // The border ring round the picture, and the picture round: at its frame's corner the
    // border shows, not the picture.
    const engine::Color3B cyan = ColorsHelper::fromHex(COLOR_CYAN);
    EXPECT_TRUE(near(pixel(image, c.x, c.y + r * 0.93f), cyan, 8));
    EXPECT_TRUE(near(pixel(image, c.x - r * 0.62f, c.y + r * 0.62f), cyan, 8));

    // Half way through fading out, the logo shows through.
    driver->advance(1, 3.5);  // 6.5 s
    const engine::Image fading = frame(name + "-fading");
    EXPECT_FALSE(near(pixel(fading, c.x - r * 0.3f, c.y + r * 0.3f), kRed, 8));
}

INSTANTIATE_TEST_SUITE_P(Frames, TagImageDrawnTest,
                         ::testing::Values(engine::Size(960, 640), engine::Size(1920, 1080),
                                           engine::Size(2048, 1536)),
                         [](const ::testing::TestParamInfo<engine::Size>& info) {
                             return std::to_string(int(info.param.width)) + "x" +
                                    std::to_string(int(info.param.height));
                         });

}  // namespace
}  // namespace quorb
