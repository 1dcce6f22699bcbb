#pragma once

#include <vector>

#include "engine/actions/Action.h"
#include "engine/core/RefPtr.h"

namespace engine {

// Runs actions one after the other. Each starts (reading its starting values) when the one before
// ends, and gets the time left over from that frame: a 0.2 s fade after a 0.1 s delay ends at
// exactly 0.3 s. Instant actions run on the frame their moment is reached, in order.
//
//     Sequence::create(DelayTime::create(1.0f), CallFunc::create(fn))   // null entries are skipped
class Sequence : public ActionInterval {
public:
    static Sequence* create(const std::vector<FiniteTimeAction*>& actions);
    template <typename... Rest>
    static Sequence* create(FiniteTimeAction* first, Rest... rest) {
        return create(
            std::vector<FiniteTimeAction*>{first, static_cast<FiniteTimeAction*>(rest)...});
    }
    Sequence* clone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(double t) override;

private:
    explicit Sequence(std::vector<RefPtr<FiniteTimeAction>> actions);
    std::vector<RefPtr<FiniteTimeAction>> _actions;
    std::vector<double> _starts;
    size_t _current = 0;
    bool _currentStarted = false;
};

// Runs actions together; it lasts as long as the longest.
class Spawn : public ActionInterval {
public:
    static Spawn* create(const std::vector<FiniteTimeAction*>& actions);
    template <typename... Rest>
    static Spawn* create(FiniteTimeAction* first, Rest... rest) {
        return create(
            std::vector<FiniteTimeAction*>{first, static_cast<FiniteTimeAction*>(rest)...});
    }
    Spawn* clone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(double t) override;

private:
    explicit Spawn(std::vector<RefPtr<FiniteTimeAction>> actions);
    std::vector<RefPtr<FiniteTimeAction>> _actions;
    std::vector<bool> _finished;
};

// Runs an action a number of times; each run restarts it (reading starting values again) with the
// time left over from the run before.
class Repeat : public ActionInterval {
public:
    static Repeat* create(FiniteTimeAction* action, unsigned times);
    Repeat* clone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(double t) override;

private:
    Repeat(FiniteTimeAction* action, unsigned times);
    RefPtr<FiniteTimeAction> _inner;
    unsigned _times;
    unsigned _completed = 0;
    bool _innerRunning = false;
};

// Runs an interval action again and again until stopped, handing leftover time to the next run.
class RepeatForever : public Action {
public:
    static RepeatForever* create(ActionInterval* action);
    RepeatForever* clone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(double dt) override;
    bool isDone() const override { return false; }
    ActionInterval* getInnerAction() const { return _inner.get(); }

private:
    explicit RepeatForever(ActionInterval* action) : _inner(action) {}
    RefPtr<ActionInterval> _inner;
};

}  // namespace engine
