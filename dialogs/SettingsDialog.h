#pragma once

#include "dialogs/BaseDialog.h"

#include <functional>
#include <string>
#include <vector>

namespace quorb {

// What the settings dialog tells its opener.
enum C_SETTINGS : int {
    C_SETTINGS_SIGNED_OUT = 1,
};

// Rows of settings: feedback, the sound, vibration and notification switches (kept in the local
// store), rating, and sign-out for a signed-in person. Signing out tells the opener through
// settingsCallback, which then leaves for a new home scene.
class SettingsDialog : public BaseDialog {
public:
    using SettingsCallback = std::function<void(C_SETTINGS result)>;

    static SettingsDialog* create();

    void onDialogStart() override;
    void onDialogExit() override {}
    // The rows across the panel's width, from the header down.
    void relayout() override;

    // The click handler of every row; rows are told apart by their names.
    void buttonPressed(engine::Ref* sender);

    SettingsCallback settingsCallback;

protected:
    SettingsDialog() = default;

private:
    // The stored value of a switch row ("sound", "vibrate", "notifications").
    static bool switchValue(const std::string& name);

    std::vector<engine::ui::Button*> _rows;
    std::vector<engine::LayerColor*> _dividers;
};

}  // namespace quorb
