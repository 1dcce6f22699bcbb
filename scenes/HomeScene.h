#pragma once

#include "engine/core/Color.h"
#include "engine/core/Geometry.h"
#include "engine/ui/TextField.h"
#include "engine/ui/Widget.h"
#include "model/Tag.h"
#include "scenes/DrawerScreen.h"
#include "scenes/HomeLayout.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace engine {
class Scene;
namespace ui {
class Button;
class Layout;
}  // namespace ui
}  // namespace engine

namespace quorb {

class Bubble;
class BubblesBox;
class SearchBox;
class TagImage;

// The app's main screen: the product logo with the search field, the ring of link bubbles around
// it, the navigation bar and drawer, the found tag's picture, and the first-run tutorials.
//
// Typing a name and pausing searches it; a found tag's enabled links sit on the ring as bubbles
// that open the link (a tap) or preview it (a hold of a second). The shuffle button draws a random
// tag to show. Every answer of the services and the host is bound to the scene: once the scene
// has been replaced, late answers are dropped.
//
// Children, found by name: "navigationBar", "searchBox", "tagImage", "navigationDrawer",
// "bubblesBox", "createButton", and on the first launches "tutContainer" or "tutContainer2";
// around a shown tag "tagHolder" (with "saveButton", "shareButton"), "pageViewController" (with
// "statsPage", "linksPage", "historyPage", "infoPage") and, while the info button is held,
// "descBox". Dialogs go at z-order 1000 (the history dialog named "historyDialog"); while one is open (dialogOpen)
// the drawer is blocked.
class HomeScene : public DrawerScreen {
public:
    // The pause after the last keystroke before the typed name is searched.
    static constexpr double kTypingPause = 1.44;

    static engine::Scene* createScene();
    static HomeScene* create();

    // Shows and searches a given name (the pending search, the drawer, the history, dialogs).
    void performTagSearchForCallback(const std::string& name);
    void searchForTag();
    void tagFound(std::shared_ptr<Tag> tag);
    void tagNotFound(const std::string& name);
    void discoverTag() override;
    void getQuorbIcon();
    void bubbleClicked(engine::Ref* sender);
    void bubbleTouched(engine::Ref* sender, engine::ui::TouchEventType type);
    void searchBoxTextChanged(engine::Ref* sender, engine::ui::TextField::EventType type);
    void searchBoxTouched(engine::Ref* sender, engine::ui::TouchEventType type);
    void drawerStatusCallback(E_DRAWER_STATUS status) override;

    // Every node of the scene on the visible area now, the shown tag, its panels and the typed
    // name kept (see AppScreen::relayout).
    void relayout() override;

    // The per-frame step: the picture download, the typing pause, the held bubble's preview and
    // the shuffle button's return.
    void update(float dt) override;

    // --- panels, saving, sharing, rewards and dialogs around a shown tag ---
    // The save and share buttons under a shown tag ("tagHolder"); the save button only while the
    // tag is not in the saved list.
    void showTagButtons();
    // Removes the save and share buttons.
    void hideTagButtons();
    // The bottom panel ("pageViewController"): the tag's counters when the tag shows them on
    // phones, the last visited tags, the person's totals; arrows for the pages left and right.
    void showBottomContainer();
    // Removes the bottom panel.
    void hideBottomContainer();
    // The description card ("descBox") while the info button is held.
    void showTagDescription();
    // Removes the description card.
    void hideTagDescription();
    // Points for the first opened link of a tag, once per tag and person.
    void rewardUser(const std::string& tagKey, int points);
    // The sign-up dialog over the scene, on its provider view.
    void showSignupDialog();
    // The plus button: the sign-up dialog for nobody signed in, else the edit links scene for a
    // person with tags and tag creation for one without.
    void navQuorbPressed() override;
    // The create button under a free name: the category choice, then the creation. One creation
    // at a time: until the service has answered, the button does nothing.
    void createButtonPressed();
    // Loads the person's data after a sign-in and refreshes the drawer; a failed load only hides
    // the loading indicator.
    void postSignIn();

    void saveTagButtonPressed(engine::Ref* sender);
    void shareTagButtonPressed(engine::Ref* sender);
    void showTagStats();
    // The found tag's switched-on links by their clicks ("linksPage"), after its counters.
    void showTagLinkClicks();
    void showUserHistory();
    void showUserStats();
    // Creates the tag named searchedName; category is a position in the catalogue's list, or 1000
    // when the choice was skipped. Does nothing while a creation is under way.
    void createTagWithCategory(int category);

