// The layout check. It walks the running scene in drawing order and takes four kinds of element
// from it: buttons (link bubbles among them), text fields, labels, and other widgets that take
// touches. Then, for the screen a person sees:
//
// - outside: a button, bubble, text field or label lies partly or wholly outside the visible
//   area, or partly outside the scroll view (or other clipping node) around it. One wholly inside
//   the scroll view's hidden part (a page not turned to, a row scrolled away) is not on the screen
//   and is not checked at all.
// - overlap: two of them overlap by more than a point each way, neither holding the other and
//   the pair not on the list of intended overlaps below.
// - box: a label is wider than the button, picture or panel holding it (a picture's rounded ends
//   take a small inset).
// - target: a button, bubble, text field or touch widget is smaller than 24 x 24 design points.
// - contrast: a label's colour against the frame's pixels under it is below 4.5 : 1, or 3 : 1
//   for large text (18 points, or 14 points bold).
//
// What covers the rest of the screen (a dialog, the open drawer, a tutorial, the description
// card, a link's preview card) is checked with what lies above it, and what it covers is not.
// The closed drawer waits off screen by design and is skipped; so are the host's own nodes (on a
// phone the system draws its toasts, alerts and sheets), and a screen a host modal covers is not
// checked.

#include "support/LayoutCheck.h"

#include "support/AppHarness.h"

#include "dialogs/BaseDialog.h"
#include "scenes/AppScreen.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/render/ClippingNode.h"
#include "engine/render/Image.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/Layout.h"
#include "engine/ui/PageView.h"
#include "engine/ui/PageViewIndicator.h"
#include "engine/ui/TextField.h"
#include "host/desktop/DesktopHost.h"
#include "host/desktop/DesktopOverlay.h"
#include "widgets/Bubble.h"
#include "widgets/NavigationDrawer.h"
#include "widgets/SearchBox.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

namespace quorb::testing {

namespace {

constexpr float kMinTarget = 24;
// Less than this much in a direction is touching, not overlapping or sticking out.
constexpr float kTolerance = 1;
constexpr double kSmallTextContrast = 4.5;
constexpr double kLargeTextContrast = 3.0;
// Controls (a picture that does something) against what lies around them.
constexpr double kControlContrast = 3.0;
constexpr float kMinTextPoints = 6;
constexpr float kPanelMargin = 3;
constexpr float kCentring = 8;

enum class Kind { Button, Bubble, TextField, Label, TouchWidget, Dot };

const char* kindName(Kind kind) {
    switch (kind) {
        case Kind::Button:
            return "button";
        case Kind::Bubble:
            return "bubble";
        case Kind::TextField:
            return "text field";
        case Kind::Label:
            return "label";
        case Kind::TouchWidget:
            return "touch area";
        case Kind::Dot:
            return "page dot";
    }
    return "";
}

struct Element {
    engine::Node* node = nullptr;
    Kind kind = Kind::Label;
    engine::Rect rect;
    // The clipping rectangle around it, when there is one, and the node that clips.
    bool clipped = false;
    engine::Rect clip;
    engine::Node* clipper = nullptr;
};

// The world rectangle of a node-space rectangle (the box around its four corners).
engine::Rect worldRect(const engine::Node* node, const engine::Rect& local) {
    const engine::Vec2 corners[] = {
        node->convertToWorldSpace(local.origin),
        node->convertToWorldSpace(engine::Vec2(local.getMaxX(), local.getMinY())),
        node->convertToWorldSpace(engine::Vec2(local.getMinX(), local.getMaxY())),
        node->convertToWorldSpace(engine::Vec2(local.getMaxX(), local.getMaxY()))};
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const engine::Vec2& c : corners) {
        minX = std::min(minX, c.x), maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y), maxY = std::max(maxY, c.y);
    }
    return engine::Rect(minX, minY, maxX - minX, maxY - minY);
}

// A node's content rectangle in the world, as it stands unturned: a turned node (the plus mark
// turned into a close mark) keeps the square it takes touches in, not the box around its corners.
engine::Rect contentRect(const engine::Node* node) {
    const engine::Size size = node->getContentSize();
    const engine::Vec2 centre =
        node->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2));
    const engine::Vec2 origin = node->convertToWorldSpace(engine::Vec2(0, 0));
    const engine::Vec2 x = node->convertToWorldSpace(engine::Vec2(1, 0)) - origin;
    const engine::Vec2 y = node->convertToWorldSpace(engine::Vec2(0, 1)) - origin;
    const float w = size.width * std::hypot(x.x, x.y), h = size.height * std::hypot(y.x, y.y);
    return engine::Rect(centre.x - w / 2, centre.y - h / 2, w, h);
}

