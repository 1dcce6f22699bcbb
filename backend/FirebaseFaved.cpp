/*
 * Binds the shared user list service to "/faved" and moves loaded items into DataManager's faved
 * list.
 */
#include "backend/FirebaseFaved.h"

#include "backend/UserListService.h"
#include "model/DataManager.h"

namespace quorb {

void FirebaseFaved::addItem(const Faved& item, const KeyCallback& callback) {
    UserListService::addItem("/faved", item, callback);
}

void FirebaseFaved::deleteItem(const std::string& key) {
    UserListService::deleteItem("/faved", key);
}

void FirebaseFaved::getUserData(const std::string& uid) {
    // The loaded items replace the whole list; nothing is merged.
    UserListService::getUserData<Faved>("/faved", uid, [](std::vector<Faved> items) {
        DataManager::getInstance()->faved = std::move(items);
    });
}

}  // namespace quorb
