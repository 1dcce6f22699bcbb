#pragma once

#include "model/Faved.h"
#include "model/History.h"
#include "model/Link.h"
#include "model/Reward.h"
#include "model/Tag.h"
#include "model/User.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Image;
}

namespace quorb {

// The app's memory of the person using it: profile and totals, saved list, history, rewards,
// the tags the person owns, the settings switches, the launch count and the values one scene
// leaves for the next.
//
// While nobody is signed in the profile and the three lists live on the device, as JSON texts in
// the engine's key-value store (every write flushed); while someone is signed in the lists mirror
// the hosted database and changes go there instead.
//
// Main thread only. The services that load the person's data from the database build it on their
// threads and hand the replacement of `user`, the lists and `userTags` to the main thread.
class DataManager {
public:
    using StatusCallback = std::function<void(bool success)>;

    static DataManager* getInstance();
    // Drops the instance; the next getInstance builds a new one from the key-value store. For
    // tests, on the main thread.
    static void resetInstance();

    DataManager(const DataManager&) = delete;
    DataManager& operator=(const DataManager&) = delete;

    // --- launch count and switches ---
    void increaseSessionCount();
    bool isIntroVisited() const;
    void setIntroVisited(bool visited);
    // "sound", "vibrate", "notifications" and "analytics" also set their member; every key is
    // stored.
    void setBool(const std::string& key, bool value);
    // The language the person chose in the settings ("fr"), or "" to follow the device's.
    std::string chosenLanguage() const;
    void setChosenLanguage(const std::string& language);

    // --- profile and lists ---
    // The local profile and lists (first launch: stores a new default profile); then callback.
    void loadUserData(const std::function<void()>& callback);
    void getLocalUser();
    void saveLocalUser();
    // Raises the local profile's "points" or "shared" by `by`: the stored profile is read, raised
    // and written under the store's file lock, so that another process on the same data folder
    // loses nothing of its own raises; `user` then holds the stored totals.
    void increaseLocalUserValue(const std::string& field, int by);
    void getLocalUserHistory();
    void getLocalUserFaved();
    void getLocalUserRewarded();
    void saveLocalUserHistory();
    void saveLocalUserFaved();
    void saveLocalUserRewarded();
    // Back to the device's local data; empties userTags.
    void signOut();
    void resetData();

    void addUserHistory(const History& item);
    void deleteUserHistory(const History& item);
    void deleteAllUserHistory();
    bool isInHistory(const History& item) const;
    // The last n items newest first when there are more than n; otherwise all, oldest first.
    std::vector<History> getLastHistoryItems(int n) const;

    void addUserFaved(const Faved& item);
    void deleteUserFaved(const Faved& item);
    void deleteAllUserFaved();
    bool isInFaved(const Faved& item) const;

    void addUserReward(const Reward& reward);
    bool isInRewarded(const Reward& reward) const;

    // --- the person's tags and links ---
    std::shared_ptr<Tag> getCurrentUserTag(const std::string& tagKey) const;
    bool doesTagBelongToUser(const std::string& tagKey) const;
    // The tag object stays valid for whoever still holds it.
    void removeCurrentUserTag(const std::string& tagKey);
    Link getLinkForTag(const std::string& tagKey, const std::string& linkKey) const;
    void createLink(const std::string& tagKey, const StatusCallback& callback);
    void createDefaultLinks(const std::string& tagKey, int categoryPosition,
                            const StatusCallback& callback);
    // Writes the fields that changed and "enabled", replaces the stored link (a link without an
    // address switched off) and settles the tag's enabled state.
    void updateLink(const std::string& tagKey, const Link& link);
    void deleteLink(const std::string& tagKey, const std::string& linkKey);
    void checkTagEnabledStatus(Tag& tag);

    // Height of the soft keyboard as the host last reported it, in pixels.
    float keyboardHeight = 0;
    std::unique_ptr<User> user;
    std::vector<std::shared_ptr<Tag>> userTags;
    std::vector<History> history;
    std::vector<Faved> faved;
    std::vector<Reward> rewarded;
    int sessions = 0;
    bool sound = true;
    bool vibrate = true;
    bool notifications = true;
    // Whether analytics events may leave the device (on unless the person switched it off).
    bool analytics = true;
    bool discoverOnHome = false;
    bool discoverUsed = false;
    bool createVisited = false;
    bool renameMode = false;
    std::string renameTagKey;
    int64_t lastDiscoverTime = 0;
    std::string pendingSearch;
    std::string editTagKey;
    std::string signedInUid;
    std::string userCountry;
    std::shared_ptr<engine::Image> avatarTexture;

private:
    DataManager();
};

}  // namespace quorb
