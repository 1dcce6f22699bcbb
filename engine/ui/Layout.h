#pragma once

#include <string>

#include "engine/ui/Widget.h"

namespace engine {
class NineSliceSprite;
class LayerColor;
class LayerGradient;
}  // namespace engine

namespace engine::ui {

// A container widget: lays its widgets out, draws an optional background and can clip what it
// holds to its rectangle.
//
// Kinds of layout:
// - Absolute: children stay where they are put.
// - Vertical: widgets are stacked downwards from the top edge, in child order; each keeps its top
//   margin above it and its bottom margin below it, and keeps to the left (default), right or
//   centre by its LinearLayoutParameter gravity, pushed in by the left or right margin.
// - Horizontal: widgets are stacked rightwards from the left edge, with their left and right
//   margins; top (default), bottom or centre by gravity.
// - Relative: a widget with a RelativeLayoutParameter sits at its place in the layout (a corner,
//   the middle of an edge, the centre), pushed inwards by the margins; widgets without one stay
//   where they are put.
// Positions take each widget's anchor point and scale into account.
//
// The layout runs before the layout is next drawn or touched (or at once with forceDoLayout)
// whenever a child was added or removed, a child's size or layout parameter changed, or the
// layout's own size changed. A widget placed by a layout is placed again at every run: move it
// through its margins, not with setPosition.
//
// Defaults: anchor point bottom left, touch disabled, no background, no clipping.
class Layout : public Widget {
public:
    enum class Type { Absolute, Vertical, Horizontal, Relative };
    enum class BackGroundColorType { None, Solid, Gradient };

    static Layout* create();

    void setLayoutType(Type type);
    Type getLayoutType() const { return _layoutType; }

    // --- background ---
    // A picture stretched over the layout; nine-slice when enabled (cap insets in picture
    // points; a zero rectangle means the middle third of the picture).
    void setBackGroundImage(const std::string& path);
    const std::string& getBackGroundImagePath() const { return _backGroundImagePath; }
    void setBackGroundImageScale9Enabled(bool enabled);
    bool isBackGroundImageScale9Enabled() const { return _backGroundScale9; }
    void setBackGroundImageCapInsets(const Rect& capInsets);
    const Rect& getBackGroundImageCapInsets() const { return _backGroundCapInsets; }
    void removeBackGroundImage();
    // The node that draws the background picture, or nullptr.
    Node* getBackGroundImageRenderer() const;

    // A solid colour or a two-colour gradient under the picture.
    void setBackGroundColorType(BackGroundColorType type);
    BackGroundColorType getBackGroundColorType() const { return _colorType; }
    void setBackGroundColor(const Color3B& color);
    void setBackGroundColor(const Color3B& start, const Color3B& end);
    const Color3B& getBackGroundColor() const { return _color; }
    const Color3B& getBackGroundStartColor() const { return _startColor; }
    const Color3B& getBackGroundEndColor() const { return _endColor; }
    void setBackGroundColorOpacity(uint8_t opacity);
    uint8_t getBackGroundColorOpacity() const { return _colorOpacity; }
    // The gradient's direction: the start colour lies opposite the vector, the end colour along it.
    void setBackGroundColorVector(const Vec2& vector);
    const Vec2& getBackGroundColorVector() const { return _colorVector; }

    // --- clipping ---
    virtual void setClippingEnabled(bool enabled) { _clippingEnabled = enabled; }
    bool isClippingEnabled() const override { return _clippingEnabled; }

    // --- layout pass ---
    void requestDoLayout() { _doLayoutDirty = true; }
    bool isLayoutDirty() const { return _doLayoutDirty; }
    // Lays the children out now (if anything changed since the last run).
    void forceDoLayout();

    void setContentSize(const Size& size) override;
    void removeChild(Node* child, Cleanup cleanup = Cleanup::Yes) override;
    void removeAllChildren(Cleanup cleanup = Cleanup::Yes) override;
    void visit(VisitPass& pass, const Transform& parentWorldTransform) override;

protected:
    Layout();
    bool init() override;

    void addChildWithZOrder(Node* child, int localZOrder) override;

    // Places the children by the layout type. Subclasses (scroll views) extend it.
    virtual void doLayout();
    // Whether a child takes part in the layout (the background nodes do not).
    bool isLayoutChild(const Node* child) const;
    // Adds a child without going through a subclass's redirection (the scroll views send
    // ordinary children to their inner container).
    void addChildToSelf(Node* child, int localZOrder);
    void removeChildFromSelf(Node* child, Cleanup cleanup);

private:
    void layoutLinearVertical();
    void layoutLinearHorizontal();
    void layoutRelative();
    void updateBackGroundImage();
    void updateBackGroundColor();
    void layoutBackGround();

    Type _layoutType = Type::Absolute;
    bool _doLayoutDirty = true;
    bool _clippingEnabled = false;

    std::string _backGroundImagePath;
    bool _backGroundScale9 = false;
    Rect _backGroundCapInsets;
    NineSliceSprite* _backGroundImage = nullptr;  // a child while set

    BackGroundColorType _colorType = BackGroundColorType::None;
    Color3B _color = Color3B(255, 255, 255);
    Color3B _startColor = Color3B(255, 255, 255);
    Color3B _endColor = Color3B(255, 255, 255);
    uint8_t _colorOpacity = 255;
    Vec2 _colorVector = Vec2(0.0f, -1.0f);
    LayerColor* _colorLayer = nullptr;        // a child while set
    LayerGradient* _gradientLayer = nullptr;  // a child while set
};

}  // namespace engine::ui
