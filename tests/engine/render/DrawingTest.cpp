#include <gtest/gtest.h>

#include "engine/core/Node.h"
#include "engine/render/ClippingNode.h"
#include "engine/render/DrawNode.h"
#include "engine/render/LayerColor.h"
#include "engine/render/NineSliceSprite.h"
#include "engine/render/Sprite.h"
#include "engine/render/helpers/RenderFixture.h"

namespace {

using namespace engine;
using enginetest::RenderFixture;
using enginetest::Rgba;

class DrawingTest : public RenderFixture {};

TEST_F(DrawingTest, TintMultipliesThePictureAndOpacityBlends) {
    // Left half white, right half mid grey; tinted orange at half opacity over blue.
    scene_->addChild(LayerColor::create(Color4B(0, 0, 255, 255)));
    Texture* texture =
        makeTexture(40, 20, [](int x, int) { return x < 20 ? 0xFFFFFFFFu : 0x808080FFu; });
    Sprite* sprite = Sprite::createWithTexture(texture);
    sprite->setPosition(Vec2(50, 50));
    sprite->setColor(Color3B(255, 128, 0));
    sprite->setOpacity(128);
    scene_->addChild(sprite);
    Sprite* flipped = Sprite::createWithTexture(texture);
    flipped->setPosition(Vec2(150, 50));
    flipped->setFlippedX(true);
    scene_->addChild(flipped);

    const Image image = frame("tint-opacity");
    EXPECT_EQ(sprite->getContentSize(), Size(40, 20));
    EXPECT_TRUE(near(at(image, 35, 50), {128, 64, 127}));    // white x orange, half over blue
    EXPECT_TRUE(near(at(image, 65, 50), {64, 32, 127}));     // grey x orange
    EXPECT_TRUE(near(at(image, 50, 75), {0, 0, 255}));       // outside: the background
    EXPECT_TRUE(near(at(image, 135, 50), {128, 128, 128}));  // flipped: grey on the left
    EXPECT_TRUE(near(at(image, 165, 50), {255, 255, 255}));
}

TEST_F(DrawingTest, OpacityAndColourCascadeToChildren) {
    Node* parent = Node::create();
    parent->setCascadeOpacityEnabled(true);
    parent->setCascadeColorEnabled(true);
    parent->setOpacity(102);  // 0.4
    parent->setColor(Color3B(255, 0, 255));
    scene_->addChild(parent);
    parent->addChild(LayerColor::create(Color4B(255, 255, 255, 255), 100, 100));
    Node* plain = Node::create();  // no cascading: its child draws at full strength
    scene_->addChild(plain);
    plain->setOpacity(10);
    LayerColor* solid = LayerColor::create(Color4B(0, 255, 0, 255), 50, 50);
    solid->setPosition(Vec2(120, 10));
    plain->addChild(solid);

    const Image image = frame("opacity-cascade");
    EXPECT_TRUE(near(at(image, 50, 50), {102, 0, 102}));
    EXPECT_TRUE(near(at(image, 140, 30), {0, 255, 0}));
}

TEST_F(DrawingTest, NineSliceKeepsCornersAtTheirSize) {
    // 30 x 30 picture: 10-point red corners, green edges, blue middle.
    Texture* texture = makeTexture(30, 30, [](int x, int y) {
        const bool edgeX = x < 10 || x >= 20, edgeY = y < 10 || y >= 20;
        if (edgeX && edgeY) return 0xFF0000FFu;
        if (edgeX || edgeY) return 0x00FF00FFu;
        return 0x0000FFFFu;
    });
    NineSliceSprite* box = NineSliceSprite::createWithTexture(texture, Rect(10, 10, 10, 10));
    box->setAnchorPoint(Vec2(0, 0));
    box->setContentSize(Size(120, 60));
    box->setPosition(Vec2(10, 10));
    scene_->addChild(box);
    // Smaller than its corners: they shrink to fit, halves of each.
    NineSliceSprite* tiny = NineSliceSprite::createWithTexture(texture, Rect(10, 10, 10, 10));
    tiny->setAnchorPoint(Vec2(0, 0));
    tiny->setContentSize(Size(10, 10));
    tiny->setPosition(Vec2(150, 10));
    scene_->addChild(tiny);

    const Image image = frame("nine-slice");
    const Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255};
    struct Probe {
        float x, y;
        Rgba want;
    } probes[] = {
        // Corners are drawn pixel for pixel; stretched pieces are probed away from their seams,
        // where filtering blends the neighbouring piece in.
        {11, 11, red},   {19, 19, red},   {129, 69, red},  {129, 11, red},  {11, 69, red},
        {30, 15, green}, {70, 15, green}, {70, 65, green}, {15, 40, green}, {125, 40, green},
        {30, 30, blue},  {70, 40, blue},  {110, 50, blue}, {152, 12, red},  {158, 18, red},
    };
    for (const auto& p : probes)
        EXPECT_TRUE(near(at(image, p.x, p.y), p.want)) << p.x << ", " << p.y;
    EXPECT_EQ(box->getContentSize(), Size(120, 60));
}

