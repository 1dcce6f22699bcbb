#pragma once

namespace engine::ui {
class Button;
}

namespace quorb {

// Tints a button's pictures to the darker shade of their own colour (read from the middle of the
// normal picture) on which its white title reaches 4.5 : 1 of contrast; a picture dark enough
// already keeps its colour. Nothing for a button without a picture.
void shadeForWhiteTitle(engine::ui::Button* button);

}  // namespace quorb
