#pragma once

#include "engine/core/Geometry.h"

namespace quorb {

// The part of the design space that the frame shows, as every screen lays itself out on it: the
// visible origin and size in design points, and the frame's shape. On a 3:2 phone it is the whole
// 480 x 320 design; a wider frame shows less height (origin y above 0), a narrower one less width.
struct VisibleArea {
    // Phone or tablet, as the host reports the device.
    enum class Device { Phone, Tablet };

    engine::Vec2 origin;
    engine::Size size;
    Device device = Device::Phone;
    // The frame's long side over its short side: 1.5 on 3:2, 1.78 on 16:9, 2.22 on 20:9, 1.33 on
    // a 4:3 tablet.
    float aspect = 1.5f;

    // The director's visible area and frame now, and the host's word on the device.
    static VisibleArea current();

    float left() const { return origin.x; }
    float right() const { return origin.x + size.width; }
    float bottom() const { return origin.y; }
    // Origin y + visible height: what "k below the top" is measured from.
    float top() const { return origin.y + size.height; }
    float centerX() const { return origin.x + size.width * 0.5f; }
    float centerY() const { return origin.y + size.height * 0.5f; }
    engine::Vec2 center() const { return engine::Vec2(centerX(), centerY()); }
    bool isTablet() const { return device == Device::Tablet; }
};

}  // namespace quorb
