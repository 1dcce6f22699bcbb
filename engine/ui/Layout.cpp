/*
 * Places child widgets by the layout type, keeps the background nodes as large as the layout and
 * clips drawing when asked. Changes to the children, the type or the size only raise a dirty flag;
 * visit then calls forceDoLayout, which runs doLayout before anything is drawn. Background nodes
 * are renderer children, so isLayoutChild keeps them out of the placement, and layoutBackGround
 * resizes them at once instead of in the pass. The background setters store their values before
 * applying them, so they can be called in any order, even before the node they affect exists.
 */
#include "engine/ui/Layout.h"

#include <cmath>

#include "engine/render/LayerColor.h"
#include "engine/render/NineSliceSprite.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/LayoutParameter.h"

namespace engine::ui {

namespace {

// The drawn size of a child: its content size under its scale.
Size scaledSize(const Node* n) {
    // The absolute value keeps a mirrored child's size positive: a child 100 wide at scale -0.5
    // takes up 50.
    return Size(n->getContentSize().width * std::fabs(n->getScaleX()),
                n->getContentSize().height * std::fabs(n->getScaleY()));
}

}  // namespace

Layout* Layout::create() { return initAndAutorelease(new Layout()); }

Layout::Layout() = default;

bool Layout::init() {
    if (!Widget::init()) return false;
    setAnchorPoint(Vec2::zero());
    return true;
}

void Layout::setLayoutType(Type type) {
    if (type == _layoutType) return;
    _layoutType = type;
    requestDoLayout();
}

void Layout::setContentSize(const Size& size) {
    // An unchanged size asks for no new pass.
    if (size == getContentSize()) return;
    Widget::setContentSize(size);
    layoutBackGround();
    requestDoLayout();
}

void Layout::addChildWithZOrder(Node* child, int localZOrder) {
    addChildToSelf(child, localZOrder);
}

void Layout::addChildToSelf(Node* child, int localZOrder) {
    if (!child) return;
    // The call names Node because addChildWithZOrder is virtual: an unqualified call would come
    // back through the override, here or in a subclass that redirects its children.
    Node::addChildWithZOrder(child, localZOrder);
    requestDoLayout();
}

void Layout::removeChild(Node* child, Cleanup cleanup) { removeChildFromSelf(child, cleanup); }

void Layout::removeChildFromSelf(Node* child, Cleanup cleanup) {
    // A node that is not a direct child is ignored and asks for no pass.
    if (!child || child->getParent() != this) return;
    Widget::removeChild(child, cleanup);
    requestDoLayout();
}

void Layout::removeAllChildren(Cleanup cleanup) {
    // The background stays: only what was added by the owner goes.
    Widget::removeAllChildren(cleanup);
    requestDoLayout();
}

bool Layout::isLayoutChild(const Node* child) const { return !isRendererChild(child); }

void Layout::forceDoLayout() {
    if (!_doLayoutDirty) return;
    // Cleared before the pass, so that a request made while the children are being placed survives
    // and leads to another pass.
    _doLayoutDirty = false;
    doLayout();
}

void Layout::visit(VisitPass& pass, const Transform& parentWorldTransform) {
    if (!isVisible()) return;
    // Positions must be settled before the children are drawn. A hidden layout returns above and
    // keeps its dirty flag until it is shown.
    forceDoLayout();
    Renderer* renderer = pass.renderer();
    if (!_clippingEnabled || !renderer) {
        Node::visit(pass, parentWorldTransform);
        return;
    }
    // NOTE: children with their own global z-order are drawn in a later pass, outside the clip.
    const Transform world = parentWorldTransform * getNodeToParentTransform();
    // The clip rectangle is in the layout's own coordinates and so needs its world transform,
    // while Node::visit still takes the parent's. The push and the pop must stay paired around the
    // visit.
    renderer->pushClipRect(Rect(Vec2::zero(), getContentSize()), world);
    Node::visit(pass, parentWorldTransform);
    renderer->popClipRect();
}

void Layout::doLayout() {
    switch (_layoutType) {
        case Type::Absolute:
            break;
        case Type::Vertical:
            layoutLinearVertical();
            break;
        case Type::Horizontal:
            layoutLinearHorizontal();
            break;
        case Type::Relative:
            layoutRelative();
            break;
    }
}

void Layout::layoutLinearVertical() {
    const Size size = getContentSize();
    // The upper edge of the room still free, moving down with each widget. In a layout 300 high, a
    // widget 50 high with anchor 0.5, top margin 10 and bottom margin 5 gets y = 300 - 10 - 25 =
    // 265, and the next one starts from 265 - 25 - 5 = 235.
    float top = size.height;
    // A snapshot: placing a child never changes the list, but keep the walk independent of it.
    std::vector<Node*> children = getChildren();
    for (Node* n : children) {
        auto* child = dynamic_cast<Widget*>(n);
        if (!child || !isLayoutChild(n)) continue;
        // A missing parameter and one of the relative kind both give null here, and the widget is
        // then stacked with no margins at the default side.
        auto* p = dynamic_cast<LinearLayoutParameter*>(child->getLayoutParameter());
        Margin m = p ? p->getMargin() : Margin();
        auto gravity = p ? p->getGravity() : LinearLayoutParameter::Gravity::None;
        Size cs = scaledSize(child);
        Vec2 ap = child->getAnchorPoint();
        float y = top - m.top - (1.0f - ap.y) * cs.height;
        float x;
        switch (gravity) {
            case LinearLayoutParameter::Gravity::Right:
                x = size.width - m.right - (1.0f - ap.x) * cs.width;
                break;
            case LinearLayoutParameter::Gravity::CenterHorizontal:
                // The margins shift the centred widget instead of bounding it. In a layout 200
                // wide, a widget 40 wide with anchor 0 gets x = 100 - 20 = 80, and a left margin
                // of 15 makes that 95.
                x = size.width * 0.5f + (ap.x - 0.5f) * cs.width + m.left - m.right;
                break;
            // Left, None and the gravities that only matter to horizontal stacking all end up at
            // the left.
            default:
                x = m.left + ap.x * cs.width;
                break;
        }
        child->setPosition(Vec2(x, y));
        top = y - ap.y * cs.height - m.bottom;
    }
}

void Layout::layoutLinearHorizontal() {
    const Size size = getContentSize();
    // The left edge of the room still free. A first widget 40 wide with anchor 0.5, left margin 10
    // and right margin 5 gets x = 10 + 20 = 30, and the next one starts from 30 + 20 + 5 = 55.
    float left = 0.0f;
    std::vector<Node*> children = getChildren();
    for (Node* n : children) {
        auto* child = dynamic_cast<Widget*>(n);
        if (!child || !isLayoutChild(n)) continue;
        auto* p = dynamic_cast<LinearLayoutParameter*>(child->getLayoutParameter());
        Margin m = p ? p->getMargin() : Margin();
        auto gravity = p ? p->getGravity() : LinearLayoutParameter::Gravity::None;
        Size cs = scaledSize(child);
        Vec2 ap = child->getAnchorPoint();
        float x = left + m.left + ap.x * cs.width;
        float y;
        switch (gravity) {
            case LinearLayoutParameter::Gravity::Bottom:
                y = m.bottom + ap.y * cs.height;
                break;
            case LinearLayoutParameter::Gravity::CenterVertical:
                // y grows upwards, so the bottom margin raises the widget and the top margin
                // lowers it.
                y = size.height * 0.5f + (ap.y - 0.5f) * cs.height + m.bottom - m.top;
                break;
            // Top, None and the gravities meant for vertical stacking all end up at the top.
            default:
                y = size.height - m.top - (1.0f - ap.y) * cs.height;
                break;
        }
        child->setPosition(Vec2(x, y));
        left = x + (1.0f - ap.x) * cs.width + m.right;
    }
}

void Layout::layoutRelative() {
    using Align = RelativeLayoutParameter::Align;
    const Size size = getContentSize();
    std::vector<Node*> children = getChildren();
    for (Node* n : children) {
        auto* child = dynamic_cast<Widget*>(n);
        if (!child || !isLayoutChild(n)) continue;
        auto* p = dynamic_cast<RelativeLayoutParameter*>(child->getLayoutParameter());
        // Skipped widgets keep the position they have, unlike in the linear layouts, where a
        // widget without a parameter is still stacked.
        if (!p || p->getAlign() == Align::None) continue;
        const Margin& m = p->getMargin();
        Size cs = scaledSize(child);
        Vec2 ap = child->getAnchorPoint();
        // Edges and centres of the child's box, as positions of its anchor.
        float left = m.left + ap.x * cs.width;
        // In a layout 200 wide, a child 40 wide with anchor 0.5 and right margin 10 gets 200 - 10
        // - 20 = 170, so its right edge lies at 190. The switch below pairs one of the three x
        // values with one of the three y values.
        float right = size.width - m.right - (1.0f - ap.x) * cs.width;
        float centreX = size.width * 0.5f + (ap.x - 0.5f) * cs.width + m.left - m.right;
        float bottom = m.bottom + ap.y * cs.height;
        float top = size.height - m.top - (1.0f - ap.y) * cs.height;
        float centreY = size.height * 0.5f + (ap.y - 0.5f) * cs.height + m.bottom - m.top;
        Vec2 pos;
        switch (p->getAlign()) {
            case Align::ParentTopLeft:
                pos = Vec2(left, top);
                break;
            case Align::ParentTopCenterHorizontal:
                pos = Vec2(centreX, top);
                break;
            case Align::ParentTopRight:
                pos = Vec2(right, top);
                break;
            case Align::ParentLeftCenterVertical:
                pos = Vec2(left, centreY);
                break;
            case Align::CenterInParent:
                pos = Vec2(centreX, centreY);
                break;
            case Align::ParentRightCenterVertical:
                pos = Vec2(right, centreY);
                break;
            case Align::ParentLeftBottom:
                pos = Vec2(left, bottom);
                break;
            case Align::ParentBottomCenterHorizontal:
                pos = Vec2(centreX, bottom);
                break;
            case Align::ParentRightBottom:
                pos = Vec2(right, bottom);
                break;
            // Already skipped above; listed so that the switch names each enumerator.
            case Align::None:
                break;
        }
        child->setPosition(pos);
    }
}

// --- background ---

namespace {
// Background nodes sit under everything the owner adds.
constexpr int kBackGroundColorZ = -1000001;
// One step above the colour, so the picture covers it.
constexpr int kBackGroundImageZ = -1000000;
}  // namespace

void Layout::setBackGroundImage(const std::string& path) {
    _backGroundImagePath = path;
    Texture* texture = path.empty() ? nullptr : TextureCache::instance().addImage(path);
    // An empty path or a failed load takes the present picture down instead of leaving the old one
    // up.
    if (!texture) {
        removeBackGroundImage();
        return;
    }
    // The sprite is made for the first picture and reused for later ones until the picture is
    // removed.
    if (!_backGroundImage) {
        _backGroundImage = NineSliceSprite::create();
        _backGroundImage->setAnchorPoint(Vec2(0.5f, 0.5f));
        addRendererChild(_backGroundImage, kBackGroundImageZ);
    }
    _backGroundImage->setTexture(texture);
    updateBackGroundImage();
}

void Layout::setBackGroundImageScale9Enabled(bool enabled) {
    _backGroundScale9 = enabled;
    updateBackGroundImage();
}

void Layout::setBackGroundImageCapInsets(const Rect& capInsets) {
    _backGroundCapInsets = capInsets;
    updateBackGroundImage();
}

void Layout::removeBackGroundImage() {
    if (_backGroundImage) {
        removeRendererChild(_backGroundImage);
        // The pointer doubles as the test for whether there is a picture, so it must not outlive
        // the node.
        _backGroundImage = nullptr;
    }
}

Node* Layout::getBackGroundImageRenderer() const { return _backGroundImage; }

void Layout::updateBackGroundImage() {
    // Without a picture the stored settings simply wait; setBackGroundImage applies them once it
    // has a sprite.
    if (!_backGroundImage) return;
    _backGroundImage->setSlicingEnabled(_backGroundScale9);
    _backGroundImage->setCapInsets(_backGroundCapInsets);
    layoutBackGround();
}

void Layout::setBackGroundColorType(BackGroundColorType type) {
    _colorType = type;
    updateBackGroundColor();
}

void Layout::setBackGroundColor(const Color3B& color) {
    _color = color;
    updateBackGroundColor();
}

void Layout::setBackGroundColor(const Color3B& start, const Color3B& end) {
    // The gradient's colours are kept apart from the solid colour, so switching the type brings
    // back what was last set for that type.
    _startColor = start;
    _endColor = end;
    updateBackGroundColor();
}

void Layout::setBackGroundColorOpacity(uint8_t opacity) {
    _colorOpacity = opacity;
    updateBackGroundColor();
}

void Layout::setBackGroundColorVector(const Vec2& vector) {
    _colorVector = vector;
    updateBackGroundColor();
}

void Layout::updateBackGroundColor() {
    // Nodes that do not fit the type go first, so at most one of the two exists at a time; with
    // type None both are removed.
    if (_colorType != BackGroundColorType::Solid && _colorLayer) {
        removeRendererChild(_colorLayer);
        _colorLayer = nullptr;
    }
    if (_colorType != BackGroundColorType::Gradient && _gradientLayer) {
        removeRendererChild(_gradientLayer);
        _gradientLayer = nullptr;
    }
    if (_colorType == BackGroundColorType::Solid) {
        if (!_colorLayer) {
            // The white colour and zero size are placeholders: the colour is set just below and
            // the size by layoutBackGround at the end.
            _colorLayer = LayerColor::create(Color4B(255, 255, 255, 255), 0, 0);
            addRendererChild(_colorLayer, kBackGroundColorZ);
        }
        _colorLayer->setColor(_color);
        _colorLayer->setOpacity(_colorOpacity);
    } else if (_colorType == BackGroundColorType::Gradient) {
        if (!_gradientLayer) {
            _gradientLayer = LayerGradient::create();
            addRendererChild(_gradientLayer, kBackGroundColorZ);
        }
        _gradientLayer->setStartColor(_startColor);
        _gradientLayer->setEndColor(_endColor);
        _gradientLayer->setVector(_colorVector);
        _gradientLayer->setOpacity(_colorOpacity);
    }
    // Needed even when only the type changed, because a node created above has no proper size yet.
    layoutBackGround();
}

void Layout::layoutBackGround() {
    Size s = getContentSize();
    if (_backGroundImage) {
        // The picture's anchor is its middle, so it goes to the middle of the layout; the colour
        // layers are placed at the origin.
        _backGroundImage->setPosition(Vec2(s.width * 0.5f, s.height * 0.5f));
        _backGroundImage->setContentSize(s);
    }
    if (_colorLayer) {
        _colorLayer->setPosition(Vec2::zero());
        _colorLayer->setContentSize(s);
    }
    if (_gradientLayer) {
        _gradientLayer->setPosition(Vec2::zero());
        _gradientLayer->setContentSize(s);
    }
}

}  // namespace engine::ui
