#pragma once

#include "backend/contract/Variant.h"
#include "model/Link.h"
#include "model/Tag.h"
#include "platform/CallbackSlot.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace quorb {

// Every read and write of tags and links in the hosted database ("/tags"), discover draws
// ("/discover/items") and the loading of the person's own tags into the local store.
//
// Each kind of request keeps its callback in one static slot; a newer request replaces it, and a
// late answer to an older request goes to the newest callback. A request may name its `owner`
// (the scene, dialog or widget that asks): once the owner is gone its answer is dropped.
// `search`, `createTag` and `getUserData` answer on the main thread; `performSearch` and
// `discover` answer on a service thread when nobody owns the request (their callers hand over
// themselves), and on the main thread when an owner does. Every operation that builds a path
// from an empty key does nothing.
class FirebaseTags {
public:
    // found is the tag's enabled flag; the tag (or null) is a new object that the receiver owns.
    using SearchCallback = std::function<void(bool found, std::shared_ptr<Tag> tag)>;
    using SearchInternalCallback = std::function<void(std::shared_ptr<Tag> tag)>;
    using TextCallback = std::function<void(const std::string& text)>;
    using StatusCallback = std::function<void(bool success)>;

    FirebaseTags() = delete;

    // By name, then by aliases.
    static void search(const std::string& name, SearchCallback callback,
                       engine::Ref* owner = nullptr);
    // The first tag whose child `key` equals `value`, or null.
    static void performSearch(const std::string& value, const std::string& key,
                              SearchInternalCallback callback, engine::Ref* owner = nullptr);
    // A discoverable tag name for the user's country, or "".
    static void discover(TextCallback callback, engine::Ref* owner = nullptr);
    // "GLOBAL" or the country: which discover items to draw from. Main thread.
    static std::string discoverFilter(const std::string& country);
    // Stores a new tag (with the host's country, when it reports one); answers the new key or
    // "error".
    static void createTag(Tag& tag, TextCallback callback, engine::Ref* owner = nullptr);
    static void updateTag(const std::string& tagKey, const std::string& fieldKey,
                          const backend::Variant& value);
    static void deleteTag(const std::string& tagKey);
    // Answers the new link key at once, without waiting for the write.
    static void createLink(const std::string& tagKey, const Link& link, TextCallback callback);
    static void updateLink(const std::string& tagKey, const std::string& linkKey,
                           const std::string& fieldKey, const backend::Variant& value);
    static void deleteLink(const std::string& tagKey, const std::string& linkKey);
    // Adds one to a counter by transaction; a counter that does not read as an integer is left.
    static void increateTagValue(const std::string& tagKey, const std::string& fieldKey);
    static void increaseLinkValue(const std::string& tagKey, const std::string& linkKey,
                                  const std::string& fieldKey);
    // Replaces the local store's userTags with the owner's tags.
    static void getUserData(const std::string& ownerKey, StatusCallback callback,
                            engine::Ref* owner = nullptr);

    // The pending callbacks, one per kind of request.
    static CallbackSlot<void(bool, std::shared_ptr<Tag>)> searchTagCallback;
    static CallbackSlot<void(std::shared_ptr<Tag>)> searchInternalCallback;
    static CallbackSlot<void(const std::string&)> createCallback;
    static CallbackSlot<void(const std::string&)> discoverCallback;
    static CallbackSlot<void(bool)> statusCallback;
    // The name of the newest search, shared with service threads: only under slotMutex.
    static std::string searchVal;
    static std::mutex slotMutex;
};

}  // namespace quorb
