#include "widgets/VisibleArea.h"

#include "engine/core/Director.h"
#include "platform/QuorbHelper.h"

#include <algorithm>

namespace quorb {

VisibleArea VisibleArea::current() {
    engine::Director* director = engine::Director::getInstance();
    VisibleArea area;
    area.origin = director->getVisibleOrigin();
    area.size = director->getVisibleSize();
    area.device = QuorbHelper::isTablet() ? Device::Tablet : Device::Phone;
    const engine::Size frame = director->getFrameSize();
    const float longSide = std::max(frame.width, frame.height);
    const float shortSide = std::min(frame.width, frame.height);
    if (shortSide > 0) area.aspect = longSide / shortSide;
    return area;
}

}  // namespace quorb
