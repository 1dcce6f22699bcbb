#include "scenes/HomeScene.h"

#include "backend/FirebaseAuth.h"
#include "backend/FirebaseData.h"
#include "backend/FirebaseTags.h"
#include "backend/contract/Analytics.h"
#include "engine/actions/Actions.h"
#include "engine/core/Clock.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Scene.h"
#include "engine/render/Image.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/KeyboardFocus.h"
#include "engine/ui/Layout.h"
#include "model/DataManager.h"
#include "model/History.h"
#include "platform/ColorsHelper.h"
#include "platform/LocalizedText.h"
#include "platform/QuorbHelper.h"
#include "platform/StringHelper.h"
#include "widgets/Bubble.h"
#include "widgets/BubblesBox.h"
#include "widgets/GradientBackground.h"
#include "widgets/NavigationBar.h"
#include "widgets/SearchBox.h"
#include "widgets/TagImageView.h"
#include "widgets/ButtonShade.h"

#include <cctype>
#include <vector>

namespace quorb {

namespace {

const engine::Color3B kTextDark(38, 50, 56);
// The red of a name not found, in the shade of it that reads on the white pill.
const engine::Color3B kTextRed = ColorsHelper::shadeAgainstWhite(engine::Color3B(247, 85, 86));

// The bubble the ring keeps for discover: a click on it draws a random tag.
constexpr int kDiscoverBubbleTag = 1000;

std::string withoutWhiteSpace(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text)
        if (!std::isspace(c)) out.push_back(static_cast<char>(c));
    return out;
}

bool signedIn() { return FirebaseAuth::getInstance()->isUserLoggedIn(); }

std::string signedInUid() { return signedIn() ? FirebaseAuth::getInstance()->getUserUID() : ""; }

}  // namespace

engine::Scene* HomeScene::createScene() {
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(create());
    return scene;
}

HomeScene* HomeScene::create() { return initAndAutorelease(new HomeScene()); }

namespace {

bool restartRunningHomeScene() {
    engine::Director* director = engine::Director::getInstance();
    engine::Scene* running = director->getRunningScene();
    if (!running) return false;
    for (engine::Node* child : running->getChildren()) {
        if (auto* home = dynamic_cast<HomeScene*>(child)) {
            home->leaveFor(&HomeScene::createScene);
            return true;
        }
    }
    return false;
}

}  // namespace

