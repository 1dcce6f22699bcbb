#include "dialogs/FavedDialog.h"

#include "model/DataManager.h"
#include "model/Faved.h"

namespace quorb {

namespace {
const TagListDialog::Kind kFaved = {
    "dialog_faved_title",
    "res/faved.png",
    "dialog_faved_empty",
    engine::Color3B(247, 92, 121),
    8.8f,
    "FAVED CLICK",
    "FAVED DELETE",
    "FAVED",
};
}  // namespace

FavedDialog::FavedDialog() : TagListDialog(kFaved) {}

FavedDialog* FavedDialog::create() { return initAndAutorelease(new FavedDialog()); }

void FavedDialog::addFavedItem(const engine::Vec2& position, const Faved& item, int index) {
    addItem(position, {item.tagName, item.tagObjectId}, index);
}

std::vector<TagListDialog::Entry> FavedDialog::storedEntries() const {
    std::vector<Entry> entries;
    for (const Faved& item : DataManager::getInstance()->faved) {
        entries.push_back({item.tagName, item.tagObjectId});
    }
    return entries;
}

void FavedDialog::deleteStoredEntry(size_t index) {
    const Faved copy = DataManager::getInstance()->faved.at(index);
    DataManager::getInstance()->deleteUserFaved(copy);
}

void FavedDialog::deleteAllStoredEntries() { DataManager::getInstance()->deleteAllUserFaved(); }

}  // namespace quorb
