#pragma once

#include "dialogs/BaseDialog.h"
#include "model/Link.h"

#include "engine/core/RefPtr.h"
#include "engine/ui/EditBox.h"

#include <functional>
#include <string>

namespace quorb {

class Bubble;
class SelectTypeDialog;

// The editor of one link: its address in a one-line edit box and its network as a link bubble,
// which opens the type picker. While the person types, the bubble shows the network guessed from
// the address (for a link without a type yet); the test button opens the address as the link
// would be opened, and the save button hands the result to saveCallback and removes the dialog.
//
// Opening: create(); setLink; set saveCallback; then shown over the scene (BaseDialog::showOver).
// The type picker goes to the same parent, above the dialog (at 800 or more); it leaves with the
// dialog; the back key while the picker shows closes only the picker.
class EditLinkDialog : public BaseDialog, public engine::ui::EditBoxDelegate {
public:
    using SaveCallback = std::function<void(const Link& link)>;

    static constexpr int kPickerZOrder = 800;

    static EditLinkDialog* create();

    void onDialogStart() override;
    // Hides the soft keyboard.
    void onDialogExit() override;
    // Moves the bubble, hint, address box and buttons for the visible area; the typed address
    // and the chosen type stay.
    void relayout() override;
    // Shows an existing link; call after create.
    void setLink(const Link& link);

    // The bubble's handler: opens the type picker over the dialog.
    void showIconPicker();
    // Opens the address the link would open; an address the system refuses is reported with a
    // toast.
    void testLinkPressed();
    // Reports the link as edited (address, the bubble's type and text) and removes the dialog.
    void saveLinkPressed();

    void editBoxEditingDidBegin(engine::ui::EditBox*) override {}
    void editBoxTextChanged(engine::ui::EditBox* box, const std::string& text) override;
    void editBoxEditingDidEnd(engine::ui::EditBox*) override {}
    void editBoxReturn(engine::ui::EditBox*) override {}

    // The picker now open, or nullptr.
    SelectTypeDialog* picker() const { return _picker.get(); }

    // The link being edited; its type follows the picker's choice, not the guesses.
    Link link;
    // "mail", "phone", "profile" or "": what the typed address looks like, handed to the picker.
    std::string connectionFilter;
    SaveCallback saveCallback;

protected:
    EditLinkDialog() = default;

private:
    // The title for a type: its network in upper case and the custom text, else the update text
    // when `updateWithoutNetwork`; false when neither applies (the title stays).
    bool showTitleFor(int type, bool updateWithoutNetwork);
    void showPlaceholderFor(int type);
    // The first time a type is shown: the hint goes, the bubble moves down and the box up.
    void makeRoomForType();
    void typeChosen(int type, const std::string& text);
    void pickerClosed();
    void openKeyboardLater(float delay);

    Bubble* _bubble = nullptr;
    engine::Label* _selectText = nullptr;
    engine::ui::EditBox* _input = nullptr;
    engine::ui::Button* _testButton = nullptr;
    engine::ui::Button* _saveButton = nullptr;
    engine::WeakRef<SelectTypeDialog> _picker;
    // The title setLink gave; shown again when a guess is dropped.
    std::string _title;
    bool _typeChosenInPicker = false;
};

}  // namespace quorb
