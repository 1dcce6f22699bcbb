#pragma once

#include "engine/core/KeyCode.h"
#include "engine/core/RefPtr.h"
#include "model/Tag.h"
#include "scenes/AppScreen.h"
#include "widgets/NavigationDrawer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace engine {
class Event;
}

namespace quorb {

class NavigationBar;

// The base of the three scenes with the navigation bar and the drawer (home, tag creation, edit
// links): the bar's and the drawer's wiring, the drawer's five dialogs (account, saved, history,
// settings, statistics), the deletion prompt for the drawer's tags, and the creation of a tag
// after its category choice.
//
// What the scenes do differently is in the hooks below (what a chosen name opens, what follows a
// drawer dialog, the plus and shuffle buttons); the rest is written here once.
//
// While a dialog of the scene is open (dialogOpen) the drawer is blocked and the bar's drawer
// button does nothing.
class DrawerScreen : public AppScreen {
public:
    // --- the bar and the drawer ---
    // The bar's drawer button: opens the drawer unless a dialog is open.
    void navOpenDrawer();
    // The bar's plus and shuffle buttons.
    virtual void navQuorbPressed() = 0;
    virtual void discoverTag() = 0;
    // The drawer opened or closed. The base hides the soft keyboard on opening.
    virtual void drawerStatusCallback(E_DRAWER_STATUS status);
    // The drawer's menu buttons; a button the scene does not offer does nothing.
    void drawerButtonsCallback(E_DRAWER_BUTTON button);
    // The drawer's tag actions. A tag the local store no longer holds is neither shown, edited
    // nor deleted; deleting asks the host first.
    void drawerTagCallback(S_DRAWER_TAG_INFO info, E_DRAWER_TAG_ACTION action);

    // --- the drawer's dialogs ---
    void showAccountDialog();
    void showFavedDialog();
    // Named "historyDialog".
    void showHistoryDialog();
    void showSettingsDialog();
    // Opens nothing for no tag.
    void showStatsDialog(const Tag* tag);

    // --- creating a tag ---
    // Whether a creation is waiting for the service's answer.
    bool isCreating() const { return _creation.creating; }
    // The tag being created, until the service answers; nullptr otherwise.
    const Tag* getCreatedTag() const { return _creation.tag.get(); }

    // The bar and the drawer on the visible area now (see AppScreen::relayout).
    void relayout() override;

    NavigationBar* getNavigationBar() const { return _navigationBar; }
    NavigationDrawer* getDrawer() const { return _drawer; }

    // Set from a dialog's opening to its closed callback.
    bool dialogOpen = false;
    // The key of the tag last chosen in the drawer, until a deletion clears it.
    std::string drawerTagKey;

protected:
    // How the scene's bar looks and where its drawer sits.
    struct BarSetup {
        std::string title;
        // The plus button turned 45 degrees into a close mark.
        bool closeMark = false;
        int drawerZOrder = 999;
    };
    // Adds the navigation bar ("navigationBar") and the drawer ("navigationDrawer"), wired to the
    // hooks and operations of this class.
    void addBarAndDrawer(const BarSetup& setup);
    // The back key (released) leaves for the home scene.
    void leaveOnBackKey();

    // Leaves for the edit links scene on the person's tag `key`, while it is one of theirs.
    void editTag(const std::string& key);
    // Leaves for the home scene, which searches `name` when it is built.
    void openHomeWithSearch(const std::string& name);
    // Leaves for the edit links scene for a person with tags, for tag creation for one without.
    void openMyTags();

    // The category choice for a new tag (one at a time, and none while a creation is under way),
    // then createTagNamed with the chosen category.
    void chooseCategory(std::function<void(int category)> chosen);
    // Creates the tag `name` of `category` (a position in the catalogue's list, or 1000 for a
    // skipped choice) and, once the service has answered with its key, leaves for the edit links
    // scene on it: at once for a skipped choice, else after the category's default links have
    // been written. One creation at a time; "error" leaves the scene as it was, with a toast.
    void createTagNamed(const std::string& name, int category);

    // --- hooks ---
    // A name chosen in the saved or history dialog or the drawer: by default the home scene
    // searches it.
    virtual void openTagByName(const std::string& name) { openHomeWithSearch(name); }
    // After one of the drawer's dialogs has closed (the saved and history dialogs have refreshed
    // the drawer's counters first). The base does nothing.
    virtual void afterDrawerDialog() {}
    // The account dialog's my-tags button: by default openMyTags.
    virtual void myTagsPressed() { openMyTags(); }
    // The drawer's sign-up and create buttons: by default nothing, and the tag creation scene.
    virtual void signupPressed() {}
    virtual void createPressed();
    // What the deletion's analytics event names: by default the deleted tag's name.
    virtual std::string deletionLogValue(const Tag& tag) const;
    // After a tag of the drawer has been deleted. The base does nothing.
    virtual void tagDeleted() {}

    void dialogOpened() override;
    void dialogClosed() override;

    NavigationBar* _navigationBar = nullptr;  // child
    NavigationDrawer* _drawer = nullptr;      // child

private:
    void deleteDrawerTag(const std::string& key);
    void creationAnswered(const std::string& result);
    // Takes the service's answer to the creation of `created`: "error" drops the tag and tells
    // the person; a key is written into the tag, which joins the person's tags as the one to edit
    // next. Returns the tag's category, or nothing when there was no tag or the creation failed.
    static std::optional<int> keepCreatedTag(std::unique_ptr<Tag>& created,
                                             const std::string& result);
    // A new tag for the signed-in person with the record's defaults: named `name`, of
    // `category` (a position in the catalogue's list, or 1000 when none was chosen, which leaves
    // discoverEnabled false), starting now and ending one calendar month later.
    static std::unique_ptr<Tag> newTag(const std::string& name, int category);
    // The same local time one calendar month later, normalised (31 January gives 3 March, or 2
    // March in a leap year).
    static int64_t oneMonthLater(int64_t seconds);

    // A tag creation. Invariant: `tag` is set exactly while `creating` is (the service has not
    // answered yet); `categoryDialog` is alive only while the choice is on the screen.
    struct Creation {
        bool creating = false;
        std::unique_ptr<Tag> tag;
        engine::WeakRef<engine::Node> categoryDialog;
    };
    Creation _creation;
};

}  // namespace quorb
