#pragma once

namespace engine {
class Texture;
}

namespace engine::ui {

// Pictures the widgets draw when the owner gives none, made once and kept in the texture cache.
// A white disc about 20 points across (page indicator marks).
Texture* discTexture();

}  // namespace engine::ui