TEST_F(DrawingTest, NineSliceCornersShrinkAlikeAlongBothAxes) {
    // The picture of the test above, drawn 60 x 10: too low for its corners, which shrink to half
    // their size in both directions (5 x 5), not only in height.
    Texture* texture = makeTexture(30, 30, [](int x, int y) {
        const bool edgeX = x < 10 || x >= 20, edgeY = y < 10 || y >= 20;
        if (edgeX && edgeY) return 0xFF0000FFu;
        if (edgeX || edgeY) return 0x00FF00FFu;
        return 0x0000FFFFu;
    });
    NineSliceSprite* flat = NineSliceSprite::createWithTexture(texture, Rect(10, 10, 10, 10));
    flat->setAnchorPoint(Vec2(0, 0));
    flat->setContentSize(Size(60, 10));
    flat->setPosition(Vec2(10, 10));
    scene_->addChild(flat);

    const Image image = frame("nine-slice-flat");
    const Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255};
    EXPECT_TRUE(near(at(image, 12, 12), red));
    EXPECT_TRUE(near(at(image, 68, 18), red));
    EXPECT_TRUE(near(at(image, 18, 12), green)) << "the corner ends 5 points in";
    EXPECT_TRUE(near(at(image, 62, 18), green));
    EXPECT_TRUE(near(at(image, 40, 15), green));
}

TEST_F(DrawingTest, GradientCornersFollowTheVector) {
    struct Case {
        Vec2 vector;
        Rgba bottomLeft, bottomRight, topRight, topLeft;
    } cases[] = {
        // Up-left: the start at the bottom right, the end at the top left, halfway elsewhere.
        {Vec2(-0.5f, 0.5f),
         {128, 0, 128, 255},
         {255, 0, 0, 255},
         {128, 0, 128, 255},
         {0, 0, 255, 255}},
        {Vec2(0.5f, -0.5f),
         {128, 0, 128, 255},
         {0, 0, 255, 255},
         {128, 0, 128, 255},
         {255, 0, 0, 255}},
        {Vec2(0, -1), {0, 0, 255, 255}, {0, 0, 255, 255}, {255, 0, 0, 255}, {255, 0, 0, 255}},
    };
    int index = 0;
    for (const auto& c : cases) {
        scene_->removeAllChildren();
        LayerGradient* layer =
            LayerGradient::create(Color4B(255, 0, 0, 255), Color4B(0, 0, 255, 255), c.vector);
        layer->setContentSize(Size(200, 120));
        scene_->addChild(layer);
        const Image image = frame("gradient-" + std::to_string(index++));
        // One pixel in from each corner; the gradient moves about 1/160 of the way per pixel.
        EXPECT_TRUE(near(at(image, 0.5f, 0.5f), c.bottomLeft, 6))
            << c.vector.x << "," << c.vector.y;
        EXPECT_TRUE(near(at(image, 199.5f, 0.5f), c.bottomRight, 6))
            << c.vector.x << "," << c.vector.y;
        EXPECT_TRUE(near(at(image, 199.5f, 119.5f), c.topRight, 6))
            << c.vector.x << "," << c.vector.y;
        EXPECT_TRUE(near(at(image, 0.5f, 119.5f), c.topLeft, 6)) << c.vector.x << "," << c.vector.y;
    }
}

