#pragma once

#include <string>

namespace engine {
class Texture;
}

namespace quorb {

// The pictures of the link types travel in the catalogue as data addresses: a header, a comma,
// and the picture's bytes in standard Base64 ("data:image/png;base64,iVBOR...").
class IconTexture {
public:
    // The catalogue's pictures are drawn for the medium picture set (1024 pixels across the 480
    // points of the design): a 48-pixel glyph is 22.5 points whatever the content scale, as
    // every other picture keeps its size in points from one picture set to the next.
    static constexpr float kPixelsPerPoint = 1024.0f / 480.0f;

    // The texture of the picture in a data address (autoreleased), kPixelsPerPoint pixels a
    // point; nullptr when the text has no comma, or its data is not Base64 or not a picture.
    static engine::Texture* fromDataAddress(const std::string& text);
    // The bytes after the first comma, Base64-decoded (blanks and line breaks skipped); false
    // when the text has no comma or the rest is not Base64.
    static bool decodeDataAddress(const std::string& text, std::string& bytes);
};

}  // namespace quorb
