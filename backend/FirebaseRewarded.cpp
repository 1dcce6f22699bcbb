/*
 * Binds the shared user list service to "/rewarded" for adding and loading, and moves loaded items
 * into DataManager's rewarded list.
 */
#include "backend/FirebaseRewarded.h"

#include "backend/UserListService.h"
#include "model/DataManager.h"

namespace quorb {

void FirebaseRewarded::addItem(const Reward& item, const KeyCallback& callback) {
    UserListService::addItem("/rewarded", item, callback);
}

void FirebaseRewarded::getUserData(const std::string& uid) {
    UserListService::getUserData<Reward>("/rewarded", uid, [](std::vector<Reward> items) {
        DataManager::getInstance()->rewarded = std::move(items);
    });
}

}  // namespace quorb
