#pragma once

#include "dialogs/BaseDialog.h"
#include "engine/core/Layer.h"
#include "engine/core/RefPtr.h"
#include "widgets/VisibleArea.h"

#include <functional>
#include <type_traits>

namespace engine {
class Scene;
}

namespace quorb {

// A callable that runs `fn` on `owner` only while it lives, keeping it alive meanwhile: answers
// that come after the owner has gone are dropped. The arguments are named, the owner deduced:
// boundTo<int>(this, [](MyScene* self, int answer) {...}).
template <typename... Args, typename Owner>
std::function<void(Args...)> boundTo(
    Owner* owner, std::type_identity_t<std::function<void(Owner*, Args...)>> fn) {
    engine::WeakRef<Owner> weak(owner);
    return [weak, fn = std::move(fn)](Args... args) {
        if (Owner* self = weak.get()) {
            engine::RefPtr<Owner> keep(self);
            fn(self, args...);
        }
    };
}

// The base of every full-screen scene of the app (the layer a scene holds): the visible area it
// lays itself out on, the one way it leaves for another scene, and the one way it opens a dialog.
//
// Leaving runs once. Whichever path asks first (a button, a dialog's answer, the back key, a
// service's answer), the scene is replaced by that path's choice and every later request is
// dropped; isLeaving() tells the paths that would start something new.
class AppScreen : public engine::Layer {
public:
    using SceneFactory = engine::Scene* (*)();

    // Replaces the running scene with a new `makeScene()`, once: the first call leaves, later
    // calls (and calls after leaveAfter) do nothing. `handOver` (may be empty) runs just before,
    // and only when this call leaves: it writes the values the next scene reads when it is built.
    // Returns whether this call left.
    bool leaveFor(SceneFactory makeScene, const std::function<void()>& handOver = {});

    // The scene leaves once a write it starts has answered: `start` runs at once with the
    // callable to call when the write is done (whatever it reports), which replaces the scene
    // with `makeScene()` if the scene is still there. From this call on the scene is leaving and
    // leaveFor does nothing. Does nothing when the scene is leaving already.
    void leaveAfter(const std::function<void(std::function<void()> done)>& start,
                    SceneFactory makeScene);

    // True once the scene has begun to leave; it stays so until the scene is gone.
    bool isLeaving() const { return _leaving; }

    const VisibleArea& visibleArea() const { return _visible; }

    // Lays the screen out again on the visible area the director reports now, as when the frame
    // has changed size: nodes move and resize, none is rebuilt, and what the person has done stays
    // (typed text, a shown tag, scroll positions, open dialogs, which keep their own layout).
    // Every screen calls it once at the end of its init. The base leaves the screen as it is; a
    // screen that overrides it reads `_visible` afresh first.
    virtual void relayout() {}

protected:
    AppScreen() = default;
    // Reads the visible area. Every screen calls it first from its own init.
    bool init() override;

    // Opens `dialog` over the scene: at z-order 1000 with the header of `type` (kOwnHeader keeps
    // the dialog's), its opening animation started, the soft keyboard hidden. dialogOpened() runs
    // now; once the dialog has left the screen, dialogClosed() and then `onClosed` (may be empty).
    // A dialog that goes with its leaving scene runs neither (BaseDialog).
    void openDialog(BaseDialog* dialog, E_DIALOG type, std::function<void()> onClosed = {});

    // What the scene does around every dialog it opens; the base does nothing.
    virtual void dialogOpened() {}
    virtual void dialogClosed() {}
    // The scene is about to be replaced; the base does nothing.
    virtual void willLeave() {}

    // Filled by init.
    VisibleArea _visible;
    // Set once the scene has begun to leave (leaveFor, leaveAfter); never cleared.
    bool _leaving = false;

private:
    void replaceWith(SceneFactory makeScene);
};

}  // namespace quorb
