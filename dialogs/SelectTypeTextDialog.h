#pragma once

#include "dialogs/BaseDialog.h"

#include <functional>
#include <string>

namespace engine::ui {
class TextField;
}

namespace engine {
class NineSliceSprite;
}

namespace quorb {

// The small dialog in which the custom link type's text is typed: at most 6 characters, shown in
// upper case, with the number of characters left under the field. Closing the keyboard (or
// pressing return) confirms; the frame's close button reports nothing.
class SelectTypeTextDialog : public BaseDialog {
public:
    using TextCallback = std::function<void(const std::string& text)>;

    static constexpr int kMaxLength = 6;

    static SelectTypeTextDialog* create();

    void setTextCallback(TextCallback callback) { textCallback = std::move(callback); }
    // Puts a text into the field (as the opener's current custom text) and counts it.
    void setFieldText(const std::string& text);

    void onDialogStart() override;
    void onDialogExit() override;
    // The column of description, field and count centred across the panel; the text stays.
    void relayout() override;

    bool confirmed = false;
    engine::ui::TextField* textField = nullptr;
    engine::Label* remainingLabel = nullptr;
    TextCallback textCallback;

protected:
    SelectTypeTextDialog() = default;

    void textFieldChanged(engine::Ref* sender, int type);

private:
    void refreshRemaining();

    engine::Label* _description = nullptr;
    engine::NineSliceSprite* _background = nullptr;
};

}  // namespace quorb
