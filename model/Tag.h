#pragma once

#include "backend/contract/DataSnapshot.h"
#include "backend/contract/Variant.h"
#include "model/Link.h"

#include <string>
#include <vector>

namespace quorb {

// A tag ("/tags/" + key): a public name with its links, counters, colours, picture and texts.
class Tag {
public:
    int points = 0;
    int shared = 0;
    int tagged = 0;
    int counter = 0;
    int registeredCounter = 0;
    int price = 0;
    int theme = 0;
    int clicksCounter = 0;
    int category = 0;
    bool enabled = false;
    bool primary = false;
    bool premium = false;
    bool expired = false;
    bool customColorsEnabled = false;
    bool mobileStatsEnabled = true;
    bool directLink = false;
    std::string tag;
    std::string key;
    std::string ownerKey;
    std::string color1 = "#1FBB7E";
    std::string color2 = "#FFB933";
    std::string color3 = "#F75556";
    std::string color4 = "#37CDE7";
    std::string gps;
    std::string password;
    std::string description;
    std::vector<Link> links;
    std::vector<std::string> country;
    std::vector<std::string> aliases;
    int startingDate = 0;
    int endingDate = 0;
    std::string tagImage;
    bool tagImageMobile = false;
    bool tagImageWeb = false;
    std::string tagImageBorderColor = "#FFB933";
    std::string tagImageBackgroundColor = "#FFFFFF";
    bool discoverEnabled = false;

    void fromFirebase(const backend::DataSnapshot& snapshot);
    // The database form of a new tag: every field but key, description and directLink, with an
    // empty "links" (a tag is created without links).
    backend::Variant::Map toMap() const;

    // Appends a copy of the link.
    void addLink(const Link& link);
    // Removes the first link with that key; nothing when no link has it.
    void removeLink(const std::string& linkKey);
    // Replaces the first link with the same key, in place; appends the link when none has it.
    void updateLink(const Link& link);

    friend bool operator==(const Tag&, const Tag&) = default;
};

}  // namespace quorb
