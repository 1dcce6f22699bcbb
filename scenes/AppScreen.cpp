/*
 * Takes a screen to its next scene and ties dialogs to the screen that opens them. leaveFor and
 * leaveAfter share _leaving: the first accepted call sets it, and later ones are refused. Both end
 * in replaceWith, which runs willLeave before the next scene is built.
 */
#include "scenes/AppScreen.h"

#include "engine/core/Director.h"
#include "engine/core/Scene.h"

namespace quorb {

bool AppScreen::init() {
    if (!Layer::init()) return false;
    _visible = VisibleArea::current();
    return true;
}

bool AppScreen::leaveFor(SceneFactory makeScene, const std::function<void()>& handOver) {
    if (_leaving || !makeScene) return false;
    // Set before handOver runs, so a second request to leave made from inside it is refused.
    _leaving = true;
    if (handOver) handOver();
    replaceWith(makeScene);
    return true;
}

void AppScreen::leaveAfter(const std::function<void(std::function<void()> done)>& start,
                           SceneFactory makeScene) {
    if (_leaving || !makeScene) return;
    // From here the screen counts as leaving, though the scene changes only once `start` calls
    // done.
    _leaving = true;
    start(boundTo<>(this, [makeScene](AppScreen* self) { self->replaceWith(makeScene); }));
}

void AppScreen::replaceWith(SceneFactory makeScene) {
    willLeave();
    engine::Director::getInstance()->replaceScene(makeScene());
}

void AppScreen::openDialog(BaseDialog* dialog, E_DIALOG type, std::function<void()> onClosed) {
    if (!dialog) return;
    dialog->showOver(this, kDialogZOrder, type,
                     boundTo<>(this, [onClosed = std::move(onClosed)](AppScreen* self) {
                         // The screen's own hook runs before the caller's onClosed, which may be
                         // empty.
                         self->dialogClosed();
                         if (onClosed) onClosed();
                     }));
    dialogOpened();
    engine::Director::getInstance()->setSoftKeyboardVisible(false);
}

}  // namespace quorb
