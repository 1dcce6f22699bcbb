#pragma once

#include "dialogs/BaseDialog.h"

#include "engine/ui/EditBox.h"

#include <functional>
#include <string>

namespace engine {
class NineSliceSprite;
}

namespace quorb {

class QuorbTag;
class Tag;

// The owner writes a tag's description (at most 100 bytes) under the tag's badge. Saving (the
// button, the return key, or a line break in the text) reports the text through
// descriptionCallback and closes the dialog 0.2 s later; the frame's close button, back key and
// outside touch report nothing.
class TagDescriptionDialog : public BaseDialog, public engine::ui::EditBoxDelegate {
public:
    using DescriptionCallback = std::function<void(const std::string& text)>;

    static constexpr size_t kMaxBytes = 100;

    static TagDescriptionDialog* create();

    void onDialogStart() override;
    void onDialogExit() override {}
    // The box and the row under it across the panel's width; what is typed stays.
    void relayout() override;
    void showDataFor(const Tag& tag);

    void editBoxEditingDidBegin(engine::ui::EditBox*) override {}
    void editBoxTextChanged(engine::ui::EditBox* box, const std::string& text) override;
    void editBoxEditingDidEnd(engine::ui::EditBox*) override {}
    void editBoxReturn(engine::ui::EditBox* box) override;

    DescriptionCallback descriptionCallback;

protected:
    TagDescriptionDialog() = default;

private:
    enum class Closing { Later, AtOnce };
    // Reports the box's text once and closes (0.2 s later, or at once); later calls do nothing.
    void save(Closing closing);
    void showCount(const std::string& text);

    QuorbTag* _badge = nullptr;
    engine::ui::EditBox* _textInput = nullptr;
    engine::Label* _placeholder = nullptr;
    engine::Label* _remaining = nullptr;
    engine::NineSliceSprite* _boxBackground = nullptr;
    engine::ui::Button* _saveButton = nullptr;
    bool _saved = false;
};

}  // namespace quorb
