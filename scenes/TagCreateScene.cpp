#include "scenes/TagCreateScene.h"

#include "base/Utf8.h"

#include "backend/FirebaseAuth.h"
#include "backend/FirebaseData.h"
#include "backend/FirebaseTags.h"
#include "backend/contract/Analytics.h"
#include "dialogs/AccountDialog.h"
#include "dialogs/FavedDialog.h"
#include "dialogs/HistoryDialog.h"
#include "dialogs/SelectCategoryDialog.h"
#include "dialogs/SettingsDialog.h"
#include "dialogs/StatsDialog.h"
#include "engine/actions/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Scene.h"
#include "engine/render/Label.h"
#include "engine/ui/Button.h"
#include "model/DataManager.h"
#include "platform/ColorsHelper.h"
#include "platform/Constants.h"
#include "platform/LocalizedText.h"
#include "platform/QuorbHelper.h"
#include "scenes/EditLinksScene.h"
#include "scenes/HomeScene.h"
#include "widgets/Bubble.h"
#include "widgets/BubblesBox.h"
#include "widgets/GradientBackground.h"
#include "widgets/NavigationBar.h"
#include "widgets/SearchBox.h"
#include "widgets/ButtonShade.h"

#include <cctype>
#include <type_traits>

namespace quorb {

namespace {

// White space removed, ASCII letters upper-cased, other bytes as they are.
std::string cleanName(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (c < 0x80 && std::isspace(c)) continue;
        out.push_back(static_cast<char>(c));
    }
    return base::asciiUpper(std::move(out));
}

std::string asciiLower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

void setKeyboardVisible(bool visible) {
    engine::Director::getInstance()->setSoftKeyboardVisible(visible);
}

// The scene's geometry on the visible area. The bar, the drawer, the search box and the ring
// place themselves.
struct TagCreateLayout {
    // The create (or rename) button: centred, 60 below the middle; its title's size plus this.
    engine::Vec2 createButton;
    engine::Size createButtonPadding{25, 8};

    static TagCreateLayout on(const VisibleArea& area) {
        TagCreateLayout layout;
        layout.createButton = engine::Vec2(area.centerX(), area.centerY() - 60);
        return layout;
    }
};

}  // namespace

engine::Scene* TagCreateScene::createScene() {
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(create());
    return scene;
}

TagCreateScene* TagCreateScene::create() { return initAndAutorelease(new TagCreateScene()); }

bool TagCreateScene::init() {
    if (!DrawerScreen::init()) return false;
    backend::Analytics::logEvent("SCENE", "VISIT", "TAG CREATE SCENE");

    DataManager* data = DataManager::getInstance();
    _renameMode = data->renameMode;
    _renameTagKey = data->renameTagKey;

    if (GradientBackground* background = GradientBackground::create()) {
        background->paletteIndex = 1;
        background->setName("gradientBackground");
        addChild(background);
    }

    addBarAndDrawer({.title = _renameMode ? LocalizedText::text("create_title_rename")
                                          : QuorbHelper::getLocalizedString("create_title"),
                     .closeMark = true});

    SearchBox* box = SearchBox::create();
    box->animateTextField();
    box->textCallback = [this](engine::Ref* s, engine::ui::TextField::EventType t) {
        searchBoxTextChanged(s, t);
    };
    box->touchCallback = [this](engine::Ref* s, engine::ui::TouchEventType t) {
        searchBoxTouched(s, t);
    };
    box->setName("searchBox");
    addChild(box);
    runAction(
        engine::Sequence::create(engine::DelayTime::create(0.2f), engine::CallFunc::create([this] {
                                     if (SearchBox* b = searchBox()) b->attachKeyboard();
                                 })));

    BubblesBox* bubbles = BubblesBox::create();
    bubbles->createDefaultBubble();
    bubbles->clickCallback = [this](engine::Ref* s) { bubbleClicked(s); };
    bubbles->touchCallback = [this](engine::Ref* s, engine::ui::TouchEventType t) {
        bubbleTouched(s, t);
    };
    bubbles->setName("bubblesBox");
    addChild(bubbles);

    engine::ui::Button* button = engine::ui::Button::create("res/saveBg.png");
    button->setScale9Enabled(true);
    button->setCapInsets(engine::Rect(15, 10, 50, 50));
    button->setTitleText(_renameMode ? LocalizedText::text("create_button_rename")
                                     : QuorbHelper::getLocalizedString("create_button"));
    const TagCreateLayout layout = TagCreateLayout::on(_visible);
    const engine::Size titleSize = button->getTitleRenderer()->getContentSize();
    button->setContentSize(engine::Size(titleSize.width + layout.createButtonPadding.width,
                                        titleSize.height + layout.createButtonPadding.height));
    button->setTitleColor(engine::Color3B(255, 255, 255));
    shadeForWhiteTitle(button);
    button->setPosition(layout.createButton);
    if (_renameMode)
        button->addClickEventListener([this](engine::Ref* s) { renameButtonPressed(s); });
    else
        button->addClickEventListener([this](engine::Ref* s) { createButtonPressed(s); });
    button->setVisible(false);
    button->setName("createButton");
    addChild(button);

    leaveOnBackKey();
    scheduleUpdate();
    return true;
}

