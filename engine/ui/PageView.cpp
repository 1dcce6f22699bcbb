#include "engine/ui/PageView.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Director.h"
#include "engine/core/Event.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/core/Touch.h"
#include "engine/ui/KeyboardFocus.h"
#include "engine/ui/PageViewIndicator.h"

namespace engine::ui {

PageView* PageView::create() { return initAndAutorelease(new PageView()); }

PageView::PageView() = default;

bool PageView::init() {
    if (!ScrollView::init()) return false;
    ScrollView::setDirection(Direction::Horizontal);
    setBounceEnabled(true);
    setInertiaScrollEnabled(false);
    setScrollBarEnabled(false);
    KeyListener* keys = KeyListener::create();
    keys->onKeyPressed = [this](KeyCode key, Event* event) {
        if (key != KeyCode::Left && key != KeyCode::Right) return;
        if (!isVisibleInTree() || !isEnabled() || !KeyboardFocus::isInTopmostScope(this)) return;
        const int to = _currentPage + (key == KeyCode::Right ? 1 : -1);
        if (to < 0 || to >= int(_pages.size())) return;
        event->stopPropagation();
        scrollToPage(to);
    };
    Director::getInstance()->getEventDispatcher()->addListener(keys, this);
    return true;
}

bool PageView::handleWheel(const Vec2& delta) {
    if (_pages.size() < 2) return false;
    // Right, or down, is towards the next page.
    _wheelSteps += delta.x != 0 ? delta.x : -delta.y;
    // Steps that come while a page turns (a trackpad's fling) go with that turn.
    if (isAutoScrolling() || isDragging()) {
        _wheelSteps = 0;
        return true;
    }
    if (std::fabs(_wheelSteps) < 1.0f) return true;
    const int to = std::clamp(_currentPage + (_wheelSteps > 0 ? 1 : -1), 0, int(_pages.size()) - 1);
    _wheelSteps = 0;
    if (to != _currentPage) scrollToPage(to);
    return true;
}

void PageView::setDirection(Direction) {
    // Pages turn horizontally only.
    ScrollView::setDirection(Direction::Horizontal);
}

void PageView::setContentSize(const Size& size) {
    ScrollView::setContentSize(size);
    layoutPages();
    refreshIndicator();
}

// --- pages ---

void PageView::addPage(Widget* page) { insertPage(page, int(_pages.size())); }

void PageView::insertPage(Widget* page, int index) {
    if (!page || std::find(_pages.begin(), _pages.end(), page) != _pages.end()) return;
    index = std::clamp(index, 0, int(_pages.size()));
    bool hadPages = !_pages.empty();
    getInnerContainer()->addChild(page);
    _pages.insert(_pages.begin() + index, page);
    _retained.insert(_retained.begin() + index, RefPtr<Widget>(page));
    // The page that was showing keeps showing.
    if (hadPages && index <= _currentPage) ++_currentPage;
    layoutPages();
    refreshIndicator();
}

void PageView::removePage(Widget* page) {
    auto it = std::find(_pages.begin(), _pages.end(), page);
    if (it == _pages.end()) return;
    int index = int(it - _pages.begin());
    RefPtr<Widget> keep(page);
    _pages.erase(it);
    _retained.erase(_retained.begin() + index);
    getInnerContainer()->removeChild(page, Cleanup::Yes);
    if (index < _currentPage || _currentPage >= int(_pages.size()))
        _currentPage = std::max(0, _currentPage - 1);
    layoutPages();
    refreshIndicator();
}

void PageView::removePageAtIndex(int index) {
    if (Widget* page = getItem(index)) removePage(page);
}

void PageView::removeAllPages() {
    std::vector<RefPtr<Widget>> pages = std::move(_retained);
    _retained.clear();
    _pages.clear();
    for (auto& p : pages) getInnerContainer()->removeChild(p.get(), Cleanup::Yes);
    _currentPage = 0;
    layoutPages();
    refreshIndicator();
}

Widget* PageView::getItem(int index) const {
    if (index < 0 || index >= int(_pages.size())) return nullptr;
    return _pages[size_t(index)];
}

float PageView::pageOffset(int index) const { return -float(index) * getContentSize().width; }

void PageView::doLayout() {
    ScrollView::doLayout();
    layoutPages();
}

void PageView::layoutPages() {
    // Drop pages that were removed behind the view's back (removeFromParent on a page).
    for (size_t i = _pages.size(); i-- > 0;) {
        if (_pages[i]->getParent() == getInnerContainer()) continue;
        _pages.erase(_pages.begin() + long(i));
        _retained.erase(_retained.begin() + long(i));
        if (int(i) < _currentPage) --_currentPage;
    }
    if (_currentPage >= int(_pages.size())) _currentPage = std::max(0, int(_pages.size()) - 1);
    Size view = getContentSize();
    size_t n = std::max<size_t>(1, _pages.size());
    setInnerContainerSize(Size(view.width * float(n), view.height));
    for (size_t i = 0; i < _pages.size(); ++i) {
        Widget* page = _pages[i];
        Size ps(page->getContentSize().width * std::fabs(page->getScaleX()),
                page->getContentSize().height * std::fabs(page->getScaleY()));
        Vec2 ap = page->getAnchorPoint();
        float slotX = float(i) * view.width;
        page->setPosition(Vec2(slotX + (view.width - ps.width) * 0.5f + ap.x * ps.width,
                               (view.height - ps.height) * 0.5f + ap.y * ps.height));
    }
    if (!isDragging() && !isAutoScrolling())
        setInnerContainerPosition(Vec2(pageOffset(_currentPage), 0.0f));
}

void PageView::removeChild(Node* child, Cleanup cleanup) {
    auto* w = dynamic_cast<Widget*>(child);
    if (w && std::find(_pages.begin(), _pages.end(), w) != _pages.end())
        removePage(w);
    else
        ScrollView::removeChild(child, cleanup);
}

void PageView::removeAllChildren(Cleanup cleanup) {
    removeAllPages();
    ScrollView::removeAllChildren(cleanup);
}

// --- turning ---

void PageView::setCurrentPageIndex(int index) {
    if (_pages.empty()) return;
    _currentPage = std::clamp(index, 0, int(_pages.size()) - 1);
    stopScrolling();
    setInnerContainerPosition(Vec2(pageOffset(_currentPage), 0.0f));
    refreshIndicator();
}

void PageView::scrollToPage(int index) { scrollToPage(index, _scrollTime); }

void PageView::scrollToPage(int index, float seconds) {
    if (_pages.empty()) return;
    _currentPage = std::clamp(index, 0, int(_pages.size()) - 1);
    startAutoScroll(Vec2(pageOffset(_currentPage), 0.0f), seconds);
    refreshIndicator();
    sendTurning();
}

float PageView::getCustomScrollThreshold() const {
    return _threshold > 0.0f ? _threshold : getContentSize().width * 0.25f;
}

void PageView::handleRelease(Touch* touch) {
    bool wasDragging = isDragging();
    Vec2 velocity = wasDragging ? releaseVelocity() : Vec2();
    // The base springs back or starts inertia; page views settle on a page instead.
    ScrollView::handleRelease(touch);
    if (_pages.empty()) return;
    if (!wasDragging) {
        // A tap that stopped a turn half way lets it finish, without a second event.
        Vec2 target(pageOffset(_currentPage), 0.0f);
        if (getInnerContainerPosition() != target) startAutoScroll(target, _scrollTime);
        return;
    }
    stopScrolling();
    float moved = getInnerContainerPosition().x - pageOffset(_currentPage);
    int target = _currentPage;
    bool flick = std::fabs(velocity.x) > kFlickSpeed && std::fabs(moved) > getTouchSlop() &&
                 velocity.x * moved > 0;
    if (moved < -getCustomScrollThreshold() || (flick && moved < 0))
        target = _currentPage + 1;
    else if (moved > getCustomScrollThreshold() || (flick && moved > 0))
        target = _currentPage - 1;
    scrollToPage(target);
}

void PageView::sendTurning() {
    if (!_pageCallback) return;
    RefPtr<PageView> keep(this);
    auto cb = _pageCallback;
    cb(this, EventType::Turning);
}

// --- protected children ---

void PageView::addProtectedChild(Node* child, int localZOrder, int tag) {
    if (!child) return;
    if (tag != -1) child->setTag(tag);
    addChildToSelf(child, localZOrder);
}

Node* PageView::getProtectedChildByTag(int tag) const {
    for (Node* c : getChildren())
        if (!isRendererChild(c) && c->getTag() == tag) return c;
    return nullptr;
}

void PageView::removeProtectedChild(Node* child, Cleanup cleanup) {
    removeChildFromSelf(child, cleanup);
}

// --- indicator ---

void PageView::setIndicatorEnabled(bool enabled) {
    if (enabled == (_indicator != nullptr)) return;
    if (enabled) {
        _indicator = PageViewIndicator::create();
        addRendererChild(_indicator, 10000);
        refreshIndicator();
    } else {
        removeRendererChild(_indicator);
        _indicator = nullptr;
    }
}

void PageView::setIndicatorPositionAsAnchorPoint(const Vec2& fraction) {
    _indicatorFraction = fraction;
    _indicatorAtPoint = false;
    refreshIndicator();
}

void PageView::setIndicatorPosition(const Vec2& position) {
    _indicatorPoint = position;
    _indicatorAtPoint = true;
    refreshIndicator();
}

Vec2 PageView::getIndicatorPosition() const {
    if (_indicatorAtPoint) return _indicatorPoint;
    Size s = getContentSize();
    return Vec2(s.width * _indicatorFraction.x, s.height * _indicatorFraction.y);
}

void PageView::setIndicatorSpaceBetweenIndexNodes(float points) {
    _indicatorSpacing = points;
    refreshIndicator();
}

void PageView::setIndicatorIndexNodesScale(float scale) {
    _indicatorScale = scale;
    refreshIndicator();
}

void PageView::setIndicatorSelectedIndexColor(const Color3B& color) {
    _indicatorSelectedColor = color;
    refreshIndicator();
}

void PageView::setIndicatorIndexNodesColor(const Color3B& color) {
    _indicatorColor = color;
    refreshIndicator();
}

void PageView::setIndicatorIndexNodesOpacity(uint8_t opacity) {
    _indicatorOpacity = opacity;
    refreshIndicator();
}

void PageView::setIndicatorSelectedIndexOpacity(uint8_t opacity) {
    _indicatorSelectedOpacity = opacity;
    refreshIndicator();
}

void PageView::setIndicatorIndexNodesTexture(const std::string& path) {
    _indicatorTexture = path;
    refreshIndicator();
}

void PageView::refreshIndicator() {
    if (!_indicator) return;
    PageViewIndicator::Style style;
    style.spacing = _indicatorSpacing;
    style.scale = _indicatorScale;
    style.selectedColor = _indicatorSelectedColor;
    style.color = _indicatorColor;
    style.opacity = _indicatorOpacity;
    style.selectedOpacity = _indicatorSelectedOpacity;
    style.texture = _indicatorTexture;
    _indicator->show(int(_pages.size()), _currentPage, style);
    _indicator->setPosition(getIndicatorPosition());
}

}  // namespace engine::ui
