#pragma once

#include "backend/contract/DataSnapshot.h"

#include <string>

namespace quorb {

// A discoverable tag ("/discover/items"): offered to one country, or to all ("GLOBAL").
class Discover {
public:
    std::string key;
    std::string name;
    std::string country;
    bool enabled = false;

    void fromFirebase(const backend::DataSnapshot& snapshot);

    friend bool operator==(const Discover&, const Discover&) = default;
};

}  // namespace quorb
