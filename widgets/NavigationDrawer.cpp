#include "widgets/NavigationDrawer.h"

#include "backend/FirebaseAuth.h"
#include "model/DataManager.h"
#include "platform/ColorsHelper.h"
#include "platform/Constants.h"
#include "platform/LocalizedText.h"
#include "platform/QuorbHelper.h"
#include "platform/StringHelper.h"
#include "widgets/QuorbTag.h"

#include "engine/actions/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/platform/HttpClient.h"
#include "engine/platform/HttpRequest.h"
#include "engine/render/ClippingNode.h"
#include "engine/render/DrawNode.h"
#include "engine/render/Image.h"
#include "engine/render/Label.h"
#include "engine/render/LayerColor.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/KeyboardFocus.h"
#include "engine/ui/LayoutParameter.h"
#include "engine/ui/VBox.h"
#include "widgets/ButtonShade.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

namespace quorb {

namespace {

// Action tags, so that a new move or fade replaces the one still running on the same node.
constexpr int kMoveAction = 0x4452;
constexpr int kFadeAction = 0x4446;

constexpr float kMoveSeconds = 0.2f;
constexpr float kWaitAfterCloseSeconds = 0.1f;
constexpr float kFadeSeconds = 0.55f;
constexpr float kBubbleMoveSeconds = 0.35f;
constexpr float kRefreshTagsDelay = 0.2f;
constexpr float kBottomGuardHeight = 70.0f;
constexpr float kAvatarSize = 30.0f;
constexpr uint8_t kBorderOpacity = 70;
constexpr uint8_t kBlurOpacity = 150;
constexpr uint8_t kAvatarBgOpacity = 100;
constexpr int kSmallSlots = 4;

struct MenuButtonInfo {
    const char* title;
    const char* icon;
    const char* counter;  // name of the counter text, or nullptr
};

constexpr MenuButtonInfo kMenuButtons[] = {
    {"drawer_account", "res/account.png", nullptr},
    {"drawer_discover", "res/discovery.png", nullptr},
    {"drawer_faved", "res/faved.png", "faved"},
    {"drawer_history", "res/history.png", "history"},
    {"drawer_settings", "res/settings.png", nullptr},
};

struct BubbleInfo {
    const char* name;
    const char* title;
    engine::Color3B tint;
    float titleSize;
    E_DRAWER_TAG_ACTION action;
};

const BubbleInfo kBubbles[] = {
    {"openBubble", "drawer_bubble_open", {31, 187, 126}, 9, E_DRAWER_TAG_ACTION_OPEN},
    {"statsBubble", "drawer_bubble_stats", {55, 205, 231}, 8, E_DRAWER_TAG_ACTION_STATS},
    {"editBubble", "drawer_bubble_edit", {255, 185, 51}, 9, E_DRAWER_TAG_ACTION_EDIT},
    {"deleteBubble", "drawer_bubble_delete", {247, 85, 86}, 7, E_DRAWER_TAG_ACTION_DELETE},
};

bool signedIn() { return FirebaseAuth::getInstance()->isUserLoggedIn(); }

engine::Sprite* spriteOrEmpty(const std::string& path) {
    engine::Sprite* sprite = engine::Sprite::create(path);
    return sprite ? sprite : engine::Sprite::create();
}

void fadeTo(engine::Node* node, float duration, uint8_t opacity) {
    if (!node) return;
    node->stopAllActionsByTag(kFadeAction);
    engine::Action* fade = engine::FadeTo::create(duration, opacity);
    fade->setTag(kFadeAction);
    node->runAction(fade);
}

void moveTo(engine::Node* node, float duration, const engine::Vec2& position) {
    node->stopAllActionsByTag(kMoveAction);
    engine::Action* move = engine::MoveTo::create(duration, position);
    move->setTag(kMoveAction);
    node->runAction(move);
}

// Scales a picture so that its content fits `width` x `height` points.
void sizeTo(engine::Node* node, float width, float height) {
    const engine::Size size = node->getContentSize();
    if (size.width <= 0 || size.height <= 0) return;
    node->setScale(width / size.width, height / size.height);
}

// The badge in the tag's colours, or the default ones when the tag has none of its own (or is no
// longer in the local store).
void colourBadge(QuorbTag* badge, const Tag* tag) {
    if (tag)
        badge->paintColorsOf(*tag);
    else
        badge->revertColors();
}

}  // namespace

NavigationDrawer* NavigationDrawer::create() { return initAndAutorelease(new NavigationDrawer()); }

bool NavigationDrawer::init() {
    if (!Layer::init()) return false;

    // The listener sees every touch on the screen: it does not test the drawer's rectangle.
    touchListener = engine::TouchListener::create();
    touchListener->setSwallowTouches(false);
    touchListener->onTouchBegan = [this](engine::Touch* touch, engine::Event*) {
        // NOTE: the status callback may remove the drawer from its scene.
        engine::RefPtr<NavigationDrawer> keep(this);
        touchStart = touchCurrent = touch->getLocation();
        const float x = touchStart.x;
        if (isOpen && x > openX + visibleOrigin.x && x < visibleOrigin.x + visibleSize.width) {
            hideDrawer(nullptr);
        }
        touchActive = true;
        return true;
    };
    touchListener->onTouchMoved = [this](engine::Touch* touch, engine::Event*) {
        touchCurrent = touch->getLocation();
    };
    touchListener->onTouchEnded = [this](engine::Touch*, engine::Event*) { touchActive = false; };
    touchListener->onTouchCancelled = [this](engine::Touch*, engine::Event*) {
        touchActive = false;
    };
    engine::Director* director = engine::Director::getInstance();
    director->getEventDispatcher()->addListener(touchListener, this);
    // The back key closes the open drawer, as a tap beside it does; the screen under it does not
    // hear that key.
    engine::KeyListener* keys = engine::KeyListener::create();
    keys->onKeyPressed = [this](engine::KeyCode key, engine::Event* event) {
        if (key == engine::KeyCode::Back && isOpen && !blocked) event->stopPropagation();
    };
    keys->onKeyReleased = [this](engine::KeyCode key, engine::Event* event) {
        if (key != engine::KeyCode::Back || !isOpen || blocked) return;
        event->stopPropagation();
        hideDrawer(nullptr);
    };
    director->getEventDispatcher()->addListener(keys, this);

    if (QuorbHelper::isTablet()) {
        openX = 130;
        closedX = -20;
    }
    measure(VisibleArea::current());

    auto* blur = engine::LayerColor::create(engine::Color4B(0, 0, 0, 255), 1, 1);
    blur->setName("blur");
    blur->setOpacity(0);
    addChild(blur);

    setAnchorPoint(engine::Vec2(1, 1));
    setPosition(closedPositionX(), visibleOrigin.y);

    auto* gradient = engine::LayerGradient::create(engine::Color4B(48, 35, 174, 255),
                                                   engine::Color4B(200, 109, 215, 255),
                                                   engine::Vec2(0.5f, -0.9f));
    gradient->setName("bg");
    gradient->setPosition(0, 0);
    addChild(gradient);

    engine::Sprite* brand = spriteOrEmpty("res/drawer-logo.png");
    brand->setName("brand");
    brand->setOpacity(0);
    addChild(brand);

    buildMenu();
    placeFrame();

    touchActive = false;
    touchStart = engine::Vec2(0, 0);
    scheduleUpdate();
    showAvatar();
    refreshUserTags();
    return true;
}

void NavigationDrawer::measure(const VisibleArea& area) {
    visibleSize = area.size;
    visibleOrigin = area.origin;
    // The pieces are laid out for a panel 320 points high of which all 148.5 points of width show.
    // A shorter visible area (a frame wider than 3:2) or a panel partly left of the visible area
    // (a tablet's openX) would overlap or cut them: they are then scaled down to fit, centred in
    // the part of the panel that shows, and laid out for the taller panel that this scale gives.
    _fit = std::min({1.0f, visibleSize.height / kDesignHeight, float(openX) / kPanelWidth});
    _nominalHeight = visibleSize.height / _fit;
}

void NavigationDrawer::placeFrame() {
    // Wide enough to dim the whole visible area wherever the drawer stands.
    if (auto* blur = getChildByName<engine::LayerColor>("blur")) {
        blur->setContentSize(engine::Size(visibleSize.width * 2 + kPanelWidth, visibleSize.height));
        blur->setPosition(-visibleSize.width, 0);
    }
    setContentSize(engine::Size(visibleSize.width * 0.5f, visibleSize.height));
    if (engine::Node* gradient = getChildByName("bg"))
        gradient->setContentSize(engine::Size(kPanelWidth, visibleSize.height));
    if (engine::Node* brand = getChildByName("brand")) {
        place(brand, kPanelWidth * 0.5f,
              _nominalHeight - brand->getContentSize().height * 0.5f - 5);
        brand->setScale(0.65f * _fit);
    }
    if (engine::Node* holder = getChildByName("buttonsHolder")) {
        place(holder, 17, 150);
        holder->setScale(_fit);
    }
}

void NavigationDrawer::relayout(const VisibleArea& area) {
    measure(area);
    placeFrame();
    // Where it stands now, open or closed; a move under way ends there at once.
    stopAllActionsByTag(kMoveAction);
    setPosition(isOpen ? openPositionX() : closedPositionX(), visibleOrigin.y);
    placeTagArea();
    placeAvatar();
}

void NavigationDrawer::buildMenu() {
    auto* holder = engine::ui::VBox::create();
    holder->setName("buttonsHolder");
    addChild(holder);

    const int count = int(std::size(kMenuButtons));
    for (int index = 0; index < count; ++index) {
        const MenuButtonInfo& info = kMenuButtons[index];
        auto* button = engine::ui::Button::create("res/empty.png");
        button->setScale9Enabled(true);
        button->setCapInsets(engine::Rect(1, 1, 1, 1));
        button->setAnchorPoint(engine::Vec2(0, 0));
        button->setContentSize(engine::Size(kPanelWidth - 10, 25));
        button->setZoomScale(0);
        button->setTag(index);
        button->addClickEventListener([this](engine::Ref* sender) { buttonClicked(sender); });
        auto* margin = engine::ui::LinearLayoutParameter::create();
        margin->setMargin(engine::ui::Margin(0, 0, 0, 5));
        button->setLayoutParameter(margin);
        const float height = button->getContentSize().height;

        engine::Sprite* icon = spriteOrEmpty(info.icon);
        icon->setPosition(index == 3 ? -1 : 0, height * 0.5f);
        icon->setOpacity(0);
        button->addChild(icon);

        auto* title = engine::Label::createWithTTF(QuorbHelper::getLocalizedString(info.title),
                                                   FONT_REGULAR, 12);
        title->setTextColor(engine::Color4B(255, 255, 255, 255));
        title->setAnchorPoint(engine::Vec2(0, 0.5f));
        title->setPosition(20, height * 0.5f);
        title->setOpacity(0);
        button->addChild(title);

        if (info.counter) {
            const size_t entries = info.counter == std::string("faved")
                                       ? DataManager::getInstance()->faved.size()
                                       : DataManager::getInstance()->history.size();
            auto* counter = engine::Label::createWithTTF(
                LocalizedText::shortNumber(int32_t(entries)), FONT_REGULAR, 11);
            counter->setName(info.counter);
            counter->setTextColor(engine::Color4B(255, 207, 128, 255));
            counter->setHorizontalAlignment(engine::TextHAlignment::Right);
            counter->setAnchorPoint(engine::Vec2(1, 0.5f));
            counter->setPosition(kPanelWidth - 25, height * 0.5f - 2);
            counter->setOpacity(0);
            button->addChild(counter);
        }

        if (index < count - 1) {
            auto* border = engine::LayerColor::create(engine::Color4B(250, 250, 250, 255),
                                                      kPanelWidth - 13, 0.5f);
            border->setName("border");
            border->setPosition(-11, -3);
            border->setOpacity(0);
            button->addChild(border);
        }
        holder->addChild(button);
    }
}

float NavigationDrawer::openPositionX() const { return visibleOrigin.x + openX - kPanelWidth; }

float NavigationDrawer::closedPositionX() const { return visibleOrigin.x + closedX - kPanelWidth; }

void NavigationDrawer::place(engine::Node* node, float x, float y) const {
    // Centred in the part of the panel that shows.
    const float shownLeft = std::max(0.0f, kPanelWidth - float(openX));
    const float left = shownLeft + (kPanelWidth - shownLeft - kPanelWidth * _fit) * 0.5f;
    node->setPosition(left + x * _fit, y * _fit);
}

engine::Node* NavigationDrawer::linkPath() const { return getChildByName("linkPath"); }

// --- opening and closing ---

void NavigationDrawer::showDrawer() {
    engine::RefPtr<NavigationDrawer> keep(this);
    if (statusCallback) statusCallback(E_DRAWER_STATUS_OPEN);
    fadeTo(getChildByName("blur"), kMoveSeconds, kBlurOpacity);
    // Replaces a closing still under way, and the action it would have run.
    moveTo(this, kMoveSeconds, engine::Vec2(openPositionX(), getPositionY()));
    touchListener->setSwallowTouches(true);
    isOpen = true;
    // Open, the drawer is the screen the keyboard reaches.
    engine::ui::KeyboardFocus::setScope(this, true);
    animateShow(kFadeSeconds);
}

void NavigationDrawer::hideDrawer(std::function<void()> then) {
    engine::RefPtr<NavigationDrawer> keep(this);
    if (statusCallback) statusCallback(E_DRAWER_STATUS_CLOSED);
    fadeTo(getChildByName("blur"), kMoveSeconds, 0);
    stopAllActionsByTag(kMoveAction);
    std::vector<engine::FiniteTimeAction*> steps = {
        engine::MoveTo::create(kMoveSeconds, engine::Vec2(closedPositionX(), getPositionY())),
        engine::DelayTime::create(kWaitAfterCloseSeconds)};
    if (then) steps.push_back(engine::CallFunc::create(std::move(then)));
    engine::Action* closing = engine::Sequence::create(steps);
    closing->setTag(kMoveAction);
    runAction(closing);
    touchListener->setSwallowTouches(false);
    isOpen = false;
    engine::ui::KeyboardFocus::setScope(this, false);
    animateHide(kFadeSeconds);
}

void NavigationDrawer::animateShow(float duration) {
    if (engine::Node* path = linkPath()) {
        fadeTo(path, duration, 255);
        const engine::Size size = path->getContentSize();
        const std::vector<engine::Node*> children = path->getChildren();
        for (engine::Node* child : children) {
            const engine::Size bubble = child->getContentSize();
            const float left = bubble.width * 0.5f - 5;
            const float right = size.width - bubble.width * 0.5f + 5;
            const float top = size.height - bubble.height * 0.5f - 5;
            const float bottom = bubble.height * 0.5f + 5;
            const std::string& name = child->getName();
            engine::Vec2 corner;
            if (name == "openBubble") {
                corner = engine::Vec2(left, top);
            } else if (name == "statsBubble") {
                corner = engine::Vec2(left, bottom);
            } else if (name == "editBubble") {
                corner = engine::Vec2(right, top);
            } else if (name == "deleteBubble") {
                corner = engine::Vec2(right, bottom);
            } else {
                continue;
            }
            moveTo(child, kBubbleMoveSeconds, corner);
            fadeTo(child, duration, 255);
        }
    }
    if (engine::Node* holder = getChildByName("buttonsHolder")) {
        for (engine::Node* button : holder->getChildren()) {
            for (engine::Node* child : button->getChildren()) {
                fadeTo(child, duration, child->getName() == "border" ? kBorderOpacity : 255);
            }
        }
    }
    fadeTo(getChildByName("brand"), duration, 255);
    fadeTo(getChildByName("avatarBg"), duration, kAvatarBgOpacity);
    fadeTo(avatarSprite, duration, 255);
    fadeTo(getChildByName("createButton"), duration, 255);
}

void NavigationDrawer::animateHide(float duration) {
    if (engine::Node* path = linkPath()) {
        fadeTo(path, duration, 0);
        const engine::Size size = path->getContentSize();
        const std::vector<engine::Node*> children = path->getChildren();
        for (engine::Node* child : children) {
            if (child->getName() == "mainTag") continue;
            // The bubbles wait behind the large badge, opaque, for the next opening.
            fadeTo(child, duration, 255);
            child->stopAllActionsByTag(kMoveAction);
            child->setPosition(size.width * 0.5f, size.height * 0.5f);
        }
    }
    if (engine::Node* holder = getChildByName("buttonsHolder")) {
        for (engine::Node* button : holder->getChildren()) {
            for (engine::Node* child : button->getChildren()) fadeTo(child, duration, 0);
        }
    }
    fadeTo(getChildByName("brand"), duration, 0);
    fadeTo(getChildByName("avatarBg"), duration, 0);
    fadeTo(avatarSprite, duration, 0);
    fadeTo(getChildByName("createButton"), duration, 0);
}

void NavigationDrawer::update(float) {
    if (!touchActive) return;
    const float dx = touchStart.x - touchCurrent.x;
    const float quarter = visibleSize.width * 0.25f;
    if (dx > quarter) {
        touchActive = false;
        if (isOpen && !blocked) hideDrawer(nullptr);
    } else if (dx < -quarter) {
        touchActive = false;
        // Heights are measured from the bottom of the visible area.
        const bool guarded = bottomGuard && touchStart.y - visibleOrigin.y <= kBottomGuardHeight;
        if (!guarded && !isOpen && !blocked) showDrawer();
    }
}

// --- menu ---

void NavigationDrawer::buttonClicked(engine::Ref* sender) {
    if (!isOpen) return;
    auto* node = dynamic_cast<engine::Node*>(sender);
    if (!node) return;
    pendingButton = node->getTag();
    // The closing runs on this drawer, so `this` lives as long as the action can run.
    hideDrawer([this] { sendCallback(pendingButton); });
}

void NavigationDrawer::sendCallback(int index) {
    const bool in = signedIn();
    E_DRAWER_BUTTON button;
    switch (index) {
        case 0:
            button = in ? E_DRAWER_BUTTON_ACCOUNT : E_DRAWER_BUTTON_SIGNUP;
            break;
        case 1:
            button = E_DRAWER_BUTTON_DISCOVER;
            break;
        case 2:
            button = E_DRAWER_BUTTON_FAVED;
            break;
        case 3:
            button = E_DRAWER_BUTTON_HISTORY;
            break;
        case 4:
            button = E_DRAWER_BUTTON_SETTINGS;
            break;
        case kCreateButtonTag:
            button = in ? E_DRAWER_BUTTON_CREATE : E_DRAWER_BUTTON_SIGNUP;
            break;
        default:
            if (in) return;
            button = E_DRAWER_BUTTON_SIGNUP;
            break;
    }
    engine::RefPtr<NavigationDrawer> keep(this);
    if (buttonCallback) buttonCallback(button);
}

void NavigationDrawer::refreshCounters() {
    DataManager* data = DataManager::getInstance();
    const std::string faved = LocalizedText::shortNumber(int32_t(data->faved.size()));
    const std::string history = LocalizedText::shortNumber(int32_t(data->history.size()));
    engine::Node* holder = getChildByName("buttonsHolder");
    if (!holder) return;
    for (engine::Node* button : holder->getChildren()) {
        if (auto* label = button->getChildByName<engine::Label>("history"))
            label->setString(history);
        if (auto* label = button->getChildByName<engine::Label>("faved")) label->setString(faved);
    }
}

// --- tag area ---

void NavigationDrawer::refreshUserTags() {
    scheduleOnce([this](float) { rebuildTagArea(); }, kRefreshTagsDelay, "refreshUserTags");
}

void NavigationDrawer::rebuildTagArea() {
    removeChildByName("linkPath");
    removeChildByName("smallTagsContainer");
    removeChildByName("createButton");

    engine::Sprite* path = spriteOrEmpty("res/quorb/drawer-path.png");
    path->setName("linkPath");
    path->setOpacity(0);
    // The large badge fades with the path; the bubbles with it and by their own fades.
    path->setCascadeOpacityEnabled(true);
    addChild(path, 990);

    if (signedIn()) {
        showMultiTags();
    } else {
        showEmptyTags();
    }
    placeTagArea();
    // Rebuilt while open (a sign-in or a new tag behind an open drawer): bring it in at once.
    if (isOpen) animateShow(kFadeSeconds);
}

void NavigationDrawer::showMultiTags() {
    engine::Node* path = linkPath();
    if (!path) return;
    std::vector<std::shared_ptr<Tag>> tags;
    for (const auto& tag : DataManager::getInstance()->userTags) {
        if (tag) tags.push_back(tag);
        if (tags.size() == size_t(kSmallSlots + 1)) break;
    }
    if (tags.empty()) {
        showEmptyTags();
        return;
    }
    const engine::Size size = path->getContentSize();
    const engine::Vec2 centre(size.width * 0.5f, size.height * 0.5f);

    for (const BubbleInfo& info : kBubbles) {
        auto* bubble = engine::ui::Button::create("res/bubblebg.png");
        bubble->setName(info.name);
        bubble->setColor(info.tint);
        bubble->setTitleFontName(FONT_REGULAR);
        bubble->setTitleFontSize(info.titleSize);
        bubble->setTitleColor(engine::Color3B(255, 255, 255));
        bubble->setTitleText(QuorbHelper::getLocalizedString(info.title));
        bubble->setOpacity(0);
        bubble->setPosition(centre);
        const E_DRAWER_TAG_ACTION action = info.action;
        bubble->addClickEventListener([this, action](engine::Ref*) { tagActionClicked(action); });
        path->addChild(bubble);
    }

    const Tag& first = *tags.front();
    currentTag = {first.key, first.tag};

    QuorbTag* mainTag = QuorbTag::create();
    mainTag->setName("mainTag");
    mainTag->setTagStyle(E_TAG_STYLE_LARGE);
    mainTag->setTagName(first.tag);
    mainTag->tagName = first.tag;
    mainTag->tagKey = first.key;
    colourBadge(mainTag, &first);
    mainTag->setPosition(centre);
    mainTag->addClickEventListener(
        [this](engine::Ref*) { tagActionClicked(E_DRAWER_TAG_ACTION_OPEN); });
    path->addChild(mainTag, 1000);

    auto* container = engine::ui::Layout::create();
    container->setName("smallTagsContainer");
    addChild(container);
    for (int k = 1; k <= kSmallSlots; ++k) {
        QuorbTag* badge = QuorbTag::create();
        if (size_t(k) < tags.size()) {
            const Tag& tag = *tags[size_t(k)];
            badge->setTagStyle(E_TAG_STYLE_SMALL);
            badge->setTagName(tag.tag);
            badge->tagName = tag.tag;
            badge->tagKey = tag.key;
            colourBadge(badge, &tag);
            badge->addClickEventListener([this](engine::Ref* sender) { smallTagClicked(sender); });
        } else {
            badge->setTagStyle(E_TAG_STYLE_EMPTY);
            badge->setTagName("");
            badge->setTag(kCreateButtonTag);
            badge->addClickEventListener([this](engine::Ref* sender) { buttonClicked(sender); });
        }
        badge->setName("slot" + std::to_string(k));
        container->addChild(badge);
    }
}

void NavigationDrawer::tagActionClicked(E_DRAWER_TAG_ACTION action) {
    if (!isOpen) return;
    hideDrawer([this, action] {
        // A copy: the scene may rebuild the tag area (and currentTag) from its callback.
        const S_DRAWER_TAG_INFO info = currentTag;
        engine::RefPtr<NavigationDrawer> keep(this);
        if (tagCallback) tagCallback(info, action);
    });
}

void NavigationDrawer::smallTagClicked(engine::Ref* sender) {
    engine::Node* path = linkPath();
    QuorbTag* large = path ? path->getChildByName<QuorbTag>("mainTag") : nullptr;
    auto* small = dynamic_cast<QuorbTag*>(sender);
    if (!large || !small) return;

    large->runChangeAnimation(255);
    small->runChangeAnimation(255);

    const std::string largeShown = large->shownName;
    large->setTagName(small->shownName);
    small->setTagName(largeShown);
    std::swap(large->tagName, small->tagName);
    std::swap(large->tagKey, small->tagKey);
    currentTag = {large->tagKey, large->tagName};

    DataManager* data = DataManager::getInstance();
    colourBadge(large, data->getCurrentUserTag(large->tagKey).get());
    colourBadge(small, data->getCurrentUserTag(small->tagKey).get());
}

void NavigationDrawer::showEmptyTags() {
    engine::Node* path = linkPath();
    if (!path) return;
    const engine::Size size = path->getContentSize();
    const engine::Vec2 centre(size.width * 0.5f, size.height * 0.5f);
    auto askForCreation = [this](engine::Ref* sender) { buttonClicked(sender); };

    auto* plus = engine::ui::Button::create("res/bubblebg.png");
    plus->setName("openBubble");
    plus->setColor(engine::Color3B(31, 187, 126));
    plus->setTitleFontName(FONT_REGULAR);
    plus->setTitleFontSize(25);
    plus->setTitleColor(engine::Color3B(255, 255, 255));
    plus->setTitleText("+");
    plus->setOpacity(0);
    plus->setTag(kCreateButtonTag);
    plus->setPosition(centre);
    plus->addClickEventListener(askForCreation);
    path->addChild(plus);

    QuorbTag* mainTag = QuorbTag::create();
    mainTag->setName("mainTag");
    mainTag->setTagStyle(E_TAG_STYLE_LARGE);
    mainTag->setTagName("");
    mainTag->setTag(kCreateButtonTag);
    mainTag->setPosition(centre);
    mainTag->addClickEventListener(askForCreation);
    path->addChild(mainTag, 1000);

    auto* create = engine::ui::Button::create("res/saveBg.png");
    create->setName("createButton");
    create->setScale9Enabled(true);
    create->setCapInsets(engine::Rect(15, 10, 50, 50));
    create->setTitleFontName(FONT_REGULAR);
    create->setTitleColor(engine::Color3B(255, 255, 255));
    shadeForWhiteTitle(create);
    create->setTitleText(QuorbHelper::getLocalizedString("create_button"));
    create->setTag(kCreateButtonTag);
    const engine::Size title = create->getTitleRenderer()->getContentSize();
    create->setContentSize(engine::Size(title.width + 25, title.height + 8));
    create->setOpacity(0);
    create->addClickEventListener(askForCreation);
    addChild(create);
}

void NavigationDrawer::placeTagArea() {
    engine::Node* path = linkPath();
    if (!path) return;
    path->setScale(0.8f * _fit);
    _pathY = _nominalHeight - path->getContentSize().height + 25;
    place(path, kPanelWidth * 0.5f, _pathY);
    // The row under the path, in the panel's own points.
    const float rowY = _pathY - path->getContentSize().height * 0.5f - 14;
    if (engine::Node* container = getChildByName("smallTagsContainer")) {
        place(container, 0, 0);
        container->setScale(_fit);
        for (int k = 1; k <= kSmallSlots; ++k)
            if (engine::Node* badge = container->getChildByName("slot" + std::to_string(k)))
                badge->setPosition(22 + (k - 1) * 35.0f, rowY);
    }
    if (engine::Node* create = getChildByName("createButton")) {
        place(create, kPanelWidth * 0.5f, rowY);
        create->setScale(_fit);
    }
}

// --- avatar ---

void NavigationDrawer::showAvatar() {
    hideAvatar();
    if (!signedIn()) return;

    engine::Sprite* avatarBg = spriteOrEmpty("res/avatarBg.png");
    avatarBg->setName("avatarBg");
    avatarBg->setRotation(180);
    avatarBg->setOpacity(0);

    engine::DrawNode* stencil = engine::DrawNode::create();
    stencil->setLineWidth(2);
    stencil->drawSolidCircle(engine::Vec2(0, 0), 12.85f, 0, 125,
                             engine::Color4F(1.0f, 1.0f, 1.0f, 1.0f));
    engine::ClippingNode* clipper = engine::ClippingNode::create(stencil);
    clipper->setName("clipper");
    clipper->setContentSize(engine::Size(0, 0));
    addChild(avatarBg, 1);
    addChild(clipper, 2);
    placeAvatar();

    avatarSprite = spriteOrEmpty("res/empty.png");
    avatarSprite->setOpacity(0);
    clipper->addChild(avatarSprite);

    // The empty avatar until a downloaded picture replaces it, and after a failed download.
    if (avatarSprite->setTexture("res/empty-avatar.png"))
        sizeTo(avatarSprite, kAvatarSize, kAvatarSize);
    const User* user = DataManager::getInstance()->user.get();
    if (user && user->avatarURL.find("http") != std::string::npos) refreshUserAvatar();
    if (isOpen) animateShow(kFadeSeconds);
}

void NavigationDrawer::placeAvatar() {
    if (engine::Node* clipper = getChildByName("clipper")) {
        place(clipper, kPanelWidth - 20, _nominalHeight - 20);
        clipper->setScale(_fit);
    }
    if (engine::Node* avatarBg = getChildByName("avatarBg")) {
        sizeTo(avatarBg, 27.5f * _fit, 27.5f * _fit);
        place(avatarBg, kPanelWidth - 20 + 0.1f, _nominalHeight - 20);
    }
}

void NavigationDrawer::hideAvatar() {
    removeChildByName("avatarBg");
    removeChildByName("clipper");
    avatarSprite = nullptr;
}

void NavigationDrawer::refreshUserAvatar() {
    DataManager* data = DataManager::getInstance();
    if (data->avatarTexture && !data->avatarTexture->empty()) {
        engine::RefPtr<engine::Texture> texture(engine::Texture::create(*data->avatarTexture));
        showAvatarPicture(texture.get());
        return;
    }
    // One download at a time: its answer serves every later call.
    if (_avatarRequestPending || !data->user) return;
    _avatarRequestPending = true;
    engine::HttpRequest* request = engine::HttpRequest::create();
    request->setRequestType(engine::HttpRequest::Type::Get);
    request->setUrl(data->user->avatarURL);
    request->setTag("avatar refresh");
    // The client answers on the main thread; an answer for a drawer that is gone is dropped.
    engine::WeakRef<NavigationDrawer> owner(this);
    request->setResponseCallback(
        [owner](engine::HttpClient* client, engine::HttpResponse* response) {
            if (NavigationDrawer* drawer = owner.get()) {
                engine::RefPtr<NavigationDrawer> keep(drawer);
                drawer->refreshAvatarCompleted(client, response);
            }
        });
    engine::HttpClient::getInstance()->send(request);
}

void NavigationDrawer::refreshAvatarCompleted(engine::HttpClient*, engine::HttpResponse* response) {
    _avatarRequestPending = false;
    if (!response || !response->isSucceed()) return;
    const std::vector<char>& body = response->getResponseData();
    engine::Image image = engine::Image::decode(body.data(), body.size());
    if (image.empty()) return;
    auto cached = std::make_shared<engine::Image>(std::move(image));
    DataManager::getInstance()->avatarTexture = cached;
    if (!avatarSprite) return;
    engine::RefPtr<engine::Texture> texture(engine::Texture::create(*cached));
    showAvatarPicture(texture.get());
}

void NavigationDrawer::showAvatarPicture(engine::Texture* texture) {
    if (!avatarSprite || !texture) return;
    avatarSprite->setTexture(texture);
    sizeTo(avatarSprite, kAvatarSize, kAvatarSize);
}

}  // namespace quorb
