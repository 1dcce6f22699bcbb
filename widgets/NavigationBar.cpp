#include "widgets/NavigationBar.h"

#include "platform/LocalizedText.h"
#include "platform/Constants.h"

#include "engine/actions/Actions.h"
#include "engine/core/Director.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"

namespace quorb {

NavigationBar* NavigationBar::create() { return initAndAutorelease(new NavigationBar()); }

bool NavigationBar::init() {
    if (!Layer::init()) return false;
    setAnchorPoint(engine::Vec2(1, 1));

    titleText =
        engine::Label::createWithTTF(LocalizedText::text("navigation_title"), FONT_REGULAR, 14);
    titleText->setTextColor(engine::Color4B(255, 255, 255, 255));
    addChild(titleText);

    drawerButton = engine::ui::Button::create("res/icons/drawer.png");
    addChild(drawerButton);

    plusButton = engine::ui::Button::create("res/icons/plus-button.png");
    addChild(plusButton);

    shuffleButton = engine::ui::Button::create("res/icons/shuffle.png");
    addChild(shuffleButton);

    infoButton = engine::ui::Button::create("res/icons/info.png");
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
    drawerButton->setPosition(drawerButton->getContentSize().width + 2, titleY);
    plusButton->setPosition(bar.width - plusButton->getContentSize().width, titleY);
    shuffleButton->setPosition(plusButton->getPositionX() - 22, titleY);
    infoButton->setPosition(drawerButton->getPositionX() + 20, drawerButton->getPositionY());
    spinner->setPosition(drawerButton->getPositionX() + 20, plusButton->getPositionY());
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