SearchBox* TagCreateScene::searchBox() const { return getChildByName<SearchBox>("searchBox"); }

BubblesBox* TagCreateScene::bubblesBox() const { return getChildByName<BubblesBox>("bubblesBox"); }

engine::ui::Button* TagCreateScene::createButton() const {
    return getChildByName<engine::ui::Button>("createButton");
}

void TagCreateScene::setSearchBoxNeutral() {
    // The box's colour tints the field's own text colour (the dark text of typing): white leaves
    // it as it is.
    if (SearchBox* box = searchBox()) box->setTextFieldColor(engine::Color3B(255, 255, 255));
}

void TagCreateScene::setDefaultBubble(int type) {
    if (BubblesBox* bubbles = bubblesBox()) bubbles->setDefefaultBubbleType(type);
}

// --- typing and checking ---

void TagCreateScene::searchBoxTextChanged(engine::Ref*, engine::ui::TextField::EventType type) {
    using Type = engine::ui::TextField::EventType;
    if (type != Type::InsertText && type != Type::DeleteBackward) return;
    SearchBox* box = searchBox();
    if (!box || !box->textField) return;
    engine::ui::TextField* field = box->textField;

    const std::string text = cleanName(field->getString());
    if (text != field->getString()) field->setString(text);

    field->stopAllActions();
    field->setOpacity(255);
    field->setTextColor(engine::Color4B(38, 50, 56, 255));

    const size_t length = text.size();
    if (length == 0) {
        if (engine::ui::Button* button = createButton()) button->setVisible(false);
        box->revertQuorbTexture();
        box->animateTextField();
        setSearchBoxNeutral();
        setDefaultBubble(E_BUBBLE_TYPE_PROMPT);
        // No check is due for an empty field, not even one asked for before.
        searchPending = false;
        searchTimer = 0;
        return;
    }
    // Past ten characters the size the search box gave the text stays.
    if (length <= 6)
        field->setFontSize(14);
    else if (length == 7)
        field->setFontSize(12);
    else if (length <= 9)
        field->setFontSize(11);
    else if (length == 10)
        field->setFontSize(10);
    searchPending = true;
    searchTimer = 0;
}

void TagCreateScene::update(float dt) {
    if (!searchPending) return;
    searchTimer += dt;
    // The first frame past 0.99 s runs the check, however long that frame was.
    if (searchTimer > 0.99f) {
        searchTimer = 0;
        searchPending = false;
        searchTag();
    }
}

