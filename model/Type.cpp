/*
 * Fills a link type from a catalogue snapshot; the class only reads and has no map form to write
 * back.
 */
#include "model/Type.h"

#include "model/SnapshotFields.h"

namespace quorb {

using namespace SnapshotFields;

void Type::fromFirebase(const backend::DataSnapshot& snapshot) {
    // The id comes from a child, unlike the key of a Link or Tag, which is the snapshot's own.
    readInt(snapshot, "id", id);
    readText(snapshot, "name", name);
    readText(snapshot, "icon", icon);
    readText(snapshot, "color", color);
    readText(snapshot, "detection", detection);
    readText(snapshot, "android", android);
    readText(snapshot, "ios", ios);
    readText(snapshot, "network", network);
    readText(snapshot, "placeholder", placeholder);
    readText(snapshot, "connection", connection);
    readText(snapshot, "domain", domain);
    readText(snapshot, "extension", extension);
    readBool(snapshot, "enabled", enabled);
}

}  // namespace quorb
