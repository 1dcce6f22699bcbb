#pragma once

#include "backend/contract/DataSnapshot.h"

#include <string>

namespace quorb {

// A tag group of the catalogue ("/groups").
class Group {
public:
    int id = 0;
    int tags = 0;
    int aliases = 0;
    int links = 0;
    std::string name;
    std::string price;
    bool colors = false;

    void fromFirebase(const backend::DataSnapshot& snapshot);

    friend bool operator==(const Group&, const Group&) = default;
};

}  // namespace quorb
