#pragma once

#include "dialogs/BaseDialog.h"
#include "dialogs/IconRows.h"

#include <functional>
#include <vector>

namespace engine {
class LayerColor;
namespace ui {
class TextField;
}
}  // namespace engine

namespace quorb {

// The signed-in person's profile: name, mail address and phone number edited in place (written
// when a field gives the keyboard back), the visited, saved, shared and points totals, and a
// button to the person's own tags.
class AccountDialog : public BaseDialog {
public:
    static AccountDialog* create();

    void onDialogStart() override;
    void onDialogExit() override {}
    // One column of rows where the visible height allows it, else the fields beside the totals;
    // the panel as high as they need. What is being typed stays.
    void relayout() override;

    void nameFieldChanged(engine::Ref* sender, int event);
    void emailFieldChanged(engine::Ref* sender, int event);
    void phoneFieldChanged(engine::Ref* sender, int event);

    std::function<void()> myTagsCallback;
    engine::LayerColor* nameUnderline = nullptr;
    engine::LayerColor* emailUnderline = nullptr;
    engine::LayerColor* phoneUnderline = nullptr;

protected:
    AccountDialog() = default;

private:
    // Shows the underline while editing; on the end of editing hides it and the keyboard and
    // returns true.
    static bool editingEnded(engine::LayerColor* underline, int event);

    engine::ui::TextField* _nameField = nullptr;
    engine::ui::TextField* _emailField = nullptr;
    engine::ui::TextField* _phoneField = nullptr;
    engine::ui::Button* _myTagsButton = nullptr;
    std::vector<IconRows::Row> _rows;
};

}  // namespace quorb
