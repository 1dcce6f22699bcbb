#pragma once

#include "backend/contract/DataSnapshot.h"
#include "backend/contract/Variant.h"

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace quorb {

// Points received for a tag ("/rewarded" + generated key). The local JSON form is
// {"points": P, "tagObjectId": "T", "savedTime": S}.
class Reward {
public:
    int points = 0;
    std::string key;
    std::string userObjectId;
    std::string tagObjectId;
    int savedTime = 0;

    void fromFirebase(const backend::DataSnapshot& snapshot);
    backend::Variant::Map toMap() const;

    std::string toJson() const;
    // Reads "points", "tagObjectId" and "savedTime".
    void fromJson(const nlohmann::json& value);

    // The same reward: the same tag for the same person.
    friend bool operator==(const Reward& a, const Reward& b) {
        return a.tagObjectId == b.tagObjectId && a.userObjectId == b.userObjectId;
    }
};

}  // namespace quorb