bool HomeScene::init() {
    if (!DrawerScreen::init()) return false;
    QuorbHelper::restartHomeScene = restartRunningHomeScene;
    DataManager* data = DataManager::getInstance();

    // 1. The visit, and the geometry.
    backend::Analytics::logEvent("SCENE", "VISIT", "HOME SCENE");
    _layout = HomeLayout::on(_visible);

    // 2. The gradient behind everything.
    if (GradientBackground* background = GradientBackground::create()) addChild(background);

    // 3. The navigation bar, and the drawer over everything but the dialogs' own overlays.
    addBarAndDrawer({.title = QuorbHelper::getLocalizedString("home_title"), .drawerZOrder = 1100});
    _navigationBar->infoButton->addTouchEventListener(
        [this](engine::Ref*, engine::ui::TouchEventType type) {
            if (type == engine::ui::TouchEventType::Began)
                showTagDescription();
            else if (type == engine::ui::TouchEventType::Ended ||
                     type == engine::ui::TouchEventType::Canceled)
                hideTagDescription();
        });

    // 4. The search box, blinking for a name.
    _searchBox = SearchBox::create();
    _searchBox->setName("searchBox");
    _searchBox->animateTextField();
    _searchBox->textCallback = [this](engine::Ref* sender, engine::ui::TextField::EventType type) {
        searchBoxTextChanged(sender, type);
    };
    _searchBox->touchCallback = [this](engine::Ref* sender, engine::ui::TouchEventType type) {
        searchBoxTouched(sender, type);
    };
    addChild(_searchBox);

    // 5. The tag picture.
    tagImage = TagImage::create();
    tagImage->setName("tagImage");
    addChild(tagImage);

    // 7. The ring with its default bubble.
    _bubblesBox = BubblesBox::create();
    _bubblesBox->setName("bubblesBox");
    _bubblesBox->createDefaultBubble();
    _bubblesBox->clickCallback = [this](engine::Ref* sender) { bubbleClicked(sender); };
    _bubblesBox->touchCallback = [this](engine::Ref* sender, engine::ui::TouchEventType type) {
        bubbleTouched(sender, type);
    };
    addChild(_bubblesBox);

    // 8. The create button, hidden until a free name is searched.
    addCreateButton();

    // 9. The sign-up dialog on the first launches.
    if (data->sessions <= 2 && !signedIn()) showSignupDialog();

    // 10. The per-frame step, and every node in its place.
    scheduleUpdate();
    relayout();

    // 11. The pending search, else the keyboard from the third launch on.
    if (!data->pendingSearch.empty()) {
        performTagSearchForCallback(data->pendingSearch);
    } else if (data->sessions > 2) {
        attachSearchFieldLater();
    }

    // 12. Discover on arrival.
    if (data->discoverOnHome) discoverTag();
    discovering = false;

    // 13.-15. The first-run tutorials.
    if (data->sessions == 1 && !data->discoverUsed) {
        setKeyboard(false);
        addTutorial("tutContainer", 200, "res/discovertut.png", _layout.discoverTutorial,
                    &HomeScene::discoverTag);
    } else if (data->sessions != 2 || data->createVisited) {
        attachSearchFieldLater();
    } else if (signedIn() && data->userTags.empty()) {
        setKeyboard(false);
        addTutorial("tutContainer2", 999, "res/createtut.png", _layout.createTutorial,
                    &HomeScene::navQuorbPressed);
    }
    return true;
}

void HomeScene::addCreateButton() {
    _createButton = engine::ui::Button::create("res/saveBg.png");
    _createButton->setName("createButton");
    _createButton->setScale9Enabled(true);
    _createButton->setCapInsets(engine::Rect(15, 10, 50, 50));
    _createButton->setTitleText(QuorbHelper::getLocalizedString("home_button_create"));
    _createButton->setTitleColor(engine::Color3B(255, 255, 255));
    shadeForWhiteTitle(_createButton);
    const engine::Size title = _createButton->getTitleRenderer()->getContentSize();
    _createButton->setContentSize(engine::Size(title.width + _layout.createButtonPadding.width,
                                               title.height + _layout.createButtonPadding.height));
    _createButton->setPosition(_layout.createButton);
    _createButton->setVisible(false);
    _createButton->addClickEventListener([this](engine::Ref*) { createButtonPressed(); });
    addChild(_createButton);
}

void HomeScene::relayout() {
    DrawerScreen::relayout();
    _layout = HomeLayout::on(_visible);
    // The logo, the picture and the ring hang from the top in the ring's column.
    _searchBox->relayout(_visible);
    tagImage->relayout(_visible);
    _bubblesBox->relayout(_visible);
    for (engine::Node* widget :
         {static_cast<engine::Node*>(_searchBox), static_cast<engine::Node*>(tagImage),
          static_cast<engine::Node*>(_bubblesBox)})
        widget->setPositionX(_layout.ringShift);
    _createButton->setPosition(_layout.createButton);
    placeTagButtons();
    placeBottomPanel();
    placeTagDescription();
    placeTutorial("tutContainer", _layout.discoverTutorial);
    placeTutorial("tutContainer2", _layout.createTutorial);
}

