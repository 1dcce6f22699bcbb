#include "dialogs/DialogButton.h"

#include "platform/Constants.h"

#include "engine/render/Label.h"
#include "engine/ui/Button.h"

#include <algorithm>

namespace quorb {

engine::ui::Button* createDialogButton(const std::string& picture, const std::string& title,
                                       float panelWidth, float bottomMargin) {
    engine::ui::Button* button = engine::ui::Button::create(picture);
    button->setScale9Enabled(true);
    button->setCapInsets(engine::Rect(15, 10, 50, 50));
    button->setTitleText(title);
    button->setTitleColor(engine::Color3B(255, 255, 255));
    // The title sets the button's size, so it has a fixed face and size of its own.
    button->setTitleFontName(FONT_REGULAR);
    button->setTitleFontSize(10);
    const engine::Size titleSize = button->getTitleRenderer()->getContentSize();
    button->setContentSize(
        engine::Size(titleSize.width + 25, std::max(kMinTouchSize, titleSize.height + 8)));
    button->setPosition(
        engine::Vec2(panelWidth * 0.5f, button->getContentSize().height * 0.5f + bottomMargin));
    return button;
}

}  // namespace quorb
