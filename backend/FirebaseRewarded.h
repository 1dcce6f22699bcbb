#pragma once

#include "model/Reward.h"

#include <functional>
#include <string>

namespace quorb {

// The person's records under "/rewarded", one child per item under a generated key, found by their
// "userObjectId".
class FirebaseRewarded {
public:
    using KeyCallback = std::function<void(const std::string& key)>;

    FirebaseRewarded() = delete;

    // Pushes the record as the caller filled it and answers the new key at once, without waiting
    // for the write.
    static void addItem(const Reward& item, const KeyCallback& callback);
    // Replaces the local store's rewarded list with the person's items, on the main thread; a failed
    // read or no items leaves the list as it was.
    static void getUserData(const std::string& uid);
};

}  // namespace quorb