engine::Rect intersection(const engine::Rect& a, const engine::Rect& b) {
    const float minX = std::max(a.getMinX(), b.getMinX()),
                maxX = std::min(a.getMaxX(), b.getMaxX());
    const float minY = std::max(a.getMinY(), b.getMinY()),
                maxY = std::min(a.getMaxY(), b.getMaxY());
    return engine::Rect(minX, minY, std::max(0.0f, maxX - minX), std::max(0.0f, maxY - minY));
}

// Whether `inner` lies in `outer`, allowing `slack` on each side.
bool inside(const engine::Rect& inner, const engine::Rect& outer, float slack = kTolerance) {
    return inner.getMinX() >= outer.getMinX() - slack &&
           inner.getMaxX() <= outer.getMaxX() + slack &&
           inner.getMinY() >= outer.getMinY() - slack && inner.getMaxY() <= outer.getMaxY() + slack;
}

bool isAncestor(const engine::Node* ancestor, const engine::Node* node) {
    for (const engine::Node* n = node ? node->getParent() : nullptr; n; n = n->getParent())
        if (n == ancestor) return true;
    return false;
}

template <typename T>
T* ancestorOf(const engine::Node* node) {
    for (engine::Node* n = node ? node->getParent() : nullptr; n; n = n->getParent())
        if (auto* found = dynamic_cast<T*>(n)) return found;
    return nullptr;
}

bool hasAncestorNamed(const engine::Node* node, const std::string& name) {
    for (const engine::Node* n = node; n; n = n->getParent())
        if (n->getName() == name) return true;
    return false;
}

std::string rounded(float v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", double(v));
    return buffer;
}

std::string describeRect(const engine::Rect& r) {
    return rounded(r.getMinX()) + ".." + rounded(r.getMaxX()) + " x " + rounded(r.getMinY()) +
           ".." + rounded(r.getMaxY());
}

// A node as a person could find it: the names on its path from the scene (the last four), and a
// label's or a button's text.
std::string describe(const engine::Node* node) {
    std::vector<std::string> names;
    for (const engine::Node* n = node; n && !dynamic_cast<const engine::Scene*>(n);
         n = n->getParent())
        if (!n->getName().empty()) names.push_back(n->getName());
    if (names.size() > 4) names.resize(4);
    std::string path;
    for (auto it = names.rbegin(); it != names.rend(); ++it)
        path += (path.empty() ? "" : "/") + *it;
    std::string text;
    if (auto* label = dynamic_cast<const engine::Label*>(node))
        text = label->getString();
    else if (auto* button = dynamic_cast<const engine::ui::Button*>(node))
        text = button->getTitleText();
    if (text.size() > 40) text = text.substr(0, 37) + "...";
    if (!text.empty()) path += (path.empty() ? "" : " ") + ("\"" + text + "\"");
    return path.empty() ? "(unnamed)" : path;
}

// --- what covers the screen ---

// The nodes that cover what was drawn before them. Dialogs cover the scene; the others are the
// app's own full or part covers: the first-run tutorials, the description card and the preview
// card of a held link bubble (the search box's "holder").
bool covers(const engine::Node* node) {
    if (dynamic_cast<const BaseDialog*>(node)) return true;
    // A dialog of its own kind (the type picker) opened on the screen's layer.
    if (node->getLocalZOrder() >= kDialogZOrder &&
        dynamic_cast<const AppScreen*>(node->getParent()) &&
        !dynamic_cast<const NavigationDrawer*>(node))
        return true;
    if (auto* drawer = dynamic_cast<const NavigationDrawer*>(node)) return drawer->isOpen;
    const std::string& name = node->getName();
    if (name == "tutContainer" || name == "tutContainer2" || name == "descBox") return true;
    return name == "holder" && dynamic_cast<const SearchBox*>(node->getParent());
}

