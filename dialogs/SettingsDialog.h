#pragma once

#include "dialogs/BaseDialog.h"

#include <cstddef>
#include <functional>
#include <string>

namespace engine::ui {
class ScrollView;
}

namespace quorb {

// What the settings dialog tells its opener.
enum C_SETTINGS : int {
    C_SETTINGS_SIGNED_OUT = 1,
    // The person chose another language: the dialog and the screen under it show its texts now,
    // and the opener places its own again for their new sizes.
    C_SETTINGS_LANGUAGE_CHANGED = 2,
};

// Rows of settings: feedback, the sound, vibration, notification and analytics switches (kept in
// the local store; analytics off stops every event at once), the shipped languages by their own
// names, rating, and sign-out for a signed-in person. Signing out tells the opener through
// settingsCallback, which then leaves for a new home scene; so does a new language, which is
// stored and applied to the open screens at once.
class SettingsDialog : public BaseDialog {
public:
    using SettingsCallback = std::function<void(C_SETTINGS result)>;

    static SettingsDialog* create();

    void onDialogStart() override;
    void onDialogExit() override {}
    void relayout() override;

    // The click handler of every row; rows are told apart by their names.
    void buttonPressed(engine::Ref* sender);

    SettingsCallback settingsCallback;

protected:
    SettingsDialog() = default;

private:
    // The stored value of a switch row ("sound", "vibrate", "notifications", "analytics").
    static bool switchValue(const std::string& name);
    void markLanguage(const std::string& current);
    void chooseLanguage(const std::string& language);

    engine::ui::ScrollView* _rowList = nullptr;
    size_t _rowCount = 0;
};

}  // namespace quorb
