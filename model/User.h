#pragma once

#include "backend/contract/DataSnapshot.h"
#include "backend/contract/Variant.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>

namespace quorb {

// The person's profile and totals: "/users/" + sign-in identifier while signed in, the local
// JSON form {"points": P, "shared": S} otherwise.
class User {
public:
    // `madeAt`: the current time in seconds since 1970 (the app's clock, currentTimeSeconds()),
    // which the record keeps as the time of its last change.
    explicit User(int64_t madeAt);

    int points = 0;
    int shared = 0;
    int group = 0;
    std::string key;
    std::string name;
    std::string email;
    std::string phoneNumber;
    std::string avatarURL;
    std::string network;
    // Seconds since 1970-01-01 UTC of the last change; the time the record was made.
    int lastSavedTime = 0;

    void fromFirebase(const backend::DataSnapshot& snapshot);
    backend::Variant::Map toMap() const;

    std::string toJson() const;
    // Reads "points" and "shared".
    void fromJson(const nlohmann::json& value);

    friend bool operator==(const User&, const User&) = default;
};

}  // namespace quorb
