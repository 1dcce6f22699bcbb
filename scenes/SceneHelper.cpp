#include "scenes/SceneHelper.h"

#include "backend/FirebaseAuth.h"
#include "backend/FirebaseData.h"
#include "engine/core/Clock.h"
#include "engine/core/Director.h"
#include "engine/core/Node.h"
#include "engine/core/RefPtr.h"
#include "model/DataManager.h"
#include "platform/QuorbHelper.h"
#include "widgets/NavigationDrawer.h"
#include "widgets/QuorbTag.h"

#include <ctime>
#include <vector>

namespace quorb {

namespace {

// The category value of a creation whose category choice was skipped.
constexpr int kNoCategory = 1000;

}  // namespace

void SceneHelper::openDialog(engine::Node* scene, BaseDialog* dialog, E_DIALOG type,
                             NavigationDrawer* drawer, std::function<void()> onClosed) {
    if (!scene || !dialog) return;
    scene->addChild(dialog, 1000);
    dialog->setDialogType(type);
    dialog->runAnimations();
    if (drawer) drawer->blocked = true;
    engine::Director::getInstance()->setSoftKeyboardVisible(false);
    // The drawer is the scene's child, as the dialog is; a weak handle all the same, so that a
    // drawer taken off the scene meanwhile is never touched.
    engine::WeakRef<NavigationDrawer> weakDrawer(drawer);
    dialog->setClosedCallback([weakDrawer, onClosed = std::move(onClosed)] {
        if (NavigationDrawer* d = weakDrawer.get()) d->blocked = false;
        if (onClosed) onClosed();
    });
}

void SceneHelper::drawerButtonPressed(E_DRAWER_BUTTON button, const DrawerButtonActions& actions) {
    const std::function<void()>* action = nullptr;
    switch (button) {
        case E_DRAWER_BUTTON_ACCOUNT:
            action = &actions.account;
            break;
        case E_DRAWER_BUTTON_FAVED:
            action = &actions.faved;
            break;
        case E_DRAWER_BUTTON_HISTORY:
            action = &actions.history;
            break;
        case E_DRAWER_BUTTON_SETTINGS:
            action = &actions.settings;
            break;
        case E_DRAWER_BUTTON_SIGNUP:
            action = &actions.signup;
            break;
        case E_DRAWER_BUTTON_DISCOVER:
            action = &actions.discover;
            break;
        case E_DRAWER_BUTTON_CREATE:
            action = &actions.create;
            break;
        default:
            break;
    }
    if (action && *action) (*action)();
}

void SceneHelper::wireTagList(TagListDialog* dialog, NavigationDrawer* drawer,
                              TagListDialog::TagSelectedCallback onTagSelected) {
    if (!dialog) return;
    dialog->tagSelectedCallback = std::move(onTagSelected);
    engine::WeakRef<NavigationDrawer> weakDrawer(drawer);
    dialog->listChangedCallback = [weakDrawer] {
        if (NavigationDrawer* d = weakDrawer.get()) d->refreshCounters();
    };
}

void SceneHelper::confirmTagDeletion(engine::Ref* owner, std::function<void()> onConfirmed) {
    QuorbHelper::showNativeAlert(
        QuorbHelper::getLocalizedString("dialog_delete_tag_title"),
        QuorbHelper::getLocalizedString("dialog_delete_tag_message"),
        QuorbHelper::getLocalizedString("dialog_delete_tag_confirm"),
        [onConfirmed = std::move(onConfirmed)](int answer) {
            if (answer == 1 && onConfirmed) onConfirmed();
        },
        owner);
}

std::optional<int> SceneHelper::keepCreatedTag(std::unique_ptr<Tag>& created,
                                               const std::string& result) {
    if (!created) return std::nullopt;
    if (result == "error") {
        created.reset();
        QuorbHelper::showToast("Something strange happened!");
        return std::nullopt;
    }
    created->key = result;
    const int category = created->category;
    DataManager* data = DataManager::getInstance();
    data->userTags.push_back(std::shared_ptr<Tag>(std::move(created)));
    data->editTagKey = result;
    return category;
}

void SceneHelper::paintBadge(QuorbTag* badge, const Tag& tag) {
    if (tag.customColorsEnabled) {
        badge->setLeftColor(tag.color1);
        badge->setTopColor(tag.color2);
        badge->setRightColor(tag.color3);
        badge->setBottomColor(tag.color4);
    } else {
        badge->revertColors();
    }
}

std::unique_ptr<Tag> SceneHelper::newTag(const std::string& name, int category) {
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

int64_t SceneHelper::oneMonthLater(int64_t seconds) {
    const std::time_t start = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&start, &local);
    local.tm_mon += 1;
    // The wall-clock time stays; whether summer time applies then is mktime's to find.
    local.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&local));
}

}  // namespace quorb
