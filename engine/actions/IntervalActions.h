/*
 * Declares the actions that wait, move, scale, turn, fade and tint over a duration. Those that
 * change a node share one pattern: the constructor stores the goal or the offset, startWithTarget
 * notes where the node stands, and update sets a value in between. The same object can therefore
 * be started again and will work from the node's state at that time. Objects come from create or
 * clone, since the constructors aren't public.
 */
#pragma once

#include <cstdint>

#include "engine/actions/Action.h"
#include "engine/core/Color.h"
#include "engine/core/Geometry.h"

namespace engine {

// Waits.
class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float duration);
    DelayTime* clone() const override;

private:
    // Only the duration is passed on; there is no start value to record and nothing to set on the
    // node.
    explicit DelayTime(double d) : ActionInterval(d) {}
};

// Moves to a position, from wherever the target is when the action starts.
class MoveTo : public ActionInterval {
public:
    static MoveTo* create(float duration, const Vec2& position);
    MoveTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(double t) override;

private:
    MoveTo(double d, const Vec2& to) : ActionInterval(d), _to(to) {}
    // _from has no meaning until startWithTarget has run; _to stays as given.
    Vec2 _from, _to;
};

// Moves by an offset from the starting position.
class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float duration, const Vec2& delta);
    MoveBy* clone() const override;
    void startWithTarget(Node* target) override;
    void update(double t) override;

private:
    MoveBy(double d, const Vec2& delta) : ActionInterval(d), _delta(delta) {}
    // _delta is kept as given, so a second start moves the node by the same offset again.
    Vec2 _from, _delta;
};

// Scales to absolute factors for x and y, from the scale at the start. Also the base of ScaleBy,
// which reuses its update.
class ScaleTo : public ActionInterval {
public:
    static ScaleTo* create(float duration, float scale);
    static ScaleTo* create(float duration, float scaleX, float scaleY);
    ScaleTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(double t) override;

protected:
    ScaleTo(double d, float sx, float sy) : ActionInterval(d), _toX(sx), _toY(sy) {}
    // Protected because ScaleBy rewrites the goal on each start.
    float _fromX = 1, _fromY = 1, _toX, _toY;
};

// Multiplies the starting scale.
class ScaleBy : public ScaleTo {
public:
    static ScaleBy* create(float duration, float scale);
    static ScaleBy* create(float duration, float scaleX, float scaleY);
    ScaleBy* clone() const override;
    // Turns the factors into an absolute goal. There is no update here: ScaleTo's runs towards
    // that goal.
    void startWithTarget(Node* target) override;

private:
    ScaleBy(double d, float sx, float sy) : ScaleTo(d, sx, sy), _byX(sx), _byY(sy) {}
    // The factors have to be kept apart from the inherited goal, or a second start would multiply
    // by the last goal instead of the factor.
    float _byX, _byY;
};

// Turns to an angle (degrees, clockwise) the short way round.
class RotateTo : public ActionInterval {
public:
    static RotateTo* create(float duration, float degrees);
    RotateTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(double t) override;

private:
    RotateTo(double d, float deg) : ActionInterval(d), _to(deg) {}
    // _diff is the signed turn worked out at start, at most 180 degrees either way. _to is kept as
    // well, because _from + _diff may be the same direction under another number, such as 370 for
    // 10.
    float _from = 0, _to, _diff = 0;
};

// Turns by an angle (degrees, clockwise).
class RotateBy : public ActionInterval {
public:
    static RotateBy* create(float duration, float degrees);
    RotateBy* clone() const override;
    void startWithTarget(Node* target) override;
    void update(double t) override;

private:
    RotateBy(double d, float deg) : ActionInterval(d), _by(deg) {}
    // _by is signed and may exceed a full turn; negative values turn the other way.
    float _from = 0, _by;
};

// Fades to an opacity from the target's own opacity (getOpacity) when the action starts, through
// setOpacity.
class FadeTo : public ActionInterval {
public:
    static FadeTo* create(float duration, uint8_t opacity);
    FadeTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(double t) override;

protected:
    FadeTo(double d, uint8_t to) : ActionInterval(d), _to(to) {}
    // _from is overwritten at each start, so its default of 255 only fills the time before that.
    uint8_t _from = 255, _to;
};

// FadeTo 255.
class FadeIn : public FadeTo {
public:
    static FadeIn* create(float duration);
    FadeIn* clone() const override;

private:
    // Only the goal is fixed. The fade begins at the node's current opacity, so a node already at
    // 255 shows no change.
    explicit FadeIn(double d) : FadeTo(d, 255) {}
};

// FadeTo 0.
class FadeOut : public FadeTo {
public:
    static FadeOut* create(float duration);
    FadeOut* clone() const override;

private:
    explicit FadeOut(double d) : FadeTo(d, 0) {}
};

// Changes the node colour (the tint) to a colour.
class TintTo : public ActionInterval {
public:
    static TintTo* create(float duration, const Color3B& color);
    // Shorthand that packs the channels and calls the overload above.
    static TintTo* create(float duration, uint8_t r, uint8_t g, uint8_t b) {
        return create(duration, Color3B(r, g, b));
    }
    TintTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(double t) override;

private:
    TintTo(double d, const Color3B& to) : ActionInterval(d), _to(to) {}
    // The three channels are interpolated separately, each rounded to a whole byte.
    Color3B _from, _to;
};

}  // namespace engine
