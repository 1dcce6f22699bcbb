#pragma once

#include "dialogs/BaseDialog.h"

#include <string>

namespace quorb {

class QuorbTag;
class Tag;

// One of the person's tags ready to be shared: its badge, a message, the tag's public address in
// an input-like box, a tip, and a share button that hands the tag to the host's share sheet. The
// address is put on the clipboard as soon as the dialog is given its tag.
//
// The address is DeploymentSettings' shareBaseAddress followed by the name as one percent-encoded
// path segment (base/ShareAddress.h), the same text that the host builds from the name
// it is given to share; the box shows it with "http://" in place of "https://".
//
// Opening: create(), setTag(tag), then shown over the scene (BaseDialog::showOver).
class ShareTagDialog : public BaseDialog {
public:
    static ShareTagDialog* create();

    // Builds the content with an empty badge.
    void onDialogStart() override;
    void onDialogExit() override {}

    // Fills the dialog for `tag`, once: the badge in the tag's colours, the address on the
    // clipboard and in the box, the share button's handler. The dialog keeps a copy of what it
    // shows and shares, not the record. False (and nothing done) for no tag or a second call; a
    // dialog never filled leaves as soon as it is added, so an opener that lost its tag opens
    // nothing.
    bool setTag(const Tag* tag);

    // The address put on the clipboard ("" before setTag).
    const std::string& address() const { return _address; }

    void onEnter() override;
    // The column of badge, message, address and tip from the top, the share button at the
    // bottom of the panel.
    void relayout() override;

protected:
    ShareTagDialog() = default;

private:
    void shareButtonPressed();

    bool _filled = false;
    std::string _name;
    std::string _address;
    QuorbTag* _badge = nullptr;
    engine::Label* _message = nullptr;
    engine::Sprite* _box = nullptr;
    engine::Label* _tip = nullptr;
    engine::ui::Button* _share = nullptr;
};

}  // namespace quorb
