// One frame of the app's own pictures and fonts at the medium resource size (a 1024 x 683 frame,
// 2.1333 pixels a point), saved as <artifacts>/engine-render/gallery.png for people to look at.

#include <gtest/gtest.h>

#include "engine/render/ClippingNode.h"
#include "engine/render/DrawNode.h"
#include "engine/render/Label.h"
#include "engine/render/LayerColor.h"
#include "engine/render/NineSliceSprite.h"
#include "engine/render/Resources.h"
#include "engine/render/Sprite.h"
#include "engine/render/TextureCache.h"
#include "engine/render/helpers/RenderFixture.h"

namespace {

using namespace engine;
using enginetest::RenderFixture;

// Maps 480 x 320 points onto the frame: 1024 / 480 = 2.1333, and 320 x 2.1333 = 682.7, hence the
// 683 rows. SetUp passes the same ratio on as the content scale factor, so picture pixels and
// frame pixels convert to points at one rate.
class GalleryTest : public RenderFixture {
protected:
    GalleryTest() : RenderFixture(Size(1024, 683), Size(480, 320)) {}
    void SetUp() override {
        RenderFixture::SetUp();
        Resources::instance().setResourceFolder("medium");
        Director::getInstance()->setContentScaleFactor(1024.0f / 480.0f);
    }
    void TearDown() override {
        // The texture cache and the resource folder are reached through instance(), so changes to
        // them outlast one test; both are reset before the base class tears down.
        TextureCache::instance().removeAllTextures();
        Resources::instance().setResourceFolder("");
        RenderFixture::TearDown();
    }
};

TEST_F(GalleryTest, AppPicturesAndFontsAtTheMediumSize) {
    if (!Resources::instance().exists("res/saveBg.png") ||
        !Resources::instance().exists("fonts/AvenirNext-Regular.ttf")) {
        GTEST_SKIP() << "the app's pictures are not built";
    }
    scene_->addChild(LayerGradient::create(Color4B(87, 177, 255, 220), Color4B(38, 50, 56, 220),
                                           Vec2(0.5f, -0.5f)));

    NineSliceSprite* button = NineSliceSprite::create("res/saveBg.png", Rect(15, 10, 50, 50));
    ASSERT_NE(button, nullptr);
    Label* title = Label::createWithTTF("CREATE TAG", "fonts/AvenirNext-Regular.ttf", 10);
    // The button is sized from the measured title: 25 points wider and 8 taller, leaving 12.5 at
    // either side and 4 above and below. This has to come before the title is placed, since its
    // position is half the button's size.
    button->setContentSize(title->getContentSize() + Size(25, 8));
    button->setPosition(Vec2(240, 100));
    title->setPosition(
        Vec2(button->getContentSize().width / 2, button->getContentSize().height / 2));
    button->addChild(title);
    scene_->addChild(button);
    NineSliceSprite* wide = NineSliceSprite::create("res/saveBg.png", Rect(15, 10, 50, 50));
    wide->setContentSize(Size(300, 24));
    wide->setOpacity(160);
    wide->setPosition(Vec2(240, 60));
    scene_->addChild(wide);

    const Color3B tints[] = {{31, 187, 126}, {255, 185, 51}, {247, 85, 86}, {55, 205, 231}};
    // Centres fall at x = 120, 200, 280 and 360, balanced about the middle at 240.
    for (int i = 0; i < 4; ++i) {
        Sprite* bubble = Sprite::create("res/bubblebg.png");
        ASSERT_NE(bubble, nullptr);
        bubble->setColor(tints[i]);
        bubble->setScale(0.6f);
        bubble->setPosition(Vec2(120 + 80 * i, 200));
        scene_->addChild(bubble);
    }

    ClippingNode* clipper = ClippingNode::create(DrawNode::create());
    // The cast holds because the stencil is the DrawNode handed to create() just above.
    DrawNode* circle = static_cast<DrawNode*>(clipper->getStencil());
    circle->setLineWidth(2);
    circle->drawSolidCircle(Vec2::zero(), 12.85f, 0.0f, 125, Color4F(1, 1, 1, 1));
    clipper->setPosition(Vec2(440, 280));
    LayerGradient* photo =
        LayerGradient::create(Color4B(255, 185, 51, 255), Color4B(247, 85, 86, 255));
    // The photo spans -20 to 20 around the clipper's origin, past the circle's radius of 12.85.
    // The last check probes 15 to the right of the centre: on the photo but outside the circle, so
    // the photo shows there only if clipping fails.
    photo->setContentSize(Size(40, 40));
    photo->setPosition(Vec2(-20, -20));
    clipper->addChild(photo);
    scene_->addChild(clipper);

    Label* text = Label::createWithSystemFont(
        "A text area in the system font, wrapped in its box and centred.", "", 6, Size(90, 0),
        TextHAlignment::Center);
    text->setPosition(Vec2(80, 280));
    scene_->addChild(text);
    Label* bold = Label::createWithTTF("Quorb", "fonts/avenir-bold.ttf", 24);
    bold->setPosition(Vec2(240, 280));
    scene_->addChild(bold);

    const Image image = frame("gallery");
    const Size saveBg =
        TextureCache::instance().getTextureForKey("res/saveBg.png")->getContentSize();
    // 171 pixels at 2.1333 pixels a point come to about 80.16 points.
    EXPECT_NEAR(saveBg.width, 171 / (1024.0f / 480.0f), 0.01);
    // The avatar clip: inside the circle the photo, just outside it the background.
    EXPECT_FALSE(near(at(image, 440, 280), at(image, 440 + 15, 280), 20));
}

}  // namespace
