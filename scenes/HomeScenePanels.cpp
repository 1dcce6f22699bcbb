// The home scene around a shown tag and around the person: the save and share buttons, the
// bottom panel, the description card, rewards, creating a tag, the plus button, the drawer's
// callbacks, the dialogs and the loading after a sign-in.

#include "scenes/HomeScene.h"

#include "backend/FirebaseAuth.h"
#include "backend/FirebaseTags.h"
#include "backend/FirebaseUsers.h"
#include "backend/UserDataLoader.h"
#include "backend/contract/Analytics.h"
#include "backend/contract/App.h"
#include "backend/contract/RemoteConfig.h"
#include "dialogs/AccountDialog.h"
#include "dialogs/FavedDialog.h"
#include "dialogs/HistoryDialog.h"
#include "dialogs/SelectCategoryDialog.h"
#include "dialogs/SettingsDialog.h"
#include "dialogs/SignupDialog.h"
#include "dialogs/StatsDialog.h"
#include "widgets/LinkClicksChart.h"
#include "engine/actions/Actions.h"
#include "engine/core/Clock.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "engine/ui/PageView.h"
#include "engine/ui/Text.h"
#include "model/DataManager.h"
#include "model/Faved.h"
#include "model/Reward.h"
#include "platform/ColorsHelper.h"
#include "platform/Constants.h"
#include "platform/LocalizedText.h"
#include "platform/QuorbHelper.h"
#include "platform/StringHelper.h"
#include "scenes/EditLinksScene.h"
#include "scenes/TagCreateScene.h"
#include "widgets/NavigationBar.h"
#include "widgets/QuorbTag.h"
#include "widgets/SearchBox.h"
#include "widgets/ButtonShade.h"

#include <vector>

