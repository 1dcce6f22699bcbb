/*
 * Searches, creates, changes and counts tags and their links, and draws discover names. A request
 * with an asynchronous answer first puts its callback in a static slot, then starts a database
 * read or write whose completion calls whatever the slot holds by then. A search chains two such
 * reads, the second when the first finds nothing. A discover draw takes its pool from
 * discoverFilter, and its completion records the picked name in FirebaseData, which steers the
 * following draws. Updates, deletions and counters report no outcome to the caller.
 */
#include "backend/FirebaseTags.h"

#include "backend/BackendAccess.h"
#include "backend/FirebaseData.h"
#include "model/DataManager.h"
#include "model/Discover.h"
#include "model/SnapshotFields.h"
#include "platform/QuorbHelper.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace quorb {

CallbackSlot<void(bool, std::shared_ptr<Tag>)> FirebaseTags::searchTagCallback;
CallbackSlot<void(std::shared_ptr<Tag>)> FirebaseTags::searchInternalCallback;
CallbackSlot<void(const std::string&)> FirebaseTags::createCallback;
CallbackSlot<void(const std::string&)> FirebaseTags::discoverCallback;
CallbackSlot<void(bool)> FirebaseTags::statusCallback;
std::string FirebaseTags::searchVal;
std::mutex FirebaseTags::slotMutex;

