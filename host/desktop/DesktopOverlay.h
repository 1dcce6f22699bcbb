#pragma once

#include "engine/core/Color.h"
#include "engine/core/Geometry.h"
#include "engine/core/KeyCode.h"
#include "engine/core/RefPtr.h"
#include "host/desktop/OverlayLook.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class DrawNode;
class Label;
class Node;
}  // namespace engine

namespace quorb {

// Whether an alert's confirm text names a destructive answer. The app gives the host only the
// texts of an alert (title, message, confirm label, already localised), so the host recognises a
// destructive confirm by its text: it is one when it equals, ignoring ASCII case and outer blanks,
// the text of a key of the host's texts (`texts`, any language given) that names a destructive
// button: a key whose words (split at "_") include "delete", "remove", "erase" or "sign" followed
// by "out", and whose last word is not "title", "message" or "toast" ("dialog_delete_tag_confirm",
// "dialog_settings_sign_out", "drawer_bubble_delete"). A new destructive button of the app is
// recognised as soon as its key follows that naming.
bool isDestructiveAnswer(const std::string& confirm,
                         const std::vector<const std::map<std::string, std::string>*>& texts);

// What the desktop host draws over the running scene: toasts, alert dialogs, two choosers (a
// colour palette, a list of accounts) and the share sheet, in the app's fonts and colours.
//
// Modal screens: a dimmed backdrop, a rounded white panel with a soft shadow, its answers as
// rounded buttons. Each is a node added to the running scene above the app's own nodes; it
// swallows every touch and key until it is answered. A panel too large for the visible area is
// scaled down to fit, so no text is ever cut. Answers are given through the callables, once.
//   - Touch: an answer is taken when a touch begins and ends on its button; a touch that begins
//     and ends outside the panel cancels.
//   - Keys (each acted on when released, and only when its press reached the same screen):
//     Escape (the back key) cancels, as a tap outside does; Enter or Space takes the focused
//     answer, which starts as the default one (ringed); Tab moves the focus to the next answer,
//     round; the arrow keys move it to the nearest answer in their direction (acted on when
//     pressed, so a held key repeats).
//
// Toasts: a dark rounded label at the bottom centre of the visible area, above everything, fading
// in and out; moved clear of an open screen's panel when it would cover it (below it, else at the
// top, else wherever it covers no answer). Toasts asked for while one shows wait their turn; a
// text equal to the one showing (or to the last waiting) renews it instead of queuing again.
//
// Main thread only.
class DesktopOverlay {
public:
    // The z-order of the host's nodes in the running scene, above the app's dialogs.
    static constexpr int kZOrder = 100000;
    // A toast fades in, shows for kToastSeconds, then fades out.
    static constexpr float kToastFadeInSeconds = 0.15f;
    static constexpr float kToastSeconds = 2.0f;
    static constexpr float kToastFadeOutSeconds = 0.3f;
    static constexpr float kToastTotalSeconds =
        kToastFadeInSeconds + kToastSeconds + kToastFadeOutSeconds;
    // Toasts waiting beyond this many drop the oldest waiting one.
    static constexpr size_t kMaxWaitingToasts = 8;

    struct Choice {
        std::string label;
        std::string detail;
    };

    // The host's own words (its dialogs' buttons, its toasts, its choosers' titles) by text key,
    // in the language the host answers in.
    using Texts = std::function<std::string(const std::string& key)>;
    explicit DesktopOverlay(Texts texts, OverlayLook look = {});
    ~DesktopOverlay();
    DesktopOverlay(const DesktopOverlay&) = delete;
    DesktopOverlay& operator=(const DesktopOverlay&) = delete;

    void showToast(const std::string& text);

    // Title, message and confirm label; `answer` gets 1 for confirm, 2 for cancel. A destructive
    // confirm is drawn in the palette's red and Cancel is the default answer; otherwise confirm is
    // the default.
    void showAlert(const std::string& title, const std::string& message, const std::string& confirm,
                   std::function<void(int)> answer, bool destructive = false);

