#pragma once

#include "model/History.h"

#include <functional>
#include <string>

namespace quorb {

// The person's records under "/history", one child per item under a generated key, found by their
// "userObjectId".
class FirebaseHistory {
public:
    using KeyCallback = std::function<void(const std::string& key)>;

    FirebaseHistory() = delete;

    // Pushes the record as the caller filled it and answers the new key at once, without waiting
    // for the write.
    static void addItem(const History& item, const KeyCallback& callback);
    static void deleteItem(const std::string& key);
    // Replaces the local store's history list with the person's items, on the main thread; a failed
    // read or no items leaves the list as it was.
    static void getUserData(const std::string& uid);
};

}  // namespace quorb
