/*
 * Drives a page view with simulated touches and direct calls, then checks the current index, the
 * resting place of the inner container and the page-turning events. A UiFixture supplies the scene
 * and driver, Pager adds the view and logs its events, and swipe sends the touches. Page i shows
 * when the container is at x = -200 * i, so -400 means page 2. A turn changes the index and sends
 * its event at once, but the container arrives only as time advances, so positions are read after
 * advanceSeconds.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "engine/ui/PageView.h"
#include "engine/ui/PageViewIndicator.h"

using namespace engine;
using namespace engine::ui;

namespace {

// A 200 x 100 page view at (40, 20) with `n` pages of its size; records each page-turning event
// as the current index at that moment.
struct Pager {
    PageView* view;
    std::vector<int> turns;

    Pager(Node* parent, int n) {
        view = PageView::create();
        view->setContentSize(Size(200, 100));
        view->setPosition(Vec2(40, 20));
        for (int i = 0; i < n; ++i) view->addPage(page());
        // The lambda holds this Pager's address, so a Pager must not be copied or moved: the view
        // would go on writing to the first one's turns.
        view->addEventListener(
            [this](Ref*, PageView::EventType) { turns.push_back(view->getCurrentPageIndex()); });
        parent->addChild(view);
    }
    static Layout* page() {
        Layout* p = Layout::create();
        p->setContentSize(Size(200, 100));
        p->setPosition(Vec2(100, 50));  // owners place pages anywhere; the view decides
        return p;
    }
};

// A horizontal swipe of dx from (x, 70), one move a frame.
void swipe(TestDriver& d, float x, float dx, int steps = 5) {
    // y = 70 is the vertical middle of the view (20 + 100 / 2). With dx = -70 and 5 steps the
    // finger moves 14 points a frame: from 200 to 186, 172, 158, 144, 130. The last move already
    // reaches x + dx, so the release adds no distance.
    d.touchBegin({x, 70});
    for (int i = 1; i <= steps; ++i) {
        d.advance();
        d.touchMove({x + dx * float(i) / float(steps), 70});
    }
    d.advance();
    d.touchEnd({x + dx, 70});
}

}  // namespace

TEST(PageView, PagesSitSideBySideAndInsertKeepsTheShownPage) {
    uitest::UiFixture f;
    Pager p(f.scene, 2);
    f.driver.advance();
    // page() put both pages at (100, 50), so these positions can only come from the view's own
    // layout.
    EXPECT_EQ(p.view->getItem(0)->getPosition(), Vec2(0, 0));
    EXPECT_EQ(p.view->getItem(1)->getPosition(), Vec2(200, 0));
    EXPECT_EQ(p.view->getInnerContainerSize(), Size(400, 100));

    p.view->setCurrentPageIndex(1);
    Layout* first = Pager::page();
    // Inserting before the shown page shifts it from index 1 to 2. The container must go from -200
    // to -400 in the same step, or another page would come into view.
    p.view->insertPage(first, 0);
    EXPECT_EQ(p.view->getItem(0), first);
    EXPECT_EQ(p.view->getCurrentPageIndex(), 2);
    EXPECT_EQ(p.view->getInnerContainerPosition(), Vec2(-400, 0));
    EXPECT_TRUE(p.turns.empty()) << "jumps and inserts send no event";

    // Pages removed as children, or behind the view's back, leave the list.
    p.view->removeChild(first);
    EXPECT_EQ(p.view->getPageCount(), 2u);
    EXPECT_EQ(p.view->getCurrentPageIndex(), 1);
    // The view is not told of this removal, so its count is stale until a frame runs. The shown
    // page then becomes index 0 and the container returns to 0.
    p.view->getItem(0)->removeFromParent();
    EXPECT_EQ(p.view->getPageCount(), 2u) << "noticed at the next layout pass";
    f.driver.advance();
    EXPECT_EQ(p.view->getPageCount(), 1u);
    EXPECT_EQ(p.view->getInnerContainerPosition(), Vec2(0, 0));
}

TEST(PageView, SwipeTurnsPastTheThresholdAndSettlesBackBelowIt) {
    uitest::UiFixture f;
    Pager p(f.scene, 3);
    p.view->setIndicatorEnabled(true);

    // A quarter of 200 is 50, and 70 exceeds it.
    swipe(f.driver, 200, -70);  // past a quarter of the width
    EXPECT_EQ(p.view->getCurrentPageIndex(), 1);
    EXPECT_EQ(p.turns, std::vector<int>({1}));
    EXPECT_EQ(p.view->getIndicator()->getSelectedIndex(), 1);
    f.driver.advanceSeconds(0.35);
    EXPECT_EQ(p.view->getInnerContainerPosition(), Vec2(-200, 0));

    // A slow short drag settles back on the same page, still with the event.
    f.driver.touchBegin({200, 70});
    for (int i = 1; i <= 20; ++i) {
        f.driver.advance();
        f.driver.touchMove({200.0f - float(i), 70});
    }
    // The drag covers only 20 of the 50 points needed. Resting here with the finger down keeps the
    // release from counting as a flick.
    f.driver.advanceSeconds(0.2);
    f.driver.touchEnd({180, 70});
    EXPECT_EQ(p.view->getCurrentPageIndex(), 1);
    EXPECT_EQ(p.turns, std::vector<int>({1, 1}));
    f.driver.advanceSeconds(0.35);
    EXPECT_EQ(p.view->getInnerContainerPosition(), Vec2(-200, 0));

    // A quick flick turns even when short.
    f.driver.touchBegin({200, 70});
    f.driver.advance();
    f.driver.touchMove({185, 70});
    f.driver.advance();
    // 30 points in two frames stay below the 50 point threshold, so only speed can turn the page.
    // The release follows with no frame between, unlike in swipe.
    f.driver.touchMove({170, 70});
    f.driver.touchEnd({170, 70});
    EXPECT_EQ(p.view->getCurrentPageIndex(), 2);

    // Past the last page nothing turns; the pages spring back.
    f.driver.advanceSeconds(0.35);
    swipe(f.driver, 200, -120);
    EXPECT_EQ(p.view->getCurrentPageIndex(), 2);
    f.driver.advanceSeconds(0.35);
    EXPECT_EQ(p.view->getInnerContainerPosition(), Vec2(-400, 0));

    // A tap is no swipe: no event.
    size_t events = p.turns.size();
    f.driver.tap({200, 70});
    EXPECT_EQ(p.turns.size(), events);
}

TEST(PageView, ScrollToPageAnimatesOverTheScrollTimeWithTheEvent) {
    uitest::UiFixture f;
    Pager p(f.scene, 5);
    p.view->setScrollTime(0.15f);
    p.view->scrollToPage(3);
    // The event comes with the call, before any frame has run. The position is then sampled at 0.1
    // s, during the 0.15 s slide, and at 0.16 s, after it.
    EXPECT_EQ(p.turns, std::vector<int>({3}));
    f.driver.advanceSeconds(0.1);
    float x = p.view->getInnerContainerPosition().x;
    EXPECT_LT(x, 0);
    EXPECT_GT(x, -600);
    f.driver.advanceSeconds(0.06);
    EXPECT_EQ(p.view->getInnerContainerPosition(), Vec2(-600, 0));
    // Index 9 is out of range and ends at the last of the five pages, 4.
    p.view->scrollToPage(9);
    EXPECT_EQ(p.view->getCurrentPageIndex(), 4);

    // A tap while the pages slide (a next button pressed twice) does not leave them half way.
    f.driver.advanceSeconds(0.05);
    // The tap lands 0.05 s into the slide from -600 to -800. The slide must still finish, and the
    // tap must add no event of its own after the 4.
    f.driver.tap({140, 70});
    f.driver.advanceSeconds(0.2);
    EXPECT_EQ(p.view->getInnerContainerPosition(), Vec2(-800, 0));
    EXPECT_EQ(p.turns, std::vector<int>({3, 4}));
}

TEST(PageView, ProtectedChildrenStayWhilePagesSlide) {
    uitest::UiFixture f;
    Pager p(f.scene, 2);
    Node* arrow = Node::create();
    arrow->setPosition(Vec2(190, 90));
    p.view->addProtectedChild(arrow, 0, 1);
    EXPECT_EQ(p.view->getProtectedChildByTag(1), arrow);
    // World position of the arrow's origin, taken before the swipe. Its local position would not
    // reveal a parent that moved.
    Vec2 before = arrow->convertToWorldSpace(Vec2());
    swipe(f.driver, 200, -80);
    f.driver.advanceSeconds(0.35);
    EXPECT_EQ(p.view->getCurrentPageIndex(), 1);
    EXPECT_EQ(arrow->convertToWorldSpace(Vec2()), before);
    // The second page's origin now lies on the view's own position, which proves that the pages
    // moved while the arrow did not.
    EXPECT_EQ(p.view->getItem(1)->convertToWorldSpace(Vec2()), Vec2(40, 20));
}

TEST(PageView, IndicatorMarksFollowTheirStyleAndThePage) {
    uitest::UiFixture f;
    Pager p(f.scene, 4);
    p.view->setIndicatorEnabled(true);
    p.view->setIndicatorIndexNodesScale(0.3f);
    p.view->setIndicatorSpaceBetweenIndexNodes(-3);
    p.view->setIndicatorPositionAsAnchorPoint(Vec2(0.5f, 0.01f));
    p.view->setIndicatorSelectedIndexColor(Color3B(247, 85, 86));
    p.view->setIndicatorIndexNodesColor(Color3B(231, 62, 0));
    // Null while the indicator is disabled, so it is fetched after setIndicatorEnabled(true).
    PageViewIndicator* ind = p.view->getIndicator();
    ASSERT_EQ(ind->getIndexNodes().size(), 4u);
    // The anchor is a fraction of the view's size: 0.5 * 200 = 100 and 0.01 * 100 = 1.
    EXPECT_EQ(ind->getPosition(), Vec2(100, 1));
    float w = ind->getIndexNodes()[0]->getContentSize().width * 0.3f;
    // The step between marks is the scaled width plus the spacing, and a spacing of -3 draws them
    // closer.
    EXPECT_NEAR(ind->getIndexNodes()[1]->getPositionX() - ind->getIndexNodes()[0]->getPositionX(),
                w - 3, 1e-4);
    EXPECT_EQ(ind->getIndexNodes()[0]->getColor(), Color3B(247, 85, 86));
    EXPECT_EQ(ind->getIndexNodes()[1]->getColor(), Color3B(231, 62, 0));

    p.view->scrollToPage(2);
    EXPECT_EQ(ind->getIndexNodes()[0]->getColor(), Color3B(231, 62, 0));
    EXPECT_EQ(ind->getIndexNodes()[2]->getColor(), Color3B(247, 85, 86));

    // A new page adds a mark; turning the indicator off removes it.
    p.view->addPage(Pager::page());
    EXPECT_EQ(ind->getIndexNodes().size(), 5u);
    p.view->setIndicatorEnabled(false);
    EXPECT_EQ(p.view->getIndicator(), nullptr);
}

TEST(PageView, ButtonsOnPagesClickOnTapAndCancelOnSwipe) {
    uitest::UiFixture f;
    Pager p(f.scene, 2);
    Button* b = Button::create();
    b->setContentSize(Size(60, 40));
    b->setPosition(Vec2(100, 50));
    p.view->getItem(0)->addChild(b);
    uitest::EventLog log;
    log.watch(b);
    // Button centre in the scene: 40 + 100 = 140 and 20 + 50 = 70.
    f.driver.tap({140, 70});
    EXPECT_EQ(log.text, "B E C");
    log.text.clear();
    // 60 points pass the threshold of 50, so one gesture both turns the page and ends as a cancel
    // for the button, with no click.
    swipe(f.driver, 150, -60);
    EXPECT_EQ(log.text, "B M M M M M X");
    EXPECT_EQ(p.view->getCurrentPageIndex(), 1);
}

TEST(PageView, ANonSwallowingPagerLetsTheButtonUnderItClick) {
    uitest::UiFixture f;
    Button* next = Button::create();
    next->setContentSize(Size(60, 20));
    next->setPosition(Vec2(140, 30));
    f.scene->addChild(next);
    Pager p(f.scene, 2);
    p.view->setSwallowTouches(false);
    uitest::EventLog log;
    log.watch(next);
    // (140, 30) lies on the button and inside the view, which covers y 20..120 and was added
    // later, so it is above the button.
    f.driver.tap({140, 30});
    EXPECT_EQ(log.text, "B E C");
    p.view->setSwallowTouches(true);
    f.driver.tap({140, 30});
    // The log was not cleared, so the same text means the second tap never reached the button.
    EXPECT_EQ(log.text, "B E C");
}