    // A palette of colours, the current one first and marked; `chosen` gets the colour as
    // #RRGGBB. Cancelling calls nothing.
    void showColourChooser(const std::string& current,
                           std::function<void(const std::string&)> chosen);

    // A list of choices under a title; `chosen` gets the index of the chosen one, or -1 for cancel.
    void showChooser(const std::string& title, const std::vector<Choice>& choices,
                     std::function<void(int)> chosen);

    // The share sheet of a tag: its address written out and as a QR code to scan, a button that
    // copies the address to the clipboard (and says so in a toast) and one that closes the sheet.
    // Copy is the default answer; Escape and a tap outside close it too.
    // An empty address (no share address is configured) shows `missing` in its place, with no
    // code and nothing to copy.
    void showShareSheet(const std::string& address, const std::string& missing = "");

    // The host's nodes now in the running scene, by name: "hostToast", "hostAlert",
    // "hostColourChooser", "hostChooser", "hostShareSheet".
    engine::Node* find(const std::string& name) const;
    // The centre of a button of the topmost modal screen, in design points: "confirm", "cancel",
    // "colour<i>", "choice<i>", "copy", "close". Zero when there is none.
    engine::Vec2 buttonCentre(const std::string& name) const;
    // The button's rectangle in design points (zero when there is none), and the name of the
    // focused one ("" without a modal screen).
    engine::Rect buttonRect(const std::string& name) const;
    std::string focusedButton() const;
    // The panel of the topmost modal screen and the toast showing, in design points (zero when
    // there is none).
    engine::Rect panelRect() const;
    engine::Rect toastRect() const;
    // The QR code of the share sheet showing, with its quiet zone, in design points (zero when
    // there is none).
    engine::Rect qrCodeRect() const;
    // The text of the toast showing, and of those waiting, in order.
    std::string toastText() const;
    std::vector<std::string> waitingToasts() const;

    // Places what shows again for the visible area the director reports now (the frame changed
    // size): panels, their buttons and the dimmed backdrop, and the toast.
    void relayout();

    // The palette the colour chooser offers (the current colour comes first).
    static std::vector<std::string> palette(const std::string& current);

private:
    enum class Style { Primary, Destructive, Secondary, Swatch };
    struct Button {
        std::string name;
        engine::Rect rect;  // in the panel's points while building, in design points once shown
        std::function<void()> pressed;
    };
    struct Modal;
    struct Toast;

    // Shows a modal screen whose content (drawn in `content`, in panel points from the panel's
    // bottom-left corner) fills a panel of `panelSize`. `focus` is the index of the default
    // answer; `cancel` runs for Escape and for a tap outside the panel.
    bool addModal(const std::string& name, engine::Node* content, const engine::Size& panelSize,
                  std::vector<Button> buttons, int focus, std::function<void()> cancel);
    engine::Label* label(const std::string& text, bool bold, float size,
                         const engine::Color4B& colour, float maxWidth = 0) const;
    // A button drawn in `content` (its rectangle in panel points), with its label.
    void drawButton(engine::Node* content, const Button& button, const std::string& text,
                    Style style, const engine::Color4B& fill = {}) const;
    // Ends the modal screen once: takes it away, then runs the answer (which may show another).
    void finish(const std::shared_ptr<Modal>& modal, const std::function<void()>& answer);
    // The modal screen's panel, buttons and backdrop for the visible area.
    void place(Modal& modal) const;
    void drawFocus(Modal& modal) const;
    std::shared_ptr<Modal> topmost() const;
    void dropClosedModals();
    void updateToast(float dt);
    void startNextToast();
    void placeToast();

    std::string text(const std::string& key) const;

    Texts texts_;
    OverlayLook look_;
    std::vector<std::shared_ptr<Modal>> modals_;  // open ones, the topmost last
    std::unique_ptr<Toast> toast_;
    std::deque<std::string> waiting_;
    engine::Rect qrCode_;  // in the share sheet's panel points
};

}  // namespace quorb
