#pragma once

#include "dialogs/BaseDialog.h"
#include "dialogs/IconRows.h"
#include "model/Tag.h"

#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace quorb {

class LinkClicksChart;
class QuorbTag;

// The counters of one of the person's own tags (found, saved, shared) and the date it ends, with
// its badge in the header, the clicks of each switched-on link as a chart beside them, and a
// button that leads to editing the tag. Shows the values of the record it is given; reads
// nothing from the database.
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
    // The panel as high as its rows and chart need (their gaps closed up where the visible
    // height is short), inside the visible area.
    void relayout() override;

    std::function<void()> actionCallback;

    // The dialog's geometry (in its source).
    struct Layout;

protected:
    StatsDialog() = default;

private:
    // The clicks of the tag's switched-on links as a chart under its caption, in the right part
    // of the rows' band (top to bottom, content points); false, and none, when no link is
    // switched on.
    bool placeLinksChart(const Layout& layout, float top, float bottom);

    bool _filled = false;
    QuorbTag* _badge = nullptr;
    engine::Label* _title = nullptr;
    engine::Sprite* _titleIcon = nullptr;
    std::vector<IconRows::Row> _rows;
    engine::Label* _message = nullptr;
    engine::ui::Button* _button = nullptr;
    engine::Label* _chartCaption = nullptr;
    LinkClicksChart* _chart = nullptr;
    Tag _tag;
};

}  // namespace quorb
