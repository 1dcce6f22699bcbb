/*
 * Changes a node property over time. startWithTarget records the property's current value, and
 * update(t) computes the value for progress t from that record instead of adding to the last one,
 * so skipped or uneven frames cause no drift. A clone is built from the requested values alone and
 * picks up its own starting point when it is started. Starting needs a real node, while update
 * tolerates a missing target.
 */
#include "engine/actions/IntervalActions.h"

#include <cmath>

#include "engine/core/Node.h"

namespace engine {

namespace {
template <typename T>
T* autoreleased(T* action) {
    action->autorelease();
    return action;
}

// Works in double so that the difference and the product lose little before the result is cut back
// to float.
float lerp(float a, float b, double t) { return float(a + (double(b) - a) * t); }

uint8_t lerpByte(uint8_t a, uint8_t b, double t) {
    // Rounds to nearest, as a plain cast would cut downwards: from 0 to 255 at t = 0.5 gives
    // 127.5, stored as 128.
    double v = std::round(a + (double(b) - a) * t);
    // Clamped because converting a value outside 0-255 to uint8_t is undefined for floating point,
    // and t may come from a curve.
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}
}  // namespace

DelayTime* DelayTime::create(float d) { return autoreleased(new DelayTime(d)); }
DelayTime* DelayTime::clone() const { return autoreleased(new DelayTime(_duration)); }

MoveTo* MoveTo::create(float d, const Vec2& p) { return autoreleased(new MoveTo(d, p)); }
MoveTo* MoveTo::clone() const { return autoreleased(new MoveTo(_duration, _to)); }
void MoveTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Read at start, not in create, so an action in a sequence begins where the earlier ones left
    // the node.
    _from = target->getPosition();
}
void MoveTo::update(double t) {
    if (_target) _target->setPosition(Vec2(lerp(_from.x, _to.x, t), lerp(_from.y, _to.y, t)));
}

MoveBy* MoveBy::create(float d, const Vec2& delta) { return autoreleased(new MoveBy(d, delta)); }
MoveBy* MoveBy::clone() const { return autoreleased(new MoveBy(_duration, _delta)); }
void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _from = target->getPosition();
}
void MoveBy::update(double t) {
    // Positions are set from the recorded start, so a move made by something else meanwhile is
    // overwritten on the next update.
    if (_target)
        _target->setPosition(Vec2(float(_from.x + _delta.x * t), float(_from.y + _delta.y * t)));
}

ScaleTo* ScaleTo::create(float d, float s) { return autoreleased(new ScaleTo(d, s, s)); }
ScaleTo* ScaleTo::create(float d, float sx, float sy) {
    return autoreleased(new ScaleTo(d, sx, sy));
}
ScaleTo* ScaleTo::clone() const { return autoreleased(new ScaleTo(_duration, _toX, _toY)); }
void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _fromX = target->getScaleX();
    _fromY = target->getScaleY();
}
void ScaleTo::update(double t) {
    if (_target) _target->setScale(lerp(_fromX, _toX, t), lerp(_fromY, _toY, t));
}

ScaleBy* ScaleBy::create(float d, float s) { return autoreleased(new ScaleBy(d, s, s)); }
ScaleBy* ScaleBy::create(float d, float sx, float sy) {
    return autoreleased(new ScaleBy(d, sx, sy));
}
// Copies the factors, not _toX and _toY, which hold final scales once the action has started.
ScaleBy* ScaleBy::clone() const { return autoreleased(new ScaleBy(_duration, _byX, _byY)); }
void ScaleBy::startWithTarget(Node* target) {
    // The base call must come first, since it fills _fromX and _fromY. With a starting scale of 2
    // and a factor of 1.5 the goal becomes 3, and the inherited update does the rest.
    ScaleTo::startWithTarget(target);
    _toX = _fromX * _byX;
    _toY = _fromY * _byY;
}

RotateTo* RotateTo::create(float d, float deg) { return autoreleased(new RotateTo(d, deg)); }
RotateTo* RotateTo::clone() const { return autoreleased(new RotateTo(_duration, _to)); }
void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _from = target->getRotation();
    // fmod leaves a difference between -360 and 360 with the sign of _to - _from, and the next two
    // lines bring it within -180 to 180. From 350 to 10 it is -340, which becomes +20. A
    // difference of exactly 180 or -180 keeps its direction.
    float diff = std::fmod(_to - _from, 360.0f);
    if (diff > 180.0f) diff -= 360.0f;
    if (diff < -180.0f) diff += 360.0f;
    _diff = diff;
}
void RotateTo::update(double t) {
    if (!_target) return;
    // Land on the exact angle asked for, not on an equivalent one.
    _target->setRotation(t >= 1.0 ? _to : float(_from + _diff * t));
}

RotateBy* RotateBy::create(float d, float deg) { return autoreleased(new RotateBy(d, deg)); }
RotateBy* RotateBy::clone() const { return autoreleased(new RotateBy(_duration, _by)); }
void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _from = target->getRotation();
}
void RotateBy::update(double t) {
    // The angle isn't reduced, so 720 makes two full turns.
    if (_target) _target->setRotation(float(_from + _by * t));
}

FadeTo* FadeTo::create(float d, uint8_t o) { return autoreleased(new FadeTo(d, o)); }
FadeTo* FadeTo::clone() const { return autoreleased(new FadeTo(_duration, _to)); }
void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _from = target->getOpacity();
}
void FadeTo::update(double t) {
    if (_target) _target->setOpacity(lerpByte(_from, _to, t));
}

FadeIn* FadeIn::create(float d) { return autoreleased(new FadeIn(d)); }
// Overridden so that the copy is a FadeIn, as the inherited clone would return a plain FadeTo.
FadeIn* FadeIn::clone() const { return autoreleased(new FadeIn(_duration)); }

FadeOut* FadeOut::create(float d) { return autoreleased(new FadeOut(d)); }
FadeOut* FadeOut::clone() const { return autoreleased(new FadeOut(_duration)); }

TintTo* TintTo::create(float d, const Color3B& c) { return autoreleased(new TintTo(d, c)); }
TintTo* TintTo::clone() const { return autoreleased(new TintTo(_duration, _to)); }
void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _from = target->getColor();
}
void TintTo::update(double t) {
    if (_target)
        _target->setColor(Color3B(lerpByte(_from.r, _to.r, t), lerpByte(_from.g, _to.g, t),
                                  lerpByte(_from.b, _to.b, t)));
}

}  // namespace engine