// Subtrees that are not on the screen though visible: the closed drawer waits left of the
// visible area.
bool offScreenByDesign(const engine::Node* node) {
    auto* drawer = dynamic_cast<const NavigationDrawer*>(node);
    return drawer && !drawer->isOpen;
}

// --- intended overlaps ---

// Pairs that overlap by design. Each entry: what the two are, and why.
bool intendedOverlap(const Element& a, const Element& b) {
    auto either = [&](auto&& test) { return test(a, b) || test(b, a); };
    // The search field takes touches on the whole logo in the ring's middle; the ring's bubbles
    // sit around it and their corners reach into the logo's square.
    if (either([](const Element& x, const Element& y) {
            return x.kind == Kind::TextField &&
                   dynamic_cast<const SearchBox*>(ancestorOf<SearchBox>(x.node)) &&
                   y.kind == Kind::Bubble;
        }))
        return true;
    // A field's hint lies over the field until something is typed.
    if (either([](const Element& x, const Element& y) {
            return x.kind == Kind::Label && x.node->getName() == "placeholder" &&
                   y.kind == Kind::TextField && x.node->getParent() == y.node->getParent();
        }))
        return true;
    return false;
}

// --- panels ---

// A panel: a page of a page view, a dialog's panel, a scroll view, or a layout with a background
// of its own that is not one of the full-screen layers a screen stands on.
bool isPanel(const engine::Node* node, const engine::Rect& visible) {
    auto* layout = dynamic_cast<const engine::ui::Layout*>(node);
    if (!layout) return false;
    if (dynamic_cast<const engine::ui::PageView*>(node->getParent() ? node->getParent()->getParent()
                                                                    : nullptr))
        return true;
    if (node->getName() == "panel" && ancestorOf<BaseDialog>(node)) return true;
    if (layout->isClippingEnabled()) return true;
    const engine::Rect r = contentRect(node);
    if (r.size.width >= visible.size.width - 1 && r.size.height >= visible.size.height - 1)
        return false;
    return layout->getBackGroundColorType() != engine::ui::Layout::BackGroundColorType::None ||
           !layout->getBackGroundImagePath().empty();
}

engine::Node* panelOf(const engine::Node* node, const engine::Rect& visible) {
    for (engine::Node* n = node->getParent(); n; n = n->getParent())
        if (isPanel(n, visible)) return n;
    return nullptr;
}

// --- the box a label sits in ---

// The box a label must fit in, and the inset its rounded ends take; none for a free label. A
// text field's text lies in the field's own touch area, or, in the search box, in the white pill
// of the logo (a part of the logo picture: x 12..88 and y 35..65 of its 100 x 100).
bool boxOf(const engine::Node* label, engine::Rect& box, float& inset, std::string& name) {
    for (engine::Node* n = label->getParent(); n; n = n->getParent()) {
        if (auto* field = dynamic_cast<engine::ui::TextField*>(n)) {
            if (auto* logo = dynamic_cast<engine::Sprite*>(field->getParent());
                logo && dynamic_cast<SearchBox*>(logo->getParent())) {
                const engine::Size s = logo->getContentSize();
                box = worldRect(logo, engine::Rect(s.width * 0.12f, s.height * 0.35f,
                                                   s.width * 0.76f, s.height * 0.30f));
                inset = box.size.height * 0.25f;
                name = "the search pill";
                return true;
            }
            continue;
        }
        if (dynamic_cast<engine::ui::EditBox*>(n)) {
            box = contentRect(n);
            inset = 0;
            name = describe(n);
            return true;
        }
        if (dynamic_cast<engine::ui::Button*>(n) || dynamic_cast<engine::Sprite*>(n)) {
            if (n->getContentSize().width <= 0) continue;
            box = contentRect(n);
            // The rounded ends of a pill or a button's picture; a button of text alone has none.
            auto* button = dynamic_cast<engine::ui::Button*>(n);
            inset =
                button && !button->hasNormalTexture() ? 0 : std::min(3.0f, box.size.height * 0.2f);
            name = describe(n);
            return true;
        }
        if (auto* layout = dynamic_cast<engine::ui::Layout*>(n)) {
            if (layout->isClippingEnabled() ||
                layout->getBackGroundColorType() != engine::ui::Layout::BackGroundColorType::None ||
                !layout->getBackGroundImagePath().empty()) {
                box = contentRect(n);
                inset = 0;
                name = describe(n);
                return true;
            }
        }
    }
    return false;
}

