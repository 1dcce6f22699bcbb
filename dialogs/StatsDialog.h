#pragma once

#include "dialogs/BaseDialog.h"

#include <ctime>
#include <functional>
#include <string>

namespace quorb {

class Tag;

// The counters of one of the person's own tags (found, saved, shared) and the date it ends, with
// its badge in the header, the clicks of each switched-on link as a chart beside them, and a
// button that leads to editing the tag. Shows the values of the
// record it is given; reads nothing from the database.
class StatsDialog : public BaseDialog {
public:
    static StatsDialog* create();

    void onDialogStart() override;
    void onDialogExit() override {}

    // Builds the content for `tag`, once, before the dialog is added to the scene. Returns false
    // (and builds nothing) for no tag: such a dialog removes itself as soon as it is added, so an
    // opener that lost the tag opens nothing.
    bool showDataFor(const Tag* tag);

    // The local calendar date of `seconds` since 1970 as "%Y-%m-%d"; "" when the C library cannot
    // convert it.
    static std::string localDate(std::time_t seconds);

    void onEnter() override;

    std::function<void()> actionCallback;

protected:
    StatsDialog() = default;

private:
    // The clicks of the tag's switched-on links as a chart with its caption, in the right part
    // of the rows' band (top to bottom, content points); nothing when no link is switched on.
    void addLinksChart(const Tag& tag, float top, float bottom);

    bool _filled = false;
};

}  // namespace quorb
