#include "dialogs/BaseDialog.h"

#include "dialogs/DialogButton.h"

#include "platform/Constants.h"
#include "platform/QuorbHelper.h"
#include "widgets/VisibleArea.h"

#include "engine/actions/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/Event.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/core/Scene.h"
#include "engine/core/Touch.h"
#include "engine/render/Label.h"
#include "engine/render/LayerColor.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/KeyboardFocus.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LayoutParameter.h"
#include "engine/ui/RelativeBox.h"

#include <algorithm>

namespace quorb {

namespace {

using engine::ui::Margin;
using engine::ui::RelativeLayoutParameter;
using Align = RelativeLayoutParameter::Align;

const char* headerPicture(E_DIALOG type) {
    switch (type) {
        case E_DIALOG_ACCOUNT:
            return "res/dialogs/accountHeaderBg.png";
        case E_DIALOG_FAVED:
            return "res/dialogs/saveHeaderBg.png";
        case E_DIALOG_HISTORY:
            return "res/dialogs/historyHeaderBg.png";
        case E_DIALOG_SETTINGS:
            return "res/dialogs/settingsHeaderBg.png";
        case E_DIALOG_STATS:
            return "res/dialogs/statsHeaderBg.png";
        case E_DIALOG_SIGNUP:
            return "res/dialogs/signupHeaderBg.png";
        case E_DIALOG_SAVE_ALT:
            return "res/dialogs/saveHeaderBg.png";
        case E_DIALOG_SHARE_TAG:
            return "res/dialogs/shareTagHeaderBg.png";
    }
    return nullptr;
}

}  // namespace

BaseDialog* BaseDialog::create() { return initAndAutorelease(new BaseDialog()); }

bool BaseDialog::init() {
    if (!Layer::init()) return false;
    engine::Director* director = engine::Director::getInstance();
    visibleSize = director->getVisibleSize();
    visibleOrigin = director->getVisibleOrigin();
    setPosition(visibleOrigin);

    // Both listeners live with the dialog node: silent while it is off the screen, gone with it.
    engine::TouchListener* touches = engine::TouchListener::create();
    touches->setSwallowTouches(true);
    touches->onTouchBegan = [this](engine::Touch* touch, engine::Event* event) {
        return onTouch(touch, event);
    };
    director->getEventDispatcher()->addListener(touches, this);
    engine::KeyListener* keys = engine::KeyListener::create();
    keys->onKeyPressed = [](engine::KeyCode key, engine::Event* event) {
        // The press of the back key is the dialog's too: nothing under it acts on either half.
        if (key == engine::KeyCode::Back) event->stopPropagation();
    };
    keys->onKeyReleased = [this](engine::KeyCode key, engine::Event* event) {
        onKeyReleased(key, event);
    };
    director->getEventDispatcher()->addListener(keys, this);
    // A screen of its own for the keyboard's focus and the wheel.
    engine::ui::KeyboardFocus::setScope(this, true);

    backdrop = engine::LayerColor::create(engine::Color4B(0, 0, 0, 0));
    backdrop->setName("backdrop");
    addChild(backdrop);

    panel = engine::ui::RelativeBox::create(engine::Size(panelWidth(0), kPanelHeight));
    panel->setName("panel");
    panel->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    panel->setBackGroundImageScale9Enabled(true);
    panel->setBackGroundImage("res/dialogs/bg.png");
    panel->setScale(0);
    const engine::Size panelSize = panel->getContentSize();

    header = engine::ui::RelativeBox::create(engine::Size(panelSize.width, kHeaderHeight));
    header->setName("header");
    header->setLayoutParameter(RelativeLayoutParameter::create(Align::ParentTopCenterHorizontal));
    header->setBackGroundImageScale9Enabled(true);
    const engine::Size headerSize = header->getContentSize();

    closeButton = engine::ui::Button::create("res/dialogs/close.png");
    closeButton->setName("closeButton");
    // Drawn as large as a finger needs (the picture is 20 points).
    const float closeSide = closeButton->getContentSize().height;
    if (closeSide > 0 && closeSide < kMinTouchSize)
        closeButton->setScale(kMinTouchSize / closeSide);
    closeButton->setLayoutParameter(RelativeLayoutParameter::create(
        Align::ParentTopRight, Margin(0, kCloseInset, kCloseInset, 0)));
    closeButton->addClickEventListener([this](engine::Ref*) { runExitAnimations(); });
    header->addChild(closeButton);

    titleArea = engine::ui::Layout::create();
    titleArea->setName("titleArea");
    titleArea->setContentSize(
        engine::Size(headerSize.width - kTitleAreaInsetX, headerSize.height - kTitleAreaInsetY));
    titleArea->setLayoutParameter(RelativeLayoutParameter::create(Align::CenterInParent));
    const engine::Size titleSize = titleArea->getContentSize();

    titleLabel = engine::Label::createWithTTF("", FONT_REGULAR, 14);
    titleLabel->setName("titleLabel");
    titleLabel->setTextColor(engine::Color4B(255, 255, 255, 255));
    titleLabel->setContentSize(titleSize);

    titleIcon = engine::Sprite::create("res/settings.png");
    if (!titleIcon) titleIcon = engine::Sprite::create();
    titleIcon->setName("titleIcon");

    content = engine::ui::Layout::create();
    content->setName("content");
    content->setContentSize(engine::Size(panelSize.width, panelSize.height - headerSize.height));
    content->setLayoutParameter(
        RelativeLayoutParameter::create(Align::ParentBottomCenterHorizontal));

    onDialogStart();

    titleArea->addChild(titleLabel);
    titleArea->addChild(titleIcon);
    header->addChild(titleArea);
    panel->addChild(header);
    panel->addChild(content);
    addChild(panel);
    relayout();
    return true;
}

void BaseDialog::useCompactHeader(const std::string& title) {
    titleLabel->setString(title);
    titleLabel->setFontSize(10);
    liftTitle(3);
    titleIcon->setVisible(false);
    closeButton->setLayoutParameter(RelativeLayoutParameter::create(
        Align::ParentTopRight, Margin(0, kCompactCloseTop, kCompactCloseRight, 0)));
}

void BaseDialog::liftTitle(float lift) { _titleLift = lift; }

float BaseDialog::panelWidth(float margin) const {
    if (margin <= 0) margin = QuorbHelper::isTablet() ? kTabletMargin : kPhoneMargin;
    return std::min(visibleSize.width - margin, visibleSize.height * kMaxWidthPerHeight);
}

void BaseDialog::placePanel(const PanelPlacement& placement) {
    _placement = placement;
    if (placement.editPicture) {
        panel->setBackGroundImageScale9Enabled(true);
        panel->setBackGroundImage("res/dialogs/editBg.png");
        panel->setBackGroundImageCapInsets(engine::Rect(20, 20, 20, 20));
    }
    placeFrame();
}

void BaseDialog::relayout() { placeFrame(); }

void BaseDialog::placeFrame() {
    const VisibleArea area = VisibleArea::current();
    visibleSize = area.size;
    visibleOrigin = area.origin;
    setPosition(visibleOrigin);
    backdrop->setContentSize(visibleSize);

    // The panel: its width within the maximum, its height within the visible height, its middle
    // lifted as asked but inside the visible area.
    const float width = panelWidth(_placement.margin);
    const float height =
        std::max(0.0f, std::min(_placement.height, visibleSize.height - 2 * kScreenGap));
    panel->setContentSize(engine::Size(width, height));
    float y = visibleSize.height * 0.5f + _placement.lift;
    if (_placement.topMargin)
        y = std::min(y, visibleSize.height - height * 0.5f - *_placement.topMargin);
    y = std::clamp(y, height * 0.5f + kScreenGap, visibleSize.height - height * 0.5f - kScreenGap);
    panel->setPosition(visibleSize.width * 0.5f, y);

    header->setContentSize(engine::Size(width, header->getContentSize().height));
    titleArea->setContentSize(
        engine::Size(width - kTitleAreaInsetX, kHeaderHeight - kTitleAreaInsetY));
    const engine::Size titleSize = titleArea->getContentSize();
    titleLabel->setPosition(titleSize.width * 0.5f, titleSize.height * 0.5f + _titleLift);
    // Just left of the centred title text, as the text stands now.
    titleIcon->setPosition(titleSize.width * 0.5f - titleLabel->getContentSize().width * 0.5f -
                               titleIcon->getContentSize().width,
                           titleLabel->getPositionY());

    // Under the frame's header band (a taller header, as the statistics dialog's, reaches down
    // over the content's top).
    const float contentHeight = _placement.contentFillsPanel ? height : height - kHeaderHeight;
    content->setContentSize(engine::Size(width, std::max(0.0f, contentHeight)));
    panel->forceDoLayout();
    header->forceDoLayout();
}

void BaseDialog::showOver(engine::Node* parent, int zOrder, E_DIALOG type,
                          ClosedCallback onClosed) {
    if (!parent) return;
    parent->addChild(this, zOrder);
    setDialogType(type);
    runAnimations();
    setClosedCallback(std::move(onClosed));
}

void BaseDialog::onDialogStart() {}

void BaseDialog::onDialogExit() {}

void BaseDialog::runAnimations() {
    backdrop->runAction(engine::FadeTo::create(0.3f, 200));
    panel->runAction(engine::ScaleTo::create(0.1f, 1));
}

void BaseDialog::runExitAnimations() {
    if (_closing) return;
    _closing = true;
    engine::WeakRef<BaseDialog> self(this);
    backdrop->runAction(
        engine::Sequence::create(engine::FadeTo::create(0.3f, 0), engine::CallFunc::create([self] {
                                     if (BaseDialog* dialog = self.get())
                                         dialog->removeFromParent();
                                 })));
    panel->runAction(engine::ScaleTo::create(0.1f, 0));
}

void BaseDialog::closeNow() {
    if (getParent()) removeFromParent();
}

void BaseDialog::closeAfter(float seconds) {
    engine::WeakRef<BaseDialog> self(this);
    runAction(engine::Sequence::create(engine::DelayTime::create(seconds),
                                       engine::CallFunc::create([self] {
                                           if (BaseDialog* dialog = self.get()) dialog->closeNow();
                                       })));
}

void BaseDialog::setClosedCallback(ClosedCallback callback) {
    closedCallback = std::move(callback);
}

void BaseDialog::setDialogType(E_DIALOG type) {
    if (const char* picture = headerPicture(type)) header->setBackGroundImage(picture);
}

bool BaseDialog::onTouch(engine::Touch* touch, engine::Event*) {
    // Bands of the visible height, with the touch taken relative to the visible origin.
    const float h = visibleSize.height;
    const int m = static_cast<int>(h - kPanelHeight);
    const int half = m / 2;
    const int y = static_cast<int>(touch->getLocation().y - visibleOrigin.y);
    const bool below = 0 < y && y < half;
    const bool above = static_cast<float>(y) > static_cast<float>(half) + kPanelHeight &&
                       static_cast<float>(y) < h;
    if (below || above) runExitAnimations();
    return true;
}

void BaseDialog::onKeyReleased(engine::KeyCode key, engine::Event* event) {
    if (key != engine::KeyCode::Back) return;
    event->stopPropagation();
    removeFromParent();
    // NOTE: the dialog may be gone once the dispatcher lets go of it; nothing here touches it.
}

bool BaseDialog::isSceneLeaving() const {
    engine::Director* director = engine::Director::getInstance();
    engine::Node* root = getRootNode();
    if (!root || root == this) return false;
    return root != director->getRunningScene() || director->getNextScene() != nullptr;
}

void BaseDialog::onEnter() {
    Layer::onEnter();
    relayout();
}

void BaseDialog::onExitTransitionDidStart() {
    if (!_exited) {
        _exited = true;
        engine::RefPtr<BaseDialog> keep(this);
        onDialogExit();
        if (closedCallback && !isSceneLeaving()) {
            ClosedCallback callback = closedCallback;  // the callable may replace itself
            callback();
        }
    }
    Layer::onExitTransitionDidStart();
}

}  // namespace quorb
