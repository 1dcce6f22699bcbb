#pragma once

#include "engine/core/Ref.h"

namespace engine::ui {

// Space kept around a widget inside a layout, in points.
struct Margin {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;

    constexpr Margin() = default;
    constexpr Margin(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
    constexpr bool operator==(const Margin& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

// How a Layout places one of its widgets. Changing a parameter that a widget holds takes effect
// at the layout's next pass (Widget::setLayoutParameter starts one; so does Layout::requestDoLayout).
class LayoutParameter : public Ref {
public:
    enum class Type { Linear, Relative };

    Type getType() const { return _type; }
    void setMargin(const Margin& margin) { _margin = margin; }
    const Margin& getMargin() const { return _margin; }

protected:
    explicit LayoutParameter(Type type) : _type(type) {}

private:
    Type _type;
    Margin _margin;
};

// For vertical and horizontal layouts: the margins and the side the widget keeps to across the
// stacking direction.
class LinearLayoutParameter : public LayoutParameter {
public:
    enum class Gravity { None, Left, Top, Right, Bottom, CenterVertical, CenterHorizontal };

    static LinearLayoutParameter* create();

    void setGravity(Gravity gravity) { _gravity = gravity; }
    Gravity getGravity() const { return _gravity; }

private:
    LinearLayoutParameter() : LayoutParameter(Type::Linear) {}
    Gravity _gravity = Gravity::None;
};

// For relative layouts: where the widget sits in its parent, pushed inwards by the margins.
class RelativeLayoutParameter : public LayoutParameter {
public:
    enum class Align {
        None,
        ParentTopLeft,
        ParentTopCenterHorizontal,
        ParentTopRight,
        ParentLeftCenterVertical,
        CenterInParent,
        ParentRightCenterVertical,
        ParentLeftBottom,
        ParentBottomCenterHorizontal,
        ParentRightBottom,
    };

    static RelativeLayoutParameter* create();
    static RelativeLayoutParameter* create(Align align, const Margin& margin = Margin());

    void setAlign(Align align) { _align = align; }
    Align getAlign() const { return _align; }

private:
    RelativeLayoutParameter() : LayoutParameter(Type::Relative) {}
    Align _align = Align::None;
};

}  // namespace engine::ui
