/*
 * Carries the points received for a tag between database snapshots, database maps and a local JSON
 * text.
 */
#include "model/Reward.h"

#include "model/LocalJson.h"
#include "model/SnapshotFields.h"

#include <nlohmann/json.hpp>

namespace quorb {

using namespace SnapshotFields;

void Reward::fromFirebase(const backend::DataSnapshot& snapshot) {
    key = snapshot.key();
    readInt(snapshot, "points", points);
    readText(snapshot, "userObjectId", userObjectId);
    readText(snapshot, "tagObjectId", tagObjectId);
    readInt(snapshot, "savedTime", savedTime);
}

// The person is written here but not in toJson, and the key in neither.
backend::Variant::Map Reward::toMap() const {
    return {
        {"points", points},
        {"userObjectId", userObjectId},
        {"tagObjectId", tagObjectId},
        {"savedTime", savedTime},
    };
}

std::string Reward::toJson() const {
    return "{\"points\": " + std::to_string(points) +
           ", \"tagObjectId\": " + LocalJson::quote(tagObjectId) +
           ", \"savedTime\": " + std::to_string(savedTime) + "}";
}

// Leaves userObjectId as it was; operator== compares it, so a reward read from local JSON equals
// only records that hold the same userObjectId.
void Reward::fromJson(const nlohmann::json& value) {
    LocalJson::readInt(value, "points", points);
    LocalJson::readText(value, "tagObjectId", tagObjectId);
    LocalJson::readInt(value, "savedTime", savedTime);
}

}  // namespace quorb
