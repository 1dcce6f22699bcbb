/*
 * Drives a wrapped interval action through a curve. Starting and stopping are passed on to the
 * inner action, and update bends the progress before handing it over, so the inner action does the
 * real work on the target. The two macros write create, clone and ease for the concrete classes,
 * which differ only in the easing function they call and in whether they carry a rate.
 */
#include "engine/actions/EaseActions.h"

#include "engine/actions/Easing.h"

namespace engine {

void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _inner->startWithTarget(target);
}

void ActionEase::stop() {
    // Inner action first, the reverse of the order in startWithTarget.
    _inner->stop();
    ActionInterval::stop();
}

// At the end the inner action gets exactly 1.0 rather than a curve result that may be off by
// rounding. RotateTo, for one, tests t >= 1.0 to land on its final angle.
void ActionEase::update(double t) { _inner->update(t >= 1.0 ? 1.0 : ease(t)); }

// The null test must come before new, because the ActionEase constructor reads the inner action's
// duration. clone copies the inner action too, so that the two eases don't share its start state.
#define ENGINE_DEFINE_RATE_EASE(Name, fn)                                \
    Name* Name::create(ActionInterval* action, float rate) {             \
        if (!action) return nullptr;                                     \
        auto* e = new Name(action, rate);                                \
        e->autorelease();                                                \
        return e;                                                        \
    }                                                                    \
    Name* Name::clone() const { return create(_inner->clone(), _rate); } \
    double Name::ease(double t) const { return easing::fn(t, _rate); }

#define ENGINE_DEFINE_EASE(Name, fn)                              \
    Name* Name::create(ActionInterval* action) {                  \
        if (!action) return nullptr;                              \
        auto* e = new Name(action);                               \
        e->autorelease();                                         \
        return e;                                                 \
    }                                                             \
    Name* Name::clone() const { return create(_inner->clone()); } \
    double Name::ease(double t) const { return easing::fn(t); }

ENGINE_DEFINE_RATE_EASE(EaseIn, in)
ENGINE_DEFINE_RATE_EASE(EaseOut, out)
ENGINE_DEFINE_RATE_EASE(EaseInOut, inOut)
ENGINE_DEFINE_EASE(EaseExponentialIn, exponentialIn)
ENGINE_DEFINE_EASE(EaseExponentialOut, exponentialOut)
ENGINE_DEFINE_EASE(EaseExponentialInOut, exponentialInOut)
ENGINE_DEFINE_EASE(EaseBounceIn, bounceIn)
ENGINE_DEFINE_EASE(EaseBounceOut, bounceOut)
ENGINE_DEFINE_EASE(EaseBounceInOut, bounceInOut)
ENGINE_DEFINE_EASE(EaseCubicIn, cubicIn)
ENGINE_DEFINE_EASE(EaseCubicOut, cubicOut)
ENGINE_DEFINE_EASE(EaseCubicInOut, cubicInOut)
ENGINE_DEFINE_EASE(EaseSineIn, sineIn)
ENGINE_DEFINE_EASE(EaseSineOut, sineOut)
ENGINE_DEFINE_EASE(EaseSineInOut, sineInOut)

}  // namespace engine