// The tutorials sit under the dialogs (z-order 1000) and under the host's own overlays, which go
// on the scene above this layer: a tutorial never covers the sign-up dialog of the first launch.
void HomeScene::addTutorial(const std::string& name, int zOrder, const std::string& picture,
                            const HomeLayout::Tutorial& place, void (HomeScene::*action)()) {
    engine::ui::Layout* container = engine::ui::Layout::create();
    container->setName(name);
    container->setBackGroundColorType(engine::ui::Layout::BackGroundColorType::Solid);
    container->setBackGroundColor(engine::Color3B(0, 0, 0));
    container->setBackGroundColorOpacity(200);
    container->setTouchEnabled(true);
    container->setSwallowTouches(true);

    engine::Sprite* image = engine::Sprite::create(LocalizedText::picture(picture));
    if (!image) image = engine::Sprite::create();
    image->setName("picture");
    container->addChild(image);

    // A copy of the bar's button, doing what the real one does.
    const bool shuffle = action == &HomeScene::discoverTag;
    engine::ui::Button* real = shuffle ? _navigationBar->shuffleButton : _navigationBar->plusButton;
    engine::ui::Button* copy =
        engine::ui::Button::create(shuffle ? "res/icons/shuffle.png" : "res/icons/plus-button.png");
    copy->setName(shuffle ? "shuffleButton" : "plusButton");
    copy->setScale(real->getScale());
    copy->addClickEventListener([this, action](engine::Ref*) { (this->*action)(); });
    container->addChild(copy);

    // A tap beside the button puts the tutorial away without using it, and so does the back key;
    // while it shows it is the screen the keyboard reaches.
    container->addClickEventListener([this, name](engine::Ref*) { removeNamed(name); });
    engine::KeyListener* keys = engine::KeyListener::create();
    keys->onKeyPressed = [](engine::KeyCode key, engine::Event* event) {
        if (key == engine::KeyCode::Back) event->stopPropagation();
    };
    keys->onKeyReleased = [this, name](engine::KeyCode key, engine::Event* event) {
        if (key != engine::KeyCode::Back) return;
        event->stopPropagation();
        removeNamed(name);
    };
    engine::Director::getInstance()->getEventDispatcher()->addListener(keys, container);
    engine::ui::KeyboardFocus::setScope(container, true);
    addChild(container, zOrder);
    placeTutorial(name, place);
}

void HomeScene::placeTutorial(const std::string& name, const HomeLayout::Tutorial& place) {
    auto* container = getChildByName<engine::ui::Layout>(name);
    if (!container) return;
    container->setPosition(visibleOrigin);
    container->setContentSize(visibleSize);

    // The bar's y inside the container: the top of the visible area.
    const float barY = visibleSize.height;
    if (engine::Node* image = container->getChildByName("picture")) {
        image->setScale(place.scale);
        const float imageHeight = image->getContentSize().height * place.scale;
        image->setPosition(place.pictureX, barY - imageHeight / 2 - place.pictureBelowTop);
    }
    // The copy right over the real button, wherever the bar has put it (the fixed offsets of a
    // 3:2 frame miss it on other frames).
    const bool shuffle = name == "tutContainer";
    engine::ui::Button* real = shuffle ? _navigationBar->shuffleButton : _navigationBar->plusButton;
    if (engine::Node* copy = container->getChildByName(shuffle ? "shuffleButton" : "plusButton")) {
        const engine::Vec2 world = real->getParent()->convertToWorldSpace(real->getPosition());
        copy->setPosition(world - visibleOrigin);
    }
}

void HomeScene::removeNamed(const std::string& name) {
    if (getChildByName(name)) removeChildByName(name);
}

void HomeScene::attachSearchFieldLater() {
    runAction(
        engine::Sequence::create(engine::DelayTime::create(0.2f), engine::CallFunc::create([this] {
                                     if (!tagShown) _searchBox->attachKeyboard();
                                 })));
}

void HomeScene::setKeyboard(bool open) {
    engine::Director::getInstance()->setSoftKeyboardVisible(open);
}

void HomeScene::resetTagImageIfShown() {
    if (tagImage->isShown() || tagImage->isDecoded() || tagImage->isDownloadPending())
        tagImage->reset();
}

void HomeScene::resetRing() {
    _bubblesBox->removeAllBubbles();
    _bubblesBox->createDefaultBubble();
}

void HomeScene::showPromptState() {
    _searchBox->animateTextField();
    setFieldColor(kTextDark);
}

