/*
 * Fills a Discover from a database snapshot, taking the key from the snapshot itself and the rest
 * from named children.
 */
#include "model/Discover.h"

#include "model/SnapshotFields.h"

namespace quorb {

using namespace SnapshotFields;

void Discover::fromFirebase(const backend::DataSnapshot& snapshot) {
    key = snapshot.key();
    readText(snapshot, "name", name);
    readText(snapshot, "country", country);
    readBool(snapshot, "enabled", enabled);
}

}  // namespace quorb
