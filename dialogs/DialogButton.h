#pragma once

#include <string>

namespace engine::ui {
class Button;
}

namespace quorb {

// The least size of anything a person taps, in design points.
inline constexpr float kMinTouchSize = 24;

// The pill-shaped action button at the bottom of a dialog: `picture` drawn nine-slice (cap insets
// 15, 10, 50, 50), a white title in the app's regular font at 10 points, sized to the title (25
// points wider, 8 taller, at least kMinTouchSize high) and centred `bottomMargin` points above the
// bottom of a content area of `panelWidth`.
engine::ui::Button* createDialogButton(const std::string& picture, const std::string& title,
                                       float panelWidth, float bottomMargin = 5);

}  // namespace quorb
