#include "engine/actions/CompositeActions.h"

#include <algorithm>

namespace engine {

namespace {
constexpr double kEps = ActionInterval::kTimeEpsilon;

std::vector<RefPtr<FiniteTimeAction>> keep(const std::vector<FiniteTimeAction*>& actions) {
    std::vector<RefPtr<FiniteTimeAction>> out;
    for (FiniteTimeAction* a : actions)
        if (a) out.emplace_back(a);
    return out;
}

std::vector<RefPtr<FiniteTimeAction>> cloneAll(
    const std::vector<RefPtr<FiniteTimeAction>>& actions) {
    std::vector<RefPtr<FiniteTimeAction>> out;
    for (const auto& a : actions) out.emplace_back(a->clone());
    return out;
}

double totalDuration(const std::vector<RefPtr<FiniteTimeAction>>& actions) {
    double d = 0;
    for (const auto& a : actions) d += a->getDurationExact();
    return d;
}

double longestDuration(const std::vector<RefPtr<FiniteTimeAction>>& actions) {
    double d = 0;
    for (const auto& a : actions) d = std::max(d, a->getDurationExact());
    return d;
}

template <typename T>
T* autoreleased(T* action) {
    action->autorelease();
    return action;
}
}  // namespace

// --- Sequence ---

Sequence::Sequence(std::vector<RefPtr<FiniteTimeAction>> actions)
    : ActionInterval(totalDuration(actions)), _actions(std::move(actions)) {
    double at = 0;
    for (const auto& a : _actions) {
        _starts.push_back(at);
        at += a->getDurationExact();
    }
}

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions) {
    return autoreleased(new Sequence(keep(actions)));
}

Sequence* Sequence::clone() const { return autoreleased(new Sequence(cloneAll(_actions))); }

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _current = 0;
    _currentStarted = false;
}

void Sequence::stop() {
    if (_currentStarted && _current < _actions.size()) _actions[_current]->stop();
    _currentStarted = false;
    ActionInterval::stop();
}

void Sequence::update(double t) {
    const double now = t * _duration;
    const bool finishing = t >= 1.0;
    while (_current < _actions.size()) {
        Node* target = _target;
        if (!target) return;  // stopped from inside a child (for example RemoveSelf)
        FiniteTimeAction* a = _actions[_current].get();
        if (!_currentStarted) {
            a->startWithTarget(target);
            _currentStarted = true;
        }
        const double d = a->getDurationExact();
        const double end = _starts[_current] + d;
        if (finishing || now >= end - kEps) {
            a->update(1.0);
            if (!_target) return;
            a->stop();
            _currentStarted = false;
            ++_current;
            continue;
        }
        a->update(d > 0 ? std::clamp((now - _starts[_current]) / d, 0.0, 1.0) : 1.0);
        return;
    }
}

// --- Spawn ---

Spawn::Spawn(std::vector<RefPtr<FiniteTimeAction>> actions)
    : ActionInterval(longestDuration(actions)),
      _actions(std::move(actions)),
      _finished(_actions.size(), false) {}

Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& actions) {
    return autoreleased(new Spawn(keep(actions)));
}

Spawn* Spawn::clone() const { return autoreleased(new Spawn(cloneAll(_actions))); }

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    std::fill(_finished.begin(), _finished.end(), false);
    for (auto& a : _actions) a->startWithTarget(target);
}

void Spawn::stop() {
    for (size_t i = 0; i < _actions.size(); ++i)
        if (!_finished[i]) _actions[i]->stop();
    std::fill(_finished.begin(), _finished.end(), true);
    ActionInterval::stop();
}

void Spawn::update(double t) {
    const double now = t * _duration;
    const bool finishing = t >= 1.0;
    for (size_t i = 0; i < _actions.size(); ++i) {
        if (!_target) return;
        if (_finished[i]) continue;
        FiniteTimeAction* a = _actions[i].get();
        const double d = a->getDurationExact();
        if (finishing || now >= d - kEps) {
            a->update(1.0);
            _finished[i] = true;
            a->stop();
        } else {
            a->update(std::clamp(now / d, 0.0, 1.0));
        }
    }
}

// --- Repeat ---

Repeat::Repeat(FiniteTimeAction* action, unsigned times)
    : ActionInterval(action->getDurationExact() * times), _inner(action), _times(times) {}

Repeat* Repeat::create(FiniteTimeAction* action, unsigned times) {
    if (!action) return nullptr;
    return autoreleased(new Repeat(action, times));
}

Repeat* Repeat::clone() const { return autoreleased(new Repeat(_inner->clone(), _times)); }

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _completed = 0;
    _innerRunning = false;
}

void Repeat::stop() {
    if (_innerRunning) _inner->stop();
    _innerRunning = false;
    ActionInterval::stop();
}

void Repeat::update(double t) {
    const double d = _inner->getDurationExact();
    const double now = t * _duration;
    const bool finishing = t >= 1.0;
    while (_completed < _times) {
        Node* target = _target;
        if (!target) return;
        if (!_innerRunning) {
            _inner->startWithTarget(target);
            _innerRunning = true;
        }
        const double end = d * (_completed + 1);
        if (finishing || now >= end - kEps) {
            _inner->update(1.0);
            if (!_target) return;
            _inner->stop();
            _innerRunning = false;
            ++_completed;
            continue;
        }
        _inner->update(d > 0 ? std::clamp((now - d * _completed) / d, 0.0, 1.0) : 1.0);
        return;
    }
}

// --- RepeatForever ---

RepeatForever* RepeatForever::create(ActionInterval* action) {
    if (!action) return nullptr;
    return autoreleased(new RepeatForever(action));
}

RepeatForever* RepeatForever::clone() const {
    return autoreleased(new RepeatForever(_inner->clone()));
}

void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    _inner->startWithTarget(target);
}

void RepeatForever::stop() {
    _inner->stop();
    Action::stop();
}

void RepeatForever::step(double dt) {
    _inner->stepExact(dt);
    // A long frame may finish several runs; a zero-length action restarts once per frame.
    for (int guard = 0; guard < 1000 && _target && _inner->isDone(); ++guard) {
        double leftover = std::max(0.0, _inner->getElapsed() - _inner->getDurationExact());
        _inner->stop();
        _inner->startWithTarget(_target);
        if (_inner->getDurationExact() <= 0) break;
        _inner->stepExact(leftover);
    }
}

}  // namespace engine
