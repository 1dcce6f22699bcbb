/*
 * Deletes one record of a list by its key; without a key the path would name no record.
 */
#include "backend/UserListService.h"

namespace quorb::UserListService {

void deleteItem(const std::string& node, const std::string& key) {
    if (key.empty()) return;
    backend::DatabaseReference item = databaseReference(node + "/" + key);
    if (item.isValid()) item.removeValue();
}

}  // namespace quorb::UserListService
