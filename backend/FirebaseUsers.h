#pragma once

#include "backend/contract/Variant.h"
#include "model/User.h"
#include "platform/CallbackSlot.h"

#include <cstdint>
#include <functional>
#include <string>

namespace quorb {

// The signed-in person's profile, "/users/" + sign-in identifier.
class FirebaseUsers {
public:
    using StatusCallback = std::function<void(bool success)>;

    FirebaseUsers() = delete;

    // Loads the profile, or creates it from the sign-in service's profile when the node has no
    // "name"; on the main thread the local store's user becomes it and the callback gets true.
    // A failed read answers false on the main thread. Once `owner` is gone nothing is answered.
    static void getUser(const std::string& uid, StatusCallback callback,
                        engine::Ref* owner = nullptr);
    // Writes the whole profile under its key.
    static void createUser(const User& user);
    // Writes one field of the local store's user, then "lastSavedTime" (unless that was the
    // field). Main thread.
    static void updateUser(const std::string& fieldKey, const backend::Variant& value);
    // Adds `delta` to a total of the signed-in person ("points", "shared") by a transaction on
    // that child, so that what another device or an earlier write stored there is kept (a missing
    // total counts as 0; one that does not read as an integer is left as it is), then writes
    // "lastSavedTime". The committed total replaces the local store's copy when the profile
    // there is that person's. Does nothing when nobody is signed in. Main thread.
    static void increaseUserValue(const std::string& fieldKey, int64_t delta);

    // The callback of the newest getUser.
    static CallbackSlot<void(bool)> callback;
};

}  // namespace quorb
