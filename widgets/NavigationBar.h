#pragma once

#include "engine/core/Layer.h"
#include "widgets/VisibleArea.h"

namespace engine {
class Label;
class Sprite;
namespace ui {
class Button;
}
}  // namespace engine

namespace quorb {

// The strip at the top of the home, tag creation and edit links scenes: the title in the middle,
// the drawer button at the left, the shuffle and plus buttons at the right, a hidden info button
// and a hidden loading spinner. The scene sets the title and what each button does.
//
// The bar is 10 points high with its lower left corner at the top of the visible area; its
// children hang below it.
class NavigationBar : public engine::Layer {
public:
    static NavigationBar* create();

    // Shows the spinner turning once every 1.5 s; each call adds a turn on top of the last.
    void showLoading();
    // Stops every turn of the spinner and hides it.
    void hideLoading();
    // Places the bar and its buttons along the top of `area`; init does it on the area now.
    void relayout(const VisibleArea& area);

    engine::Sprite* spinner = nullptr;
    engine::ui::Button* drawerButton = nullptr;
    engine::ui::Button* plusButton = nullptr;
    engine::ui::Button* shuffleButton = nullptr;
    engine::ui::Button* infoButton = nullptr;
    engine::Label* titleText = nullptr;

protected:
    NavigationBar() = default;
    bool init() override;
};

}  // namespace quorb
