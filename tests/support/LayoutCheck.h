#pragma once

// The layout check: what a person would see as broken on the screen the app shows now, read from
// the running scene's nodes and the frame's own pixels. See LayoutCheck.cpp for the rules.

#include "engine/core/Geometry.h"

#include <map>
#include <string>
#include <vector>

namespace quorb::testing {

class AppHarness;

// One fault: the rule it breaks and the nodes it names, as
// "<screen> at <W>x<H>: <rule>: <nodes> (<figures>)".
struct LayoutFault {
    std::string screen;
    std::string shape;
    std::string rule;
    std::string nodes;
    std::string detail;

    std::string text() const;
};

// The size in points of each picture's own texture, by screen and node.
using PictureSizes = std::map<std::string, engine::Size>;

// Checks the running scene as it is drawn now (its topmost dialog or covering layer and what lies
// above it, else the whole scene): draws one frame of no length for the contrast rules. `screen`
// names the screen in the faults. Returns nothing for a screen the host's own modal covers.
// The pictures' sizes go into `pictures`; with a `reference` (the same screens on the 3:2 frame)
// a picture of another size is a fault.
std::vector<LayoutFault> checkLayout(AppHarness& app, const std::string& screen,
                                     PictureSizes* pictures = nullptr,
                                     const PictureSizes* reference = nullptr);

}  // namespace quorb::testing
