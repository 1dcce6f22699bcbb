/*
 * Copies a catalogue group out of a database snapshot, field by field; the snapshot's own key is
 * not kept in the record.
 */
#include "model/Group.h"

#include "model/SnapshotFields.h"

namespace quorb {

using namespace SnapshotFields;

void Group::fromFirebase(const backend::DataSnapshot& snapshot) {
    readInt(snapshot, "id", id);
    readInt(snapshot, "tags", tags);
    readInt(snapshot, "aliases", aliases);
    readInt(snapshot, "links", links);
    readText(snapshot, "name", name);
    readText(snapshot, "price", price);
    readBool(snapshot, "colors", colors);
}

}  // namespace quorb
