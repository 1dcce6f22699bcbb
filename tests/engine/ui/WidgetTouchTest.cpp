/*
 * Sends touches at chosen points and compares the letters each widget logs, to pin down who
 * receives a touch and how it ends. A touch stays with the widget it began on: moves are reported
 * even outside its bounds, and the release point decides between "E C" and "X", unless a scrolling
 * parent has taken the drag over. The tests then vary what stands in the way: disabled or hidden
 * widgets, swallowing covers, clipping ancestors, and removal during the touch. Touch points are
 * in scene coordinates, so nested widgets need their parents' offsets added.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "engine/ui/PageView.h"
#include "engine/ui/ScrollView.h"

using namespace engine;
using namespace engine::ui;
using uitest::EventLog;

namespace {

// A 40 x 20 button centred at (100, 100): x 80..120, y 90..110.
Button* addButton(Node* parent, Vec2 at = Vec2(100, 100)) {
    Button* b = Button::create();
    b->setContentSize(Size(40, 20));
    // In the parent's coordinates, which differ from the touch coordinates once the parent is
    // moved or scrolled.
    b->setPosition(at);
    parent->addChild(b);
    return b;
}

struct Path {
    const char* name;
    std::vector<Vec2> points;  // began, moves..., ended
    const char* expected;
};

}  // namespace

TEST(WidgetTouch, ClickOnlyWhenReleasedInside) {
    // The bounds include the edge: (120, 110) is the button's far corner and still clicks. A touch
    // that began outside logs nothing even when it moves onto the button.
    const std::vector<Path> paths = {
        {"tap inside", {{100, 100}, {100, 100}}, "B E C"},
        {"moved inside", {{100, 100}, {110, 105}, {110, 105}}, "B M E C"},
        {"released outside", {{100, 100}, {150, 100}, {150, 100}}, "B M X"},
        {"lifted outside without a move", {{100, 100}, {150, 100}}, "B X"},
        {"out and back in", {{100, 100}, {150, 100}, {101, 101}, {101, 101}}, "B M M E C"},
        {"began outside", {{150, 100}, {100, 100}, {100, 100}}, ""},
        {"on the edge", {{120, 110}, {120, 110}}, "B E C"},
    };
    for (const Path& p : paths) {
        uitest::UiFixture f;
        Button* b = addButton(f.scene);
        EventLog log;
        log.watch(b);
        f.driver.touchBegin(p.points.front());
        // Skips the first and last points, so a path of two points sends no move. Paths with moves
        // repeat their last point because the release itself logs no M.
        for (size_t i = 1; i + 1 < p.points.size(); ++i) f.driver.touchMove(p.points[i]);
        f.driver.touchEnd(p.points.back());
        EXPECT_EQ(log.text, p.expected) << p.name;
        EXPECT_FALSE(b->isHighlighted()) << p.name;
    }
}

TEST(WidgetTouch, DisabledHiddenOrDisabledParentTakesNothing) {
    uitest::UiFixture f;
    Layout* parent = Layout::create();
    f.scene->addChild(parent);
    Button* b = addButton(parent);
    EventLog log;
    log.watch(b);

    // Each obstacle is lifted before the next is set, so every tap meets exactly one. The log is
    // read once after all three, as any letter would show a leak.
    b->setEnabled(false);
    f.driver.tap({100, 100});
    b->setEnabled(true);
    b->setVisible(false);
    f.driver.tap({100, 100});
    b->setVisible(true);
    parent->setEnabled(false);
    f.driver.tap({100, 100});
    EXPECT_EQ(log.text, "");

    parent->setEnabled(true);
    // Shows that the point does hit the button, so the empty log above was due to the obstacles.
    f.driver.tap({100, 100});
    EXPECT_EQ(log.text, "B E C");
}

TEST(WidgetTouch, DispatcherCancelReportsCanceledWithoutClick) {
    uitest::UiFixture f;
    Button* b = addButton(f.scene);
    EventLog log;
    log.watch(b);
    f.driver.touchBegin({100, 100});
    // The point is inside the button, yet a cancel gives X and no click, unlike a release there.
    f.driver.touchCancel({100, 100});
    EXPECT_EQ(log.text, "B X");
}

TEST(WidgetTouch, SwallowingDecidesWhetherWidgetsBelowHearTheTouch) {
    for (bool swallow : {true, false}) {
        uitest::UiFixture f;
        Button* below = addButton(f.scene);
        Layout* cover = Layout::create();
        cover->setContentSize(Size(480, 320));
        // Layouts are switched on for touch here, while the buttons in these tests need no such
        // call.
        cover->setTouchEnabled(true);
        cover->setSwallowTouches(swallow);
        // Added after the button, so it lies above it and hears the touch first. Its own log is
        // the same in both rounds; only the button's differs.
        f.scene->addChild(cover);
        EventLog coverLog, belowLog;
        coverLog.watch(cover);
        belowLog.watch(below);
        f.driver.tap({100, 100});
        EXPECT_EQ(coverLog.text, "B E C");
        EXPECT_EQ(belowLog.text, swallow ? "" : "B E C") << "swallow " << swallow;
    }
}

TEST(WidgetTouch, SwallowingLayoutUnderAPageViewLeavesThePagesTheirSwipe) {
    uitest::UiFixture f;
    Layout* under = Layout::create();
    under->setContentSize(Size(480, 320));
    under->setTouchEnabled(true);
    under->setSwallowTouches(true);
    f.scene->addChild(under);
    EventLog underLog;
    underLog.watch(under);

    PageView* pages = PageView::create();
    pages->setContentSize(Size(200, 100));
    pages->setPosition(Vec2(50, 50));
    for (int i = 0; i < 2; ++i) {
        Layout* page = Layout::create();
        page->setContentSize(Size(200, 100));
        pages->addPage(page);
    }
    f.scene->addChild(pages);

    f.driver.touchBegin({200, 100});
    // Seven moves from 180 down to 60. The finger travels 140 of the page's 200 points and stays
    // inside the view, which covers x 50..250.
    for (float x = 180; x >= 60; x -= 20) {
        f.driver.advance();
        f.driver.touchMove({x, 100});
    }
    f.driver.touchEnd({60, 100});
    f.driver.advanceSeconds(0.5);
    EXPECT_EQ(pages->getCurrentPageIndex(), 1);
    EXPECT_EQ(underLog.text, "") << "the page view above swallows the swipe";

    // Outside the page view the layout under it takes the touch.
    f.driver.tap({400, 300});
    EXPECT_EQ(underLog.text, "B E C");
}

TEST(WidgetTouch, HitTestStaysInsideClippingAncestors) {
    uitest::UiFixture f;
    ScrollView* view = ScrollView::create();
    view->setContentSize(Size(100, 100));
    view->setPosition(Vec2(0, 0));
    f.scene->addChild(view);
    // Half of the button lies outside the view (x 80..120).
    Button* b = addButton(view, Vec2(100, 50));
    EventLog log;
    log.watch(b);
    // On the button but 10 points beyond the view's right edge at 100, so the clipping ancestor
    // rules it out.
    f.driver.tap({110, 50});
    EXPECT_EQ(log.text, "");
    f.driver.tap({90, 50});
    EXPECT_EQ(log.text, "B E C");

    // A plain layout clips only when asked to.
    Layout* box = Layout::create();
    box->setContentSize(Size(50, 50));
    box->setPosition(Vec2(300, 0));
    f.scene->addChild(box);
    Button* c = addButton(box, Vec2(50, 25));
    EventLog clog;
    clog.watch(c);
    // The button spans x 330..370 in the scene and the box ends at 350, so this point is on the
    // button and outside the box.
    f.driver.tap({360, 25});
    EXPECT_EQ(clog.text, "B E C");
    box->setClippingEnabled(true);
    f.driver.tap({360, 25});
    // Unchanged because the second tap was refused; the log was not cleared between the two.
    EXPECT_EQ(clog.text, "B E C");
}

TEST(WidgetTouch, DragOnAButtonInsideAScrollViewScrollsAndCancelsTheButton) {
    for (bool propagate : {true, false}) {
        uitest::UiFixture f;
        ScrollView* view = ScrollView::create();
        view->setContentSize(Size(200, 100));
        view->setInnerContainerSize(Size(200, 300));
        f.scene->addChild(view);
        Button* b = addButton(view, Vec2(100, 250));  // in container coordinates
        // Decides whether the view around the button also hears the touches that begin on it.
        b->setPropagateTouchEvents(propagate);
        EventLog log;
        log.watch(b);
        Vec2 start = view->getInnerContainerPosition();
        // The button shows at y = 250 - 200 = 50.
        f.driver.touchBegin({100, 50});
        for (float y = 55; y <= 95; y += 10) {
            f.driver.advance();
            f.driver.touchMove({100, y});
        }
        f.driver.touchEnd({100, 95});
        if (propagate) {
            // The scroll view takes the drag over, so the release ends as a cancel. The finger
            // travels 45 points, and the check asks only for more than 30 of them.
            EXPECT_EQ(log.text, "B M M M M M X");
            EXPECT_GT(view->getInnerContainerPosition().y, start.y + 30);
        } else {
            // Here the view stays still and so does the button, at y 40..60. The release at 95 is
            // outside it, which gives X by the ordinary rule.
            EXPECT_EQ(log.text, "B M M M M M X") << "moved off the button";
            EXPECT_EQ(view->getInnerContainerPosition().y, start.y);
        }
    }
}

TEST(WidgetTouch, AWidgetCanRemoveItselfInItsOwnHandlers) {
    uitest::UiFixture f;
    Button* b = addButton(f.scene);
    int clicks = 0;
    b->addClickEventListener([&](Ref* sender) {
        ++clicks;
        // The sender is the clicked button, so the cast from Ref down to Node is valid. The button
        // leaves the scene while its own handler is still running.
        static_cast<Node*>(sender)->removeFromParent();
    });
    f.driver.tap({100, 100});
    f.driver.advance();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(f.scene->getChildrenCount(), 0u);

    // Removed while it holds a touch: the rest of the touch goes nowhere.
    Button* c = addButton(f.scene);
    EventLog log;
    log.watch(c);
    f.driver.touchBegin({100, 100});
    // Removal drops the touch silently: no X is sent, and the later move and release find no
    // receiver.
    c->removeFromParent();
    f.driver.advance();
    f.driver.touchMove({101, 100});
    f.driver.touchEnd({101, 100});
    EXPECT_EQ(log.text, "B");
}

TEST(WidgetTouch, TouchesReachTheScrollViewThroughPlainNodes) {
    // A row built on a plain node (as list rows built on layers are) inside a scroll view.
    uitest::UiFixture f;
    ScrollView* view = ScrollView::create();
    view->setContentSize(Size(200, 100));
    view->setInnerContainerSize(Size(200, 300));
    f.scene->addChild(view);
    Node* row = Node::create();
    // The button's place in the container is 200 + 50 = 250, and the container starts at -200,
    // hence 50 on screen.
    row->setPosition(Vec2(0, 200));
    view->addChild(row);
    Button* b = addButton(row, Vec2(100, 50));  // shows at y = 50
    EventLog log;
    log.watch(b);
    f.driver.touchBegin({100, 50});
    for (float y = 60; y <= 90; y += 10) {
        f.driver.advance();
        f.driver.touchMove({100, y});
    }
    f.driver.touchEnd({100, 90});
    // The container follows the finger point for point, from 50 to 90. The button moves along and
    // is still under the finger at the release, so the X below comes from the scrolling and not
    // from leaving the button.
    EXPECT_EQ(view->getInnerContainerPosition().y, -200 + 40);
    EXPECT_EQ(log.text, "B M M M M X");
}
