#pragma once

#include "engine/core/Geometry.h"

namespace quorb {

// The constants every screen of the app shares: the two font faces, the palette as colour texts
// (parsed with ColorsHelper::fromHex where they are used) and the design resolution.
//
// They live at the bottom of the app's layers so that widgets, dialogs, scenes and the
// application object all see the same values.

inline constexpr const char* FONT_REGULAR = "fonts/AvenirNext-Regular.ttf";
inline constexpr const char* FONT_BOLD = "fonts/avenir-bold.ttf";

inline constexpr const char* COLOR_GREEN = "#1FBB7E";
inline constexpr const char* COLOR_AMBER = "#FFB933";
inline constexpr const char* COLOR_RED = "#F75556";
inline constexpr const char* COLOR_CYAN = "#37CDE7";
inline constexpr const char* COLOR_TEXT_DARK = "#263238";
inline constexpr const char* COLOR_NAVY = "#043D7F";
inline constexpr const char* COLOR_BLUE = "#51A2E8";
inline constexpr const char* COLOR_LINK_DARK = "#001122";

inline constexpr engine::Size DESIGN_SIZE(480, 320);

}  // namespace quorb