void TagCreateScene::searchTag() {
    SearchBox* box = searchBox();
    if (!box) return;
    const std::string text = box->getInputText();
    setDefaultBubble(E_BUBBLE_TYPE_LOADING);
    setSearchBoxNeutral();
    candidateName = asciiLower(text);
    searchTimer = 0;

    FirebaseData* catalogue = FirebaseData::getInstance();
    if (catalogue->isInPremium(candidateName) || catalogue->isInBanned(candidateName)) {
        tagExists();
        return;
    }
    FirebaseTags::search(candidateName,
                         boundTo<bool, std::shared_ptr<Tag>>(
                             this,
                             [](TagCreateScene* self, bool found, std::shared_ptr<Tag> tag) {
                                 SearchBox* box = self->searchBox();
                                 if (!box) return;
                                 // The person has typed on: this answer is for a name no longer in the field.
                                 if (asciiLower(box->getInputText()) != self->candidateName) return;
                                 if (found || tag) {
                                     self->tagExists();
                                     return;
                                 }
                                 setKeyboardVisible(false);
                                 if (engine::ui::Button* button = self->createButton())
                                     button->setVisible(true);
                                 self->setDefaultBubble(E_BUBBLE_TYPE_AVAILABLE);
                                 self->setSearchBoxNeutral();
                             }),
                         this);
}

void TagCreateScene::tagExists() {
    if (engine::ui::Button* button = createButton()) button->setVisible(false);
    setDefaultBubble(E_BUBBLE_TYPE_NOT_FOUND);
    if (SearchBox* box = searchBox()) {
        // Red over white text, so that the name reads red until the next keystroke.
        if (box->textField) box->textField->setTextColor(engine::Color4B(255, 255, 255, 255));
        box->setTextFieldColor(ColorsHelper::fromHex(COLOR_RED));
    }
}

void TagCreateScene::searchBoxTouched(engine::Ref*, engine::ui::TouchEventType type) {
    if (type != engine::ui::TouchEventType::Began) return;
    SearchBox* box = searchBox();
    if (!box || !box->textField || box->textField->getString().empty()) return;
    box->attachKeyboard();
    if (engine::ui::Button* button = createButton()) button->setVisible(false);
    box->textField->setString("");
    box->animateTextField();
    setSearchBoxNeutral();
    // A check asked for the text just emptied is no longer due.
    searchPending = false;
    searchTimer = 0;
}

// --- creating and renaming ---

void TagCreateScene::createButtonPressed(engine::Ref*) {
    chooseCategory([this](int category) { createTagWithCategory(category); });
}

void TagCreateScene::createTagWithCategory(int category) {
    createTagNamed(candidateName, category);
}

void TagCreateScene::renameButtonPressed(engine::Ref*) {
    if (isCreating() || isLeaving() || !_renameMode) return;
    DataManager* data = DataManager::getInstance();
    std::shared_ptr<Tag> tag = data->getCurrentUserTag(_renameTagKey);
    if (!tag) {
        // The tag has gone from the person's list meanwhile: nothing to rename.
        leaveRenameMode();
        return;
    }
    tag->tag = candidateName;
    backend::Analytics::logEvent("TAG", "RENAME", candidateName);
    FirebaseTags::updateTag(_renameTagKey, "tag", backend::Variant(candidateName));
    const std::string key = _renameTagKey;
    leaveFor(&EditLinksScene::createScene, [key] { DataManager::getInstance()->editTagKey = key; });
}

void TagCreateScene::leaveRenameMode() {
    DataManager* data = DataManager::getInstance();
    if (data->renameMode) data->renameMode = false;
    if (!data->renameTagKey.empty()) data->renameTagKey.clear();
}

// --- navigation ---

void TagCreateScene::navQuorbPressed() { leaveFor(&HomeScene::createScene); }

void TagCreateScene::discoverTag() {
    leaveFor(&HomeScene::createScene, [] { DataManager::getInstance()->discoverOnHome = true; });
}

void TagCreateScene::drawerStatusCallback(E_DRAWER_STATUS status) {
    if (status == E_DRAWER_STATUS_OPEN) setKeyboardVisible(false);
    if (status == E_DRAWER_STATUS_CLOSED) setKeyboardVisible(true);
}

void TagCreateScene::afterDrawerDialog() { setKeyboardVisible(true); }

}  // namespace quorb