TEST_F(DrawingTest, GradientOpacitiesAndUncompressedCorners) {
    LayerGradient* layer =
        LayerGradient::create(Color4B(255, 255, 255, 255), Color4B(255, 255, 255, 0), Vec2(1, 0));
    layer->setOpacity(128);
    scene_->addChild(layer);
    const Image image = frame("gradient-opacity");
    EXPECT_TRUE(
        near(at(image, 0.5f, 60), {128, 128, 128}, 4));      // start: opaque white at half opacity
    EXPECT_TRUE(near(at(image, 199.5f, 60), {0, 0, 0}, 4));  // end: transparent
    EXPECT_TRUE(near(at(image, 100, 60), {64, 64, 64}, 4));

    // Without compressed interpolation the ends lie on the circle around the layer, so along an
    // axis the corners fall short of the end colours.
    LayerGradient* loose =
        LayerGradient::create(Color4B(255, 0, 0, 255), Color4B(0, 0, 255, 255), Vec2(1, 0));
    loose->setCompressedInterpolation(false);
    Color4B corners[4];
    loose->cornerColors(corners);
    EXPECT_NEAR(corners[0].r, 218, 1);  // (sqrt 2 + 1) / (2 sqrt 2) of the start
    EXPECT_NEAR(corners[2].b, 218, 1);
    loose->setCompressedInterpolation(true);
    loose->cornerColors(corners);
    EXPECT_EQ(corners[0].r, 255);
    EXPECT_EQ(corners[2].b, 255);
}

TEST_F(DrawingTest, CircularStencilClipsItsChildren) {
    ClippingNode* clipper = ClippingNode::create();
    DrawNode* circle = DrawNode::create();
    circle->setLineWidth(2);
    circle->drawSolidCircle(Vec2::zero(), 30.0f, 0.0f, 125, Color4F(1, 1, 1, 1));
    clipper->setStencil(circle);
    clipper->setPosition(Vec2(50, 60));
    scene_->addChild(clipper);
    LayerColor* fill = LayerColor::create(Color4B(255, 255, 0, 255), 100, 100);
    fill->setPosition(Vec2(-50, -50));
    clipper->addChild(fill);

    // Inverted: everything but the circle.
    ClippingNode* outside = ClippingNode::create(DrawNode::create());
    static_cast<DrawNode*>(outside->getStencil())
        ->drawSolidCircle(Vec2::zero(), 20.0f, 0.0f, 64, Color4F(1, 1, 1, 1));
    outside->setInverted(true);
    outside->setPosition(Vec2(150, 60));
    scene_->addChild(outside);
    LayerColor* ring = LayerColor::create(Color4B(0, 255, 255, 255), 60, 60);
    ring->setPosition(Vec2(-30, -30));
    outside->addChild(ring);

    const Image image = frame("circular-clip");
    const Rgba yellow{255, 255, 0, 255}, cyan{0, 255, 255, 255}, black{0, 0, 0, 255};
    EXPECT_TRUE(near(at(image, 50, 60), yellow));
    EXPECT_TRUE(near(at(image, 50 + 27, 60), yellow));
    EXPECT_TRUE(near(at(image, 50, 60 - 27), yellow));
    EXPECT_TRUE(near(at(image, 50 + 33, 60), black));
    EXPECT_TRUE(
        near(at(image, 50 + 25, 60 + 25), black));  // the layer's corner, outside the circle
    EXPECT_TRUE(near(at(image, 150, 60), black));
    EXPECT_TRUE(near(at(image, 150 + 25, 60 + 25), cyan));
    EXPECT_TRUE(near(at(image, 150 + 23, 60), cyan));

    // The stencil is gone after the clipping node: a later layer draws everywhere.
    LayerColor* after = LayerColor::create(Color4B(255, 0, 255, 255), 10, 10);
    after->setPosition(Vec2(5, 5));
    scene_->addChild(after);
    const Image second = frame("circular-clip-after");
    EXPECT_TRUE(near(at(second, 10, 10), {255, 0, 255, 255}));
    EXPECT_TRUE(near(at(second, 50, 60), yellow));
}