// --- contrast ---

double channel(uint8_t c) {
    const double v = c / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double luminance(uint8_t r, uint8_t g, uint8_t b) {
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
}

double contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

// The text's contrast against the frame under it: the glyphs' colour (blended by its opacity
// over each pixel) against every pixel of its box; the pixels that are glyphs match it, the rest
// is the background. Three quarters of the way up the sorted contrasts is the background's own
// unless the glyphs cover more than a quarter of the box, which text does not.
double labelContrast(const engine::Label* label, const engine::Rect& rect,
                     const engine::Image& frame, AppHarness& app) {
    const engine::Color3B& tint = label->getDisplayedColor();
    const engine::Color4B text = label->getTextColor();
    const double alpha = text.a / 255.0 * label->getDisplayedOpacity() / 255.0;
    const double tr = text.r * tint.r / 255.0, tg = text.g * tint.g / 255.0,
                 tb = text.b * tint.b / 255.0;
    const float scale = app.director()->getResolutionScale();
    std::vector<double> ratios;
    const float step = 1.0f / scale;
    for (float y = rect.getMinY() + step / 2; y < rect.getMaxY(); y += step) {
        for (float x = rect.getMinX() + step / 2; x < rect.getMaxX(); x += step) {
            const engine::Vec2 at(x, y);
            const uint32_t p = app.pixel(frame, at);
            const uint8_t r = uint8_t(p >> 24), g = uint8_t(p >> 16), b = uint8_t(p >> 8);
            const auto blend = [alpha](double t, uint8_t under) {
                return uint8_t(std::lround(t * alpha + under * (1 - alpha)));
            };
            ratios.push_back(
                contrast(luminance(blend(tr, r), blend(tg, g), blend(tb, b)), luminance(r, g, b)));
        }
    }
    if (ratios.empty()) return 21;
    std::sort(ratios.begin(), ratios.end());
    return ratios[ratios.size() * 3 / 4];
}

double pixelLuminance(uint32_t p) {
    return luminance(uint8_t(p >> 24), uint8_t(p >> 16), uint8_t(p >> 8));
}

// A control's contrast: its most distinct pixels against the median of a ring two points wide
// around it.
double controlContrast(const engine::Rect& rect, const engine::Rect& visible,
                       const engine::Image& frame, AppHarness& app) {
    const float step = 1.0f / app.director()->getResolutionScale();
    std::vector<double> around, in;
    const engine::Rect outer(rect.getMinX() - 2, rect.getMinY() - 2, rect.size.width + 4,
                             rect.size.height + 4);
    for (float y = outer.getMinY() + step / 2; y < outer.getMaxY(); y += step)
        for (float x = outer.getMinX() + step / 2; x < outer.getMaxX(); x += step) {
            const engine::Vec2 at(x, y);
            if (!visible.containsPoint(at)) continue;
            const double l = pixelLuminance(app.pixel(frame, at));
            (rect.containsPoint(at) ? in : around).push_back(l);
        }
    if (around.empty() || in.empty()) return 21;
    std::nth_element(around.begin(), around.begin() + long(around.size() / 2), around.end());
    const double background = around[around.size() / 2];
    std::vector<double> ratios;
    for (double l : in) ratios.push_back(contrast(l, background));
    std::sort(ratios.begin(), ratios.end());
    return ratios[ratios.size() * 95 / 100];
}

bool isLargeText(const engine::Label* label) {
    const engine::Vec2 a = label->convertToWorldSpace(engine::Vec2(0, 0));
    const engine::Vec2 b = label->convertToWorldSpace(engine::Vec2(0, 1));
    const float points = label->getFontSize() * std::hypot(b.x - a.x, b.y - a.y);
    std::string font = label->getFontFile();
    std::transform(font.begin(), font.end(), font.begin(), ::tolower);
    const bool bold = label->isBold() || font.find("bold") != std::string::npos;
    return points >= 18 || (bold && points >= 14);
}

// --- the walk ---

struct Walk {
    engine::Rect visible;
    std::vector<Element> elements;
    // Every picture, with the number of elements taken before it.
    std::vector<std::pair<engine::Sprite*, size_t>> pictures;
    // The index in `elements` from which the topmost cover on, and that cover.
    size_t coverStart = 0;
    engine::Node* cover = nullptr;
    bool hostModal = false;

    void visit(engine::Node* node, bool clipped, engine::Rect clip, engine::Node* clipper,
               bool isScene) {
        if (!node->isVisible() || offScreenByDesign(node)) return;
        if (isScene && node->getLocalZOrder() >= DesktopOverlay::kZOrder) return;
        if (covers(node)) coverStart = elements.size(), cover = node;

        take(node, clipped, clip, clipper);
        if (auto* sprite = dynamic_cast<engine::Sprite*>(node);
            sprite && sprite->getTexture() && sprite->getDisplayedOpacity() > 0)
            pictures.emplace_back(sprite, elements.size());

        // What the node clips its children to.
        if (auto* layout = dynamic_cast<engine::ui::Layout*>(node);
            layout && layout->isClippingEnabled()) {
            const engine::Rect own = contentRect(node);
            clip = clipped ? intersection(clip, own) : own;
            clipped = true;
            clipper = node;
        } else if (auto* clipping = dynamic_cast<engine::ClippingNode*>(node);
                   clipping && !clipping->isInverted() && clipping->getStencil()) {
            const engine::Rect own = worldRect(clipping, clipping->getStencil()->getBoundingBox());
            clip = clipped ? intersection(clip, own) : own;
            clipped = true;
            clipper = node;
        }
        for (engine::Node* child : node->getChildren()) visit(child, clipped, clip, clipper, false);
    }

    void take(engine::Node* node, bool clipped, const engine::Rect& clip, engine::Node* clipper) {
        Element e;
        e.node = node;
        e.clipped = clipped;
        e.clip = clip;
        e.clipper = clipper;
        if (auto* label = dynamic_cast<engine::Label*>(node)) {
            const std::string& s = label->getString();
            if (std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c); }))
                return;
            if (label->getDisplayedOpacity() == 0 || label->getTextColor().a == 0) return;
            // A text field's placeholder blinks for a name; it is not text to read.
            if (auto* field = dynamic_cast<engine::ui::TextField*>(node->getParent());
                field && field->getString().empty())
                return;
            e.kind = Kind::Label;
            e.rect = contentRect(node);
        } else if (auto* field = dynamic_cast<engine::ui::TextField*>(node)) {
            e.kind = Kind::TextField;
            e.rect = contentRect(node);
            if (field->isTouchAreaEnabled()) {
                const engine::Size t = field->getTouchSize();
                const engine::Size s = node->getContentSize();
                e.rect =
                    worldRect(node, engine::Rect((s.width - t.width) / 2, (s.height - t.height) / 2,
                                                 t.width, t.height));
            }
        } else if (dynamic_cast<engine::ui::EditBox*>(node)) {
            e.kind = Kind::TextField;
            e.rect = contentRect(node);
        } else if (auto* button = dynamic_cast<engine::ui::Button*>(node)) {
            if (node->getDisplayedOpacity() == 0 && !button->isTouchEnabled()) return;
            e.kind = dynamic_cast<Bubble*>(node) ? Kind::Bubble : Kind::Button;
            e.rect = contentRect(node);
        } else if (auto* widget = dynamic_cast<engine::ui::Widget*>(node);
                   widget && widget->isTouchEnabled()) {
            e.rect = contentRect(node);
            // A layer that takes every touch (a dialog's or a tutorial's shade) is no target.
            if (e.rect.size.width * e.rect.size.height >
                0.9f * visible.size.width * visible.size.height)
                return;
            e.kind = Kind::TouchWidget;
        } else if (dynamic_cast<engine::ui::PageViewIndicator*>(node->getParent()) &&
                   dynamic_cast<engine::Sprite*>(node)) {
            e.kind = Kind::Dot;
            e.rect = contentRect(node);
        } else {
            return;
        }
        elements.push_back(e);
    }
};

}  // namespace

