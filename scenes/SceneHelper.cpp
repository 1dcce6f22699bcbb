#include "scenes/SceneHelper.h"

#include "backend/FirebaseAuth.h"
#include "backend/FirebaseData.h"
#include "engine/core/Clock.h"
#include "model/DataManager.h"
#include "platform/QuorbHelper.h"
#include "widgets/QuorbTag.h"

#include <ctime>
#include <vector>

namespace quorb {

namespace {

// The category value of a creation whose category choice was skipped.
constexpr int kNoCategory = 1000;

}  // namespace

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
