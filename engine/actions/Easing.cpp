/*
 * Computes the easing curves as pure functions of progress, with no shared state. The in-out
 * curves are built from two half-size pieces that meet at 0.5, and the bounce curves all derive
 * from bounceOut.
 */
#include "engine/actions/Easing.h"

#include <cmath>

namespace engine::easing {

namespace {
constexpr double kPi = 3.14159265358979323846;
}

double in(double t, double rate) { return std::pow(t, rate); }

double out(double t, double rate) { return std::pow(t, 1.0 / rate); }

double inOut(double t, double rate) {
    // Doubling t makes each half run over a full unit. With rate 2, t = 0.25 gives 0.5 * 0.5^2 =
    // 0.125 and t = 0.75 gives 1 - 0.5 * 0.5^2 = 0.875.
    t *= 2;
    if (t < 1) return 0.5 * std::pow(t, rate);
    return 1.0 - 0.5 * std::pow(2.0 - t, rate);
}

// The power never reaches 0: at t = 0 it would give 2^-10, about 0.001, hence the separate case.
double exponentialIn(double t) { return t <= 0 ? 0 : std::pow(2.0, 10.0 * (t - 1.0)); }

double exponentialOut(double t) { return t >= 1 ? 1 : 1.0 - std::pow(2.0, -10.0 * t); }

double exponentialInOut(double t) {
    // Both ends are set by hand, because the powers only come close to 0 and 1 there.
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    t *= 2;
    if (t < 1) return 0.5 * std::pow(2.0, 10.0 * (t - 1.0));
    return 0.5 * (2.0 - std::pow(2.0, -10.0 * (t - 1.0)));
}

double bounceOut(double t) {
    // Four parabolas with the same steepness. Neighbours meet at height 1, and the later ones dip
    // to 0.75, 0.9375 and 0.984375. At t = 2 / 2.75 the second gives 7.5625 * (0.5 / 2.75)^2 +
    // 0.75 = 1.
    if (t < 1 / 2.75) return 7.5625 * t * t;
    if (t < 2 / 2.75) {
        t -= 1.5 / 2.75;
        return 7.5625 * t * t + 0.75;
    }
    if (t < 2.5 / 2.75) {
        t -= 2.25 / 2.75;
        return 7.5625 * t * t + 0.9375;
    }
    t -= 2.625 / 2.75;
    return 7.5625 * t * t + 0.984375;
}

// bounceOut turned through half a circle: time and value are both reversed.
double bounceIn(double t) { return 1.0 - bounceOut(1.0 - t); }

double bounceInOut(double t) {
    if (t < 0.5) return 0.5 * bounceIn(t * 2.0);
    return 0.5 * bounceOut(t * 2.0 - 1.0) + 0.5;
}

double cubicIn(double t) { return t * t * t; }

double cubicOut(double t) {
    t -= 1;
    return t * t * t + 1;
}

double cubicInOut(double t) {
    t *= 2;
    if (t < 1) return 0.5 * t * t * t;
    // Shifts the second half to run from -1 to 0. For t = 0.75 it becomes -0.5, and the result is
    // 0.5 * (-0.125 + 2) = 0.9375.
    t -= 2;
    return 0.5 * (t * t * t + 2);
}

double sineIn(double t) { return 1.0 - std::cos(t * kPi / 2); }

double sineOut(double t) { return std::sin(t * kPi / 2); }

double sineInOut(double t) { return -0.5 * (std::cos(kPi * t) - 1); }

}  // namespace engine::easing
