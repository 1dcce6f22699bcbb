#pragma once

#include "model/Tag.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace quorb {

class QuorbTag;

// What the scenes that create tags and show badges share.
class SceneHelper {
public:
    SceneHelper() = delete;

    // Takes the service's answer to the creation of `created`: "error" drops the tag and tells
    // the person; a key is written into the tag, which joins the person's tags as the one to edit
    // next. Returns the tag's category, or nothing when there was no tag or the creation failed.
    static std::optional<int> keepCreatedTag(std::unique_ptr<Tag>& created,
                                             const std::string& result);

    // The badge in the tag's own colours when they are on, in the default ones otherwise.
    static void paintBadge(QuorbTag* badge, const Tag& tag);

    // A new tag for the signed-in person with the record's defaults: named `name`, of
    // `category` (a position in the catalogue's list, or 1000 when none was chosen, which leaves
    // discoverEnabled false), starting now and ending one calendar month later.
    static std::unique_ptr<Tag> newTag(const std::string& name, int category);

    // The same local time one calendar month later, normalised (31 January gives 3 March, or 2
    // March in a leap year).
    static int64_t oneMonthLater(int64_t seconds);
};

}  // namespace quorb
