/*
 * Reads a link from its database snapshot and builds the map that writes it back, with the same
 * child names on both sides.
 */
#include "model/Link.h"

#include "model/SnapshotFields.h"

namespace quorb {

using namespace SnapshotFields;

void Link::fromFirebase(const backend::DataSnapshot& snapshot) {
    // The key comes from the snapshot itself, not from a child; Tag::removeLink and
    // Tag::updateLink find links by it.
    key = snapshot.key();
    readInt(snapshot, "type", type);
    readInt(snapshot, "counter", counter);
    readInt(snapshot, "registeredCounter", registeredCounter);
    readInt(snapshot, "position", position);
    readText(snapshot, "typeText", typeText);
    readText(snapshot, "url", url);
    readText(snapshot, "description", description);
    readText(snapshot, "longDescription", longDescription);
    // A link without a boolean "enabled" child keeps the default, false.
    readBool(snapshot, "enabled", enabled);
}

backend::Variant::Map Link::toMap() const {
    return {
        {"type", type},
        {"counter", counter},
        {"registeredCounter", registeredCounter},
        {"position", position},
        {"typeText", typeText},
        {"url", url},
        {"description", description},
        {"longDescription", longDescription},
        {"enabled", enabled},
    };
}

}  // namespace quorb
