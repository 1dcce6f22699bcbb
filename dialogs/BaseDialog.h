#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/core/Geometry.h"
#include "engine/core/KeyCode.h"
#include "engine/core/Layer.h"

namespace engine {
class Event;
class Label;
class LayerColor;
class Sprite;
struct Touch;
namespace ui {
class Button;
class Layout;
class RelativeBox;
}  // namespace ui
}  // namespace engine

namespace quorb {

// Which picture the dialog's header shows. A value outside 0 to 7 leaves the header as it is.
enum E_DIALOG : int {
    E_DIALOG_ACCOUNT = 0,
    E_DIALOG_FAVED = 1,
    E_DIALOG_HISTORY = 2,
    E_DIALOG_SETTINGS = 3,
    E_DIALOG_STATS = 4,
    E_DIALOG_SIGNUP = 5,
    E_DIALOG_SAVE_ALT = 6,
    E_DIALOG_SHARE_TAG = 7,
};

// The header value of a dialog that sets its own header (or keeps the frame's).
inline constexpr E_DIALOG kOwnHeader = static_cast<E_DIALOG>(-1);

// Where every dialog goes over its screen.
inline constexpr int kDialogZOrder = 1000;

// The frame every modal dialog shares: a darkening backdrop over the visible area, a panel in the
// middle with a header strip (title, icon, close button) and an empty content area that the
// concrete dialog fills in onDialogStart.
//
// Opening: create(), install the dialog's own callbacks, then showOver (a scene opens its dialogs
// through its screen base, which calls it): added over the opener at z-order 1000 (or above a
// dialog it opens from), its header type set, its opening animation started.
//
// Closing: the close button and a touch above or below the panel play the closing animation and
// then remove the dialog; the back key removes it at once. However it leaves the screen, the frame
// then calls onDialogExit() and the closed callback, once.
//
// Input: the dialog swallows every touch that reaches it, so nothing under it sees one. The back
// key goes to the topmost dialog only: the dialog stops its propagation, so the scene under it
// (and any dialog below) never hears it.
//
// A leaving scene: when the dialog goes because its scene is being replaced (the scene is no
// longer the running one, or a replacement is already asked for), the closed callback is not run:
// it belongs to a scene that is going and may navigate. onDialogExit still runs; a dialog that
// reports to its opener there checks isSceneLeaving().
//
// Touches outside: the two bands are measured in the visible height from the visible origin, so
// they work on frames wider than 3:2 too (visible origin y > 0).
class BaseDialog : public engine::Layer {
public:
    using ClosedCallback = std::function<void()>;

    // The height of the frame's panel; the outside-touch bands use it even for dialogs that
    // resize their panel.
    static constexpr float kPanelHeight = 230;
    static constexpr float kHeaderHeight = 35;
    static constexpr float kPhoneMargin = 20;
    static constexpr float kTabletMargin = 40;
    // The close button's inset from the header's top right corner (the compact header's one), and
    // how much narrower and lower the title area is than the header.
    static constexpr float kCloseInset = 7;
    static constexpr float kCompactCloseTop = 10;
    static constexpr float kCompactCloseRight = 12;
    static constexpr float kTitleAreaInsetX = 10;
    static constexpr float kTitleAreaInsetY = 15;

    // The bare frame, with nothing in its content area.
    static BaseDialog* create();

    // Puts the dialog on the screen: a child of `parent` at `zOrder`, with the header picture of
    // `type` (kOwnHeader keeps the dialog's own), its opening animation started and `onClosed`
    // (may be empty) as its closed callback.
    void showOver(engine::Node* parent, int zOrder, E_DIALOG type, ClosedCallback onClosed);

    // Builds the dialog's own content (title, icon, widgets in `content`). The base does nothing.
    virtual void onDialogStart();
    // The dialog is leaving the screen. The base does nothing.
    virtual void onDialogExit();
    // The backdrop fades to 200 over 0.3 s while the panel scales to 1 over 0.1 s.
    virtual void runAnimations();
    // Stored by value; replaces an earlier one. Called once the dialog has left the screen.
    virtual void setClosedCallback(ClosedCallback callback);
    // The header picture of the type; any other value leaves the header unchanged.
    virtual void setDialogType(E_DIALOG type);
    // A touch began anywhere on the screen (and nothing above the dialog claimed it). Closes the
    // dialog when it falls above or below the panel's band; always claims the touch.
    virtual bool onTouch(engine::Touch* touch, engine::Event* event);
    // The back key (released) removes the dialog at once; other keys are ignored.
    virtual void onKeyReleased(engine::KeyCode key, engine::Event* event);

