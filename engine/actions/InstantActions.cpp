/*
 * Implements actions that do their work in a single execute call on the target. Each create hands
 * back an autoreleased object, and each clone goes through create with the stored argument, if
 * there is one. The node actions do nothing when there is no target.
 */
#include "engine/actions/InstantActions.h"

namespace engine {

namespace {
// Returns the action with its ownership given to the autorelease pool, so a caller that wants to
// keep it must retain it.
template <typename T>
T* autoreleased(T* action) {
    action->autorelease();
    return action;
}
}  // namespace

CallFunc* CallFunc::create(std::function<void()> fn) {
    return autoreleased(new CallFunc(std::move(fn)));
}
CallFunc* CallFunc::clone() const { return create(_fn); }
void CallFunc::execute() {
    // Calling an empty std::function would throw, so a null callback makes this a no-op.
    if (!_fn) return;
    // Copy: the call may stop and free this action.
    auto fn = _fn;
    fn();
}

Show* Show::create() { return autoreleased(new Show()); }
Show* Show::clone() const { return create(); }
void Show::execute() {
    if (_target) _target->setVisible(true);
}

Hide* Hide::create() { return autoreleased(new Hide()); }
Hide* Hide::clone() const { return create(); }
void Hide::execute() {
    if (_target) _target->setVisible(false);
}

ToggleVisibility* ToggleVisibility::create() { return autoreleased(new ToggleVisibility()); }
ToggleVisibility* ToggleVisibility::clone() const { return create(); }
void ToggleVisibility::execute() {
    // Reads the flag when the action runs, not when it is created, so two runs in a row restore
    // the first state.
    if (_target) _target->setVisible(!_target->isVisible());
}

RemoveSelf* RemoveSelf::create(Cleanup cleanup) { return autoreleased(new RemoveSelf(cleanup)); }
RemoveSelf* RemoveSelf::clone() const { return create(_cleanup); }
void RemoveSelf::execute() {
    // With clean-up this may stop the action itself, so keep it as the last step and touch no
    // member after it.
    if (_target) _target->removeFromParent(_cleanup);
}

Place* Place::create(const Vec2& position) { return autoreleased(new Place(position)); }
Place* Place::clone() const { return create(_position); }
void Place::execute() {
    if (_target) _target->setPosition(_position);
}

}  // namespace engine