namespace {

// Serves both as the "country" value of global discover items and as their key in discoverCounts.
constexpr const char* kGlobal = "GLOBAL";

backend::DatabaseReference tagReference(const std::string& tagKey) {
    return databaseReference("/tags/" + tagKey);
}

backend::DatabaseReference linkReference(const std::string& tagKey, const std::string& linkKey) {
    return databaseReference("/tags/" + tagKey + "/links/" + linkKey);
}

// A disabled tag arrives as found = false with a non-null tag; a missing one as false with null.
void deliverSearchResult(std::shared_ptr<Tag> tag) {
    runOnMainThread(
        [tag] { FirebaseTags::searchTagCallback.call(tag ? tag->enabled : false, tag); });
}

void deliverDiscover(const std::string& name) { FirebaseTags::discoverCallback.callOrPost(name); }

// One index of a list of `size` items, with the generator seeded by the time in whole seconds:
// two picks in the same second from lists of the same size take the same index. Called under
// the discover lock, which also serialises the generator's state.
size_t pickIndex(size_t size) {
    // The size must be at least 1, since 0 would reach the modulo as a divisor. A draw of 17 from
    // 5 items gives index 2.
    srand48(static_cast<long>(currentTimeSeconds()));
    if (size == 1) return 0;
    return static_cast<size_t>(lrand48()) % size;
}

bool contains(const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

// Counts a discover result (failed or not): every third one draws from the global items.
void advanceCycle(FirebaseData& data) {
    // The cycle runs 0, 1, 2, 0; at 2, discoverFilter passes over the country.
    data.discoverCycle = data.discoverCycle == 2 ? 0 : data.discoverCycle + 1;
}

// A transaction works on the current stored value, so simultaneous increments from several devices
// all count, unlike a separate read and write. The handler can be run again with a newer value, so
// it must depend on its argument alone.
void runCounterTransaction(const backend::DatabaseReference& counter) {
    if (!counter.isValid()) return;
    counter.runTransaction(
        [](backend::MutableData& data) {
            std::optional<int64_t> value = data.value().toInt64();
            if (!value) return backend::TransactionResult::Abort;
            data.setValue(backend::Variant(*value + 1));
            return backend::TransactionResult::Commit;
        },
        true);
}

}  // namespace

void FirebaseTags::search(const std::string& name, SearchCallback callback, engine::Ref* owner) {
    // The slot is filled before the read starts, so even an immediate completion finds this
    // callback.
    searchTagCallback.set(owner, std::move(callback));
    {
        std::lock_guard lock(slotMutex);
        searchVal = name;
    }
    // No owner is passed for the inner steps; the owner given to search is tied to
    // searchTagCallback, which is called at the final delivery.
    performSearch(name, "tag", [](std::shared_ptr<Tag> tag) {
        if (tag) {
            deliverSearchResult(std::move(tag));
            return;
        }
        // The alias step uses the newest name, matching the slot, which holds the newest callback.
        // If "b" is searched while "a" is pending, the alias step of "a" also looks for "b". The
        // copy lets the lock go before the next request starts.
        std::string value;
        {
            std::lock_guard lock(slotMutex);
            value = searchVal;
        }
        performSearch(value, "aliases", [](std::shared_ptr<Tag> byAlias) {
            deliverSearchResult(std::move(byAlias));
        });
    });
}

void FirebaseTags::performSearch(const std::string& value, const std::string& key,
                                 SearchInternalCallback callback, engine::Ref* owner) {
    searchInternalCallback.set(owner, std::move(callback));
    if (key.empty()) return;
    // Without a database the read fails, and the failure is answered like any other.
    backend::DatabaseReference tags = databaseReference("/tags");
    tags.orderByChild(key).equalTo(value).getValue().onCompletion(
        [](const backend::Future<backend::DataSnapshot>& result) {
            std::shared_ptr<Tag> tag;
            const backend::DataSnapshot* snapshot = result.result();
            // A failed read and an empty result both leave the tag null, so the callback cannot
            // tell them apart.
            if (result.error() == 0 && snapshot && snapshot->hasChildren()) {
                tag = std::make_shared<Tag>();
                tag->fromFirebase(snapshot->children().front());
            }
            searchInternalCallback.callOrPost(std::move(tag));
        });
}

void FirebaseTags::discover(TextCallback callback, engine::Ref* owner) {
    discoverCallback.set(owner, std::move(callback));
    // The filter is fixed before the read and captured, so the completion uses the seen list that
    // belongs to the items it asked for, even if the counts have changed meanwhile.
    const std::string filter = discoverFilter(DataManager::getInstance()->userCountry);
    backend::DatabaseReference items = databaseReference("/discover/items");
    items.orderByChild("country").equalTo(filter).getValue().onCompletion(
        [filter](const backend::Future<backend::DataSnapshot>& result) {
            std::vector<Discover> offered;
            const backend::DataSnapshot* snapshot = result.result();
            const bool failed = result.error() != 0 || !snapshot;
            if (!failed) {
                offered = readChildren<Discover>(*snapshot);
                std::erase_if(offered, [](const Discover& item) { return !item.enabled; });
            }

            FirebaseData* data = FirebaseData::getInstance();
            // Stays empty when the read failed, nothing enabled was offered or a country's items
            // were all seen; the caller still gets that empty answer.
            std::string picked;
            {
                // Held from reading the seen list to recording the pick, so two completions cannot
                // choose from the same unseen state.
                std::lock_guard lock(data->discoverMutex);
                if (!offered.empty()) {
                    const bool global = filter == kGlobal;
                    // A reference, so the push_back below reaches the shared list and clearing
                    // that list shows here too.
                    std::vector<std::string>& seen =
                        global ? data->discoverSeenGlobal : data->discoverSeenCountry;
                    bool pick = true;
                    // Points into offered, which must not change from here on.
                    std::vector<const Discover*> from;
                    if (seen.empty()) {
                        for (const Discover& item : offered) from.push_back(&item);
                    } else {
                        // With A, B and C offered and A seen, the draw is between B and C.
                        for (const Discover& item : offered)
                            if (!contains(seen, item.name)) from.push_back(&item);
                        if (from.empty()) {
                            // Everything was seen: start over. A country reports nothing this
                            // time; the global items are drawn afresh at once.
                            data->discoverSeenGlobal.clear();
                            data->discoverSeenCountry.clear();
                            if (global)
                                for (const Discover& item : offered) from.push_back(&item);
                            else
                                pick = false;
                        }
                    }
                    if (pick) {
                        // from is never empty here: it holds all offered items, the unseen ones,
                        // or the refilled global ones.
                        picked = from[pickIndex(from.size())]->name;
                        seen.push_back(picked);
                    }
                }
                // Outside the check for offered items, so a failed or empty read also moves the
                // cycle on.
                advanceCycle(*data);
            }
            // Delivered after the lock is released: the callback may run right here, and if it
            // asked for another draw it would lock the same non-recursive mutex again.
            deliverDiscover(picked);
        });
}

std::string FirebaseTags::discoverFilter(const std::string& country) {
    // The counts and country names are read without a lock, which is why this belongs on the main
    // thread; the mutex below covers the seen lists and the cycle.
    FirebaseData* data = FirebaseData::getInstance();
    // Returns a signed long because more names may have been seen than are now counted: 2 minus 3
    // must give -1, whereas an unsigned result would wrap to a huge number and pass the test.
    auto count = [&](const std::string& name) -> long {
        auto it = data->discoverCounts.find(name);
        return it == data->discoverCounts.end() ? 0 : it->second;
    };
    const long globalCount = count(kGlobal);
    const long countryCount = count(country);
    const bool listed = contains(data->discoverCountries, country);

    std::lock_guard lock(data->discoverMutex);
    // With a listed country of count 5, 3 names seen and cycle 0, 2 remain and the country is
    // chosen. At cycle 2 the global items are tried instead; with count 10 and 10 seen, 0 remain
    // and the result is empty.
    auto decide = [&]() -> std::string {
        if (!country.empty() && listed && data->discoverCycle != 2 &&
            countryCount - static_cast<long>(data->discoverSeenCountry.size()) >= 1)
            return country;
        if (globalCount - static_cast<long>(data->discoverSeenGlobal.size()) >= 1) return kGlobal;
        return {};
    };
    std::string filter = decide();
    if (!filter.empty()) return filter;
    // No pool qualified, so both seen lists are emptied and the same decision is made with full
    // counts.
    data->discoverSeenCountry.clear();
    data->discoverSeenGlobal.clear();
    filter = decide();
    // With no usable count at all the global pool is still named, so the query always has a value
    // to filter by.
    return filter.empty() ? kGlobal : filter;
}

void FirebaseTags::createTag(Tag& tag, TextCallback callback, engine::Ref* owner) {
    createCallback.set(owner, std::move(callback));
    const std::string country = QuorbHelper::getUserCountry();
    // Replaces any countries the caller had set, and the caller's own tag shows the change.
    if (!country.empty()) tag.country = {country};

    // createCallback is called inside a main-thread task in both outcomes, so the caller is never
    // answered from within createTag itself.
    auto answer = [](bool success, const std::string& key) {
        runOnMainThread([success, key] { createCallback.call(success ? key : "error"); });
    };
    backend::DatabaseReference tags = databaseReference("/tags");
    if (!tags.isValid()) {
        answer(false, {});
        return;
    }
    // push generates the key locally, so it can be captured before the write has finished.
    backend::DatabaseReference created = tags.push();
    created.setValue(backend::Variant(tag.toMap()))
        .onCompletion([answer, key = created.key()](const backend::Future<void>& result) {
            answer(result.error() == 0, key);
        });
}

void FirebaseTags::updateTag(const std::string& tagKey, const std::string& fieldKey,
                             const backend::Variant& value) {
    // An empty fieldKey would address the tag itself, and setValue would then overwrite the whole
    // record with one value.
    if (tagKey.empty() || fieldKey.empty()) return;
    backend::DatabaseReference field = databaseReference("/tags/" + tagKey + "/" + fieldKey);
    if (field.isValid()) field.setValue(value);
}

void FirebaseTags::deleteTag(const std::string& tagKey) {
    // An empty key would make the path "/tags/", and the removal would take every tag.
    if (tagKey.empty()) return;
    backend::DatabaseReference tag = tagReference(tagKey);
    if (tag.isValid()) tag.removeValue();
}

void FirebaseTags::createLink(const std::string& tagKey, const Link& link, TextCallback callback) {
    if (tagKey.empty()) return;
    backend::DatabaseReference links = databaseReference("/tags/" + tagKey + "/links");
    if (!links.isValid()) return;
    backend::DatabaseReference created = links.push();
    created.setValue(backend::Variant(link.toMap()));
    // The key exists as soon as push returns, so this answer does not show that the link was
    // stored.
    if (callback) callback(created.key());
}

void FirebaseTags::updateLink(const std::string& tagKey, const std::string& linkKey,
                              const std::string& fieldKey, const backend::Variant& value) {
    // Without a fieldKey the write would replace the whole link; without a linkKey it would land
    // directly under "links".
    if (tagKey.empty() || linkKey.empty() || fieldKey.empty()) return;
    backend::DatabaseReference field =
        databaseReference("/tags/" + tagKey + "/links/" + linkKey + "/" + fieldKey);
    if (field.isValid()) field.setValue(value);
}

void FirebaseTags::deleteLink(const std::string& tagKey, const std::string& linkKey) {
    // An empty linkKey would remove all links of the tag.
    if (tagKey.empty() || linkKey.empty()) return;
    backend::DatabaseReference link = linkReference(tagKey, linkKey);
    if (link.isValid()) link.removeValue();
}

void FirebaseTags::increateTagValue(const std::string& tagKey, const std::string& fieldKey) {
    if (tagKey.empty() || fieldKey.empty()) return;
    // Goes through the transaction rather than updateTag, which would store a value computed by
    // the caller and could overwrite another increment.
    runCounterTransaction(databaseReference("/tags/" + tagKey + "/" + fieldKey));
}

void FirebaseTags::increaseLinkValue(const std::string& tagKey, const std::string& linkKey,
                                     const std::string& fieldKey) {
    // The same guard as for tags, one level deeper; a stored 41 becomes 42.
    if (tagKey.empty() || linkKey.empty() || fieldKey.empty()) return;
    runCounterTransaction(
        databaseReference("/tags/" + tagKey + "/links/" + linkKey + "/" + fieldKey));
}

void FirebaseTags::getUserData(const std::string& ownerKey, StatusCallback callback,
                               engine::Ref* owner) {
    statusCallback.set(owner, std::move(callback));
    if (ownerKey.empty()) return;
    // Calls the slot directly, so it must be invoked from a main-thread task, as both uses below
    // do.
    auto answer = [](bool success) { statusCallback.call(success); };
    backend::DatabaseReference tags = databaseReference("/tags");
    tags.orderByChild("ownerKey")
        .equalTo(ownerKey)
        .getValue()
        .onCompletion([answer](const backend::Future<backend::DataSnapshot>& result) {
            const backend::DataSnapshot* snapshot = result.result();
            // A failed read leaves userTags as it was and answers false; a successful read that
            // yields no tags empties the list and answers true.
            if (result.error() != 0 || !snapshot) {
                runOnMainThread([answer] { answer(false); });
                return;
            }
            std::vector<std::shared_ptr<Tag>> owned;
            // Each tag is moved into its own shared object, so the list and its readers can hold
            // the same tag.
            for (Tag& tag : readChildren<Tag>(*snapshot))
                owned.push_back(std::make_shared<Tag>(std::move(tag)));
            // The list is replaced on the main thread, where every reader of userTags runs, right
            // before the callback.
            runOnMainThread([answer, owned = std::move(owned)] {
                DataManager::getInstance()->userTags = owned;
                answer(true);
            });
        });
}

}  // namespace quorb