    // --- state ---
    // The pause after a keystroke. Invariant: `timer` counts only while `pending`; the search
    // that ends the pause, and an emptied field, clear both.
    struct TypingPause {
        bool pending = false;
        double timer = 0;
    };
    // A link bubble held down. Invariant: `previewShown` only while `held`; `index` is the held
    // bubble's engine tag and `since` the second the hold began, both kept after the release.
    struct HeldBubble {
        bool held = false;
        bool previewShown = false;
        int index = 0;
        int64_t since = 0;
        void release() { held = previewShown = false; }
    };
    // A discover. Invariant: `inFlight` from the request to its answer (one at a time);
    // `shuffleRestorePending` from a drawn name until the shuffle button shows again, at least
    // the discover guard later.
    struct DiscoverState {
        bool inFlight = false;
        bool shuffleRestorePending = false;
    };
    // The tag on the ring. Invariant: `shown` from tagFound until the next keystroke, touch of the
    // field or search; `tag` and `name` (lower-cased) are the last found tag's until the next one;
    // `disabledFound` tells whether the last search found a tag that is switched off;
    // `customLogo` while the search box shows the tag's own logo.
    struct ShownTag {
        bool shown = false;
        std::shared_ptr<Tag> tag;
        std::string name;
        bool disabledFound = false;
        bool customLogo = false;
    };
    TypingPause typing;
    HeldBubble hold;
    DiscoverState discover;
    ShownTag shown;

    // The names the scene's documents give the state, forwarding to the records above and to the
    // screen base.
    bool& typingPending = typing.pending;
    double& typingTimer = typing.timer;
    bool& customLogoShown = shown.customLogo;
    bool& bubbleHeld = hold.held;
    bool& previewShown = hold.previewShown;
    bool& tagShown = shown.shown;
    bool& leavingScene = _leaving;
    bool& disabledTagFound = shown.disabledFound;
    bool& discovering = discover.inFlight;
    bool& shuffleRestorePending = discover.shuffleRestorePending;
    int& heldBubbleIndex = hold.index;
    int64_t& holdStart = hold.since;
    std::shared_ptr<Tag>& currentTag = shown.tag;
    std::string& shownTagName = shown.name;
    engine::Vec2& visibleOrigin = _visible.origin;
    engine::Size& visibleSize = _visible.size;
    // The lower-cased name of the newest search.
    std::string searchedName;
    TagImage* tagImage = nullptr;  // child "tagImage"

    SearchBox* getSearchBox() const { return _searchBox; }
    BubblesBox* getBubblesBox() const { return _bubblesBox; }
    engine::ui::Button* getCreateButton() const { return _createButton; }

protected:
    HomeScene() = default;
    bool init() override;

private:
    void addCreateButton();
    // A full-screen, touch-swallowing tutorial layer with its picture and a copy of a bar button.
    void addTutorial(const std::string& name, int zOrder, const std::string& picture,
                     const HomeLayout::Tutorial& place, void (HomeScene::*action)());
    // Places the tutorial of that name, when it is on the scene.
    void placeTutorial(const std::string& name, const HomeLayout::Tutorial& place);
    // Place what is on the scene of the tag holder, the bottom panel and the description card.
    void placeTagButtons();
    void placeBottomPanel();
    void placeBottomPage(engine::ui::Layout* page) const;
    // The links page's chart, drawn anew for the page's size.
    void placeLinksChart(engine::ui::Layout* page) const;
    void placeTagDescription();
    // Removes the child of that name, if there is one.
    void removeNamed(const std::string& name);
    void attachSearchFieldLater();
    void setKeyboard(bool open);
    void resetTagImageIfShown();
    // The default bubble back on an empty ring.
    void resetRing();
    void showPromptState();
    void setFieldColor(const engine::Color3B& color);
    Bubble* heldBubble() const;
    static bool withinDiscoverGuard();
    // A page of the bottom panel with its title, not yet added.
    engine::ui::Layout* makeBottomPage(const std::string& name, const std::string& title) const;
    // Column i of a counters page: a tinted bubble with its icon, the number and the caption.
    void addCounterColumn(engine::ui::Layout* page, int i, const engine::Color3B& tint,
                          const std::string& icon, const std::string& number,
                          const std::string& captionKey) const;
    // The keyboard back after a dialog, unless a tag is shown or the scene is leaving.
    void keyboardAfterDialog();

    // The drawer base's hooks: a chosen name is searched here, the keyboard comes back after a
    // drawer dialog, the drawer offers sign-up, and creating needs the remote switch.
    void openTagByName(const std::string& name) override { performTagSearchForCallback(name); }
    void afterDrawerDialog() override { keyboardAfterDialog(); }
    void signupPressed() override { showSignupDialog(); }
    void createPressed() override;

    // The scene's geometry on its visible area, read at init.
    HomeLayout _layout;
    SearchBox* _searchBox = nullptr;              // child
    BubblesBox* _bubblesBox = nullptr;            // child
    engine::ui::Button* _createButton = nullptr;  // child
};

}  // namespace quorb
