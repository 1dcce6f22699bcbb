#pragma once

// Switches the headless frame of a running WidgetFixture to another size, with the resource
// pictures the app would choose for it: the screens are checked at 960 x 640 (3:2, medium
// pictures), 1920 x 1080 (16:9, whose visible area starts above the bottom of the design) and
// 2048 x 1536 (4:3, large pictures). Nodes made before the switch keep the places they computed.

#include "engine/core/Director.h"
#include "engine/platform/SdlView.h"
#include "engine/render/Resources.h"

#include <memory>
#include <string>

namespace quorb::testing {

struct FrameSize {
    engine::Size frame;
    const char* name;  // for file names: "960x640"
};

inline constexpr FrameSize kFrameSizes[] = {
    {engine::Size(960, 640), "960x640"},
    {engine::Size(1920, 1080), "1920x1080"},
    {engine::Size(2048, 1536), "2048x1536"},
};

// A new view of that size in place of the current one; null when no offscreen context is made.
inline engine::HeadlessView* useFrameSize(const engine::Size& frame) {
    auto view = engine::HeadlessView::create(frame);
    if (!view) return nullptr;
    engine::HeadlessView* raw = view.get();
    const bool large = frame.width > 1024;
    engine::Resources::instance().setResourceFolder(large ? "large" : "medium");
    engine::Director* director = engine::Director::getInstance();
    director->setView(std::move(view));
    director->setContentScaleFactor((large ? 2048.0f : 1024.0f) / 480.0f);
    return raw;
}

}  // namespace quorb::testing
