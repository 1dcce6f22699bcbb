#include "engine/ui/KeyboardFocus.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Director.h"
#include "engine/core/Event.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/core/Node.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Scene.h"
#include "engine/render/DrawNode.h"
#include "engine/ui/Button.h"
#include "engine/ui/PageView.h"
#include "engine/ui/ScrollView.h"

namespace engine::ui {

namespace {

bool isInside(const Node* node, const Node* ancestor) {
    for (const Node* n = node; n; n = n->getParent())
        if (n == ancestor) return true;
    return false;
}

// Draws the ring around the focused widget as it stands at each frame (dialogs scale in, lists
// scroll), and nothing once it cannot take the focus any more.
class FocusRing : public DrawNode {
public:
    static FocusRing* create() { return initAndAutorelease(new FocusRing()); }
    void draw(Renderer& renderer, const Transform& worldTransform) override;
};

struct State {
    std::vector<WeakRef<Node>> scopes;
    WeakRef<Widget> focused;
    WeakRef<FocusRing> ring;
    // Enter or Space pressed on the focused widget, waiting for its release.
    KeyCode pressedKey = KeyCode::Unknown;
    RefPtr<KeyListener> keys;
    RefPtr<TouchListener> touches;
};

State& state() {
    static State* s = new State();
    return *s;
}

// A list that scrolls up and down: its buttons take the focus even while scrolled out of it, and
// the list scrolls to the focused one.
ScrollView* asScrollingList(Node* node) {
    auto* view = dynamic_cast<ScrollView*>(node);
    if (!view || dynamic_cast<PageView*>(view)) return nullptr;
    const auto d = view->getDirection();
    return d == ScrollView::Direction::Vertical || d == ScrollView::Direction::Both ? view
                                                                                    : nullptr;
}

// Inside every clipping ancestor but the scrolling lists, which scroll to show it.
bool insideClips(const Widget* w, const Vec2& worldPoint) {
    for (Node* n = w->getParent(); n; n = n->getParent()) {
        auto* clip = dynamic_cast<Widget*>(n);
        if (!clip || !clip->isClippingEnabled() || asScrollingList(clip)) continue;
        if (!clip->getWorldBoundingBox().containsPoint(worldPoint)) return false;
    }
    return true;
}

bool canTakeFocus(Widget* w, const Node* scope, const Rect& visible) {
    if (!dynamic_cast<Button*>(w)) return false;
    if (!w->isRunning() || !w->isVisibleInTree() || !w->isEnabled() || !w->isTouchEnabled())
        return false;
    for (Node* n = w->getParent(); n && n != scope; n = n->getParent())
        if (auto* parent = dynamic_cast<Widget*>(n); parent && !parent->isEnabled()) return false;
    const Rect box = w->getWorldBoundingBox();
    const Vec2 middle(box.getMidX(), box.getMidY());
    if (box.size.width <= 0 || box.size.height <= 0 || !insideClips(w, middle)) return false;
    // A button in a scrolling list counts where its list shows; any other where it is.
    for (Node* n = w->getParent(); n; n = n->getParent())
        if (ScrollView* list = asScrollingList(n)) {
            const Rect shown = list->getWorldBoundingBox();
            return visible.containsPoint(Vec2(shown.getMidX(), shown.getMidY()));
        }
    return visible.containsPoint(middle);
}

// One entry of the reading order: a button, or a scrolling list's buttons as one block where the
// list stands.
struct Item {
    Rect box;
    std::vector<Widget*> widgets;
};

// Reading order: rows from the top (entries whose middles lie within half the lower one's height
// share a row), each row from the left.
std::vector<Widget*> inReadingOrder(std::vector<Item> items) {
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        return a.box.getMidY() > b.box.getMidY();
    });
    for (size_t i = 0; i < items.size();) {
        size_t end = i + 1;
        while (end < items.size() &&
               std::fabs(items[end].box.getMidY() - items[i].box.getMidY()) <
                   std::min(items[end].box.size.height, items[i].box.size.height) * 0.5f)
            ++end;
        std::stable_sort(
            items.begin() + long(i), items.begin() + long(end),
            [](const Item& a, const Item& b) { return a.box.getMidX() < b.box.getMidX(); });
        i = end;
    }
    std::vector<Widget*> ordered;
    for (const Item& item : items)
        ordered.insert(ordered.end(), item.widgets.begin(), item.widgets.end());
    return ordered;
}

void collect(Node* node, const Node* scope, const Rect& visible, std::vector<Item>& out) {
    if (!node->isVisible()) return;
    if (auto* w = dynamic_cast<Widget*>(node); w && canTakeFocus(w, scope, visible))
        out.push_back({w->getWorldBoundingBox(), {w}});
    if (ScrollView* list = node != scope ? asScrollingList(node) : nullptr) {
        std::vector<Item> inside;
        for (Node* child : list->getInnerContainer()->getChildren())
            collect(child, scope, visible, inside);
        if (!inside.empty()) out.push_back({list->getWorldBoundingBox(), inReadingOrder(inside)});
        return;
    }
    for (Node* child : node->getChildren()) collect(child, scope, visible, out);
}

// The drawing ranks say which scope is on top: refreshed by a pass of their own, except while the
// frame is being drawn (the ring draws last, when every other node has its rank of this frame).
enum class Ranks { Refresh, AsDrawn };

Node* findTopmostScope(Ranks ranks) {
    Scene* scene = Director::getInstance()->getRunningScene();
    if (!scene) return nullptr;
    if (ranks == Ranks::Refresh) VisitPass(nullptr).run(*scene);
    Node* top = nullptr;
    for (const WeakRef<Node>& s : state().scopes) {
        Node* n = s.get();
        if (!n || !n->isRunning() || !n->isVisibleInTree() || !isInside(n, scene)) continue;
        if (!top || n->getDrawOrder() > top->getDrawOrder()) top = n;
    }
    return top ? top : scene;
}