std::string LayoutFault::text() const {
    return screen + " at " + shape + ": " + rule + ": " + nodes +
           (detail.empty() ? "" : " (" + detail + ")");
}

std::vector<LayoutFault> checkLayout(AppHarness& app, const std::string& screen,
                                     PictureSizes* pictures, const PictureSizes* reference) {
    for (const char* modal : {"hostAlert", "hostChooser", "hostShareSheet", "hostColourChooser"})
        if (app.host().overlay().find(modal)) return {};
    engine::Director* director = app.director();
    engine::Scene* scene = director->getRunningScene();
    if (!scene) return {};

    const engine::Size frameSize = director->getFrameSize();
    const std::string shape =
        std::to_string(int(frameSize.width)) + "x" + std::to_string(int(frameSize.height));
    Walk walk;
    walk.visible = engine::Rect(director->getVisibleOrigin(), director->getVisibleSize());
    for (engine::Node* child : scene->getChildren()) walk.visit(child, false, {}, nullptr, true);
    std::vector<Element> shown(walk.elements.begin() + long(walk.coverStart), walk.elements.end());

    std::vector<LayoutFault> faults;
    auto fault = [&](const std::string& rule, const std::string& nodes, const std::string& detail) {
        faults.push_back({screen, shape, rule, nodes, detail});
    };

    // A picture's own size in points is the same on every frame: the resource folders give the
    // same points at every content scale, and so must pictures made at run time.
    std::map<std::string, int> seen;
    for (const auto& [sprite, before] : walk.pictures) {
        if (before < walk.coverStart) continue;
        const std::string path = describe(sprite);
        const std::string key = screen + " " + path + " #" + std::to_string(seen[path]++);
        const engine::Size size = sprite->getTexture()->getContentSize();
        if (pictures) (*pictures)[key] = size;
        if (!reference) continue;
        auto it = reference->find(key);
        // A few points of a stretched picture round to whole pixels differently.
        if (it == reference->end() || it->second.width < 8) continue;
        const float ratio = size.width / it->second.width;
        if (std::fabs(ratio - 1) > 0.05f)
            fault("picture size", "picture " + path,
                  rounded(size.width) + " x " + rounded(size.height) + " points, " +
                      rounded(it->second.width) + " x " + rounded(it->second.height) + " at 3:2");
    }

    // Scrolled out of its clipping view: not on the screen.
    std::erase_if(shown, [](const Element& e) {
        if (!e.clipped) return false;
        const engine::Rect in = intersection(e.rect, e.clip);
        return in.size.width <= kTolerance || in.size.height <= kTolerance;
    });

    for (const Element& e : shown) {
        const std::string what = std::string(kindName(e.kind)) + " " + describe(e.node);
        if (e.kind != Kind::TouchWidget) {
            if (e.clipped && !inside(e.rect, e.clip))
                fault("outside", what + " cut by " + describe(e.clipper),
                      describeRect(e.rect) + " in " + describeRect(e.clip));
            const engine::Rect drawn = e.clipped ? intersection(e.rect, e.clip) : e.rect;
            if (!inside(drawn, walk.visible))
                fault("outside", what + " outside the visible area",
                      describeRect(drawn) + " in " + describeRect(walk.visible));
        }
        if (e.kind != Kind::Label && e.kind != Kind::Dot &&
            (e.rect.size.width < kMinTarget - 0.01f || e.rect.size.height < kMinTarget - 0.01f))
            fault("target", what + " smaller than 24 x 24",
                  rounded(e.rect.size.width) + " x " + rounded(e.rect.size.height));
        // What sits on a panel stays on it (a scrolled list's rows are the scroll view's).
        if (e.kind != Kind::TouchWidget && e.kind != Kind::Dot)
            if (engine::Node* panel = panelOf(e.node, walk.visible);
                panel && panel != e.clipper && !isAncestor(panel, e.clipper) &&
                !inside(e.rect, contentRect(panel)))
                fault("panel", what + " outside its panel " + describe(panel),
                      describeRect(e.rect) + " in " + describeRect(contentRect(panel)));
        if (e.kind == Kind::Label) {
            auto* label = static_cast<engine::Label*>(e.node);
            const engine::Vec2 a = label->convertToWorldSpace(engine::Vec2(0, 0));
            const engine::Vec2 b = label->convertToWorldSpace(engine::Vec2(0, 1));
            const float points = label->getFontSize() * std::hypot(b.x - a.x, b.y - a.y);
            if (points < kMinTextPoints)
                fault("small text", what,
                      rounded(points) + " points, needs " + rounded(kMinTextPoints));
        }
    }

    // A dialog's panel keeps clear of the visible area's edges.
    for (const Element& e : shown)
        if (auto* dialog = ancestorOf<BaseDialog>(e.node)) {
            if (engine::Node* panel = dialog->getChildByName("panel")) {
                const engine::Rect r = contentRect(panel);
                const engine::Rect& v = walk.visible;
                const float margin =
                    std::min({r.getMinX() - v.getMinX(), v.getMaxX() - r.getMaxX(),
                              r.getMinY() - v.getMinY(), v.getMaxY() - r.getMaxY()});
                if (margin < kPanelMargin - 0.01f)
                    fault("panel",
                          "dialog panel " + describe(panel) + " meets the visible area's edge",
                          describeRect(r) + " in " + describeRect(v));
            }
            break;
        }

    // What a panel holds is centred in it: the margins left and right of its contents differ by
    // little.
    {
        struct Held {
            engine::Node* panel;
            engine::Rect content;
            int count;
            bool controls;
        };
        std::vector<Held> panels;
        // The elements and the pictures (a page's illustrations are pictures).
        std::vector<std::pair<engine::Node*, engine::Rect>> pieces;
        for (const Element& e : shown)
            if (e.kind != Kind::Dot) pieces.emplace_back(e.node, e.rect);
        for (const auto& [sprite, before] : walk.pictures)
            if (before >= walk.coverStart) pieces.emplace_back(sprite, contentRect(sprite));
        for (const auto& [node, rect] : pieces) {
            engine::Node* panel = panelOf(node, walk.visible);
            // A layer of its own over the screen (the type picker) is a panel as large as the
            // visible area.
            if (!panel && walk.cover && !dynamic_cast<BaseDialog*>(walk.cover) &&
                walk.cover->getLocalZOrder() >= kDialogZOrder &&
                !dynamic_cast<NavigationDrawer*>(walk.cover) &&
                (node == walk.cover || isAncestor(walk.cover, node)))
                panel = walk.cover;
            if (!panel) continue;
            auto it = std::find_if(panels.begin(), panels.end(),
                                   [&](const Held& h) { return h.panel == panel; });
            const bool control = std::any_of(shown.begin(), shown.end(), [&](const Element& e) {
                return e.node == node && (e.kind == Kind::Button || e.kind == Kind::TextField);
            });
            if (it == panels.end())
                panels.push_back({panel, rect, 1, control});
            else
                it->content = it->content.unionWithRect(rect), ++it->count, it->controls |= control;
        }
        // A header's title and close button, or a lone button, are placed, not centred as a whole.
        for (const auto& [panel, content, count, controls] : panels) {
            if (count < 3) continue;
            // A list of rows starts each at the left; only rows with buttons must reach across.
            if (auto* list = dynamic_cast<engine::ui::ScrollView*>(panel);
                list && !dynamic_cast<engine::ui::PageView*>(panel) &&
                list->getDirection() == engine::ui::ScrollView::Direction::Vertical && !controls)
                continue;
            const engine::Rect r = panel == walk.cover ? walk.visible : contentRect(panel);
            const float left = content.getMinX() - r.getMinX(),
                        right = r.getMaxX() - content.getMaxX();
            if (std::fabs(left - right) > std::max(kCentring, r.size.width * 0.12f))
                fault("off-centre", "the contents of " + describe(panel),
                      "margins " + rounded(left) + " and " + rounded(right));
        }
    }

    // Buttons of a column (three or more alike, one above the other) start their titles at one x.
    {
        // A button's title, or the first text laid on it.
        auto titleOf = [](engine::Node* node) -> engine::Label* {
            auto* button = static_cast<engine::ui::Button*>(node);
            if (!button->getTitleText().empty()) return button->getTitleRenderer();
            for (engine::Node* child : node->getChildren())
                if (auto* label = dynamic_cast<engine::Label*>(child);
                    label && label->isVisible() && !label->getString().empty())
                    return label;
            return nullptr;
        };
        std::vector<const Element*> buttons;
        for (const Element& e : shown)
            if (e.kind == Kind::Button && titleOf(e.node)) buttons.push_back(&e);
        std::vector<bool> done(buttons.size());
        for (size_t i = 0; i < buttons.size(); ++i) {
            if (done[i]) continue;
            std::vector<size_t> column = {i};
            for (size_t j = i + 1; j < buttons.size(); ++j)
                if (std::fabs(buttons[j]->rect.getMinX() - buttons[i]->rect.getMinX()) < 0.5f &&
                    std::fabs(buttons[j]->rect.size.width - buttons[i]->rect.size.width) < 0.5f)
                    column.push_back(j);
            if (column.size() < 3) continue;
            float lo = 1e9f, hi = -1e9f;
            for (size_t k : column) {
                done[k] = true;
                const float x = contentRect(titleOf(buttons[k]->node)).getMinX();
                lo = std::min(lo, x), hi = std::max(hi, x);
            }
            if (hi - lo > kTolerance)
                fault("alignment", "the titles of the column of " + describe(buttons[i]->node),
                      "they start between x " + rounded(lo) + " and " + rounded(hi));
        }
    }

    // Pairs in drawing order: a touch widget counts only over what it would take touches from.
    for (size_t i = 0; i < shown.size(); ++i) {
        const Element& a = shown[i];
        if (a.kind == Kind::TouchWidget) continue;
        for (size_t j = i + 1; j < shown.size(); ++j) {
            const Element& b = shown[j];
            if (b.kind == Kind::TouchWidget && a.kind == Kind::Label) continue;
            if (isAncestor(a.node, b.node) || isAncestor(b.node, a.node)) continue;
            // The texts of one field (its text and its hint).
            if (a.node->getParent() == b.node->getParent() && a.kind == Kind::Label &&
                b.kind == Kind::Label && dynamic_cast<engine::ui::Widget*>(a.node->getParent()) &&
                !dynamic_cast<engine::ui::Layout*>(a.node->getParent()))
                continue;
            const engine::Rect both = intersection(a.rect, b.rect);
            if (both.size.width <= kTolerance || both.size.height <= kTolerance) continue;
            if (intendedOverlap(a, b)) continue;
            fault("overlap",
                  std::string(kindName(a.kind)) + " " + describe(a.node) + " and " +
                      kindName(b.kind) + " " + describe(b.node),
                  rounded(both.size.width) + " x " + rounded(both.size.height));
        }
    }

    engine::Image frame;
    for (const Element& e : shown) {
        if (e.kind != Kind::Label) continue;
        auto* label = static_cast<engine::Label*>(e.node);
        engine::Rect box;
        float inset = 0;
        std::string boxName;
        if (boxOf(label, box, inset, boxName) &&
            (e.rect.getMinX() < box.getMinX() + inset - 0.25f ||
             e.rect.getMaxX() > box.getMaxX() - inset + 0.25f))
            fault("box", "label " + describe(label) + " wider than " + boxName,
                  rounded(e.rect.getMinX()) + ".." + rounded(e.rect.getMaxX()) + " in " +
                      rounded(box.getMinX() + inset) + ".." + rounded(box.getMaxX() - inset));

        if (frame.empty()) frame = app.frame();
        if (frame.empty()) continue;
        const engine::Rect drawn =
            intersection(e.clipped ? intersection(e.rect, e.clip) : e.rect, walk.visible);
        if (drawn.size.width <= 0 || drawn.size.height <= 0) continue;
        const double ratio = labelContrast(label, drawn, frame, app);
        const double needed = isLargeText(label) ? kLargeTextContrast : kSmallTextContrast;
        if (ratio < needed) {
            char figures[64];
            std::snprintf(figures, sizeof figures, "%.2f : 1, needs %.1f", ratio, needed);
            fault("contrast", "label " + describe(label), figures);
        }
    }

    // A button drawn as a picture alone stands out from what lies around it.
    for (const Element& e : shown) {
        auto* button = dynamic_cast<engine::ui::Button*>(e.node);
        if (e.kind != Kind::Button || !button->getTitleText().empty() ||
            !button->hasNormalTexture())
            continue;
        if (e.clipped && !inside(e.rect, e.clip)) continue;
        if (!inside(e.rect, walk.visible)) continue;
        if (frame.empty()) frame = app.frame();
        if (frame.empty()) break;
        const double ratio = controlContrast(e.rect, walk.visible, frame, app);
        if (ratio < kControlContrast) {
            char figures[64];
            std::snprintf(figures, sizeof figures, "%.2f : 1, needs %.1f", ratio, kControlContrast);
            fault("contrast", "button " + describe(button) + " against what is around it", figures);
        }
    }
    return faults;
}

}  // namespace quorb::testing
