// The navigation bar's layout and spinner, the gradient background's drift between palette colours
// under the virtual clock, and the two drawn together.

#include "widgets/helpers/WidgetFixture.h"

#include "widgets/GradientBackground.h"
#include "widgets/NavigationBar.h"
#include "platform/ColorsHelper.h"

#include "engine/render/Label.h"
#include "engine/render/LayerColor.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"

#include <algorithm>
#include <cstdlib>

namespace quorb {
namespace {

using testing::WidgetFixture;

// Steps the gradient background through frames of chosen length and checks the bar's layout and
// spinner, first through node properties and finally through drawn pixels. Because the driver sets
// the length of a frame, the blend at a given frame can be worked out by hand and compared with
// blendOf, the test's own mix. The new random targets are foretold by seeding the same generator
// with the same clock second, so that check must run before the clock moves on. The drawn test
// reads the layer's current colours back, and so does not depend on an exact blend.
class NavigationBarTest : public WidgetFixture {};

engine::Color3B shade(engine::Color3B c) { return ColorsHelper::shadeAgainstWhite(c, 3.2); }

engine::Color3B blendOf(engine::Color3B a, engine::Color3B b, double t) {
    // With t = 0 this gives a and with t = 1 it gives b, channel by channel. Rounding matters
    // because the layer's colours are compared for equality: 143 towards 206 at 0.375 is 166.625,
    // which becomes 167.
    auto c = [t](int x, int y) { return static_cast<uint8_t>(std::round(t * y + (1 - t) * x)); };
    return {c(a.r, b.r), c(a.g, b.g), c(a.b, b.b)};
}

TEST_F(NavigationBarTest, GradientReachesItsTargetsAfterEightSeconds) {
    GradientBackground* background = GradientBackground::create();
    ASSERT_NE(background, nullptr);
    scene->addChild(background);
    auto* layer = background->getChildByName<engine::LayerGradient>("background");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getStartOpacity(), 220);
    EXPECT_EQ(layer->getEndOpacity(), 220);
    EXPECT_EQ(layer->getVector(), engine::Vec2(0.5f, -0.5f));
    EXPECT_TRUE(layer->isCompressedInterpolation());
    EXPECT_EQ(layer->getStartColor(), engine::Color3B(87, 177, 255));  // until the first frame
    EXPECT_EQ(layer->getContentSize(), engine::Size(480, 320));

    const auto& cool = background->coolPalette;
    ASSERT_EQ(cool.size(), 6u);
    ASSERT_EQ(background->warmPalette.size(), 6u);
    // The palettes' colours, each in the shade of its hue that white reaches 3.2 : 1 on.
    EXPECT_EQ(background->warmPalette[2], shade({255, 70, 123}));
    EXPECT_EQ(background->warmPalette[5], shade({254, 70, 123}));
    EXPECT_EQ(cool[0], engine::Color3B(0, 128, 255)) << "dark enough already";

    // Frames of 0.5 s: frame k shows the blend (k - 1) / 16.
    for (int k = 1; k <= 16; ++k) {
        driver->advance(1, 0.5);
        SCOPED_TRACE(k);
        EXPECT_EQ(layer->getStartColor(), blendOf(cool[0], cool[1], (k - 1) / 16.0));
        EXPECT_EQ(layer->getEndColor(), blendOf(cool[2], cool[3], (k - 1) / 16.0));
    }
    // The 16th frame reached the targets: they are the new starting colours.
    EXPECT_FLOAT_EQ(background->blend, 0.0f);
    EXPECT_EQ(background->colorIndices[0], 1);
    EXPECT_EQ(background->colorIndices[2], 3);

    // The new targets: both draws seeded with the same second, so both move by one offset.
    srand48(static_cast<long>(engine::Clock::nowSeconds()));
    const int offset =
        static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(lrand48()) * 5u) % 6u);
    EXPECT_EQ(background->colorIndices[1], (1 + offset) % 6);
    EXPECT_EQ(background->colorIndices[3], (3 + offset) % 6);

    driver->advance(1, 0.5);
    EXPECT_EQ(layer->getStartColor(), cool[1]);
    EXPECT_EQ(layer->getEndColor(), cool[3]);
}

TEST_F(NavigationBarTest, WarmPaletteFromTheFirstFrameAndLeftoverBlendKept) {
    GradientBackground* background = GradientBackground::create();
    background->paletteIndex = 1;
    scene->addChild(background);
    auto* layer = background->getChildByName<engine::LayerGradient>("background");
    driver->advance(1, 3.0);
    EXPECT_EQ(layer->getStartColor(), shade({254, 143, 71}));
    EXPECT_EQ(layer->getEndColor(), shade({255, 70, 123}));
    driver->advance(1, 3.0);
    EXPECT_EQ(layer->getStartColor(), blendOf(shade({254, 143, 71}), shade({254, 206, 27}), 0.375));
    // 0.75 + 0.375 passes the targets by 0.125: the rest is kept.
    driver->advance(1, 3.0);
    EXPECT_FLOAT_EQ(background->blend, 0.125f);
    driver->advance(1, 0.0);
    EXPECT_EQ(layer->getStartColor(),
              blendOf(shade({254, 206, 27}), background->warmPalette[background->colorIndices[1]],
                      0.125));
}