// The field's own text colour: the search box's colour call tints a text that is dark already,
// under which a red never shows.
void HomeScene::setFieldColor(const engine::Color3B& color) {
    _searchBox->textField->setColor(engine::Color3B(255, 255, 255));
    _searchBox->textField->setTextColor(engine::Color4B(color.r, color.g, color.b, 255));
}

Bubble* HomeScene::heldBubble() const { return _bubblesBox->getBubble(heldBubbleIndex); }

// Whole seconds: a moment lies within 1.5 s of the last discover when the counts differ by 0 or 1.
bool HomeScene::withinDiscoverGuard() {
    const int64_t last = DataManager::getInstance()->lastDiscoverTime;
    return last != 0 && engine::Clock::nowSeconds() - last <= 1;
}

// --- typing ---

void HomeScene::searchBoxTextChanged(engine::Ref*, engine::ui::TextField::EventType type) {
    using EventType = engine::ui::TextField::EventType;
    if (type != EventType::InsertText && type != EventType::DeleteBackward) return;
    _createButton->setVisible(false);
    tagShown = false;

    const std::string text =
        StringHelper::asciiUpper(withoutWhiteSpace(_searchBox->getInputText()));
    _searchBox->setInputText(text);
    engine::ui::TextField* field = _searchBox->textField;
    field->stopAllActions();
    field->setOpacity(255);
    setFieldColor(kTextDark);

    if (!_searchBox->getInputText().empty()) {
        typingPending = true;
        typingTimer = 0;
        if (currentTag) {
            _navigationBar->infoButton->setVisible(false);
            resetRing();
            hideTagButtons();
            hideBottomContainer();
            resetTagImageIfShown();
        }
        if (customLogoShown) {
            _searchBox->revertQuorbTexture();
            customLogoShown = false;
        }
    } else {
        _searchBox->revertQuorbTexture();
        customLogoShown = false;
        showPromptState();
        _bubblesBox->setDefefaultBubbleType(E_BUBBLE_TYPE_PROMPT);
    }
}

void HomeScene::searchBoxTouched(engine::Ref*, engine::ui::TouchEventType type) {
    if (withinDiscoverGuard()) return;
    _searchBox->attachKeyboard();
    tagShown = false;
    _createButton->setVisible(false);
    if (type == engine::ui::TouchEventType::Began && !_searchBox->getInputText().empty()) {
        _searchBox->setInputText("");
        showPromptState();
        resetTagImageIfShown();
    }
}

// --- the per-frame step ---

void HomeScene::update(float dt) {
    tagImage->upd(dt);

    // Past the pause, on the first frame after it: a slow frame must not skip the search.
    if (typingPending) {
        typingTimer += dt;
        if (typingTimer > kTypingPause) {
            typingTimer = 0;
            typingPending = false;
            if (!_searchBox->getInputText().empty()) searchForTag();
        }
    }

    if (bubbleHeld && !previewShown && engine::Clock::nowSeconds() - holdStart >= 1) {
        previewShown = true;
        if (!_drawer->isOpen)
            if (Bubble* bubble = heldBubble()) _searchBox->showPreview(bubble);
    }

    if (shuffleRestorePending && !withinDiscoverGuard()) {
        if (!_navigationBar->shuffleButton->isVisible())
            _navigationBar->shuffleButton->setVisible(true);
        shuffleRestorePending = false;
    }
}

// --- searching ---

void HomeScene::searchForTag() {
    const std::string text = _searchBox->getInputText();
    _bubblesBox->setDefefaultBubbleType(E_BUBBLE_TYPE_LOADING);
    setFieldColor(kTextDark);
    searchedName = StringHelper::asciiLower(text);
    backend::Analytics::logEvent("TAG", "SEARCH", searchedName);
    typingTimer = 0;
    typingPending = false;
    // Until this search answers, no tag is shown (the last one's buttons and panel go with it).
    tagShown = false;

    const std::string asked = searchedName;
    FirebaseTags::search(
        asked,
        [this, asked](bool enabled, std::shared_ptr<Tag> tag) {
            // A newer search (or new typing) made this answer stale.
            const std::string now = _searchBox->getInputText();
            if (StringHelper::asciiLower(now) != asked || searchedName != asked) return;
            if (enabled && tag) {
                tagFound(std::move(tag));
                return;
            }
            disabledTagFound = tag != nullptr;
            tagNotFound(now);
        },
        this);
}

