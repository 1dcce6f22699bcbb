/*
 * Declares a family of wrappers that change the pace of another interval action but not its
 * length. The base class owns the inner action and forwards to it, while a subclass supplies just
 * the curve through ease. The subclasses are stamped out by two macros, one for curves with a rate
 * and one for fixed curves, and both macros are undefined again at the end.
 */
#pragma once

#include "engine/actions/Action.h"
#include "engine/core/RefPtr.h"

namespace engine {

// Runs an interval action along an easing curve (engine/actions/Easing.h). Same duration.
class ActionEase : public ActionInterval {
public:
    // Borrowed pointer: the ease keeps its own reference, so the caller must retain the action to
    // use it beyond the ease's life.
    ActionInterval* getInnerAction() const { return _inner.get(); }
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(double t) override;

protected:
    // inner must not be null, since its duration is read before the body runs. The create
    // functions check this. The duration is taken once, here.
    explicit ActionEase(ActionInterval* inner)
        : ActionInterval(inner->getDurationExact()), _inner(inner) {}
    // Maps linear progress to eased progress. update calls it only for t below 1, so a curve's own
    // value at 1 isn't used there.
    virtual double ease(double t) const = 0;
    // Holds a reference, so an autoreleased action passed to create stays alive as long as the
    // ease does.
    RefPtr<ActionInterval> _inner;
};

// Eases with a rate: EaseIn (t^rate), EaseOut (t^(1/rate)), EaseInOut.
#define ENGINE_DECLARE_RATE_EASE(Name)                                      \
    class Name : public ActionEase {                                        \
    public:                                                                 \
        static Name* create(ActionInterval* action, float rate);            \
        Name* clone() const override;                                       \
                                                                            \
    protected:                                                              \
        double ease(double t) const override;                               \
                                                                            \
    private:                                                                \
        Name(ActionInterval* a, float rate) : ActionEase(a), _rate(rate) {} \
        float _rate;                                                        \
    };

// As above without a rate. The private constructor leaves create as the way in from outside, which
// gives the null check and the autorelease.
#define ENGINE_DECLARE_EASE(Name)                           \
    class Name : public ActionEase {                        \
    public:                                                 \
        static Name* create(ActionInterval* action);        \
        Name* clone() const override;                       \
                                                            \
    protected:                                              \
        double ease(double t) const override;               \
                                                            \
    private:                                                \
        explicit Name(ActionInterval* a) : ActionEase(a) {} \
    };

ENGINE_DECLARE_RATE_EASE(EaseIn)
ENGINE_DECLARE_RATE_EASE(EaseOut)
ENGINE_DECLARE_RATE_EASE(EaseInOut)
ENGINE_DECLARE_EASE(EaseExponentialIn)
ENGINE_DECLARE_EASE(EaseExponentialOut)
ENGINE_DECLARE_EASE(EaseExponentialInOut)
ENGINE_DECLARE_EASE(EaseBounceIn)
ENGINE_DECLARE_EASE(EaseBounceOut)
ENGINE_DECLARE_EASE(EaseBounceInOut)
ENGINE_DECLARE_EASE(EaseCubicIn)
ENGINE_DECLARE_EASE(EaseCubicOut)
ENGINE_DECLARE_EASE(EaseCubicInOut)
ENGINE_DECLARE_EASE(EaseSineIn)
ENGINE_DECLARE_EASE(EaseSineOut)
ENGINE_DECLARE_EASE(EaseSineInOut)

#undef ENGINE_DECLARE_RATE_EASE
#undef ENGINE_DECLARE_EASE

}  // namespace engine
