#pragma once

#include "dialogs/BaseDialog.h"
#include "model/Tag.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace engine {
class Node;
}

namespace quorb {

class NavigationDrawer;

// What the scenes that open the drawer's dialogs and create tags share.
class SceneHelper {
public:
    SceneHelper() = delete;

    // Opens `dialog` over `scene` as every scene does: added at z-order 1000 with its header
    // type, its opening animation started, the drawer (may be null) blocked and the keyboard
    // down. When the dialog has gone, the drawer is unblocked and `onClosed` (may be empty) runs;
    // a dialog that goes with its scene runs neither (BaseDialog).
    static void openDialog(engine::Node* scene, BaseDialog* dialog, E_DIALOG type,
                           NavigationDrawer* drawer, std::function<void()> onClosed);

    // A new tag for the signed-in person with the record's defaults: named `name`, of
    // `category` (a position in the catalogue's list, or 1000 when none was chosen, which leaves
    // discoverEnabled false), starting now and ending one calendar month later.
    static std::unique_ptr<Tag> newTag(const std::string& name, int category);

    // The same local time one calendar month later, normalised (31 January gives 3 March, or 2
    // March in a leap year).
    static int64_t oneMonthLater(int64_t seconds);
};

}  // namespace quorb