TEST_F(NavigationBarTest, BarHangsBelowTheTopEdge) {
    NavigationBar* bar = NavigationBar::create();
    scene->addChild(bar);
    const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
    const engine::Vec2 origin = engine::Director::getInstance()->getVisibleOrigin();
    EXPECT_EQ(bar->getContentSize(), engine::Size(visible.width, 10));
    EXPECT_EQ(bar->getAnchorPoint(), engine::Vec2(1, 1));
    EXPECT_EQ(bar->getPosition(), engine::Vec2(origin.x, origin.y + visible.height));
    EXPECT_EQ(bar->getBoundingBox().origin, engine::Vec2(origin.x, origin.y + visible.height));

    ASSERT_NE(bar->titleText, nullptr);
    EXPECT_EQ(bar->titleText->getString(), "Browse");
    EXPECT_EQ(bar->titleText->getFontFile(), "fonts/avenir-bold.ttf");
    EXPECT_FLOAT_EQ(bar->titleText->getFontSize(), 14);
    const float titleY = 5 - bar->titleText->getContentSize().height + 1;
    EXPECT_EQ(bar->titleText->getPosition(), engine::Vec2(visible.width / 2, titleY));

    const float drawerW = bar->drawerButton->getContentSize().width;
    const float plusW = bar->plusButton->getContentSize().width;
    ASSERT_GT(drawerW, 0);
    ASSERT_GT(plusW, 0);
    ASSERT_GT(bar->shuffleButton->getContentSize().width, 0);
    ASSERT_GT(bar->infoButton->getContentSize().width, 0);
    // Each button at least 24 points across, one pitch from the next, and wholly below the top
    // edge: at the title's middle, or lower.
    for (engine::ui::Button* b :
         {bar->drawerButton, bar->plusButton, bar->shuffleButton, bar->infoButton})
        EXPECT_GE(b->getContentSize().width * b->getScale(), 24);
    const float buttonY = std::min(titleY, -13.0f);
    EXPECT_EQ(bar->drawerButton->getPosition(), engine::Vec2(drawerW + 2, buttonY));
    EXPECT_EQ(bar->plusButton->getPosition(), engine::Vec2(visible.width - plusW, buttonY));
    EXPECT_EQ(bar->shuffleButton->getPosition(), engine::Vec2(visible.width - plusW - 26, buttonY));
    EXPECT_EQ(bar->infoButton->getPosition(), engine::Vec2(drawerW + 28, buttonY));
    EXPECT_FALSE(bar->infoButton->isVisible());
    for (engine::ui::Button* b :
         {bar->drawerButton, bar->plusButton, bar->shuffleButton, bar->infoButton})
        EXPECT_FALSE(b->hasPressedTexture());
    EXPECT_EQ(bar->spinner->getPosition(), engine::Vec2(drawerW + 28, buttonY));
    EXPECT_FLOAT_EQ(bar->spinner->getScale(), 0.7f);
    EXPECT_FALSE(bar->spinner->isVisible());
    // The title sits in the top strip of the screen.
    EXPECT_GT(bar->titleText->convertToWorldSpaceAR(engine::Vec2()).y, visible.height - 20);
}

TEST_F(NavigationBarTest, SpinnerTurnsWhileLoading) {
    NavigationBar* bar = NavigationBar::create();
    scene->addChild(bar);
    bar->showLoading();
    EXPECT_TRUE(bar->spinner->isVisible());
    driver->advance(3, 0.25);
    EXPECT_NEAR(bar->spinner->getRotation(), 180, 1e-3);
    // A second call starts a second turn beside the first; hiding stops both.
    bar->showLoading();
    EXPECT_EQ(bar->spinner->getNumberOfRunningActions(), 2u);
    driver->advance(3, 0.25);
    bar->hideLoading();
    EXPECT_FALSE(bar->spinner->isVisible());
    EXPECT_EQ(bar->spinner->getNumberOfRunningActions(), 0u);
    // Hiding leaves the spinner at the angle it had reached, so the test compares with that angle
    // and not with zero.
    const float still = bar->spinner->getRotation();
    driver->advance(3, 0.25);
    EXPECT_EQ(bar->spinner->getRotation(), still);
}

TEST_F(NavigationBarTest, BarOverTheGradientDrawn) {
    GradientBackground* background = GradientBackground::create();
    scene->addChild(background);
    driver->advance(1, 3.0);  // a third of the way to the targets
    NavigationBar* bar = NavigationBar::create();
    bar->titleText->setString("Quorb");
    scene->addChild(bar);
    bar->showLoading();
    driver->advance(1, 0.3);
    bar->spinner->setVisible(true);

    engine::Image image = frame("navigation-bar");
    ASSERT_FALSE(image.empty());
    // The corner along the vector shows the end colour at opacity 220 over black, the opposite one
    // the start colour.
    auto* layer = background->getChildByName<engine::LayerGradient>("background");
    // Over black a channel keeps 220/255 of its value: 255 becomes 220 and 87 becomes 75.
    auto over = [](engine::Color3B c) {
        return engine::Color3B(uint8_t(c.r * 220 / 255), uint8_t(c.g * 220 / 255),
                               uint8_t(c.b * 220 / 255));
    };
    // The vector (0.5, -0.5) points right and down and y counts upwards, so the start colour is at
    // the top left and the end colour at the bottom right.
    EXPECT_TRUE(near(pixel(image, 1, 319), over(layer->getStartColor()), 6));
    EXPECT_TRUE(near(pixel(image, 478, 1), over(layer->getEndColor()), 6));
    // White title text near the middle of the top strip.
    bool white = false;
    const float ty = bar->titleText->convertToWorldSpaceAR(engine::Vec2()).y;
    // Letters are thin and their exact place depends on the font, so a window of 40 x 10 points is
    // searched in half-point steps until one nearly white pixel turns up.
    for (float x = 220; x < 260 && !white; x += 0.5f)
        for (float y = ty - 5; y < ty + 5 && !white; y += 0.5f)
            white = near(pixel(image, x, y), {255, 255, 255}, 20);
    EXPECT_TRUE(white);
}

}  // namespace
}  // namespace quorb
