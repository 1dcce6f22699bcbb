/*
 * Creates layout parameters as autoreleased objects: a caller that wants to keep one beyond the
 * current autorelease pool must retain it.
 */
#include "engine/ui/LayoutParameter.h"

namespace engine::ui {

LinearLayoutParameter* LinearLayoutParameter::create() {
    auto* p = new LinearLayoutParameter();
    p->autorelease();
    return p;
}

RelativeLayoutParameter* RelativeLayoutParameter::create() {
    auto* p = new RelativeLayoutParameter();
    p->autorelease();
    return p;
}

RelativeLayoutParameter* RelativeLayoutParameter::create(Align align, const Margin& margin) {
    auto* p = create();
    p->setAlign(align);
    p->setMargin(margin);
    return p;
}

}  // namespace engine::ui
