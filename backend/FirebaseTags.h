#pragma once

#include "backend/contract/Variant.h"
#include "model/Link.h"
#include "model/Tag.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace quorb {

// Every read and write of tags and links in the hosted database ("/tags"), discover draws
// ("/discover/items") and the loading of the person's own tags into the local store.
//
// Each kind of request keeps its callback in one static slot; a newer request replaces it, and a
// late answer to an older request goes to the newest callback. `search`, `createTag` and
// `getUserData` answer on the main thread; `performSearch` and `discover` answer on a service
// thread, so their callers hand over themselves. Every operation that builds a path from an
// empty key does nothing.
class FirebaseTags {
public:
    // found is the tag's enabled flag; the tag (or null) is a new object that the receiver owns.
    using SearchCallback = std::function<void(bool found, std::shared_ptr<Tag> tag)>;
    using SearchInternalCallback = std::function<void(std::shared_ptr<Tag> tag)>;
    using TextCallback = std::function<void(const std::string& text)>;
    using StatusCallback = std::function<void(bool success)>;

    FirebaseTags() = delete;

    // By name, then by aliases.
    static void search(const std::string& name, SearchCallback callback);
    // The first tag whose child `key` equals `value`, or null.
    static void performSearch(const std::string& value, const std::string& key,
                              SearchInternalCallback callback);
    // A discoverable tag name for the user's country, or "".
    static void discover(TextCallback callback);
    // "GLOBAL" or the country: which discover items to draw from. Main thread.
    static std::string discoverFilter(const std::string& country);
    // Stores a new tag (with the host's country, when it reports one); answers the new key or
    // "error".
    static void createTag(Tag& tag, TextCallback callback);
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
    static void getUserData(const std::string& ownerKey, StatusCallback callback);

    // The pending callbacks, one per kind of request. Shared with service threads: read and
    // write them only under slotMutex.
    static SearchCallback searchTagCallback;
    static SearchInternalCallback searchInternalCallback;
    static std::string searchVal;
    static TextCallback createCallback;
    static TextCallback discoverCallback;
    static StatusCallback statusCallback;
    static std::mutex slotMutex;
};

}  // namespace quorb
