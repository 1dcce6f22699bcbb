#pragma once

#include "backend/contract/DataSnapshot.h"
#include "backend/contract/Variant.h"

#include <string>

namespace quorb {

// One link of a tag ("/tags/" + tag key + "/links/" + link key).
class Link {
public:
    int type = 0;
    int counter = 0;
    int registeredCounter = 0;
    int position = 0;
    std::string key;
    std::string typeText;
    std::string url;
    std::string description;
    std::string longDescription;
    bool enabled = false;

    void fromFirebase(const backend::DataSnapshot& snapshot);
    // The database form, without the key.
    backend::Variant::Map toMap() const;

    friend bool operator==(const Link&, const Link&) = default;
};

}  // namespace quorb
