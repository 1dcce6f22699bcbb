#pragma once

// Easing curves: each maps progress t in [0, 1] to eased progress, with f(0) = 0 and f(1) = 1.
namespace engine::easing {

double in(double t, double rate);     // t^rate
double out(double t, double rate);    // t^(1/rate)
double inOut(double t, double rate);  // t^rate on the first half, mirrored on the second
double exponentialIn(double t);
double exponentialOut(double t);
double exponentialInOut(double t);
double bounceIn(double t);
double bounceOut(double t);
double bounceInOut(double t);
double cubicIn(double t);
double cubicOut(double t);
double cubicInOut(double t);
double sineIn(double t);
double sineOut(double t);
double sineInOut(double t);

}  // namespace engine::easing
