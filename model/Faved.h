#pragma once

#include "backend/contract/DataSnapshot.h"
#include "backend/contract/Variant.h"

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace quorb {

// A tag saved to the person's saved list ("/faved" + generated key).
// The local JSON form is {"tagObjectId": "T", "tagName": "N", "savedTime": S}.
class Faved {
public:
    std::string key;
    std::string userObjectId;
    std::string tagObjectId;
    std::string tagName;
    int savedTime = 0;

    void fromFirebase(const backend::DataSnapshot& snapshot);
    backend::Variant::Map toMap() const;

    std::string toJson() const;
    // Reads "tagObjectId", "tagName" and "savedTime".
    void fromJson(const nlohmann::json& value);

    // The same tag for the same person under the same name; key and savedTime do not count.
    friend bool operator==(const Faved& a, const Faved& b) {
        return a.tagObjectId == b.tagObjectId && a.userObjectId == b.userObjectId &&
               a.tagName == b.tagName;
    }
};

}  // namespace quorb
