#pragma once

#include "dialogs/BaseDialog.h"

#include "engine/core/Color.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine::ui {
class Button;
class ScrollView;
enum class TouchEventType;
}  // namespace engine::ui

namespace quorb {

// What the saved-tags and history dialogs share: the person's list from the local store as a grid
// of small badges, the last added first. A tap hands the tag's name to the opener and closes the
// dialog; a long press (the clock's whole seconds advanced by 2 or more) toggles the badge's small
// delete button; a button at the bottom deletes the whole list. FavedDialog and HistoryDialog say
// which list, texts, colours and analytics events.
class TagListDialog : public BaseDialog {
public:
    using TagSelectedCallback = std::function<void(const std::string& tagName)>;

    // One entry as the grid reads it.
    struct Entry {
        std::string tagName;
        std::string tagObjectId;
    };

    // What tells the twins apart.
    struct Kind {
        const char* titleKey;
        const char* titleIcon;
        const char* emptyKey;
        engine::Color3B deleteAllTint;
        float shortCaptionSize;  // for captions of fewer than 7 characters
        const char* clickParameter;
        const char* deleteParameter;
        const char* eraseParameter;
    };

    void onDialogStart() override;
    void onDialogExit() override {}
    // The list between the header and the delete-all button, its grid as wide as the panel;
    // the scroll position and any shown delete buttons stay.
    void relayout() override;

    // Rebuilds the grid from the local store.
    void initItems();
    void addItem(const engine::Vec2& position, const Entry& entry, int index);
    void itemTouched(engine::Ref* sender, engine::ui::TouchEventType type);
    void itemClicked(engine::Ref* sender);
    void smallDeleteButtonClicked(engine::Ref* sender);
    void deleteButtonClicked(engine::Ref* sender);

    // The caption a badge shows for a tag name: ASCII upper case, and more than 8 characters
    // shortened to the first 7 and "..", never splitting a character.
    static std::string caption(const std::string& tagName);
    // How much larger than the given sizes (8, 8.8, 9) captions are drawn: 6 points on the
    // screen at the least, on the badge's small scale.
    static float captionRaise();

    engine::ui::ScrollView* listView = nullptr;
    engine::Label* emptyLabel = nullptr;
    TagSelectedCallback tagSelectedCallback;
    std::function<void()> listChangedCallback;
    engine::ui::Button* deleteAllButton = nullptr;
    int64_t touchStartTime = 0;

protected:
    explicit TagListDialog(const Kind& kind) : _kind(kind) {}

    // The list in the local store, in the order it was added.
    virtual std::vector<Entry> storedEntries() const = 0;
    // Deletes (a copy of) the stored entry at `index` of the stored order.
    virtual void deleteStoredEntry(size_t index) = 0;
    virtual void deleteAllStoredEntries() = 0;

private:
    // Badges a row: as many as the list's width holds, at least the phone's 3 or the tablet's 4.
    int columns() const;
    // Puts the badges in their cells by their index and sizes the list's inner area.
    void placeItems();

    const Kind& _kind;
};

}  // namespace quorb
