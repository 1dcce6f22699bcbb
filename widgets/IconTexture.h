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
    // The texture of the picture in a data address (autoreleased); nullptr when the text has no
    // comma, or its data is not Base64 or not a picture.
    static engine::Texture* fromDataAddress(const std::string& text);
    // The bytes after the first comma, Base64-decoded (blanks and line breaks skipped); false
    // when the text has no comma or the rest is not Base64.
    static bool decodeDataAddress(const std::string& text, std::string& bytes);
};

}  // namespace quorb
