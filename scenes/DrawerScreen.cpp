#include "scenes/DrawerScreen.h"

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
#include "dialogs/TagListDialog.h"
#include "engine/core/Clock.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/render/Label.h"
#include "engine/ui/Button.h"
#include "model/DataManager.h"
#include "platform/LocalizedText.h"
#include "platform/QuorbHelper.h"
#include "scenes/EditLinksScene.h"
#include "scenes/HomeScene.h"
#include "scenes/TagCreateScene.h"
#include "widgets/NavigationBar.h"

#include <ctime>
#include <vector>

namespace quorb {

namespace {

// The category value of a creation whose category choice was skipped.
constexpr int kNoCategory = 1000;

}  // namespace

// --- the bar and the drawer ---

void DrawerScreen::addBarAndDrawer(const BarSetup& setup) {
    _navigationBar = NavigationBar::create();
    _navigationBar->setName("navigationBar");
    _navigationBar->titleText->setString(setup.title);
    _navigationBar->drawerButton->addClickEventListener([this](engine::Ref*) { navOpenDrawer(); });
    _navigationBar->plusButton->addClickEventListener([this](engine::Ref*) { navQuorbPressed(); });
    _navigationBar->shuffleButton->addClickEventListener([this](engine::Ref*) { discoverTag(); });
    if (setup.closeMark) _navigationBar->plusButton->setRotation(45);
    addChild(_navigationBar);

    _drawer = NavigationDrawer::create();
    _drawer->setName("navigationDrawer");
    _drawer->statusCallback = [this](E_DRAWER_STATUS status) { drawerStatusCallback(status); };
    _drawer->buttonCallback = [this](E_DRAWER_BUTTON button) { drawerButtonsCallback(button); };
    _drawer->tagCallback = [this](S_DRAWER_TAG_INFO info, E_DRAWER_TAG_ACTION action) {
        drawerTagCallback(std::move(info), action);
    };
    addChild(_drawer, setup.drawerZOrder);
}

void DrawerScreen::relayout() {
    _visible = VisibleArea::current();
    if (_navigationBar) _navigationBar->relayout(_visible);
    if (_drawer) _drawer->relayout(_visible);
}

void DrawerScreen::leaveOnBackKey() {
    // The listener lives with the scene's layer and goes with it.
    engine::KeyListener* keys = engine::KeyListener::create();
    keys->onKeyReleased = [this](engine::KeyCode key, engine::Event*) {
        if (key == engine::KeyCode::Back) leaveFor(&HomeScene::createScene);
    };
    engine::Director::getInstance()->getEventDispatcher()->addListener(keys, this);
}

void DrawerScreen::navOpenDrawer() {
    if (!dialogOpen) _drawer->showDrawer();
}

void DrawerScreen::drawerStatusCallback(E_DRAWER_STATUS status) {
    if (status == E_DRAWER_STATUS_OPEN)
        engine::Director::getInstance()->setSoftKeyboardVisible(false);
}

void DrawerScreen::drawerButtonsCallback(E_DRAWER_BUTTON button) {
    switch (button) {
        case E_DRAWER_BUTTON_ACCOUNT:
            showAccountDialog();
            break;
        case E_DRAWER_BUTTON_FAVED:
            showFavedDialog();
            break;
        case E_DRAWER_BUTTON_HISTORY:
            showHistoryDialog();
            break;
        case E_DRAWER_BUTTON_SETTINGS:
            showSettingsDialog();
            break;
        case E_DRAWER_BUTTON_SIGNUP:
            signupPressed();
            break;
        case E_DRAWER_BUTTON_DISCOVER:
            discoverTag();
            break;
        case E_DRAWER_BUTTON_CREATE:
            createPressed();
            break;
    }
}

void DrawerScreen::drawerTagCallback(S_DRAWER_TAG_INFO info, E_DRAWER_TAG_ACTION action) {
    drawerTagKey = info.tagObjectId;
    DataManager* data = DataManager::getInstance();
    switch (action) {
        case E_DRAWER_TAG_ACTION_OPEN:
            openTagByName(info.tagName);
            break;
        case E_DRAWER_TAG_ACTION_EDIT:
            editTag(info.tagObjectId);
            break;
        case E_DRAWER_TAG_ACTION_STATS:
            if (std::shared_ptr<Tag> tag = data->getCurrentUserTag(info.tagObjectId))
                showStatsDialog(tag.get());
            break;
        case E_DRAWER_TAG_ACTION_DELETE: {
            if (!data->getCurrentUserTag(info.tagObjectId)) return;
            // The answer keeps the key it was asked for: the drawer may choose another tag
            // while the alert is up.
            const std::string key = info.tagObjectId;
            QuorbHelper::showNativeAlert(
                QuorbHelper::getLocalizedString("dialog_delete_tag_title"),
                QuorbHelper::getLocalizedString("dialog_delete_tag_message"),
                QuorbHelper::getLocalizedString("dialog_delete_tag_confirm"),
                boundTo<int>(this,
                             [key](DrawerScreen* self, int answer) {
                                 if (answer == 1) self->deleteDrawerTag(key);
                             }),
                this);
            break;
        }
    }
}

void DrawerScreen::deleteDrawerTag(const std::string& key) {
    DataManager* data = DataManager::getInstance();
    std::shared_ptr<Tag> tag = data->getCurrentUserTag(key);
    if (!tag || isLeaving()) return;
    backend::Analytics::logEvent("TAG", "DELETE", deletionLogValue(*tag));
    data->removeCurrentUserTag(key);
    FirebaseTags::deleteTag(key);
    _drawer->refreshUserTags();
    drawerTagKey.clear();
    QuorbHelper::showToast(QuorbHelper::getLocalizedString("dialog_delete_tag_toast"));
    tagDeleted();
}

std::string DrawerScreen::deletionLogValue(const Tag& tag) const { return tag.tag; }

void DrawerScreen::editTag(const std::string& key) {
    if (!DataManager::getInstance()->getCurrentUserTag(key)) return;
    leaveFor(&EditLinksScene::createScene, [key] { DataManager::getInstance()->editTagKey = key; });
}

void DrawerScreen::openHomeWithSearch(const std::string& name) {
    leaveFor(&HomeScene::createScene, [name] { DataManager::getInstance()->pendingSearch = name; });
}

void DrawerScreen::openMyTags() {
    leaveFor(DataManager::getInstance()->userTags.empty() ? &TagCreateScene::createScene
                                                          : &EditLinksScene::createScene);
}

void DrawerScreen::createPressed() { leaveFor(&TagCreateScene::createScene); }

// --- the drawer's dialogs ---

void DrawerScreen::dialogOpened() {
    dialogOpen = true;
    _drawer->blocked = true;
}

void DrawerScreen::dialogClosed() {
    dialogOpen = false;
    _drawer->blocked = false;
}

void DrawerScreen::showAccountDialog() {
    AccountDialog* dialog = AccountDialog::create();
    if (!dialog) return;
    dialog->myTagsCallback = [this] { myTagsPressed(); };
    openDialog(dialog, E_DIALOG_ACCOUNT, [this] { afterDrawerDialog(); });
}

namespace {

// A saved or history list as the drawer's scenes show it: every change to the list refreshes the
// drawer's counters (while the drawer is there).
void refreshDrawerOnChange(TagListDialog* dialog, NavigationDrawer* drawer) {
    engine::WeakRef<NavigationDrawer> weakDrawer(drawer);
    dialog->listChangedCallback = [weakDrawer] {
        if (NavigationDrawer* d = weakDrawer.get()) d->refreshCounters();
    };
}

}  // namespace

void DrawerScreen::showFavedDialog() {
    FavedDialog* dialog = FavedDialog::create();
    if (!dialog) return;
    dialog->tagSelectedCallback = [this](const std::string& name) { openTagByName(name); };
    refreshDrawerOnChange(dialog, _drawer);
    openDialog(dialog, E_DIALOG_FAVED, [this] {
        _drawer->refreshCounters();
        afterDrawerDialog();
    });
}

void DrawerScreen::showHistoryDialog() {
    HistoryDialog* dialog = HistoryDialog::create();
    if (!dialog) return;
    dialog->setName("historyDialog");
    dialog->tagSelectedCallback = [this](const std::string& name) { openTagByName(name); };
    refreshDrawerOnChange(dialog, _drawer);
    openDialog(dialog, E_DIALOG_HISTORY, [this] {
        _drawer->refreshCounters();
        afterDrawerDialog();
    });
}

void DrawerScreen::showSettingsDialog() {
    SettingsDialog* dialog = SettingsDialog::create();
    if (!dialog) return;
    dialog->settingsCallback = [this](C_SETTINGS result) {
        if (result == C_SETTINGS_SIGNED_OUT) leaveFor(&HomeScene::createScene);
        // The texts are in the new language already; they may be longer or shorter.
        if (result == C_SETTINGS_LANGUAGE_CHANGED) relayout();
    };
    openDialog(dialog, E_DIALOG_SETTINGS, [this] { afterDrawerDialog(); });
}

void DrawerScreen::showStatsDialog(const Tag* tag) {
    if (!tag) return;
    StatsDialog* dialog = StatsDialog::create();
    if (!dialog) return;
    dialog->showDataFor(tag);
    const std::string key = tag->key;
    dialog->actionCallback = [this, key] { editTag(key); };
    openDialog(dialog, E_DIALOG_STATS, [this] { afterDrawerDialog(); });
}

// --- creating a tag ---

void DrawerScreen::chooseCategory(std::function<void(int category)> chosen) {
    if (_creation.creating || isLeaving() || _creation.categoryDialog.get()) return;
    SelectCategoryDialog* dialog = SelectCategoryDialog::create();
    if (!dialog) return;
    _creation.categoryDialog = dialog;
    dialog->setCategoryCallback(std::move(chosen));
    openDialog(dialog, kOwnHeader);
}

void DrawerScreen::createTagNamed(const std::string& name, int category) {
    if (_creation.creating || isLeaving()) return;
    backend::Analytics::logEvent("TAG", "CREATE", name);
    _creation.tag = newTag(name, category);
    _creation.creating = true;
    FirebaseTags::createTag(
        *_creation.tag,
        boundTo<const std::string&>(
            this,
            [](DrawerScreen* self, const std::string& result) { self->creationAnswered(result); }),
        this);
}

void DrawerScreen::creationAnswered(const std::string& result) {
    _creation.creating = false;
    const std::optional<int> category = keepCreatedTag(_creation.tag, result);
    if (!category) return;
    if (*category == SelectCategoryDialog::kSkipped) {
        leaveFor(&EditLinksScene::createScene);
        return;
    }
    // The scene is on its way out: nothing more starts while the default links are written.
    const int position = *category;
    leaveAfter(
        [result, position](std::function<void()> done) {
            DataManager::getInstance()->createDefaultLinks(result, position,
                                                           [done](bool) { done(); });
        },
        &EditLinksScene::createScene);
}

std::optional<int> DrawerScreen::keepCreatedTag(std::unique_ptr<Tag>& created,
                                                const std::string& result) {
    if (!created) return std::nullopt;
    if (result == "error") {
        created.reset();
        QuorbHelper::showToast(LocalizedText::text("drawer_error_toast"));
        return std::nullopt;
    }
    created->key = result;
    const int category = created->category;
    DataManager* data = DataManager::getInstance();
    data->userTags.push_back(std::shared_ptr<Tag>(std::move(created)));
    data->editTagKey = result;
    return category;
}

std::unique_ptr<Tag> DrawerScreen::newTag(const std::string& name, int category) {
    const int64_t now = engine::Clock::nowSeconds();
    auto tag = std::make_unique<Tag>();
    tag->tag = name;
    tag->startingDate = static_cast<int>(now);
    tag->endingDate = static_cast<int>(oneMonthLater(now));
    tag->category = category;
    if (category != kNoCategory) {
        const std::vector<Category>& categories = FirebaseData::getInstance()->categories;
        if (category >= 0 && category < static_cast<int>(categories.size()))
            tag->discoverEnabled = categories[category].discoverEnabled;
    }
    tag->ownerKey = FirebaseAuth::getInstance()->getUserUID();
    return tag;
}

int64_t DrawerScreen::oneMonthLater(int64_t seconds) {
    const std::time_t start = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&start, &local);
    local.tm_mon += 1;
    // The wall-clock time stays; whether summer time applies then is mktime's to find.
    local.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&local));
}

}  // namespace quorb
