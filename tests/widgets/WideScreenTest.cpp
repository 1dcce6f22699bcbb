// The navigation bar, the ring and the gradient on frames of every shape: 3:2, 16:9 (desktop and
// phone), 19.5:9 and 4:3. On frames wider than the design the visible area starts above y = 0 and
// the top-anchored widgets must follow its top edge; on 4:3 frames it starts right of x = 0.

#include "widgets/helpers/WidgetFixture.h"

#include "widgets/Bubble.h"
#include "widgets/BubblesBox.h"
#include "widgets/GradientBackground.h"
#include "widgets/NavigationBar.h"

#include "engine/render/Label.h"
#include "engine/render/LayerColor.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"

namespace quorb {
namespace {

struct Frame {
    engine::Size size;
    engine::Rect visible;  // in design points
};

void PrintTo(const Frame& frame, std::ostream* out) {
    *out << frame.size.width << " x " << frame.size.height;
}

const Frame kFrames[] = {
    {{960, 640}, {0, 0, 480, 320}},
    {{1280, 720}, {0, 25, 480, 270}},
    {{1920, 1080}, {0, 25, 480, 270}},
    {{2340, 1080}, {0, 49.2308f, 480, 221.5385f}},
    {{2048, 1536}, {26.6667f, 0, 426.6667f, 320}},
};

class WideScreenTest : public testing::WidgetFixture, public ::testing::WithParamInterface<Frame> {
protected:
    WideScreenTest() { frameSize = GetParam().size; }

    std::string frameName(const std::string& what) const {
        return what + "-" + std::to_string(int(frameSize.width)) + "x" +
               std::to_string(int(frameSize.height));
    }
    static engine::Vec2 world(engine::Node* node) {
        return node->getParent()->convertToWorldSpace(node->getPosition());
    }
};

TEST_P(WideScreenTest, BarAndRingHangFromTheTopOfTheVisibleArea) {
    engine::Director* director = engine::Director::getInstance();
    const engine::Rect visible = GetParam().visible;
    ASSERT_NEAR(director->getVisibleOrigin().x, visible.origin.x, 1e-3);
    ASSERT_NEAR(director->getVisibleOrigin().y, visible.origin.y, 1e-3);
    ASSERT_NEAR(director->getVisibleSize().height, visible.size.height, 1e-3);
    const float top = visible.getMaxY();

    NavigationBar* bar = NavigationBar::create();
    scene->addChild(bar);
    EXPECT_NEAR(bar->getPositionX(), visible.getMinX(), 1e-3);
    EXPECT_NEAR(bar->getPositionY(), top, 1e-3);
    EXPECT_NEAR(bar->getContentSize().width, visible.size.width, 1e-3);
    // The title and the buttons sit in the top strip, inside the visible width.
    const float titleY = world(bar->titleText).y;
    EXPECT_LT(titleY, top);
    EXPECT_GT(titleY, top - 20);
    for (engine::ui::Button* button : {bar->drawerButton, bar->plusButton, bar->shuffleButton}) {
        const engine::Vec2 at = world(button);
        const float half = button->getContentSize().width * button->getScale() / 2;
        // Level with the title, or a little lower to stay wholly under the top edge.
        EXPECT_LE(at.y + half, top);
        EXPECT_NEAR(at.y, titleY, 3);
        EXPECT_GE(at.x - half, visible.getMinX());
        EXPECT_LE(at.x + half, visible.getMaxX());
    }

    BubblesBox* box = BubblesBox::create();
    scene->addChild(box);
    engine::Sprite* ring = box->getLinkPath();
    const engine::Size ringSize = ring->getContentSize();
    EXPECT_NEAR(ring->getPositionX(), visible.getMidX(), 1e-3);
    EXPECT_NEAR(ring->getPositionY(), top - ringSize.height + 15, 1e-3);
    // The default bubble at the top of the ring stays the same distance below the top edge on
    // every frame.
    Bubble* prompt = box->createDefaultBubble();
    const float fromTop = top - world(prompt).y;
    const float onDesign = 320 - ringSize.height + 15 - ringSize.height / 2 +
                           std::trunc(ringSize.height / 2) + ringSize.width / 2;
    EXPECT_NEAR(fromTop, 320 - onDesign, 1e-3);
    EXPECT_GT(fromTop, 0);

    // A tap where the bubble shows reaches it.
    int clicks = 0;
    box->clickCallback = [&](engine::Ref*) { ++clicks; };
    driver->advance(1, 0.0);
    driver->tap(world(prompt));
    EXPECT_EQ(clicks, 1);
}

TEST_P(WideScreenTest, GradientBarAndRingDrawn) {
    GradientBackground* background = GradientBackground::create();
    scene->addChild(background, -1);
    auto* gradient = background->getChildByName<engine::LayerGradient>("background");
    // The gradient covers the visible area.
    const engine::Rect covered(gradient->getPosition(), gradient->getContentSize());
    const engine::Rect visible = engine::Director::getInstance()->getVisibleRect();
    EXPECT_LE(covered.getMinX(), visible.getMinX() + 1e-3);
    EXPECT_LE(covered.getMinY(), visible.getMinY() + 1e-3);
    EXPECT_GE(covered.getMaxX(), visible.getMaxX() - 1e-3);
    EXPECT_GE(covered.getMaxY(), visible.getMaxY() - 1e-3);

    NavigationBar* bar = NavigationBar::create();
    bar->titleText->setString("Quorb");
    scene->addChild(bar);
    BubblesBox* box = BubblesBox::create();
    scene->addChild(box);
    box->createDefaultBubble()->setBubbleType(E_BUBBLE_TYPE_NOT_FOUND);
    driver->advance(1, 1.0);

    engine::Image image = frame(frameName("wide-screen"));
    ASSERT_FALSE(image.empty());
    // No corner of the frame is left black: the gradient reaches every edge.
    for (auto [x, y] : {std::pair{0, 0},
                        {image.width() - 1, 0},
                        {0, image.height() - 1},
                        {image.width() - 1, image.height() - 1}}) {
        const uint32_t p = image.pixelAt(x, y);
        EXPECT_GT((p >> 24) + ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF), 60u) << x << "," << y;
    }
    // The white title in the top strip, below the top edge.
    const float ty = bar->titleText->convertToWorldSpaceAR(engine::Vec2()).y;
    EXPECT_LT(ty, visible.getMaxY());
    bool white = false;
    for (float x = visible.getMidX() - 20; x < visible.getMidX() + 20 && !white; x += 0.5f)
        for (float y = ty - 5; y < ty + 5 && !white; y += 0.5f)
            white = near(pixel(image, x, y), {255, 255, 255}, 20);
    EXPECT_TRUE(white);
    // The red default bubble at the top of the ring, at its edge where the icon does not reach.
    Bubble* prompt = box->getBubble(BubblesBox::kDefaultBubbleTag);
    const engine::Vec2 at = world(prompt);
    const float r = prompt->getContentSize().width * 0.35f;
    EXPECT_TRUE(near(pixel(image, at.x - r, at.y), {247, 85, 86}, 12));
    EXPECT_TRUE(near(pixel(image, at.x + r, at.y), {247, 85, 86}, 12));
}

INSTANTIATE_TEST_SUITE_P(Frames, WideScreenTest, ::testing::ValuesIn(kFrames),
                         [](const ::testing::TestParamInfo<Frame>& info) {
                             return std::to_string(int(info.param.size.width)) + "x" +
                                    std::to_string(int(info.param.size.height));
                         });

}  // namespace
}  // namespace quorb
