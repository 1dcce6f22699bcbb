#pragma once

#include "model/Link.h"

#include "engine/core/Layer.h"

#include <functional>
#include <string>

namespace engine {
class Label;
class Sprite;
namespace ui {
class Button;
class Layout;
}  // namespace ui
}  // namespace engine

namespace quorb {

// What a row of the link list reports to its owner.
enum E_EDIT_LINK_WHICH : int {
    E_EDIT_LINK_DELETE = 1,  // delete this link
    E_EDIT_LINK_ENABLE = 2,  // the row's enabled state was toggled
    E_EDIT_LINK_CREATE = 3,  // the add row was pressed
    E_EDIT_LINK_OPEN = 4,    // open this link's editor
};

// One row of the edit links list: a small bubble with the link type's icon (or the custom type's
// first letter) at the left end of a field showing the address, a toggle that enables the link
// and a delete button. setupEmpty turns it into the add row at the end of the list.
//
// The row changes no data itself: it keeps its own copy of the link, shows it, and reports what
// the person did through actionCallback (a report without one is dropped). The owner sets the
// row's integer tag to the link's index in the tag's list and the tag's colours before setup:
// types coloured "#001122" take their colour from them.
class EditLinkItem : public engine::Layer {
public:
    using ActionCallback = std::function<void(E_EDIT_LINK_WHICH which)>;

    // Characters of an address shown by setup on a tablet and on a phone (and by setUrl on
    // every device) before it is cut and followed by "...".
    static constexpr size_t kTabletAddressChars = 40;
    static constexpr size_t kPhoneAddressChars = 23;

    static EditLinkItem* create();

    // Shows a link: its type, its address (or the type's placeholder in grey), its state.
    void setup(const Link& link);
    // The add row: a faint field, a green plus, "add a link"; no toggle and no delete button.
    void setupEmpty();
    // Stores and shows the link's type; typeText is the custom type's text.
    void setLinkType(int type, const std::string& typeText);
    // Stores and shows the address (cut at kPhoneAddressChars), or the placeholder when empty.
    void setUrl(const std::string& url);
    // Stores the enabled state; the toggle's fill shows exactly when it is on.
    void setEnabled(bool enabled);

    // The buttons' handlers; the owner may call them too.
    void deletePressed();
    // Flips the enabled state and reports it, unless the link has no address.
    void enablePressed();
    void linkPreviewPressed();

    bool isAddRow() const { return _addRow; }
    // Stretches the row's address field so that the field, the toggle and the delete button take
    // `width` points from the row's own x 0; the field's middle stays at x `fieldCentre()`.
    void setRowWidth(float width);
    float fieldCentre() const;

    engine::Label* addressLabel = nullptr;
    engine::Label* letterLabel = nullptr;
    engine::ui::Button* typeBubble = nullptr;
    engine::ui::Button* addressField = nullptr;
    engine::ui::Button* enableButton = nullptr;
    engine::ui::Button* deleteButton = nullptr;
    engine::Sprite* icon = nullptr;
    engine::Sprite* enabledFill = nullptr;
    engine::Sprite* checkMark = nullptr;
    ActionCallback actionCallback;
    std::string color1;
    std::string color2;
    std::string color3;
    std::string color4;
    bool customColors = false;
    Link link;

protected:
    EditLinkItem() = default;
    bool init() override;

private:
    void report(E_EDIT_LINK_WHICH which);
    // The type's colour, "#001122" resolved by the row's tag.
    std::string typeColor(int type) const;
    void showAddress(const std::string& text, size_t maxChars, bool placeholder);

    bool _addRow = false;
};

}  // namespace quorb