    // The backdrop fades out over 0.3 s and then the dialog is removed; the panel scales to 0 over
    // 0.1 s. A second call while closing does nothing.
    void runExitAnimations();
    // Removes the dialog at once, without the closing animation; harmless once it has gone.
    void closeNow();
    // Removes the dialog at once after `seconds`, unless it has gone by then.
    void closeAfter(float seconds);

    // True while the closing animation plays.
    bool isClosing() const { return _closing; }
    // True once the dialog has left the screen (it is never shown again).
    bool hasLeft() const { return _exited; }
    // True when the scene the dialog sits in is being replaced.
    bool isSceneLeaving() const;

    // Places the frame (backdrop, panel, header, title, content area) and then the dialog's own
    // content for the visible area as it is now, moving the nodes already built: what the person
    // typed, scrolled or chose stays. The frame runs it when it is built and when the dialog goes
    // on the screen; the app runs it again when the frame changes size. A dialog that lays out
    // content overrides it, calling the base first.
    virtual void relayout();

    void onEnter() override;
    void onExitTransitionDidStart() override;

protected:
    BaseDialog() = default;
    bool init() override;

    // The look the editing dialogs share: the title in 10 points, 3 points higher, without its
    // icon, and the close button at 10 from the top and 12 from the right.
    void useCompactHeader(const std::string& title);
    // How a dialog sizes and places its panel; placePanel stores it and relayout applies it on
    // the visible area of the moment.
    struct PanelPlacement {
        // How much narrower than the visible area the panel is; 0 keeps the frame's (20 on a
        // phone, 40 on a tablet). The panel is never wider than kMaxWidthPerHeight times the
        // visible height, so a wide, short frame does not stretch it.
        float margin = 0;
        // The panel's height, at most the visible height less kScreenGap above and below.
        float height = kPanelHeight;
        // The panel's middle this far above the middle of the visible area; the panel stays
        // kScreenGap inside the visible area whatever the lift.
        float lift = 0;
        // When set, the panel's top stays at least this far under the top of the visible area.
        std::optional<float> topMargin = std::nullopt;
        // The editing dialogs' panel picture ("res/dialogs/editBg.png", cap insets 20, 20, 20,
        // 20) instead of the frame's.
        bool editPicture = false;
        // The content area as high as the whole panel (the editing dialogs lay their content
        // over the header's band); otherwise it fills the panel under the header.
        bool contentFillsPanel = false;
    };
    void placePanel(const PanelPlacement& placement);
    // The width of a panel `margin` narrower than the visible area, within the maximum width.
    float panelWidth(float margin) const;
    // The title `lift` points above the middle of its area (the compact header's 3).
    void liftTitle(float lift);

    // The widest panel for each point of visible height: 460 on the 320 of a 3:2 frame.
    static constexpr float kMaxWidthPerHeight = 460.0f / 320.0f;
    // The least room between a panel and the edges of the visible area.
    static constexpr float kScreenGap = 4;

    ClosedCallback closedCallback;
    engine::Size visibleSize;
    engine::Vec2 visibleOrigin;
    engine::LayerColor* backdrop = nullptr;
    engine::ui::RelativeBox* panel = nullptr;
    engine::ui::RelativeBox* header = nullptr;
    engine::ui::Layout* titleArea = nullptr;
    engine::ui::Layout* content = nullptr;
    engine::Label* titleLabel = nullptr;
    engine::Sprite* titleIcon = nullptr;
    engine::ui::Button* closeButton = nullptr;

private:
    void placeFrame();

    PanelPlacement _placement;
    float _titleLift = 0;
    bool _closing = false;
    bool _exited = false;
};

}  // namespace quorb