TEST_F(DrawingTest, NestedClipsIntersect) {
    ClippingRectangleNode* rect = ClippingRectangleNode::create(Rect(0, 0, 60, 100));
    rect->setPosition(Vec2(20, 10));
    scene_->addChild(rect);
    ClippingNode* circle = ClippingNode::create(DrawNode::create());
    static_cast<DrawNode*>(circle->getStencil())
        ->drawSolidCircle(Vec2::zero(), 40.0f, 0.0f, 90, Color4F(1, 1, 1, 1));
    circle->setPosition(Vec2(60, 50));  // centred on the rectangle's right edge
    rect->addChild(circle);
    LayerColor* fill = LayerColor::create(Color4B(255, 255, 255, 255), 200, 200);
    fill->setPosition(Vec2(-100, -100));
    circle->addChild(fill);

    const Image image = frame("nested-clips");
    EXPECT_TRUE(near(at(image, 70, 60), {255, 255, 255}));  // inside both
    EXPECT_TRUE(near(at(image, 90, 60), {0, 0, 0}));        // in the circle, right of the rectangle
    EXPECT_TRUE(near(at(image, 25, 60), {0, 0, 0}));        // in the rectangle, left of the circle
    EXPECT_TRUE(near(at(image, 79, 60), {255, 255, 255}));

    // Frames after the clips leave no trace of them: the stencil is not cleared between headless
    // frames, so each clip has to take its marks away again, or a later clip over the same pixels
    // would not open there.
    driver_->advance(3);
    scene_->removeAllChildren();
    ClippingNode* later = ClippingNode::create(DrawNode::create());
    // Inverted: everywhere but a small square in a corner, which only unmarked pixels pass.
    static_cast<DrawNode*>(later->getStencil())
        ->drawSolidRect(Vec2(190, 110), Vec2(200, 120), Color4F(1, 1, 1, 1));
    later->setInverted(true);
    later->addChild(LayerColor::create(Color4B(0, 0, 255, 255)));
    scene_->addChild(later);
    const Image after = frame("nested-clips-after");
    EXPECT_TRUE(near(at(after, 195, 115), {0, 0, 0}));
    for (const Vec2& p : {Vec2(70, 60), Vec2(90, 60), Vec2(25, 60), Vec2(1, 1), Vec2(185, 115)}) {
        EXPECT_TRUE(near(at(after, p.x, p.y), {0, 0, 255})) << p.x << ", " << p.y;
    }
}

TEST_F(DrawingTest, PictureStencilWithAlphaThreshold) {
    // Opaque on the left half, transparent on the right: only the left half lets content through.
    Texture* mask =
        makeTexture(40, 40, [](int x, int) { return x < 20 ? 0xFFFFFFFFu : 0xFFFFFF00u; });
    ClippingNode* clipper = ClippingNode::create(Sprite::createWithTexture(mask));
    clipper->setAlphaThreshold(0.5f);
    clipper->setPosition(Vec2(100, 60));
    scene_->addChild(clipper);
    LayerColor* fill = LayerColor::create(Color4B(255, 0, 0, 255), 100, 100);
    fill->setPosition(Vec2(-50, -50));
    clipper->addChild(fill);

    const Image image = frame("alpha-threshold");
    EXPECT_TRUE(near(at(image, 90, 60), {255, 0, 0}));
    EXPECT_TRUE(near(at(image, 110, 60), {0, 0, 0}));
    EXPECT_TRUE(near(at(image, 90, 90), {0, 0, 0}));  // outside the picture
}

