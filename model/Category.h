#pragma once

#include "backend/contract/DataSnapshot.h"

#include <string>

namespace quorb {

// A tag category of the catalogue ("/categories"): what a new tag is created for, and the types of
// its first links ("types", comma-separated type identifiers).
class Category {
public:
    std::string name;
    std::string icon;
    std::string types;
    int order = 0;
    int id = 0;
    bool discoverEnabled = false;
    bool enabled = false;

    void fromFirebase(const backend::DataSnapshot& snapshot);

    friend bool operator==(const Category&, const Category&) = default;
};

}  // namespace quorb