void HomeScene::performTagSearchForCallback(const std::string& name) {
    resetTagImageIfShown();
    _createButton->setVisible(false);
    resetRing();
    _searchBox->revertQuorbTexture();
    customLogoShown = false;
    _searchBox->setInputText(StringHelper::asciiUpper(name));
    _searchBox->textField->stopAllActions();
    _searchBox->textField->setOpacity(255);
    searchForTag();
    hideTagButtons();
    hideBottomContainer();
}

void HomeScene::tagFound(std::shared_ptr<Tag> tag) {
    DataManager* data = DataManager::getInstance();
    if (data->doesTagBelongToUser(tag->key)) data->editTagKey = tag->key;
    if (!tag->description.empty()) _navigationBar->infoButton->setVisible(true);

    tagShown = true;
    currentTag = tag;
    shownTagName = tag->tag;
    showTagButtons();
    showBottomContainer();
    shownTagName = StringHelper::asciiLower(shownTagName);

    backend::Analytics::logEvent("TAG", "FOUND", searchedName);
    _bubblesBox->setDefefaultBubbleType(E_BUBBLE_TYPE_FOUND);
    setFieldColor(kTextDark);

    std::vector<Link> links;
    for (const Link& link : tag->links)
        if (link.enabled) links.push_back(link);
    _bubblesBox->showLinks(links, tag->customColorsEnabled,
                           {tag->color1, tag->color2, tag->color3, tag->color4}, false);
    setKeyboard(false);

    if (tag->tagImageMobile && !tag->tagImage.empty()) {
        resetTagImageIfShown();
        tagImage->loadImage(tag->tagImage);
        if (!tag->tagImageBorderColor.empty()) tagImage->setBorderColor(tag->tagImageBorderColor);
        if (!tag->tagImageBackgroundColor.empty())
            tagImage->setBackgroundColor(tag->tagImageBackgroundColor);
    }

    History item;
    item.tagObjectId = tag->key;
    item.tagName = _searchBox->getInputText();
    item.userObjectId = signedInUid();
    item.savedTime = static_cast<int>(engine::Clock::nowSeconds());
    if (!data->isInHistory(item)) {
        data->addUserHistory(item);
        _drawer->refreshCounters();
    }

    if (signedIn()) FirebaseTags::increateTagValue(tag->key, "registeredCounter");
    FirebaseTags::increateTagValue(tag->key, "counter");

    getQuorbIcon();
    data->pendingSearch.clear();
}

void HomeScene::tagNotFound(const std::string& name) {
    _createButton->setVisible(false);
    _bubblesBox->setDefefaultBubbleType(E_BUBBLE_TYPE_NOT_FOUND);
    setFieldColor(kTextRed);
    backend::Analytics::logEvent("TAG", "NOT FOUND", searchedName);

    const std::string lower = StringHelper::asciiLower(name);
    FirebaseData* catalogue = FirebaseData::getInstance();
    const bool offered = !disabledTagFound && signedIn() && !catalogue->isInBanned(lower) &&
                         !catalogue->isInPremium(lower) &&
                         DataManager::getInstance()->userTags.size() <= 4;
    if (!offered) return;
    setKeyboard(false);
    _createButton->setVisible(true);
}

void HomeScene::getQuorbIcon() {
    if (!currentTag || !currentTag->customColorsEnabled) return;
    QuorbHelper::getQuorbIconSVG(
        currentTag->color1, currentTag->color2, currentTag->color3, currentTag->color4,
        [this, key = currentTag->key](std::unique_ptr<engine::Image> picture) {
            // The logo comes from another thread: the tag it was drawn for may have gone.
            if (!currentTag || currentTag->key != key) return;
            if (!picture || picture->empty()) return;
            engine::Texture* texture = engine::Texture::create(std::move(*picture));
            if (!texture) return;
            _searchBox->setQuorbTexture(texture);
            customLogoShown = true;
        },
        this);
}

