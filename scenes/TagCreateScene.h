#pragma once

#include "engine/core/Geometry.h"
#include "engine/core/KeyCode.h"
#include "engine/core/Layer.h"
#include "engine/ui/TextField.h"
#include "engine/ui/Widget.h"
#include "model/Tag.h"
#include "widgets/NavigationDrawer.h"

#include <functional>
#include <memory>
#include <string>

namespace engine {
class Event;
class Scene;
namespace ui {
class Button;
}
}  // namespace engine

namespace quorb {

class BaseDialog;
class BubblesBox;
class NavigationBar;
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
class TagCreateScene : public engine::Layer {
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
    void navOpenDrawer(engine::Ref* sender);
    void navQuorbPressed(engine::Ref* sender);
    void discoverTag(engine::Ref* sender);
    void drawerStatusCallback(E_DRAWER_STATUS status);
    void drawerButtonsCallback(E_DRAWER_BUTTON button);
    void drawerTagCallback(S_DRAWER_TAG_INFO info, E_DRAWER_TAG_ACTION action);
    void showAccountDialog();
    void showFavedDialog();
    void showHistoryDialog();
    void showSettingsDialog();
    void showStatsDialog(const Tag* tag);
    void bubbleClicked(engine::Ref* sender) {}
    void bubbleTouched(engine::Ref* sender, engine::ui::TouchEventType type) {}
    void onKeyReleased(engine::KeyCode key, engine::Event* event);

    bool isRenameMode() const { return _renameMode; }
    // Whether a creation is waiting for the service's answer.
    bool isCreating() const { return _creating; }
    // The tag being created, until the service answers; nullptr otherwise.
    const Tag* getCreatedTag() const { return createdTag.get(); }

    bool searchPending = false;
    float searchTimer = 0;
    // The lower-cased name of the newest check.
    std::string candidateName;
    std::string selectedTagKey;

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
    void creationAnswered(const std::string& result);
    // Leaves rename mode in the local store (renameMode cleared, renameTagKey emptied).
    static void leaveRenameMode();
    // Leaves rename mode, then replaces the running scene with `scene` (once).
    void moveTo(engine::Scene* (*makeScene)());
    // Leaves for the home scene with `name` to search for there (once).
    void openHome(const std::string& name);
    // Leaves for the edit links scene on the person's tag `key`, while it is one of theirs (once).
    void editTag(const std::string& key);
    // The frame's opening convention for the drawer's dialogs: added at z-order 1000 with its
    // type, the drawer blocked and the keyboard hidden until it closes, then `onClosed`.
    void openDrawerDialog(BaseDialog* dialog, int type, std::function<void()> onClosed = nullptr);
    void deleteSelectedTag();

    engine::Size _visibleSize;
    engine::Vec2 _visibleOrigin;
    bool _renameMode = false;
    std::string _renameTagKey;
    bool _creating = false;
    bool _leaving = false;
    std::unique_ptr<Tag> createdTag;
};

}  // namespace quorb
