#include "engine/actions/Action.h"

#include <algorithm>

namespace engine {

void ActionInstant::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    _done = false;
}

void ActionInstant::step(double) { update(1.0); }

void ActionInstant::update(double) {
    if (_done) return;
    _done = true;
    execute();
}

void ActionInterval::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    _elapsed = 0.0;
}

void ActionInterval::step(double dt) { stepExact(dt); }

void ActionInterval::stepExact(double dt) {
    _elapsed += dt;
    if (isDone() || _duration <= 0.0) {
        update(1.0);
        return;
    }
    update(std::clamp(_elapsed / _duration, 0.0, 1.0));
}

}  // namespace engine
