#pragma once

#include "dialogs/BaseDialog.h"
#include "dialogs/TagListDialog.h"
#include "engine/core/RefPtr.h"
#include "model/Tag.h"
#include "widgets/NavigationDrawer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

namespace engine {
class Node;
}

namespace quorb {

class QuorbTag;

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

    // What a scene does for each of the drawer's buttons; a button left empty does nothing.
    struct DrawerButtonActions {
        std::function<void()> account;
        std::function<void()> faved;
        std::function<void()> history;
        std::function<void()> settings;
        std::function<void()> signup;
        std::function<void()> discover;
        std::function<void()> create;
    };
    static void drawerButtonPressed(E_DRAWER_BUTTON button, const DrawerButtonActions& actions);

    // A faved or history list as the drawer's scenes show it: a touched name goes to
    // `onTagSelected`, and every change to the list refreshes the drawer's counters (while the
    // drawer, which may be null, is there).
    static void wireTagList(TagListDialog* dialog, NavigationDrawer* drawer,
                            TagListDialog::TagSelectedCallback onTagSelected);

    // Asks the person to confirm the deletion of a tag; `onConfirmed` runs only on a yes. The
    // answer is bound to `owner` as QuorbHelper::showNativeAlert binds it.
    static void confirmTagDeletion(engine::Ref* owner, std::function<void()> onConfirmed);

    // Takes the service's answer to the creation of `created`: "error" drops the tag and tells
    // the person; a key is written into the tag, which joins the person's tags as the one to edit
    // next. Returns the tag's category, or nothing when there was no tag or the creation failed.
    static std::optional<int> keepCreatedTag(std::unique_ptr<Tag>& created,
                                             const std::string& result);

    // The badge in the tag's own colours when they are on, in the default ones otherwise.
    static void paintBadge(QuorbTag* badge, const Tag& tag);

    // A new tag for the signed-in person with the record's defaults: named `name`, of
    // `category` (a position in the catalogue's list, or 1000 when none was chosen, which leaves
    // discoverEnabled false), starting now and ending one calendar month later.
    static std::unique_ptr<Tag> newTag(const std::string& name, int category);

    // The same local time one calendar month later, normalised (31 January gives 3 March, or 2
    // March in a leap year).
    static int64_t oneMonthLater(int64_t seconds);
};

// A callable that runs `fn` on `scene` only while it lives, keeping it alive meanwhile: answers
// that come after the scene has gone are dropped. The arguments are named, the scene deduced:
// boundTo<int>(this, [](MyScene* self, int answer) {...}).
template <typename... Args, typename SceneType>
std::function<void(Args...)> boundTo(
    SceneType* scene, std::type_identity_t<std::function<void(SceneType*, Args...)>> fn) {
    engine::WeakRef<SceneType> weak(scene);
    return [weak, fn = std::move(fn)](Args... args) {
        if (SceneType* self = weak.get()) {
            engine::RefPtr<SceneType> keep(self);
            fn(self, args...);
        }
    };
}

}  // namespace quorb