bool isFocusable(Widget* w, Ranks ranks = Ranks::Refresh) {
    if (!w) return false;
    Node* scope = findTopmostScope(ranks);
    return scope && isInside(w, scope) &&
           canTakeFocus(w, scope, Director::getInstance()->getVisibleRect());
}

void FocusRing::draw(Renderer& renderer, const Transform& worldTransform) {
    clear();
    Widget* w = state().focused.get();
    if (w && isFocusable(w, Ranks::AsDrawn)) {
        // The ring's node sits at the scene's origin unscaled: its points are world points.
        const Rect box = w->getWorldBoundingBox();
        const float grow = 3;
        const Vec2 a(box.getMinX() - grow, box.getMinY() - grow);
        const Vec2 b(box.getMaxX() + grow, box.getMaxY() + grow);
        const std::vector<Vec2> rect = {a, Vec2(b.x, a.y), b, Vec2(a.x, b.y)};
        // A light ring on a dark one: seen on light panels and on dark backdrops alike.
        drawPolygon(rect, Color4F(0, 0, 0, 0), 4, Color4F(0.05f, 0.1f, 0.2f, 0.85f));
        drawPolygon(rect, Color4F(0, 0, 0, 0), 2, Color4F(1.0f, 0.8f, 0.1f, 1.0f));
    }
    DrawNode::draw(renderer, worldTransform);
}

void showRing() {
    Scene* scene = Director::getInstance()->getRunningScene();
    if (!scene) return;
    FocusRing* ring = state().ring.get();
    if (ring && ring->getParent() == scene) return;
    if (ring) ring->removeFromParent();
    ring = FocusRing::create();
    ring->setName("keyboardFocusRing");
    ring->setGlobalZOrder(1.0e9f);
    scene->addChild(ring, 1 << 30);
    state().ring = ring;
}

}  // namespace

void KeyboardFocus::setScope(Node* node, bool scope) {
    if (!node) return;
    auto& scopes = state().scopes;
    scopes.erase(
        std::remove_if(scopes.begin(), scopes.end(),
                       [node](const WeakRef<Node>& s) { return !s.get() || s.get() == node; }),
        scopes.end());
    if (scope) scopes.emplace_back(node);
}

Node* KeyboardFocus::topmostScope() { return findTopmostScope(Ranks::Refresh); }

bool KeyboardFocus::isInTopmostScope(const Node* node) {
    Node* scope = topmostScope();
    return scope && isInside(node, scope);
}

std::vector<Widget*> KeyboardFocus::focusableWidgets() {
    Node* scope = topmostScope();
    if (!scope) return {};
    std::vector<Item> items;
    collect(scope, scope, Director::getInstance()->getVisibleRect(), items);
    return inReadingOrder(std::move(items));
}

Widget* KeyboardFocus::focused() {
    Widget* w = state().focused.get();
    return isFocusable(w) ? w : nullptr;
}

void KeyboardFocus::focusNext(bool backwards) {
    const std::vector<Widget*> widgets = focusableWidgets();
    if (widgets.empty()) {
        clear();
        return;
    }
    const auto at = std::find(widgets.begin(), widgets.end(), focused());
    long index;
    if (at == widgets.end()) {
        index = backwards ? long(widgets.size()) - 1 : 0;
    } else {
        const long n = long(widgets.size());
        index = (long(at - widgets.begin()) + (backwards ? n - 1 : 1)) % n;
    }
    Widget* next = widgets[size_t(index)];
    state().focused = next;
    state().pressedKey = KeyCode::Unknown;
    // The lists around it scroll to show it, the innermost first.
    for (Node* n = next->getParent(); n; n = n->getParent())
        if (ScrollView* list = asScrollingList(n)) list->scrollToShow(next);
    showRing();
}

void KeyboardFocus::clear() {
    state().focused.reset();
    state().pressedKey = KeyCode::Unknown;
}

void KeyboardFocus::install() {
    State& s = state();
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    if (!s.keys || !s.keys->isRegistered()) {
        s.keys = KeyListener::create();
        s.keys->onKeyPressed = [](KeyCode key, Event* event) {
            State& st = state();
            if (key == KeyCode::Tab || key == KeyCode::BackTab) {
                KeyboardFocus::focusNext(key == KeyCode::BackTab);
                event->stopPropagation();
            } else if ((key == KeyCode::Enter || key == KeyCode::Space) &&
                       KeyboardFocus::focused()) {
                st.pressedKey = key;
                event->stopPropagation();
            }
        };
        s.keys->onKeyReleased = [](KeyCode key, Event* event) {
            State& st = state();
            if (key == KeyCode::Tab || key == KeyCode::BackTab) {
                event->stopPropagation();
                return;
            }
            if (key != KeyCode::Enter && key != KeyCode::Space) return;
            if (st.pressedKey != key) return;
            st.pressedKey = KeyCode::Unknown;
            event->stopPropagation();
            if (Widget* w = KeyboardFocus::focused()) w->activate();
        };
        // After every screen's own listeners: a screen that takes a key keeps it.
        dispatcher->addListenerWithFixedPriority(s.keys.get(), 1);
    }
    if (!s.touches || !s.touches->isRegistered()) {
        s.touches = TouchListener::create();
        s.touches->onTouchBegan = [](Touch*, Event*) {
            KeyboardFocus::clear();
            return false;
        };
        dispatcher->addListenerWithFixedPriority(s.touches.get(), -1);
    }
}

}  // namespace engine::ui