namespace quorb {

namespace {

const engine::Color3B kWhite(255, 255, 255);
const engine::Color4B kWhiteText(255, 255, 255, 255);

// The page turning arrows of the bottom panel, by engine tag.
constexpr int kPreviousArrowTag = 0;
constexpr int kNextArrowTag = 1;

// The tag's own border colour that means "none chosen": the description card takes color2.
constexpr const char* kDefaultBorderColor = "#043D7F";

bool signedIn() { return FirebaseAuth::getInstance()->isUserLoggedIn(); }

std::string signedInUid() { return signedIn() ? FirebaseAuth::getInstance()->getUserUID() : ""; }

bool createEnabled() {
    backend::RemoteConfig* config = backend::RemoteConfig::getInstance(backend::App::getInstance());
    return config && config->getBoolean("create_enabled");
}

// A nine-slice button of the tag holder: the picture, the localised title in white, the title's
// size plus `widthPad` by its height plus the layout's pad.
engine::ui::Button* tagHolderButton(const std::string& picture, const std::string& titleKey,
                                    float widthPad, float heightPad) {
    engine::ui::Button* button = engine::ui::Button::create(picture);
    button->setScale9Enabled(true);
    button->setCapInsets(engine::Rect(15, 10, 50, 50));
    button->setTitleText(QuorbHelper::getLocalizedString(titleKey));
    button->setTitleColor(kWhite);
    shadeForWhiteTitle(button);
    const engine::Size title = button->getTitleRenderer()->getContentSize();
    button->setContentSize(engine::Size(title.width + widthPad, title.height + heightPad));
    return button;
}

engine::Color3B tagColorOr(const Tag& tag, const std::string& color,
                           const engine::Color3B& fallback) {
    return tag.customColorsEnabled ? ColorsHelper::fromHex(color) : fallback;
}

}  // namespace

// --- the save and share buttons ---

void HomeScene::showTagButtons() {
    if (!currentTag) return;
    hideTagButtons();
    Faved item;
    item.tagObjectId = currentTag->key;
    item.userObjectId = signedInUid();
    item.tagName = _searchBox->getInputText();
    const bool saved = DataManager::getInstance()->isInFaved(item);

    engine::ui::Layout* holder = engine::ui::Layout::create();
    holder->setName("tagHolder");
    addChild(holder, 1);

    if (!saved) {
        engine::ui::Button* save =
            tagHolderButton("res/saveBg.png", "home_button_save", _layout.saveWidthPad,
                            _layout.createButtonPadding.height);
        save->setName("saveButton");
        save->addClickEventListener([this](engine::Ref* sender) { saveTagButtonPressed(sender); });
        holder->addChild(save);
    }
    engine::ui::Button* share =
        tagHolderButton("res/shareBg.png", "home_button_share", _layout.shareWidthPad,
                        _layout.createButtonPadding.height);
    share->setName("shareButton");
    share->addClickEventListener([this](engine::Ref* sender) { shareTagButtonPressed(sender); });
    holder->addChild(share);
    placeTagButtons();
}

void HomeScene::placeTagButtons() {
    auto* holder = getChildByName<engine::ui::Layout>("tagHolder");
    if (!holder) return;
    holder->setContentSize(_layout.tagHolder.size);
    holder->setPosition(_layout.tagHolder.origin);
    const engine::Size size = holder->getContentSize();
    engine::Node* save = holder->getChildByName("saveButton");
    if (save)
        save->setPosition(size.width / 2 - save->getContentSize().width / 2 - _layout.saveGap,
                          size.height / 2);
    if (engine::Node* share = holder->getChildByName("shareButton")) {
        if (save)
            share->setPosition(
                save->getPositionX() + save->getContentSize().width + _layout.shareGap,
                size.height / 2);
        else
            share->setPosition(size.width / 2, size.height / 2);
    }
}

void HomeScene::hideTagButtons() { removeNamed("tagHolder"); }

void HomeScene::saveTagButtonPressed(engine::Ref*) {
    if (!currentTag) return;
    DataManager* data = DataManager::getInstance();
    Faved item;
    item.tagObjectId = currentTag->key;
    item.userObjectId = signedInUid();
    item.tagName = _searchBox->getInputText();
    item.savedTime = static_cast<int>(engine::Clock::nowSeconds());
    if (data->isInFaved(item)) return;

    if (engine::Node* holder = getChildByName("tagHolder")) {
        if (engine::Node* save = holder->getChildByName("saveButton")) save->removeFromParent();
        placeTagButtons();
    }
    data->addUserFaved(item);
    _drawer->refreshCounters();
    FirebaseTags::increateTagValue(currentTag->key, "tagged");
    runAction(engine::Sequence::create(
        engine::DelayTime::create(0.5f), engine::CallFunc::create([] {
            QuorbHelper::showToast(LocalizedText::text("home_saved_toast"));
        })));
    backend::Analytics::logEvent("USER", "FAVE", currentTag->tag);
}

void HomeScene::shareTagButtonPressed(engine::Ref*) {
    if (!currentTag) return;
    QuorbHelper::shareTag(currentTag->tag);
    DataManager* data = DataManager::getInstance();
    backend::Analytics::logEvent("USER", "SHARE", currentTag->tag);
    // The stored total gets one more: the profile here may be older than what another device of
    // the person wrote (signed in), or another process on this data folder (not signed in).
    if (signedIn()) {
        if (data->user) data->user->shared += 1;
        FirebaseUsers::increaseUserValue("shared", 1);
    } else if (data->user) {
        data->increaseLocalUserValue("shared", 1);
    }
    FirebaseTags::increateTagValue(currentTag->key, "shared");
}

// --- rewards ---

void HomeScene::rewardUser(const std::string& tagKey, int points) {
    Reward reward;
    reward.points = points;
    reward.tagObjectId = tagKey;
    reward.userObjectId = signedInUid();
    reward.savedTime = static_cast<int>(engine::Clock::nowSeconds());
    DataManager* data = DataManager::getInstance();
    if (!data->isInRewarded(reward)) data->addUserReward(reward);
}

// --- the bottom panel ---

void HomeScene::showBottomContainer() {
    hideBottomContainer();
    _drawer->bottomGuard = true;

    engine::ui::PageView* view = engine::ui::PageView::create();
    view->setDirection(engine::ui::ScrollView::Direction::Horizontal);
    view->setCurrentPageIndex(0);
    view->setIndicatorEnabled(false);
    view->setBackGroundImage("res/bottomInfoBg.png");
    view->setBackGroundImageScale9Enabled(true);
    view->setContentSize(_layout.bottomPanel.size);
    view->setName("pageViewController");

    // The arrows are the view's own children: they stay where they are while the pages slide.
    engine::Sprite* previous = engine::Sprite::create("res/bottomPrev.png");
    previous->setVisible(false);
    view->addProtectedChild(previous, 1, kPreviousArrowTag);
    engine::Sprite* next = engine::Sprite::create("res/bottomNext.png");
    view->addProtectedChild(next, 1, kNextArrowTag);

    view->addEventListener([](engine::Ref* sender, engine::ui::PageView::EventType) {
        auto* pages = static_cast<engine::ui::PageView*>(sender);
        const int p = pages->getCurrentPageIndex();
        const size_t n = pages->getPageCount();
        if (engine::Node* arrow = pages->getProtectedChildByTag(kPreviousArrowTag))
            arrow->setVisible(p > 0);
        if (engine::Node* arrow = pages->getProtectedChildByTag(kNextArrowTag))
            arrow->setVisible(static_cast<size_t>(p) + 1 < n);
    });
    addChild(view);

    if (currentTag && currentTag->mobileStatsEnabled) {
        showTagStats();
        showTagLinkClicks();
    }
    showUserHistory();
    showUserStats();
    placeBottomPanel();
}

void HomeScene::placeBottomPanel() {
    auto* view = getChildByName<engine::ui::PageView>("pageViewController");
    if (!view) return;
    const engine::Size size = _layout.bottomPanel.size;
    view->setPosition(_layout.bottomPanel.origin);
    if (engine::Node* arrow = view->getProtectedChildByTag(kPreviousArrowTag))
        arrow->setPosition(_layout.arrowInset, size.height - _layout.arrowInset);
    if (engine::Node* arrow = view->getProtectedChildByTag(kNextArrowTag))
        arrow->setPosition(size.width - _layout.arrowInset, size.height - _layout.arrowInset);
    for (engine::ui::Widget* page : view->getItems()) {
        page->setContentSize(size);
        if (auto* layout = dynamic_cast<engine::ui::Layout*>(page)) placeBottomPage(layout);
    }
    // Lays the pages out again, the current one kept.
    view->setContentSize(size);
}

void HomeScene::placeBottomPage(engine::ui::Layout* page) const {
    const engine::Size size = page->getContentSize();
    if (engine::Node* title = page->getChildByName("title"))
        title->setPosition(size.width / 2, size.height - title->getContentSize().height / 2 -
                                               _layout.titleBelowTop);
    for (int i = 0; i < 4; ++i) {
        engine::Node* column = page->getChildByName("column" + std::to_string(i));
        if (!column) continue;
        column->setContentSize(engine::Size(size.width * 0.25f - _layout.columnGap,
                                            size.height - _layout.columnHeightInset));
        column->setPosition(i * size.width * 0.25f + _layout.columnGap / 2, _layout.columnBottom);
        const engine::Size inside = column->getContentSize();
        auto* bubble = column->getChildByName<engine::Sprite>("bubble");
        auto* value = column->getChildByName<engine::Label>("number");
        auto* caption = column->getChildByName<engine::Label>("caption");
        if (!bubble || !value || !caption) continue;
        const engine::Size bubbleSize = bubble->getContentSize() * _layout.bubbleScale;
        bubble->setPosition(inside.width / 2,
                            inside.height - bubbleSize.height / 2 - _layout.bubbleBelowTop);
        const float valueHeight = value->getContentSize().height;
        value->setPosition(inside.width / 2, bubble->getPositionY() - bubbleSize.height / 2 -
                                                 valueHeight / 2 - _layout.numberBelowBubble);
        caption->setPosition(inside.width / 2, value->getPositionY() - valueHeight / 2 -
                                                   caption->getContentSize().height / 2);
    }
    if (page->getName() == "linksPage" && currentTag) placeLinksChart(page);
    if (engine::Node* empty = page->getChildByName("emptyText"))
        empty->setPosition(size.width / 2, size.height / 2 - _layout.historyBelowMiddle);
    int shown = 0;
    for (int k = 0; k < _layout.historyCount; ++k)
        shown += page->getChildByName("historyItem" + std::to_string(k)) != nullptr;
    const float share = size.width / static_cast<float>(std::max(1, shown));
    for (int k = 0; k < _layout.historyCount; ++k)
        if (engine::Node* badge = page->getChildByName("historyItem" + std::to_string(k)))
            badge->setPosition(share * (static_cast<float>(k) + 0.5f),
                               size.height / 2 - _layout.historyBelowMiddle);
}

void HomeScene::placeLinksChart(engine::ui::Layout* page) const {
    // A chart is drawn for one size: a new size gets a new one.
    if (engine::Node* old = page->getChildByName("chart")) old->removeFromParent();
    const engine::Size size = page->getContentSize();
    const engine::Node* title = page->getChildByName("title");
    const float top = title ? title->getPositionY() - title->getContentSize().height / 2
                            : size.height - _layout.titleBelowTop;
    // Between the arrows, under the title, down to the panel's own inset.
    const float left = _layout.arrowInset * 2;
    LinkClicksChart* chart = LinkClicksChart::create(
        *currentTag,
        engine::Size(size.width - 2 * left, top - _layout.titleBelowTop - _layout.columnBottom),
        kWhiteText);
    if (!chart) return;
    chart->setName("chart");
    chart->setPosition(left, _layout.columnBottom);
    page->addChild(chart);
}

void HomeScene::hideBottomContainer() {
    _drawer->bottomGuard = false;
    removeNamed("pageViewController");
}

engine::ui::Layout* HomeScene::makeBottomPage(const std::string& name,
                                              const std::string& title) const {
    auto* view = getChildByName<engine::ui::PageView>("pageViewController");
    if (!view) return nullptr;
    const engine::Size size = view->getContentSize();
    engine::ui::Layout* page = engine::ui::Layout::create();
    page->setName(name);
    page->setContentSize(size);

    engine::Label* label = engine::Label::createWithSystemFont(title, "", 9);
    label->setTextColor(kWhiteText);
    label->setName("title");
    page->addChild(label);
    return page;
}

void HomeScene::addCounterColumn(engine::ui::Layout* page, int i, const engine::Color3B& tint,
                                 const std::string& icon, const std::string& number,
                                 const std::string& captionKey) const {
    engine::ui::Layout* column = engine::ui::Layout::create();
    column->setName("column" + std::to_string(i));

    engine::Sprite* bubble = engine::Sprite::create("res/bubblebg-small.png");
    bubble->setName("bubble");
    bubble->setColor(tint);
    bubble->setScale(_layout.bubbleScale);
    const engine::Size bubbleSize = bubble->getContentSize();
    engine::Sprite* iconSprite = engine::Sprite::create(icon);
    iconSprite->setPosition(bubbleSize.width / 2, bubbleSize.height / 2);
    iconSprite->setScale(_layout.iconScale);
    bubble->addChild(iconSprite);

    engine::Label* value = engine::Label::createWithTTF(number, FONT_REGULAR, _layout.numberSize);
    value->setName("number");
    value->setTextColor(kWhiteText);

    engine::Label* caption = engine::Label::createWithSystemFont(
        QuorbHelper::getLocalizedString(captionKey), "", _layout.captionSize);
    caption->setName("caption");
    caption->setTextColor(kWhiteText);

    column->addChild(bubble);
    column->addChild(value);
    column->addChild(caption);
    page->addChild(column);
}

void HomeScene::showTagStats() {
    auto* view = getChildByName<engine::ui::PageView>("pageViewController");
    if (!view || !currentTag) return;
    const Tag& tag = *currentTag;
    engine::ui::Layout* page = makeBottomPage(
        "statsPage", LocalizedText::format("home_bottom_stats_title",
                                           {{"name", StringHelper::asciiUpper(tag.tag)}}));
    addCounterColumn(page, 0, tagColorOr(tag, tag.color1, engine::Color3B(255, 185, 51)),
                     "res/icons/eyeIcon.png", LocalizedText::shortNumber(tag.counter),
                     "home_bottom_stats_label1");
    addCounterColumn(page, 1, tagColorOr(tag, tag.color2, engine::Color3B(247, 85, 86)),
                     "res/icons/peopleIcon.png", LocalizedText::shortNumber(tag.tagged),
                     "home_bottom_stats_label2");
    addCounterColumn(page, 2, tagColorOr(tag, tag.color3, engine::Color3B(55, 205, 231)),
                     "res/icons/clickIcon.png", LocalizedText::shortNumber(tag.clicksCounter),
                     "home_bottom_stats_label3");
    addCounterColumn(page, 3, tagColorOr(tag, tag.color4, engine::Color3B(31, 187, 126)),
                     "res/icons/sharedIcon.png", LocalizedText::shortNumber(tag.shared),
                     "home_bottom_stats_label4");
    view->addPage(page);
}

void HomeScene::showTagLinkClicks() {
    auto* view = getChildByName<engine::ui::PageView>("pageViewController");
    if (!view || !currentTag || LinkClicksChart::rowsOf(*currentTag).empty()) return;
    // The chart itself is drawn for the page's size when the panel is placed.
    view->addPage(
        makeBottomPage("linksPage", QuorbHelper::getLocalizedString("home_bottom_links_title")));
}

void HomeScene::showUserStats() {
    auto* view = getChildByName<engine::ui::PageView>("pageViewController");
    if (!view) return;
    DataManager* data = DataManager::getInstance();
    const int shared = data->user ? data->user->shared : 0;
    engine::ui::Layout* page =
        makeBottomPage("infoPage", QuorbHelper::getLocalizedString("home_bottom_user_title"));
    addCounterColumn(page, 0, engine::Color3B(255, 185, 51), "res/icons/eyeIcon.png",
                     LocalizedText::shortNumber(static_cast<int32_t>(data->history.size())),
                     "home_bottom_user_label1");
    addCounterColumn(page, 1, engine::Color3B(247, 85, 86), "res/icons/peopleIcon.png",
                     LocalizedText::shortNumber(static_cast<int32_t>(data->faved.size())),
                     "home_bottom_user_label2");
    addCounterColumn(page, 2, engine::Color3B(55, 205, 231), "res/icons/clickIcon.png", "0",
                     "home_bottom_user_label3");
    addCounterColumn(page, 3, engine::Color3B(31, 187, 126), "res/icons/sharedIcon.png",
                     LocalizedText::shortNumber(shared), "home_bottom_user_label4");
    view->addPage(page);
}

void HomeScene::showUserHistory() {
    auto* view = getChildByName<engine::ui::PageView>("pageViewController");
    if (!view) return;
    const std::vector<History> items =
        DataManager::getInstance()->getLastHistoryItems(_layout.historyCount);
    engine::ui::Layout* page =
        makeBottomPage("historyPage", QuorbHelper::getLocalizedString("home_bottom_history_title"));
    if (items.empty()) {
        engine::Label* empty = engine::Label::createWithTTF(
            QuorbHelper::getLocalizedString("home_bottom_history_empty"), FONT_REGULAR, 15);
        empty->setName("emptyText");
        empty->setTextColor(kWhiteText);
        page->addChild(empty);
    }
    for (size_t k = 0; k < items.size(); ++k) {
        QuorbTag* badge = QuorbTag::create();
        badge->setName("historyItem" + std::to_string(k));
        badge->setTagStyle(E_TAG_STYLE_SMALL);
        badge->setTagName(items[k].tagName);
        badge->tagName = items[k].tagName;
        badge->tagKey = items[k].tagObjectId;
        badge->setTouchEnabled(true);
        badge->addClickEventListener([this](engine::Ref* sender) {
            // NOTE: the search takes the panel, this badge with it, off the scene.
            if (auto* tag = dynamic_cast<QuorbTag*>(sender))
                performTagSearchForCallback(tag->shownName);
        });
        page->addChild(badge);
    }
    view->addPage(page);
}

// --- the description card ---

void HomeScene::showTagDescription() {
    if (!currentTag) return;
    hideTagDescription();
    const Tag& tag = *currentTag;
    engine::ui::Layout* box = engine::ui::Layout::create();
    box->setName("descBox");
    addChild(box);

    const std::string border =
        tag.tagImageBorderColor.empty() || tag.tagImageBorderColor == kDefaultBorderColor
            ? tag.color2
            : tag.tagImageBorderColor;
    engine::Sprite* frame = engine::Sprite::create("res/desc-border.png");
    frame->setName("border");
    frame->setColor(ColorsHelper::fromHex(border));
    frame->setScale(_layout.frameScale);
    box->addChild(frame);

    engine::Sprite* card = engine::Sprite::create("res/linkPreviewBg.png");
    card->setName("card");
    card->setColor(ColorsHelper::fromHex("#4A90E2"));
    card->setScale(_layout.cardScale);
    card->setOpacity(240);
    const engine::Size size = card->getContentSize();

    engine::Sprite* mark = engine::Sprite::create("res/desc.png");
    mark->setPosition(size.width / 2, size.height - _layout.markBelowTop);
    card->addChild(mark);

    engine::Label* name =
        engine::Label::createWithTTF("+" + StringHelper::asciiUpper(tag.tag), FONT_REGULAR, 6.5f);
    name->setName("name");
    name->setTextColor(kWhiteText);
    name->setPosition(size.width / 2, _layout.nameY);
    card->addChild(name);

    engine::ui::Text* text = engine::ui::Text::create(tag.description, "", 6);
    text->setName("description");
    text->setTextAreaSize(
        engine::Size(size.width - _layout.textInset, size.width - _layout.textInset));
    text->setTextHorizontalAlignment(engine::TextHAlignment::Center);
    text->setTextVerticalAlignment(engine::TextVAlignment::Center);
    text->setTextColor(kWhiteText);
    text->setPosition(size.width / 2, size.height - _layout.textBelowTop);
    card->addChild(text);

    box->addChild(card);
    placeTagDescription();
}

void HomeScene::placeTagDescription() {
    engine::Node* box = getChildByName("descBox");
    if (!box) return;
    for (const char* name : {"border", "card"})
        if (engine::Node* piece = box->getChildByName(name))
            piece->setPosition(_layout.cardX, _layout.cardTop - piece->getContentSize().height -
                                                  _layout.cardBelowTop);
}

void HomeScene::hideTagDescription() { removeNamed("descBox"); }

// --- creating a tag ---

void HomeScene::createButtonPressed() {
    DataManager::getInstance()->createVisited = true;
    removeNamed("tutContainer2");
    chooseCategory([this](int category) { createTagWithCategory(category); });
}

void HomeScene::createTagWithCategory(int category) { createTagNamed(searchedName, category); }

// --- the plus button and the drawer ---

void HomeScene::navQuorbPressed() {
    DataManager* data = DataManager::getInstance();
    data->createVisited = true;
    removeNamed("tutContainer2");
    if (!signedIn()) {
        showSignupDialog();
        return;
    }
    openMyTags();
}

void HomeScene::createPressed() {
    if (createEnabled()) leaveFor(&TagCreateScene::createScene);
}

// --- dialogs ---

void HomeScene::keyboardAfterDialog() {
    if (!tagShown && !leavingScene) setKeyboard(true);
}

void HomeScene::showSignupDialog() {
    SignupDialog* dialog = SignupDialog::create();
    if (!dialog) return;
    dialog->signupButtonPressed(nullptr);
    dialog->signupCallback = [this](C_SIGNUP result) {
        if (result == C_SIGNUP_SUCCESS) postSignIn();
    };
    openDialog(dialog, E_DIALOG_SIGNUP, [this] { keyboardAfterDialog(); });
}

// --- after a sign-in ---

void HomeScene::postSignIn() {
    _navigationBar->showLoading();
    UserDataLoader::loadSignedInUser(this, [this](UserDataLoader::Result result) {
        _navigationBar->hideLoading();
        // A failed profile or tag read leaves the lists and the drawer as they were.
        if (result != UserDataLoader::Result::Loaded) return;
        _drawer->showAvatar();
        _drawer->refreshCounters();
        _drawer->refreshUserTags();
        if (!tagShown) _searchBox->attachKeyboard();
    });
}

}  // namespace quorb
