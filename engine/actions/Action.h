#pragma once

#include "engine/core/Ref.h"

namespace engine {

class Node;

// Something that changes a node over time. Run it with Node::runAction; the ActionManager steps
// it once per frame with the frame's dt until isDone().
//
// Timing: an action run before a frame's action step gets that frame's whole dt, so a 0.2 s
// action run now is finished after twelve frames of 1/60 s. Times are compared with a 1e-6 s
// slack, so sums of frame times count as exact.
//
// An action object runs on one node at a time; clone() gives a fresh copy for another node.
class Action : public Ref {
public:
    static constexpr int kInvalidTag = -1;

    virtual Action* clone() const = 0;

    // Called when the action starts on a node; reads starting values there.
    virtual void startWithTarget(Node* target) { _target = target; }
    // Called when the action ends or is stopped.
    virtual void stop() { _target = nullptr; }
    // Advances by dt seconds.
    virtual void step(double dt) = 0;
    // Sets the state at a point of its course: 0 is the start, 1 the end (eases may pass outside).
    virtual void update(double t) {}
    virtual bool isDone() const = 0;

    Node* getTarget() const { return _target; }
    void setTag(int tag) { _tag = tag; }
    int getTag() const { return _tag; }

protected:
    Action() = default;
    Node* _target = nullptr;

private:
    int _tag = kInvalidTag;
};

// An action of known duration.
class FiniteTimeAction : public Action {
public:
    float getDuration() const { return float(_duration); }
    double getDurationExact() const { return _duration; }
    FiniteTimeAction* clone() const override = 0;

protected:
    explicit FiniteTimeAction(double duration) : _duration(duration < 0 ? 0 : duration) {}
    double _duration;
};

// An action that happens at once (a call, show, hide, ...). It acts on its first step.
class ActionInstant : public FiniteTimeAction {
public:
    ActionInstant* clone() const override = 0;
    void startWithTarget(Node* target) override;
    void step(double dt) override;
    bool isDone() const override { return _done; }
    void update(double t) override;

protected:
    ActionInstant() : FiniteTimeAction(0) {}
    // What the action does; called once per start.
    virtual void execute() = 0;

private:
    bool _done = false;
};

// An action spread over its duration. step() accumulates elapsed time and calls update with the
// elapsed fraction (1 at the end).
class ActionInterval : public FiniteTimeAction {
public:
    static constexpr double kTimeEpsilon = 1e-6;

    ActionInterval* clone() const override = 0;
    void startWithTarget(Node* target) override;
    void step(double dt) override;
    bool isDone() const override { return _elapsed >= _duration - kTimeEpsilon; }
    double getElapsed() const { return _elapsed; }
    // Advances by an exact amount (used by containers that hand over leftover time).
    void stepExact(double dt);

protected:
    explicit ActionInterval(double duration) : FiniteTimeAction(duration) {}

private:
    double _elapsed = 0.0;
};

}  // namespace engine
