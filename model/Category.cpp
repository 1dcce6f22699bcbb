/*
 * Fills a Category from a database snapshot by reading each named child into the member of the
 * same name, with a reader matching the member's type.
 */
#include "model/Category.h"

#include "model/SnapshotFields.h"

namespace quorb {

using namespace SnapshotFields;

void Category::fromFirebase(const backend::DataSnapshot& snapshot) {
    readText(snapshot, "name", name);
    readText(snapshot, "icon", icon);
    readText(snapshot, "types", types);
    readInt(snapshot, "order", order);
    readInt(snapshot, "id", id);
    readBool(snapshot, "discoverEnabled", discoverEnabled);
    readBool(snapshot, "enabled", enabled);
}

}  // namespace quorb
