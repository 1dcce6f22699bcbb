#pragma once

#include <functional>
#include <vector>

#include "engine/ui/ScrollView.h"

namespace engine::ui {

class PageViewIndicator;

// Pages side by side, one showing at a time, turned by swiping or by scrollToPage.
//
// Pages are widgets (usually layouts of the view's size) laid out by the view: page i sits in
// the i-th view-wide slot of the inner container, centred in it; where the owner put a page does
// not count.
//
// Swiping: the pages follow the finger horizontally (at half speed past the first and last page).
// On release the next or previous page is turned to when the drag went further than the swipe
// threshold (a quarter of the view's width unless set) or was a quick flick (faster than
// kFlickSpeed points a second, over more than the touch slop); otherwise the pages settle back on
// the nearest page. Settling takes the scroll time (0.3 s unless set).
//
// The page-turning event is sent whenever a swipe has been released and the view settles on its
// page, and on every scrollToPage; getCurrentPageIndex() is then already the page being turned to.
// setCurrentPageIndex jumps without the event.
//
// Keyboard and wheel, while the view shows on the topmost screen (KeyboardFocus.h): the left and
// right arrows turn to the previous and next page (the page-turning event as for scrollToPage);
// so does each whole wheel step (a trackpad's fractions add up), right or down for the next page,
// one turn at a time.
//
// Protected children are the view's own (arrows, marks): they stay in place while pages slide.
// The page indicator is one of them: a row of marks, the current one in the selected colour.
class PageView : public ScrollView {
public:
    enum class EventType { Turning };
    using PageEventCallback = std::function<void(Ref* sender, EventType type)>;

    static constexpr float kFlickSpeed = 400.0f;

    static PageView* create();

    void setDirection(Direction direction) override;

    // --- pages ---
    void addPage(Widget* page);
    // Inserts at index (clamped to 0..count); the current page keeps showing.
    void insertPage(Widget* page, int index);
    void removePage(Widget* page);
    void removePageAtIndex(int index);
    void removeAllPages();
    const std::vector<Widget*>& getItems() const { return _pages; }
    Widget* getItem(int index) const;
    size_t getPageCount() const { return _pages.size(); }

    // --- turning ---
    int getCurrentPageIndex() const { return _currentPage; }
    // Shows the page at once, without the event.
    void setCurrentPageIndex(int index);
    // Slides to the page over the scroll time (or the given seconds) and sends the event.
    void scrollToPage(int index);
    void scrollToPage(int index, float seconds);
    void setScrollTime(float seconds) { _scrollTime = seconds; }
    float getScrollTime() const { return _scrollTime; }
    // Drag distance in points beyond which a release turns the page; 0 restores the default.
    void setCustomScrollThreshold(float points) { _threshold = points; }
    float getCustomScrollThreshold() const;

    void addEventListener(PageEventCallback callback) { _pageCallback = std::move(callback); }

    // --- protected children ---
    void addProtectedChild(Node* child, int localZOrder = 0, int tag = -1);
    Node* getProtectedChildByTag(int tag) const;
    void removeProtectedChild(Node* child, Cleanup cleanup = Cleanup::Yes);

    // --- page indicator ---
    void setIndicatorEnabled(bool enabled);
    bool isIndicatorEnabled() const { return _indicator != nullptr; }
    // The indicator's centre as a fraction of the view's size.
    void setIndicatorPositionAsAnchorPoint(const Vec2& fraction);
    const Vec2& getIndicatorPositionAsAnchorPoint() const { return _indicatorFraction; }
    // The indicator's centre in the view's points.
    void setIndicatorPosition(const Vec2& position);
    Vec2 getIndicatorPosition() const;
    void setIndicatorSpaceBetweenIndexNodes(float points);
    void setIndicatorIndexNodesScale(float scale);
    void setIndicatorSelectedIndexColor(const Color3B& color);
    void setIndicatorIndexNodesColor(const Color3B& color);
    void setIndicatorIndexNodesOpacity(uint8_t opacity);
    void setIndicatorSelectedIndexOpacity(uint8_t opacity);
    // The mark's picture; without one a disc is drawn.
    void setIndicatorIndexNodesTexture(const std::string& path);
    PageViewIndicator* getIndicator() const { return _indicator; }

    void setContentSize(const Size& size) override;
    // Removing a page as a child is removing the page.
    void removeChild(Node* child, Cleanup cleanup = Cleanup::Yes) override;
    void removeAllChildren(Cleanup cleanup = Cleanup::Yes) override;

protected:
    PageView();
    bool init() override;
    void doLayout() override;
    void handleRelease(Touch* touch) override;
    bool handleWheel(const Vec2& delta) override;

private:
    void layoutPages();
    float pageOffset(int index) const;
    void sendTurning();
    void refreshIndicator();

    std::vector<Widget*> _pages;  // children of the inner container
    // Keeps the listed pages alive: a page removed behind the view's back (removeFromParent)
    // stays valid in getItems() until the view notices at its next layout pass.
    std::vector<RefPtr<Widget>> _retained;
    int _currentPage = 0;
    float _scrollTime = 0.3f;
    float _threshold = 0.0f;
    PageEventCallback _pageCallback;
    // Wheel steps towards the next page not turned yet.
    float _wheelSteps = 0.0f;

    PageViewIndicator* _indicator = nullptr;  // a protected child while enabled
    Vec2 _indicatorFraction = Vec2(0.5f, 0.1f);
    bool _indicatorAtPoint = false;
    Vec2 _indicatorPoint;
    float _indicatorSpacing = 15.0f;
    float _indicatorScale = 1.0f;
    Color3B _indicatorSelectedColor = Color3B(100, 100, 255);
    Color3B _indicatorColor = Color3B(255, 255, 255);
    uint8_t _indicatorOpacity = 255;
    uint8_t _indicatorSelectedOpacity = 255;
    std::string _indicatorTexture;
};

}  // namespace engine::ui
