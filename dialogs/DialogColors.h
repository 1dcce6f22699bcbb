#pragma once

#include "engine/core/Color.h"

namespace quorb {

// The dialogs' text colours on their white panels: each the hue the screen gives, in a shade dark
// enough to read (at least 4.5 : 1 against white, anti-aliased edges included).
// Amber (255, 185, 51): the statistics lines.
inline constexpr engine::Color3B kDialogAmberText(158, 104, 0);
// Cyan (55, 205, 231): the account rows.
inline constexpr engine::Color3B kDialogCyanText(18, 127, 146);
// Blue (81, 162, 232): the settings rows, the custom text dialog, the share address (on the
// address box's pale blue too).
inline constexpr engine::Color3B kDialogBlueText(26, 107, 180);
// Sky blue (97, 179, 237) drawn at opacity 200: the sign-up explanation.
inline constexpr engine::Color3B kDialogSkyText(15, 85, 135);
// Grey (140, 139, 139) and the hint grey (166, 166, 166): the policy line and the hints, also
// on the light grey of the text boxes.
inline constexpr engine::Color3B kDialogGreyText(102, 102, 102);

}  // namespace quorb
