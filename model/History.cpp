/*
 * Carries a record of a tag and its saved time between database snapshots, database maps and a
 * local JSON text.
 */
#include "model/History.h"

#include "model/LocalJson.h"
#include "model/SnapshotFields.h"

#include <nlohmann/json.hpp>

namespace quorb {

using namespace SnapshotFields;

void History::fromFirebase(const backend::DataSnapshot& snapshot) {
    key = snapshot.key();
    readText(snapshot, "tagObjectId", tagObjectId);
    readText(snapshot, "userObjectId", userObjectId);
    readText(snapshot, "tagName", tagName);
    readInt(snapshot, "savedTime", savedTime);
}

// The key is left out: fromFirebase takes it from the snapshot itself, not from a child.
backend::Variant::Map History::toMap() const {
    return {
        {"tagObjectId", tagObjectId},
        {"userObjectId", userObjectId},
        {"tagName", tagName},
        {"savedTime", savedTime},
    };
}

std::string History::toJson() const {
    // quote() adds the quotation marks itself, so the pieces here must not.
    return "{\"tagObjectId\": " + LocalJson::quote(tagObjectId) +
           ", \"tagName\": " + LocalJson::quote(tagName) +
           ", \"savedTime\": " + std::to_string(savedTime) + "}";
}

// Leaves key and userObjectId as they were, since toJson writes neither.
void History::fromJson(const nlohmann::json& value) {
    LocalJson::readText(value, "tagObjectId", tagObjectId);
    LocalJson::readText(value, "tagName", tagName);
    LocalJson::readInt(value, "savedTime", savedTime);
}

}  // namespace quorb
