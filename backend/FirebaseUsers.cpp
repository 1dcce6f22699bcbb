/*
 * Reads and writes a person's profile under "/users/", keeping the local store's user in step with
 * it. Completions of reads and transactions hand their work to the main thread before touching the
 * store or answering the caller, while plain writes are sent without waiting for their outcome.
 * Loading fills the store that updateUser later takes the key from, so a field can be updated only
 * once a profile is there; totals go by the sign-in service's uid instead.
 */
#include "backend/FirebaseUsers.h"

#include "backend/BackendAccess.h"
#include "backend/FirebaseAuth.h"
#include "model/DataManager.h"

#include <memory>
#include <optional>

namespace quorb {

CallbackSlot<void(bool)> FirebaseUsers::callback;

namespace {

void answer(bool success) {
    // The slot is read when the answer runs on the main thread: the newest caller gets it.
    FirebaseUsers::callback.call(success);
}

}  // namespace

void FirebaseUsers::getUser(const std::string& uid, StatusCallback done, engine::Ref* owner) {
    // The slot is taken before the uid is checked: an empty uid replaces the earlier callback,
    // starts no read and brings no answer.
    callback.set(owner, std::move(done));
    if (uid.empty()) return;
    // Without a database the read fails, and the failure is answered like any other.
    backend::DatabaseReference node = databaseReference("/users/" + uid);
    node.getValue().onCompletion([](const backend::Future<backend::DataSnapshot>& result) {
        const backend::DataSnapshot* snapshot = result.result();
        if (result.error() != 0 || !snapshot) {
            runOnMainThread([] { answer(false); });
            return;
        }
        auto user = std::make_shared<User>(currentTimeSeconds());
        if (snapshot->hasChild("name")) {
            user->fromFirebase(*snapshot);
        } else {
            // A new person: the profile comes from the sign-in service.
            FirebaseAuth* auth = FirebaseAuth::getInstance();
            // The key has to be set before createUser, which writes nothing for a user without
            // one.
            user->key = snapshot->key();
            user->name = auth->getUserName();
            user->email = auth->getUserEmail();
            user->avatarURL = auth->getUserAvatar();
            user->network = auth->getNetwork();
            createUser(*user);
        }
        // The store is replaced before the answer goes out, so a callback that gets true already
        // finds the new profile there. The write of a new profile is not awaited.
        runOnMainThread([user] {
            DataManager::getInstance()->user = std::make_unique<User>(*user);
            answer(true);
        });
    });
}

void FirebaseUsers::createUser(const User& user) {
    if (user.key.empty()) return;
    backend::DatabaseReference node = databaseReference("/users/" + user.key);
    if (node.isValid()) node.setValue(backend::Variant(user.toMap()));
}

void FirebaseUsers::updateUser(const std::string& fieldKey, const backend::Variant& value) {
    const User* user = DataManager::getInstance()->user.get();
    if (!user || user->key.empty() || fieldKey.empty()) return;
    backend::DatabaseReference field = databaseReference("/users/" + user->key + "/" + fieldKey);
    if (!field.isValid()) return;
    field.setValue(value);
    // The nested call passes "lastSavedTime" itself, so the recursion ends after one step.
    if (fieldKey != "lastSavedTime")
        updateUser("lastSavedTime", backend::Variant(currentTimeSeconds()));
}

void FirebaseUsers::increaseUserValue(const std::string& fieldKey, int64_t delta) {
    FirebaseAuth* auth = FirebaseAuth::getInstance();
    if (fieldKey.empty() || !auth->isUserLoggedIn()) return;
    const std::string uid = auth->getUserUID();
    if (uid.empty()) return;
    backend::DatabaseReference total = databaseReference("/users/" + uid + "/" + fieldKey);
    if (!total.isValid()) return;
    total
        .runTransaction(
            [delta](backend::MutableData& data) {
                const backend::Variant& value = data.value();
                // The new total depends only on the stored value and delta: with a delta of 5, a
                // stored 12 becomes 17 and a missing total becomes 5.
                std::optional<int64_t> stored = value.isNull() ? 0 : value.toInt64();
                if (!stored) return backend::TransactionResult::Abort;
                data.setValue(backend::Variant(*stored + delta));
                return backend::TransactionResult::Commit;
            },
            true)
        .onCompletion([uid, fieldKey](const backend::Future<backend::DataSnapshot>& result) {
            const backend::DataSnapshot* snapshot = result.result();
            if (result.error() != 0 || !snapshot) return;
            const std::optional<int64_t> committed = snapshot->value().toInt64();
            if (!committed) return;
            // The values are captured by copy because the task runs after this snapshot's callback
            // may have returned.
            runOnMainThread([uid, fieldKey, value = *committed] {
                User* user = DataManager::getInstance()->user.get();
                // The person may have changed while the transaction ran; the total then belongs to
                // somebody else's profile and is dropped.
                if (!user || user->key != uid) return;
                if (fieldKey == "points") user->points = static_cast<int>(value);
                if (fieldKey == "shared") user->shared = static_cast<int>(value);
            });
        });
    databaseReference("/users/" + uid + "/lastSavedTime")
        .setValue(backend::Variant(currentTimeSeconds()));
}

}  // namespace quorb
