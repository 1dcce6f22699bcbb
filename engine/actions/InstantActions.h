#pragma once

#include <functional>

#include "engine/actions/Action.h"
#include "engine/core/Geometry.h"
#include "engine/core/Node.h"

namespace engine {

// Calls a function once. The target is kept alive during the call, so the function may remove it.
class CallFunc : public ActionInstant {
public:
    static CallFunc* create(std::function<void()> fn);
    CallFunc* clone() const override;

protected:
    void execute() override;

private:
    explicit CallFunc(std::function<void()> fn) : _fn(std::move(fn)) {}
    std::function<void()> _fn;
};

class Show : public ActionInstant {
public:
    static Show* create();
    Show* clone() const override;

protected:
    void execute() override;
};

class Hide : public ActionInstant {
public:
    static Hide* create();
    Hide* clone() const override;

protected:
    void execute() override;
};

class ToggleVisibility : public ActionInstant {
public:
    static ToggleVisibility* create();
    ToggleVisibility* clone() const override;

protected:
    void execute() override;
};

// Removes the target from its parent (by default with clean-up, which also stops this action).
class RemoveSelf : public ActionInstant {
public:
    static RemoveSelf* create(Cleanup cleanup = Cleanup::Yes);
    RemoveSelf* clone() const override;

protected:
    void execute() override;

private:
    explicit RemoveSelf(Cleanup c) : _cleanup(c) {}
    Cleanup _cleanup;
};

// Sets the target's position.
class Place : public ActionInstant {
public:
    static Place* create(const Vec2& position);
    Place* clone() const override;

protected:
    void execute() override;

private:
    explicit Place(const Vec2& p) : _position(p) {}
    Vec2 _position;
};

}  // namespace engine
