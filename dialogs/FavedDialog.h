#pragma once

#include "dialogs/TagListDialog.h"

namespace quorb {

class Faved;

// The saved tags, as a grid of badges (see TagListDialog).
class FavedDialog : public TagListDialog {
public:
    static FavedDialog* create();

    void addFavedItem(const engine::Vec2& position, const Faved& item, int index);
    void favedItemTouched(engine::Ref* sender, engine::ui::TouchEventType type) {
        itemTouched(sender, type);
    }
    void favedItemClicked(engine::Ref* sender) { itemClicked(sender); }

protected:
    FavedDialog();

    std::vector<Entry> storedEntries() const override;
    void deleteStoredEntry(size_t index) override;
    void deleteAllStoredEntries() override;
};

}  // namespace quorb
