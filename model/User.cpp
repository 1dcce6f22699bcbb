/*
 * Carries the person's profile between database snapshots and maps, and the two totals alone to
 * and from a local JSON text.
 */
#include "model/User.h"

#include "model/LocalJson.h"
#include "model/SnapshotFields.h"

#include <nlohmann/json.hpp>

namespace quorb {

using namespace SnapshotFields;

// Narrowed to int like the other stored times, which holds seconds up to 2147483647.
User::User(int64_t madeAt) : lastSavedTime(static_cast<int>(madeAt)) {}

void User::fromFirebase(const backend::DataSnapshot& snapshot) {
    key = snapshot.key();
    readInt(snapshot, "points", points);
    readInt(snapshot, "shared", shared);
    readInt(snapshot, "group", group);
    readText(snapshot, "name", name);
    readText(snapshot, "email", email);
    readText(snapshot, "phoneNumber", phoneNumber);
    readText(snapshot, "avatarURL", avatarURL);
    readText(snapshot, "network", network);
    // Without this child, the time given to the constructor stays.
    readInt(snapshot, "lastSavedTime", lastSavedTime);
}

backend::Variant::Map User::toMap() const {
    return {
        {"points", points},       {"shared", shared},   {"group", group},
        {"name", name},           {"email", email},     {"phoneNumber", phoneNumber},
        {"avatarURL", avatarURL}, {"network", network}, {"lastSavedTime", lastSavedTime},
    };
}

// Numbers need no quoting: 12 points and 3 shared give {"points": 12, "shared": 3}.
std::string User::toJson() const {
    return "{\"points\": " + std::to_string(points) + ", \"shared\": " + std::to_string(shared) +
           "}";
}

// The other profile fields and lastSavedTime stay as they were.
void User::fromJson(const nlohmann::json& value) {
    LocalJson::readInt(value, "points", points);
    LocalJson::readInt(value, "shared", shared);
}

}  // namespace quorb
