#include "dialogs/HistoryDialog.h"

#include "model/DataManager.h"
#include "model/History.h"

namespace quorb {

namespace {
const TagListDialog::Kind kHistory = {
    "dialog_history_title",
    "res/history.png",
    "dialog_history_empty",
    engine::Color3B(67, 83, 220),
    9.0f,
    "HISTORY CLICK",
    "HISTORY ITEM DELETE",
    "HISTORY",
};
}  // namespace

HistoryDialog::HistoryDialog() : TagListDialog(kHistory) {}

HistoryDialog* HistoryDialog::create() { return initAndAutorelease(new HistoryDialog()); }

void HistoryDialog::addHistoryItem(const engine::Vec2& position, const History& item, int index) {
    addItem(position, {item.tagName, item.tagObjectId}, index);
}

std::vector<TagListDialog::Entry> HistoryDialog::storedEntries() const {
    std::vector<Entry> entries;
    for (const History& item : DataManager::getInstance()->history) {
        entries.push_back({item.tagName, item.tagObjectId});
    }
    return entries;
}

void HistoryDialog::deleteStoredEntry(size_t index) {
    const History copy = DataManager::getInstance()->history.at(index);
    DataManager::getInstance()->deleteUserHistory(copy);
}

void HistoryDialog::deleteAllStoredEntries() { DataManager::getInstance()->deleteAllUserHistory(); }

}  // namespace quorb
