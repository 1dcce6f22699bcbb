#include "model/DataManager.h"

#include "backend/BackendAccess.h"
#include "backend/FirebaseAuth.h"
#include "backend/FirebaseData.h"
#include "backend/FirebaseFaved.h"
#include "backend/FirebaseHistory.h"
#include "backend/FirebaseRewarded.h"
#include "backend/FirebaseTags.h"
#include "backend/FirebaseUsers.h"
#include "base/Log.h"
#include "engine/core/KeyValueStore.h"
#include "model/LocalJson.h"
#include "platform/QuorbHelper.h"
#include "platform/StringHelper.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>

namespace quorb {

namespace {

// Created by the first getInstance() without a lock, which relies on the main-thread rule.
std::unique_ptr<DataManager> instance;

engine::KeyValueStore& store() { return *engine::KeyValueStore::getInstance(); }

bool signedIn() { return FirebaseAuth::getInstance()->isUserLoggedIn(); }

// A stored text that does not parse, or parses to the wrong shape, is treated as absent.
void reportCorrupt(const char* key) {
    base::logf(base::LogLevel::Warning, "DataManager",
               "the stored \"%s\" is not readable; starting from the default", key);
}

// The elements of a stored JSON list of objects; nothing (and `corrupt` set) for any other text.
std::optional<nlohmann::json> parseList(const std::string& text, bool& corrupt) {
    // The last argument turns a syntax error into a discarded value instead of an exception.
    nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    // One wrong element rejects the whole list: [{}, 3] counts as corrupt, while [] is a valid
    // empty list.
    corrupt = parsed.is_discarded() || !parsed.is_array() ||
              !std::all_of(parsed.begin(), parsed.end(),
                           [](const nlohmann::json& item) { return item.is_object(); });
    if (corrupt) return std::nullopt;
    return parsed;
}

// Empties the list and reads it from its key; an empty or unreadable text stores the (empty) list.
template <class Record>
void loadLocalList(const char* key, std::vector<Record>& list, void (DataManager::*save)(),
                   DataManager& manager) {
    list.clear();
    const std::string text = store().getString(key);
    // An empty text is not reported as corrupt, but both cases fall through to the save below,
    // which leaves a readable list under the key.
    if (!text.empty()) {
        bool corrupt = false;
        if (std::optional<nlohmann::json> items = parseList(text, corrupt)) {
            for (const nlohmann::json& item : *items) {
                Record record;
                record.fromJson(item);
                list.push_back(std::move(record));
            }
            // Returns before the save, so loading a readable list does not write to the store.
            return;
        }
        reportCorrupt(key);
    }
    (manager.*save)();
}

// Serialises the entire list each time, replacing whatever the key held before.
template <class List>
void saveLocalList(const char* key, const List& list) {
    store().setString(key, LocalJson::list(list));
    store().flush();
}

}  // namespace

DataManager* DataManager::getInstance() {
    // Uses new because the constructor is private and out of reach for std::make_unique.
    if (!instance) instance.reset(new DataManager());
    return instance.get();
}

void DataManager::resetInstance() { instance.reset(); }

DataManager::DataManager() : user(std::make_unique<User>(currentTimeSeconds())) {
    sessions = store().getInteger("sessions", 0);
    sound = store().getBool("sound", true);
    vibrate = store().getBool("vibrate", true);
    notifications = store().getBool("notifications", true);
    analytics = store().getBool("analytics", true);
    userCountry = QuorbHelper::getUserCountry();
}

// --- launch count and switches ---

void DataManager::increaseSessionCount() {
    // Raised from the stored count under the store's file lock: another process on the same data
    // folder may have launched meanwhile. The count stays at its largest value rather than
    // wrapping.
    sessions = int(store().raiseInteger("sessions", 1, 0, std::numeric_limits<int>::min(),
                                        std::numeric_limits<int>::max()));
}

bool DataManager::isIntroVisited() const { return store().getBool("introVisited", false); }

void DataManager::setIntroVisited(bool visited) {
    store().setBool("introVisited", visited);
    store().flush();
}

void DataManager::setBool(const std::string& key, bool value) {
    if (key == "sound")
        sound = value;
    else if (key == "vibrate")
        vibrate = value;
    else if (key == "notifications")
        notifications = value;
    else if (key == "analytics")
        analytics = value;
    store().setBool(key, value);
    store().flush();
}

std::string DataManager::chosenLanguage() const { return store().getString("language", ""); }

void DataManager::setChosenLanguage(const std::string& language) {
    store().setString("language", language);
    store().flush();
}

// --- profile and lists ---

void DataManager::loadUserData(const std::function<void()>& callback) {
    // The "opened" flag tells a first launch from later ones. On the first, only a default profile
    // is made and stored, and the lists are not read.
    if (store().getBool("opened", false)) {
        getLocalUser();
        getLocalUserHistory();
        getLocalUserFaved();
        getLocalUserRewarded();
    } else {
        user = std::make_unique<User>(currentTimeSeconds());
        store().setBool("opened", true);
        store().setString("user", user->toJson());
        store().flush();
    }
    // Runs before this function returns, not at some later time.
    if (callback) callback();
}

void DataManager::getLocalUser() {
    // Owned tags are not part of the local data, so they are dropped here; signOut() relies on
    // this to empty them.
    userTags.clear();
    // Starts from a fresh default, which stays in place if the text is empty or unreadable. The
    // old User is destroyed, so references to it must not be kept across this call.
    user = std::make_unique<User>(currentTimeSeconds());
    const std::string text = store().getString("user");
    if (!text.empty()) {
        nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
        if (!parsed.is_discarded() && parsed.is_object()) {
            user->fromJson(parsed);
            return;
        }
        reportCorrupt("user");
    }
    // Overwrites an empty or unreadable text with the default profile, so the next load finds
    // valid JSON.
    saveLocalUser();
}

void DataManager::saveLocalUser() {
    store().setString("user", user->toJson());
    store().flush();
}

void DataManager::increaseLocalUserValue(const std::string& field, int by) {
    store().updateString("user", [&](const std::string& text) {
        // The totals as stored now: another process may have raised them since this one loaded.
        const nlohmann::json stored = nlohmann::json::parse(text, nullptr, false);
        if (stored.is_object()) {
            LocalJson::readInt(stored, "points", user->points);
            LocalJson::readInt(stored, "shared", user->shared);
        }
        if (field == "points") user->points += by;
        if (field == "shared") user->shared += by;
        return user->toJson();
    });
}

void DataManager::getLocalUserHistory() {
    loadLocalList("history", history, &DataManager::saveLocalUserHistory, *this);
}

void DataManager::getLocalUserFaved() {
    loadLocalList("faved", faved, &DataManager::saveLocalUserFaved, *this);
}

void DataManager::getLocalUserRewarded() {
    loadLocalList("rewarded", rewarded, &DataManager::saveLocalUserRewarded, *this);
}

void DataManager::saveLocalUserHistory() { saveLocalList("history", history); }

void DataManager::saveLocalUserFaved() { saveLocalList("faved", faved); }

void DataManager::saveLocalUserRewarded() { saveLocalList("rewarded", rewarded); }

// Loads the device's copies whatever signedIn() says; ending the session itself is not done here.
void DataManager::signOut() {
    getLocalUser();
    getLocalUserHistory();
    getLocalUserFaved();
    getLocalUserRewarded();
}

// Resets the profile alone: the lists, switches, launch count and "opened" flag keep their values.
void DataManager::resetData() {
    store().remove("user");
    user = std::make_unique<User>(currentTimeSeconds());
    saveLocalUser();
}

// --- history, saved list and rewards ---

void DataManager::addUserHistory(const History& item) {
    if (signedIn()) {
        // The item is copied into the callback because the caller's reference may be gone when the
        // key arrives. Until then this item is not in the list, and it is added with the database
        // key, which a later delete needs.
        FirebaseHistory::addItem(item, [this, item](const std::string& key) {
            History added = item;
            added.key = key;
            history.push_back(std::move(added));
        });
    } else {
        history.push_back(item);
        saveLocalUserHistory();
    }
}

void DataManager::deleteUserHistory(const History& item) {
    // NOTE: the item may be an element of the list itself: keep what is needed before erasing.
    const std::string key = item.key;
    auto it = std::find(history.begin(), history.end(), item);
    // Only the first equal item is erased. Finding none is no error, and the delete or save below
    // still runs.
    if (it != history.end()) history.erase(it);
    if (signedIn())
        FirebaseHistory::deleteItem(key);
    else
        saveLocalUserHistory();
}

void DataManager::deleteAllUserHistory() {
    if (signedIn()) {
        // The keys are needed for the database deletes, so the list is cleared only afterwards.
        for (const History& item : history) FirebaseHistory::deleteItem(item.key);
        history.clear();
    } else {
        history.clear();
        saveLocalUserHistory();
    }
}

bool DataManager::isInHistory(const History& item) const {
    return std::find(history.begin(), history.end(), item) != history.end();
}

std::vector<History> DataManager::getLastHistoryItems(int n) const {
    // With items 1 to 5, n = 2 gives 5, 4, while n = 5 gives 1 to 5 in stored order. Zero or a
    // negative n gives an empty list.
    if (static_cast<long>(history.size()) <= n) return history;
    const size_t count = n > 0 ? static_cast<size_t>(n) : 0;
    return std::vector<History>(history.rbegin(), history.rbegin() + static_cast<long>(count));
}

void DataManager::addUserFaved(const Faved& item) {
    if (signedIn()) {
        // Follows the same pattern as addUserHistory(): the item joins the list when its database
        // key is known.
        FirebaseFaved::addItem(item, [this, item](const std::string& key) {
            Faved added = item;
            added.key = key;
            faved.push_back(std::move(added));
        });
    } else {
        faved.push_back(item);
        saveLocalUserFaved();
    }
}

void DataManager::deleteUserFaved(const Faved& item) {
    // NOTE: the item may be an element of the list itself: keep what is needed before erasing.
    const std::string key = item.key;
    // Equality finds the element in memory, while the key copied above identifies the record in
    // the database.
    auto it = std::find(faved.begin(), faved.end(), item);
    if (it != faved.end()) faved.erase(it);
    if (signedIn())
        FirebaseFaved::deleteItem(key);
    else
        saveLocalUserFaved();
}

void DataManager::deleteAllUserFaved() {
    if (signedIn()) {
        for (const Faved& item : faved) FirebaseFaved::deleteItem(item.key);
        faved.clear();
    } else {
        faved.clear();
        saveLocalUserFaved();
    }
}

bool DataManager::isInFaved(const Faved& item) const {
    return std::find(faved.begin(), faved.end(), item) != faved.end();
}

void DataManager::addUserReward(const Reward& reward) {
    if (!signedIn()) {
        increaseLocalUserValue("points", reward.points);
        rewarded.push_back(reward);
        saveLocalUserRewarded();
        return;
    }
    user->points += reward.points;
    {
        FirebaseRewarded::addItem(reward, [this, reward](const std::string& key) {
            Reward added = reward;
            added.key = key;
            rewarded.push_back(std::move(added));
        });
        // The stored total plus these points: the profile here may not have loaded yet, or
        // another device of the person may have added to it.
        FirebaseUsers::increaseUserValue("points", reward.points);
    }
}

bool DataManager::isInRewarded(const Reward& reward) const {
    return std::find(rewarded.begin(), rewarded.end(), reward) != rewarded.end();
}

// --- the person's tags and links ---

std::shared_ptr<Tag> DataManager::getCurrentUserTag(const std::string& tagKey) const {
    // Null entries in userTags are skipped.
    auto it = std::find_if(userTags.begin(), userTags.end(), [&](const std::shared_ptr<Tag>& tag) {
        return tag && tag->key == tagKey;
    });
    // The caller shares the object held in userTags, so editing it edits the person's tag; the
    // link functions below depend on that.
    return it == userTags.end() ? nullptr : *it;
}

bool DataManager::doesTagBelongToUser(const std::string& tagKey) const {
    return getCurrentUserTag(tagKey) != nullptr;
}

void DataManager::removeCurrentUserTag(const std::string& tagKey) {
    auto it = std::find_if(userTags.begin(), userTags.end(), [&](const std::shared_ptr<Tag>& tag) {
        return tag && tag->key == tagKey;
    });
    if (it != userTags.end()) userTags.erase(it);
}

// Gives a copy, so changing it does not alter the tag. A default Link is returned when the tag or
// the link is not found.
Link DataManager::getLinkForTag(const std::string& tagKey, const std::string& linkKey) const {
    if (std::shared_ptr<Tag> tag = getCurrentUserTag(tagKey)) {
        for (const Link& link : tag->links)
            if (link.key == linkKey) return link;
    }
    return Link();
}

void DataManager::createLink(const std::string& tagKey, const StatusCallback& callback) {
    FirebaseTags::createLink(tagKey, Link(), [this, tagKey, callback](const std::string& linkKey) {
        // The tag is looked up again when the key arrives, since userTags may have changed
        // meanwhile. If the tag is gone, nothing is added in memory, but the callback still runs.
        if (std::shared_ptr<Tag> tag = getCurrentUserTag(tagKey)) {
            Link link;
            link.key = linkKey;
            tag->addLink(link);
        }
        if (callback) callback(true);
    });
}

void DataManager::createDefaultLinks(const std::string& tagKey, int categoryPosition,
                                     const StatusCallback& callback) {
    const std::vector<Category>& categories = FirebaseData::getInstance()->categories;
    // A position outside the list (the caller's error) gives no links rather than a bad read.
    if (categoryPosition >= 0 && static_cast<size_t>(categoryPosition) < categories.size()) {
        // The position is an index into the categories, not a category's id. Types of "3,7" ask
        // for two links, one of type 3 and one of type 7.
        const std::vector<int32_t> typeIds =
            StringHelper::splitInt(categories[categoryPosition].types, ",");
        for (int32_t typeId : typeIds) {
            Link link;
            link.type = typeId;
            // One request per type; each link joins the tag when its own key arrives.
            FirebaseTags::createLink(tagKey, link,
                                     [this, tagKey, typeId](const std::string& linkKey) {
                                         if (std::shared_ptr<Tag> tag = getCurrentUserTag(tagKey)) {
                                             Link created;
                                             created.key = linkKey;
                                             created.type = typeId;
                                             tag->addLink(created);
                                         }
                                     });
        }
    }
    // Does not wait for the keys, unlike createLink(), so the new links may not be in the tag yet
    // when this runs.
    if (callback) callback(true);
}

void DataManager::updateLink(const std::string& tagKey, const Link& link) {
    std::shared_ptr<Tag> tag = getCurrentUserTag(tagKey);
    if (!tag) return;
    // Taken before tag->updateLink() replaces the stored link, or the comparisons below would find
    // no differences. For an unknown link it is a default Link, so fields that differ from the
    // defaults are written.
    const Link stored = getLinkForTag(tagKey, link.key);
    if (link.url != stored.url)
        FirebaseTags::updateLink(tagKey, link.key, "url", backend::Variant(link.url));
    if (link.type != stored.type)
        FirebaseTags::updateLink(tagKey, link.key, "type", backend::Variant(link.type));
    if (link.typeText != stored.typeText)
        FirebaseTags::updateLink(tagKey, link.key, "typeText", backend::Variant(link.typeText));
    // A link without an address is kept switched off, in memory as in the database, so that the
    // next list shows what is stored.
    Link updated = link;
    if (updated.url.empty()) updated.enabled = false;
    // Written without a comparison. A link passed in as enabled but with an empty address is
    // stored as false.
    FirebaseTags::updateLink(tagKey, link.key, "enabled", backend::Variant(updated.enabled));
    tag->updateLink(updated);
    // Has to follow the replacement above, because it judges the tag by the links now in memory.
    checkTagEnabledStatus(*tag);
}

void DataManager::deleteLink(const std::string& tagKeyArgument,
                             const std::string& linkKeyArgument) {
    // NOTE: the keys may live in the link that is removed below.
    const std::string tagKey = tagKeyArgument;
    const std::string linkKey = linkKeyArgument;
    if (std::shared_ptr<Tag> tag = getCurrentUserTag(tagKey)) {
        tag->removeLink(linkKey);
        // Checked after the removal, so taking away the last link switches an enabled tag off in
        // memory and in the database.
        if (tag->enabled && tag->links.empty()) {
            tag->enabled = false;
            FirebaseTags::updateTag(tagKey, "enabled", backend::Variant(false));
        }
    }
    // Runs even if the tag is not among userTags, so the database delete does not depend on what
    // is loaded.
    FirebaseTags::deleteLink(tagKey, linkKey);
}

void DataManager::checkTagEnabledStatus(Tag& tag) {
    // A tag without links counts as having none enabled. The database is written only when the
    // state flips: a disabled tag with one enabled link out of three is switched on by one write,
    // and a tag that already agrees causes none.
    const bool anyEnabled = std::any_of(tag.links.begin(), tag.links.end(),
                                        [](const Link& link) { return link.enabled; });
    if (!anyEnabled && tag.enabled) {
        tag.enabled = false;
        FirebaseTags::updateTag(tag.key, "enabled", backend::Variant(false));
    } else if (anyEnabled && !tag.enabled) {
        tag.enabled = true;
        FirebaseTags::updateTag(tag.key, "enabled", backend::Variant(true));
    }
}

}  // namespace quorb
