#include "widgets/NavigationBar.h"

#include "platform/LocalizedText.h"
#include "platform/Constants.h"

#include "engine/actions/Actions.h"
#include "engine/core/Director.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"

#include <algorithm>

namespace quorb {

namespace {
// The smallest touch target, in points.
constexpr float kTarget = 24;
}  // namespace

NavigationBar* NavigationBar::create() { return initAndAutorelease(new NavigationBar()); }

bool NavigationBar::init() {
    if (!Layer::init()) return false;
    setAnchorPoint(engine::Vec2(1, 1));

    // Bold: large text, readable on every colour of the gradient.
    titleText =
        engine::Label::createWithTTF(LocalizedText::text("navigation_title"), FONT_BOLD, 14);
    titleText->setTextColor(engine::Color4B(255, 255, 255, 255));
    addChild(titleText);

    drawerButton = engine::ui::Button::create("res/icons/drawer.png");
    drawerButton->setName("drawerButton");
    addChild(drawerButton);

    plusButton = engine::ui::Button::create("res/icons/plus-button.png");
    plusButton->setName("plusButton");
    addChild(plusButton);

    shuffleButton = engine::ui::Button::create("res/icons/shuffle.png");
    shuffleButton->setName("shuffleButton");
    addChild(shuffleButton);

    infoButton = engine::ui::Button::create("res/icons/info.png");
    infoButton->setName("infoButton");
    infoButton->setVisible(false);
    addChild(infoButton);

    spinner = engine::Sprite::create("res/icons/spinner.png");
    if (!spinner) spinner = engine::Sprite::create();
    spinner->setScale(0.7f);
    spinner->setVisible(false);
    addChild(spinner);

    relayout(VisibleArea::current());
    return true;
}

void NavigationBar::relayout(const VisibleArea& area) {
    setContentSize(engine::Size(area.size.width, 10));
    setPosition(area.left(), area.top());
    const engine::Size bar = getContentSize();

    const float titleY = bar.height * 0.5f - titleText->getContentSize().height + 1;
    titleText->setPosition(bar.width * 0.5f, titleY);
    // Each icon at least a finger's 24 points across, and the neighbours one pitch apart.
    for (engine::ui::Button* button : {drawerButton, plusButton, shuffleButton, infoButton}) {
        const float side = button->getContentSize().width;
        if (side > 0) button->setScale(std::max(1.0f, kTarget / side));
    }
    const float pitch = kTarget + 2;
    // The buttons hang from the top edge (the bar's y 0): at the title's middle, or lower for a
    // short title.
    const float buttonY = std::min(titleY, -kTarget / 2 - 1);
    drawerButton->setPosition(drawerButton->getContentSize().width + 2, buttonY);
    plusButton->setPosition(bar.width - plusButton->getContentSize().width, buttonY);
    shuffleButton->setPosition(plusButton->getPositionX() - pitch, buttonY);
    infoButton->setPosition(drawerButton->getPositionX() + pitch, drawerButton->getPositionY());
    spinner->setPosition(drawerButton->getPositionX() + pitch, plusButton->getPositionY());
}

void NavigationBar::showLoading() {
    spinner->setVisible(true);
    spinner->runAction(engine::RepeatForever::create(engine::RotateBy::create(1.5f, 360)));
}

void NavigationBar::hideLoading() {
    spinner->stopAllActions();
    spinner->setVisible(false);
}

}  // namespace quorb
