/*
 * Converts a tag between its database snapshot and the map used to create it, and edits its links
 * in memory. fromFirebase fills the plain fields first, then splits two comma-separated texts into
 * lists, then reads the children of "links". The link methods change only the vector: they write
 * nothing to the database, and toMap does not carry their changes.
 */
#include "model/Tag.h"

#include "model/SnapshotFields.h"
#include "platform/StringHelper.h"

#include <algorithm>

namespace quorb {

using namespace SnapshotFields;

// Fields whose child is absent keep what the object held, so a fresh Tag ends up with its defaults
// there: color1 stays "#1FBB7E" and mobileStatsEnabled stays true.
void Tag::fromFirebase(const backend::DataSnapshot& snapshot) {
    key = snapshot.key();
    readInt(snapshot, "points", points);
    readInt(snapshot, "shared", shared);
    readInt(snapshot, "tagged", tagged);
    readInt(snapshot, "counter", counter);
    readInt(snapshot, "registeredCounter", registeredCounter);
    readInt(snapshot, "price", price);
    readInt(snapshot, "theme", theme);
    readInt(snapshot, "clicksCounter", clicksCounter);
    readInt(snapshot, "category", category);
    readBool(snapshot, "enabled", enabled);
    readBool(snapshot, "primary", primary);
    readBool(snapshot, "premium", premium);
    readBool(snapshot, "expired", expired);
    readBool(snapshot, "customColorsEnabled", customColorsEnabled);
    readBool(snapshot, "mobileStatsEnabled", mobileStatsEnabled);
    readBool(snapshot, "directLink", directLink);
    readText(snapshot, "tag", tag);
    readText(snapshot, "ownerKey", ownerKey);
    readText(snapshot, "color1", color1);
    readText(snapshot, "color2", color2);
    readText(snapshot, "color3", color3);
    readText(snapshot, "color4", color4);
    readText(snapshot, "gps", gps);
    readText(snapshot, "password", password);
    readText(snapshot, "description", description);
    readInt(snapshot, "startingDate", startingDate);
    readInt(snapshot, "endingDate", endingDate);
    readText(snapshot, "tagImage", tagImage);
    readBool(snapshot, "tagImageMobile", tagImageMobile);
    readBool(snapshot, "tagImageWeb", tagImageWeb);
    readText(snapshot, "tagImageBorderColor", tagImageBorderColor);
    readText(snapshot, "tagImageBackgroundColor", tagImageBackgroundColor);
    readBool(snapshot, "discoverEnabled", discoverEnabled);

    std::string text;
    // Both lists pass through the same text variable, so the type is checked before each read:
    // without the check, a tag with "country" but no "aliases" would get its countries as aliases.
    if (snapshot.child("country").value().isString()) {
        readText(snapshot, "country", text);
        country = StringHelper::split(text, ",");
    }
    if (snapshot.child("aliases").value().isString()) {
        readText(snapshot, "aliases", text);
        aliases = StringHelper::split(text, ",");
    }

    // Links are appended, while the two lists above are replaced: a tag that already holds 2 links
    // and reads a snapshot with 3 ends with 5. Start from a fresh Tag to mirror the database list.
    std::vector<Link> read = readChildren<Link>(snapshot.child("links"));
    links.insert(links.end(), std::make_move_iterator(read.begin()),
                 std::make_move_iterator(read.end()));
}

backend::Variant::Map Tag::toMap() const {
    // Both country and aliases go out as one text each, the form fromFirebase expects; a list
    // value would fail its isString check and be skipped on reading.
    return {
        {"points", points},
        {"shared", shared},
        {"tagged", tagged},
        {"counter", counter},
        {"registeredCounter", registeredCounter},
        {"price", price},
        {"theme", theme},
        {"clicksCounter", clicksCounter},
        {"category", category},
        {"enabled", enabled},
        {"primary", primary},
        {"premium", premium},
        {"expired", expired},
        {"customColorsEnabled", customColorsEnabled},
        {"mobileStatsEnabled", mobileStatsEnabled},
        {"tag", tag},
        {"ownerKey", ownerKey},
        {"color1", color1},
        {"color2", color2},
        {"color3", color3},
        {"color4", color4},
        {"gps", gps},
        {"password", password},
        {"links", backend::Variant::emptyList()},
        {"country", StringHelper::combine(country)},
        {"aliases", StringHelper::combine(aliases)},
        {"startingDate", startingDate},
        {"endingDate", endingDate},
        {"tagImage", tagImage},
        {"tagImageMobile", tagImageMobile},
        {"tagImageWeb", tagImageWeb},
        {"tagImageBorderColor", tagImageBorderColor},
        {"tagImageBackgroundColor", tagImageBackgroundColor},
        {"discoverEnabled", discoverEnabled},
    };
}

void Tag::addLink(const Link& link) { links.push_back(link); }

void Tag::removeLink(const std::string& linkKey) {
    auto it = std::find_if(links.begin(), links.end(),
                           [&](const Link& link) { return link.key == linkKey; });
    // Later links move up one place and keep their order. The check is needed because erasing
    // end() is undefined.
    if (it != links.end()) links.erase(it);
}

// The key alone decides the match, so a link with an empty key replaces the first stored link
// whose key is empty too.
void Tag::updateLink(const Link& link) {
    auto it = std::find_if(links.begin(), links.end(),
                           [&](const Link& stored) { return stored.key == link.key; });
    if (it != links.end())
        *it = link;
    else
        links.push_back(link);
}

}  // namespace quorb
