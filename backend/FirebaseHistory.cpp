/*
 * Binds the shared user list service to "/history" and moves loaded items into DataManager's
 * history list.
 */
#include "backend/FirebaseHistory.h"

#include "backend/UserListService.h"
#include "model/DataManager.h"

namespace quorb {

void FirebaseHistory::addItem(const History& item, const KeyCallback& callback) {
    UserListService::addItem("/history", item, callback);
}

void FirebaseHistory::deleteItem(const std::string& key) {
    UserListService::deleteItem("/history", key);
}

void FirebaseHistory::getUserData(const std::string& uid) {
    // The template argument selects the record type that is read.
    UserListService::getUserData<History>("/history", uid, [](std::vector<History> items) {
        DataManager::getInstance()->history = std::move(items);
    });
}

}  // namespace quorb
