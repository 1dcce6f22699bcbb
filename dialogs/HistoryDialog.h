#pragma once

#include "dialogs/TagListDialog.h"

namespace quorb {

class History;

// The tags visited before, as a grid of badges (see TagListDialog).
class HistoryDialog : public TagListDialog {
public:
    static HistoryDialog* create();

    void addHistoryItem(const engine::Vec2& position, const History& item, int index);
    void historyItemTouched(engine::Ref* sender, engine::ui::TouchEventType type) {
        itemTouched(sender, type);
    }
    void historyItemClicked(engine::Ref* sender) { itemClicked(sender); }

protected:
    HistoryDialog();

    std::vector<Entry> storedEntries() const override;
    void deleteStoredEntry(size_t index) override;
    void deleteAllStoredEntries() override;
};

}  // namespace quorb
