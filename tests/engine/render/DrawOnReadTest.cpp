#include <gtest/gtest.h>

#include "engine/render/LayerColor.h"
#include "helpers/RenderFixture.h"

namespace enginetest {

// A view that draws only when read: frames in between are not drawn, and a read shows the scene
// as it stands, the same as a view that draws every frame.
class DrawOnReadTest : public RenderFixture {};

TEST_F(DrawOnReadTest, AReadDrawsTheSceneAsItStandsAndFramesInBetweenAreNotDrawn) {
    auto* layer = engine::LayerColor::create(engine::Color4B(200, 20, 20, 255));
    scene_->addChild(layer);
    EXPECT_TRUE(near(at(frame("eager-red"), 100, 60), {200, 20, 20, 255}));

    view_->setDrawOnRead(true);
    layer->setColor(engine::Color3B(20, 20, 200));
    driver_->advance(30);
    // The back buffer still holds the last frame drawn: the thirty were only visited.
    EXPECT_TRUE(near(at(view_->getRenderer()->readPixels(), 100, 60), {200, 20, 20, 255}));
    layer->setColor(engine::Color3B(20, 200, 20));
    driver_->advance(1);
    const engine::Image lazy = view_->readFrame();
    EXPECT_TRUE(near(at(lazy, 100, 60), {20, 200, 20, 255}));

    // The same frame drawn eagerly gives the same pixels.
    view_->setDrawOnRead(false);
    const engine::Image eager = frame("eager-green");
    ASSERT_EQ(lazy.width(), eager.width());
    for (int y = 0; y < eager.height(); y += 7)
        for (int x = 0; x < eager.width(); x += 7)
            ASSERT_EQ(lazy.pixelAt(x, y), eager.pixelAt(x, y)) << x << "," << y;
}

}  // namespace enginetest