TEST_F(DrawingTest, DrawNodeShapesAndLines) {
    DrawNode* node = DrawNode::create();
    node->drawSolidRect(Vec2(10, 10), Vec2(50, 40), Color4F(0, 1, 0, 1));
    node->setLineWidth(4);
    node->drawLine(Vec2(60, 20), Vec2(180, 20), Color4F(1, 0, 0, 1));
    node->drawDot(Vec2(150, 80), 10, Color4F(0, 0, 1, 0.5f));
    scene_->addChild(node);
    const Image image = frame("draw-node");
    EXPECT_TRUE(near(at(image, 30, 25), {0, 255, 0}));
    EXPECT_TRUE(near(at(image, 120, 20), {255, 0, 0}));
    EXPECT_TRUE(near(at(image, 120, 23), {0, 0, 0}));  // the line is 4 wide
    EXPECT_TRUE(near(at(image, 150, 80), {0, 0, 128}));
    EXPECT_TRUE(near(at(image, 150, 92), {0, 0, 0}));
    node->clear();
    EXPECT_TRUE(node->isEmpty());
}

TEST_F(DrawingTest, GlobalZOrderDrawsAboveLaterSiblings) {
    // The first layer asks to be drawn last; the second is its later sibling with a higher local
    // z-order, which would otherwise cover it.
    LayerColor* top = LayerColor::create(Color4B(255, 0, 0, 255), 60, 60);
    top->setGlobalZOrder(1);
    scene_->addChild(top, 0);
    LayerColor* under = LayerColor::create(Color4B(0, 255, 0, 255), 60, 60);
    under->setPosition(Vec2(30, 30));
    scene_->addChild(under, 5);
    const Image image = frame("global-z");
    EXPECT_TRUE(near(at(image, 45, 45), {255, 0, 0}));
    EXPECT_TRUE(near(at(image, 75, 75), {0, 255, 0}));
}

// At twice the design size every point is two frame pixels.
class ScaledDrawingTest : public RenderFixture {
protected:
    ScaledDrawingTest() : RenderFixture(Size(400, 240), Size(200, 120)) {}
};

TEST_F(ScaledDrawingTest, DesignPointsMapToFramePixels) {
    LayerColor* layer = LayerColor::create(Color4B(255, 255, 255, 255), 10, 10);
    layer->setPosition(Vec2(100, 60));
    scene_->addChild(layer);
    const Image image = frame("scaled");
    EXPECT_EQ(image.width(), 400);
    // The layer covers frame pixels 200..219 across and 100..119 down from the top (y 120..139 up).
    EXPECT_EQ(image.pixelAt(200, 240 - 121) >> 8, 0xFFFFFFu);
    EXPECT_EQ(image.pixelAt(219, 240 - 140) >> 8, 0xFFFFFFu);
    EXPECT_EQ(image.pixelAt(199, 240 - 121) >> 8, 0u);
    EXPECT_EQ(image.pixelAt(220, 240 - 121) >> 8, 0u);
}

}  // namespace

namespace {

using namespace engine;

// A surface without a stencil buffer: stencil clips fall back to the stencil's bounds.
class NoStencilDrawingTest : public enginetest::RenderFixture {
protected:
    void SetUp() override {
        SurfaceAttributes attributes;
        attributes.depth = 0;
        attributes.stencil = 0;
        SdlView::setSurfaceAttributes(attributes);
        RenderFixture::SetUp();
        SdlView::setSurfaceAttributes(SurfaceAttributes());
    }
};

TEST_F(NoStencilDrawingTest, StencilClipsFallBackToTheirBounds) {
    if (view_->getRenderer()->hasStencil())
        GTEST_SKIP() << "the driver gave a stencil buffer anyway";
    ClippingNode* clipper = ClippingNode::create(DrawNode::create());
    static_cast<DrawNode*>(clipper->getStencil())
        ->drawSolidCircle(Vec2::zero(), 30.0f, 0.0f, 64, Color4F(1, 1, 1, 1));
    clipper->setPosition(Vec2(50, 60));
    LayerColor* fill = LayerColor::create(Color4B(255, 255, 0, 255), 100, 100);
    fill->setPosition(Vec2(-50, -50));
    clipper->addChild(fill);
    scene_->addChild(clipper);
    const Image image = frame("no-stencil-clip");
    EXPECT_TRUE(near(at(image, 50, 60), {255, 255, 0}));
    EXPECT_TRUE(
        near(at(image, 50 + 28, 60 + 28), {255, 255, 0}));  // in the bounds, outside the circle
    EXPECT_TRUE(near(at(image, 50 + 35, 60), {0, 0, 0}));
}

}  // namespace
