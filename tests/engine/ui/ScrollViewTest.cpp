#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "engine/ui/ScrollView.h"

using namespace engine;
using namespace engine::ui;

namespace {

// A 200 x 100 view at the origin onto a 200 x 300 container.
ScrollView* addList(Node* parent, bool bounce) {
    ScrollView* v = ScrollView::create();
    v->setContentSize(Size(200, 100));
    v->setInnerContainerSize(Size(200, 300));
    v->setBounceEnabled(bounce);
    v->setScrollBarEnabled(false);
    parent->addChild(v);
    return v;
}

// Moves the finger by `dy` in `steps` frames, one move per frame.
void dragBy(TestDriver& d, Vec2 from, float dy, int steps) {
    d.touchBegin(from);
    for (int i = 1; i <= steps; ++i) {
        d.advance();
        d.touchMove(Vec2(from.x, from.y + dy * float(i) / float(steps)));
    }
}

}  // namespace

TEST(ScrollView, ContainerStartsTopAlignedAndKeepsItsTopWhenTheViewResizes) {
    uitest::UiFixture f;
    ScrollView* v = addList(f.scene, false);
    EXPECT_EQ(v->getInnerContainerPosition(), Vec2(0, -200));
    Widget* child = Widget::create();
    v->addChild(child);
    EXPECT_EQ(child->getParent(), v->getInnerContainer());

    // A container smaller than the view is made as large as the view.
    ScrollView* w = addList(f.scene, false);
    w->setInnerContainerSize(Size(10, 10));
    EXPECT_EQ(w->getInnerContainerSize(), Size(200, 100));
    EXPECT_EQ(w->getInnerContainerPosition(), Vec2(0, 0));

    // Shrinking the view by 80 and growing it back keeps the first rows at the top.
    w->setContentSize(Size(200, 20));
    EXPECT_EQ(w->getInnerContainerSize(), Size(200, 100));
    EXPECT_EQ(w->getInnerContainerPosition(), Vec2(0, -80));
    w->setContentSize(Size(200, 100));
    EXPECT_EQ(w->getInnerContainerPosition(), Vec2(0, 0));
}

TEST(ScrollView, DragPastTheEdgeBouncesOrStops) {
    for (bool bounce : {true, false}) {
        uitest::UiFixture f;
        ScrollView* v = addList(f.scene, bounce);
        // Pull the content down: its top is already at the view's top edge.
        dragBy(f.driver, {100, 20}, -48, 6);
        float y = v->getInnerContainerPosition().y;
        if (bounce) {
            // Past the edge the container follows at half speed: the 48 points the finger
            // travelled from the press give 24.
            EXPECT_NEAR(y, -200 - 24, 0.01) << "bounce";
        } else {
            EXPECT_EQ(y, -200) << "no bounce";
        }
        f.driver.touchEnd({100, -28});
        f.driver.advanceSeconds(0.5);
        EXPECT_EQ(v->getInnerContainerPosition().y, -200) << "back at the edge, bounce " << bounce;
        EXPECT_FALSE(v->isScrolling());
    }
}

TEST(ScrollView, FastReleaseKeepsScrollingThenStopsInsideTheBounds) {
    uitest::UiFixture f;
    ScrollView* v = addList(f.scene, false);
    dragBy(f.driver, {100, 10}, 60, 3);  // 20 points a frame: 1200 points a second
    float released = v->getInnerContainerPosition().y;
    f.driver.touchEnd({100, 70});
    f.driver.advance();
    EXPECT_TRUE(v->isScrolling());
    EXPECT_GT(v->getInnerContainerPosition().y, released);
    f.driver.advanceSeconds(2.0);
    EXPECT_FALSE(v->isScrolling());
    EXPECT_EQ(v->getInnerContainerPosition().y, 0) << "stopped at the bottom edge";

    // A slow drag that stops before the release does not coast.
    uitest::UiFixture g;
    ScrollView* w = addList(g.scene, false);
    dragBy(g.driver, {100, 10}, 30, 10);
    g.driver.advanceSeconds(0.3);
    float y = w->getInnerContainerPosition().y;
    g.driver.touchEnd({100, 40});
    g.driver.advanceSeconds(1.0);
    EXPECT_EQ(w->getInnerContainerPosition().y, y);
}

TEST(ScrollView, ScrollToAnEdgeTakesTheGivenTime) {
    uitest::UiFixture f;
    ScrollView* v = addList(f.scene, false);
    v->scrollToBottom(0.5f);
    f.driver.advanceSeconds(0.25);
    float mid = v->getInnerContainerPosition().y;
    EXPECT_GT(mid, -200);
    EXPECT_LT(mid, 0);
    f.driver.advanceSeconds(0.3);
    EXPECT_EQ(v->getInnerContainerPosition().y, 0);
    v->jumpToTop();
    EXPECT_EQ(v->getInnerContainerPosition().y, -200);
}

TEST(ScrollView, HorizontalViewsMoveAlongXOnly) {
    uitest::UiFixture f;
    ScrollView* v = ScrollView::create();
    v->setDirection(ScrollView::Direction::Horizontal);
    v->setContentSize(Size(100, 100));
    v->setInnerContainerSize(Size(300, 100));
    v->setInertiaScrollEnabled(false);
    f.scene->addChild(v);
    EXPECT_EQ(v->getInnerContainerPosition(), Vec2(0, 0));
    f.driver.touchBegin({80, 50});
    for (int i = 1; i <= 4; ++i) {
        f.driver.advance();
        f.driver.touchMove({80.0f - 15.0f * float(i), 50.0f + 10.0f * float(i)});
    }
    f.driver.touchEnd({20, 90});
    EXPECT_EQ(v->getInnerContainerPosition(), Vec2(-60, 0));
}
