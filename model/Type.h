#pragma once

#include "backend/contract/DataSnapshot.h"

#include <string>

namespace quorb {

// A link type of the catalogue ("/types"): how a link is recognised, drawn and opened.
class Type {
public:
    int id = 0;
    std::string name;
    std::string icon;
    std::string color;
    std::string detection;
    std::string android;
    std::string ios;
    std::string network;
    std::string placeholder;
    std::string connection;
    std::string domain;
    std::string extension;
    bool enabled = false;

    void fromFirebase(const backend::DataSnapshot& snapshot);

    friend bool operator==(const Type&, const Type&) = default;
};

}  // namespace quorb
