#pragma once

#include "backend/BackendAccess.h"
#include "backend/contract/DataSnapshot.h"
#include "model/SnapshotFields.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace quorb {

// What the three flat per-person lists ("/faved", "/history", "/rewarded") have in common.
namespace UserListService {

// Pushes a new child under the list's node, sends the record's database form, and answers the
// new key at once.
template <class Record>
void addItem(const std::string& node, const Record& item,
             const std::function<void(const std::string&)>& callback) {
    backend::DatabaseReference list = databaseReference(node);
    if (!list.isValid()) return;
    backend::DatabaseReference child = list.push();
    child.setValue(backend::Variant(item.toMap()));
    if (callback) callback(child.key());
}

// Removes node + "/" + key; an empty key does nothing.
void deleteItem(const std::string& node, const std::string& key);

// Reads the person's items (ordered by "userObjectId", equal to uid) and, when there are any,
// hands the list in the result's order to `replace` on the main thread.
template <class Record>
void getUserData(const std::string& node, const std::string& uid,
                 std::function<void(std::vector<Record>)> replace) {
    if (uid.empty()) return;
    backend::DatabaseReference list = databaseReference(node);
    if (!list.isValid()) return;
    list.orderByChild("userObjectId")
        .equalTo(uid)
        .getValue()
        .onCompletion(
            [replace = std::move(replace)](const backend::Future<backend::DataSnapshot>& result) {
                const backend::DataSnapshot* snapshot = result.result();
                if (result.error() != 0 || !snapshot || !snapshot->hasChildren()) return;
                std::vector<Record> records = readChildren<Record>(*snapshot);
                runOnMainThread([replace, records = std::move(records)]() mutable {
                    replace(std::move(records));
                });
            });
}

}  // namespace UserListService
}  // namespace quorb