// --- discover ---

void HomeScene::discoverTag() {
    if (withinDiscoverGuard()) return;
    DataManager* data = DataManager::getInstance();
    removeNamed("tutContainer");
    data->discoverUsed = true;
    _createButton->setVisible(false);
    if (discovering) return;

    data->discoverOnHome = false;
    _navigationBar->infoButton->setVisible(false);
    _navigationBar->showLoading();
    discovering = true;
    // Owned by the scene, the answer comes on the main thread, and not at all once the scene has
    // been replaced.
    FirebaseTags::discover(
        [this](const std::string& name) {
            _navigationBar->hideLoading();
            discovering = false;
            if (name.empty()) return;
            shuffleRestorePending = true;
            _navigationBar->shuffleButton->setVisible(false);
            DataManager::getInstance()->lastDiscoverTime = engine::Clock::nowSeconds();
            runAction(engine::Sequence::create(
                engine::DelayTime::create(0.2f),
                engine::CallFunc::create([this, name] { performTagSearchForCallback(name); })));
        },
        this);
}

// --- link bubbles ---

void HomeScene::bubbleTouched(engine::Ref* sender, engine::ui::TouchEventType type) {
    auto* bubble = dynamic_cast<Bubble*>(sender);
    if (!bubble) return;
    heldBubbleIndex = bubble->getTag();
    switch (type) {
        case engine::ui::TouchEventType::Began:
            holdStart = engine::Clock::nowSeconds();
            bubbleHeld = true;
            break;
        case engine::ui::TouchEventType::Ended:
            hold.release();
            break;
        case engine::ui::TouchEventType::Canceled:
            hold.release();
            _searchBox->hidePreview(bubble);
            break;
        case engine::ui::TouchEventType::Moved:
            break;
    }
}

void HomeScene::bubbleClicked(engine::Ref* sender) {
    auto* bubble = dynamic_cast<Bubble*>(sender);
    if (!bubble) return;
    if (bubble->getTag() == BubblesBox::kDefaultBubbleTag) return;
    if (bubble->getTag() == kDiscoverBubbleTag) {
        discoverTag();
        return;
    }
    // The release of a hold that showed the preview is this click: it only closes the card.
    if (_searchBox->getHolder()) {
        _searchBox->hidePreview(heldBubble());
        return;
    }
    if (!currentTag) return;

    auto setPanelsVisible = [this](bool visible) {
        for (const char* name : {"tagHolder", "pageViewController"})
            if (engine::Node* node = getChildByName(name)) node->setVisible(visible);
    };
    setPanelsVisible(false);
    rewardUser(currentTag->key, currentTag->points);
    _drawer->refreshCounters();
    resetTagImageIfShown();

    bubble->setLocalZOrder(1005);
    const std::string link = bubble->getLink();
    const std::string nativeUrl = bubble->nativeUrl;
    engine::WeakRef<HomeScene> self(this);
    bubble->runClickAnimation([link, nativeUrl] { QuorbHelper::launchNativeURL(link, nativeUrl); },
                              [self, setPanelsVisible] {
                                  if (HomeScene* scene = self.get()) {
                                      setPanelsVisible(true);
                                      scene->resetTagImageIfShown();
                                  }
                              });

    const std::string linkKey = bubble->getName();
    if (signedIn()) FirebaseTags::increaseLinkValue(currentTag->key, linkKey, "registeredCounter");
    FirebaseTags::increaseLinkValue(currentTag->key, linkKey, "counter");
    FirebaseTags::increateTagValue(currentTag->key, "clicksCounter");
}

// --- navigation bar and drawer ---

void HomeScene::drawerStatusCallback(E_DRAWER_STATUS status) {
    if (status == E_DRAWER_STATUS_OPEN) {
        if (Bubble* bubble = heldBubble()) _searchBox->hidePreview(bubble);
        setKeyboard(false);
    } else if (status == E_DRAWER_STATUS_CLOSED) {
        if (!tagShown) setKeyboard(true);
    }
}

}  // namespace quorb
