#pragma once

#include "engine/ui/TextField.h"
#include "engine/ui/Widget.h"
#include "model/Tag.h"
#include "scenes/DrawerScreen.h"

#include <string>

namespace engine {
class Scene;
namespace ui {
class Button;
}
}  // namespace engine

namespace quorb {

class BubblesBox;
class SearchBox;

// The screen on which a signed-in person picks the name of a new tag (or, in rename mode, the new
// name of one of their tags): the name typed into the logo is checked about one second after the
// last keystroke; a free name shows the create button, which asks for a category, creates the
// tag and moves on to the edit links scene.
//
// Rename mode (the local store's renameMode with renameTagKey) is read once, when the scene is
// built. Every move to another scene leaves rename mode first.
//
// One creation or rename at a time: while one is under way the create button does nothing. The
// tag being created belongs to the scene until the service answers; it goes with the scene if the
// scene goes first.
//
// Children: "gradientBackground", "navigationBar", "navigationDrawer", "searchBox", "bubblesBox",
// "createButton"; dialogs at z-order 1000.
class TagCreateScene : public DrawerScreen {
public:
    static engine::Scene* createScene();
    static TagCreateScene* create();

    // --- typing and checking ---
    void searchBoxTextChanged(engine::Ref* sender, engine::ui::TextField::EventType type);
    void searchBoxTouched(engine::Ref* sender, engine::ui::TouchEventType type);
    void searchTag();
    void tagExists();
    void update(float dt) override;

    // --- creating and renaming ---
    void createButtonPressed(engine::Ref* sender);
    void createTagWithCategory(int category);
    void renameButtonPressed(engine::Ref* sender);

    // --- navigation ---
    // The plus button: the home scene; the shuffle button: the home scene, which discovers.
    void navQuorbPressed() override;
    void discoverTag() override;
    // The keyboard goes with the opening drawer and comes back with its closing.
    void drawerStatusCallback(E_DRAWER_STATUS status) override;
    void bubbleClicked(engine::Ref*) {}
    void bubbleTouched(engine::Ref*, engine::ui::TouchEventType) {}

    bool isRenameMode() const { return _renameMode; }

    // The pause after a keystroke before the name is checked. Invariant: `timer` counts only
    // while `pending`; the check that ends the pause, and an emptied field, clear both.
    struct CheckPause {
        bool pending = false;
        float timer = 0;
    };
    CheckPause check;
    bool& searchPending = check.pending;
    float& searchTimer = check.timer;
    // The lower-cased name of the newest check.
    std::string candidateName;
    // The drawer base's key of the tag last chosen in the drawer, by this scene's name for it.
    std::string& selectedTagKey = drawerTagKey;

protected:
    TagCreateScene() = default;
    bool init() override;

private:
    SearchBox* searchBox() const;
    BubblesBox* bubblesBox() const;
    NavigationDrawer* drawer() const;
    engine::ui::Button* createButton() const;
    void setSearchBoxNeutral();
    void setDefaultBubble(int type);
    // Leaves rename mode in the local store (renameMode cleared, renameTagKey emptied).
    static void leaveRenameMode();

    // The drawer base's hooks: the keyboard comes back after a drawer dialog, and every move to
    // another scene leaves rename mode first.
    void afterDrawerDialog() override;
    void willLeave() override { leaveRenameMode(); }

    // Rename mode as the local store had it when the scene was built; fixed for the scene's life.
    bool _renameMode = false;
    std::string _renameTagKey;
};

}  // namespace quorb
