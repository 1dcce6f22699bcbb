#pragma once

#include "engine/core/Layer.h"
#include "engine/core/RefPtr.h"
#include "widgets/VisibleArea.h"

#include <functional>
#include <string>

namespace engine {
class HttpClient;
class HttpResponse;
class Texture;
class Sprite;
class TouchListener;
}  // namespace engine

namespace quorb {

// What the scene is asked to do after a menu choice. 3 and 6 are not used.
enum E_DRAWER_BUTTON {
    E_DRAWER_BUTTON_ACCOUNT = 0,
    E_DRAWER_BUTTON_FAVED = 1,
    E_DRAWER_BUTTON_HISTORY = 2,
    E_DRAWER_BUTTON_SETTINGS = 4,
    E_DRAWER_BUTTON_SIGNUP = 5,
    E_DRAWER_BUTTON_DISCOVER = 7,
    E_DRAWER_BUTTON_CREATE = 8,
};

enum E_DRAWER_STATUS {
    // The drawer starts opening.
    E_DRAWER_STATUS_OPEN = 0,
    // The drawer starts closing.
    E_DRAWER_STATUS_CLOSED = 1,
};

enum E_DRAWER_TAG_ACTION {
    E_DRAWER_TAG_ACTION_OPEN = 0,
    E_DRAWER_TAG_ACTION_EDIT = 1,
    E_DRAWER_TAG_ACTION_STATS = 2,
    E_DRAWER_TAG_ACTION_DELETE = 3,
};

// The tag on the large badge, copied into the tag callback.
struct S_DRAWER_TAG_INFO {
    std::string tagObjectId;
    std::string tagName;
};

// The side panel of the home, tag creation and edit links scenes: the logo, the signed-in
// person's round avatar, their own tags (a large badge with four action bubbles, up to four
// small badges below it) and five menu buttons (account, discover, saved, history, settings).
//
// It opens with a swipe to the right of a quarter of the visible width, closes with a swipe to
// the left, a tap right of the panel or any choice made in it, and reports through the three
// callbacks; a choice is reported once the drawer has closed.
//
// Geometry: the drawer is a layer, placed by its lower-left corner, with its panel ("bg", 148.5
// points wide) at its origin. Open, the panel's right edge stands `openX` points right of the
// visible origin; closed, `closedX` (negative), so nothing of it shows. The drawer's y is the
// visible origin's, its height the visible height. Where the visible area is shorter than 320
// points, or the open panel is partly left of it (a tablet), its pieces are scaled down to fit.
//
// The avatar is downloaded once per process (one request at a time) and kept in the local store;
// a failed, timed-out or undecodable download keeps the picture shown before and is not retried
// until the avatar is shown again. An answer that arrives after the drawer is gone is dropped.
class NavigationDrawer : public engine::Layer {
public:
    // Integer tag of the pieces that ask for tag creation (sign-up when signed out).
    static constexpr int kCreateButtonTag = 5;
    // Width of the panel ("bg").
    static constexpr float kPanelWidth = 148.5f;

    static NavigationDrawer* create();

    // Lays the drawer out again on `area`, open or closed as it is, its tags and avatar kept.
    void relayout(const VisibleArea& area);

    void showDrawer();
    // Closes, then runs `then` (may be empty) 0.3 s later.
    void hideDrawer(std::function<void()> then);

    // Rebuilds the tag area 0.2 s from now.
    void refreshUserTags();
    // The saved and history counters from the local store.
    void refreshCounters();

    void showAvatar();
    void hideAvatar();
    void refreshUserAvatar();
    void refreshAvatarCompleted(engine::HttpClient* client, engine::HttpResponse* response);

    void showEmptyTags();
    void showMultiTags();

    void animateShow(float duration);
    void animateHide(float duration);

    void buttonClicked(engine::Ref* sender);
    void sendCallback(int index);

    // The x of the drawer's lower-left corner when open and when closed.
    float openPositionX() const;
    float closedPositionX() const;
    // Whether an avatar download is under way.
    bool isAvatarRequestPending() const { return _avatarRequestPending; }

    void update(float dt) override;

    int pendingButton = -1;
    bool touchActive = false;
    engine::Vec2 touchStart;
    engine::Vec2 touchCurrent;
    bool isOpen = false;
    int openX = 150;
    int closedX = -10;
    bool bottomGuard = false;
    engine::TouchListener* touchListener = nullptr;
    engine::Size visibleSize;
    engine::Vec2 visibleOrigin;
    engine::Sprite* avatarSprite = nullptr;
    S_DRAWER_TAG_INFO currentTag;
    std::function<void(E_DRAWER_BUTTON)> buttonCallback;
    std::function<void(E_DRAWER_STATUS)> statusCallback;
    std::function<void(S_DRAWER_TAG_INFO, E_DRAWER_TAG_ACTION)> tagCallback;
    bool blocked = false;

protected:
    NavigationDrawer() = default;
    bool init() override;

private:
    // The visible area, the fit and the heights measured from it.
    void measure(const VisibleArea& area);
    // The dimming, the panel, the logo and the menu on the measured area.
    void placeFrame();
    // The path with its large badge, the small badges or the create button under it.
    void placeTagArea();
    void placeAvatar();
    void buildMenu();
    void rebuildTagArea();
    void tagActionClicked(E_DRAWER_TAG_ACTION action);
    void smallTagClicked(engine::Ref* sender);
    void showAvatarPicture(engine::Texture* texture);
    // Positions a piece at (x, y) of the panel as the layout gives it, scaled to fit (see init).
    void place(engine::Node* node, float x, float y) const;
    engine::Node* linkPath() const;

    static constexpr float kDesignHeight = 320;
    float _fit = 1;
    float _nominalHeight = kDesignHeight;
    float _pathY = 0;
    bool _avatarRequestPending = false;
};

}  // namespace quorb
