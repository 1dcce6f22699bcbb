#include "scenes/SceneHelper.h"

#include "backend/FirebaseAuth.h"
#include "backend/FirebaseData.h"
#include "engine/core/Clock.h"
#include "engine/core/Director.h"
#include "engine/core/Node.h"
#include "engine/core/RefPtr.h"
#include "widgets/NavigationDrawer.h"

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
