#pragma once

#include "engine/core/Color.h"

#include <string>

namespace quorb {

// How the desktop host's own screens look: the app's two font files and its palette. The host
// stands below the app's layers and cannot read the app's constants, so the defaults repeat them
// (the host tests check that they agree); a font file that Resources cannot find is replaced by the
// system font, so a text is never left undrawn.
struct OverlayLook {
    std::string regularFont = "fonts/AvenirNext-Regular.ttf";
    std::string boldFont = "fonts/avenir-bold.ttf";
    // The default answer's fill.
    engine::Color4B accent{0x1F, 0xBB, 0x7E, 255};
    // A destructive answer's fill (a delete, a sign-out).
    engine::Color4B destructive{0xF7, 0x55, 0x56, 255};
    // The ring around the answer that Enter takes.
    engine::Color4B focus{0x51, 0xA2, 0xE8, 255};
    // Texts on the white panels, and the toasts' fill.
    engine::Color4B text{0x26, 0x32, 0x38, 255};
};

}  // namespace quorb
