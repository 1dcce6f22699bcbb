#pragma once

#include "backend/contract/Future.h"
#include "engine/core/Layer.h"
#include "widgets/VisibleArea.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Image;
class Sprite;
}  // namespace engine

namespace quorb {

// A found tag's picture at the top of the home screen: a round picture on a coloured border and
// background that fades in and out in a slow loop while the tag is shown.
//
// The picture is downloaded from the app's own file storage into a buffer of the widget's; an
// address on any other host is never loaded. The owner calls `upd` every frame, which watches the
// download (file-storage transfers are polled, not called back).
//
// Children, found by name: "border", "background" and "imageView", all on the same spot.
class TagImage : public engine::Layer {
public:
    static constexpr size_t kDefaultBufferCapacity = 1048576;  // 1 MiB

    static TagImage* create(size_t bufferCapacity = kDefaultBufferCapacity);

    // Starts downloading the picture at a download address of the storage bucket, replacing any
    // download under way; any other address is ignored. A picture larger than the buffer capacity
    // fails.
    void loadImage(const std::string& address);
    // The per-frame step: once the download has completed, decodes the picture and shows it. A
    // failed download or bytes that are not a picture leave the widget hidden.
    void upd(float dt);
    // The fade loop of the three pictures: in over 1 s, 5 s shown, out over 1 s, 2.5 s hidden.
    void show();
    // Stops the loop, hides the pictures and forgets the download under way.
    void reset();
    // Places the three pictures centred across `area`, hanging from its top; init does it on the
    // area now.
    void relayout(const VisibleArea& area);
    // Colour texts, #RRGGBB.
    void setBorderColor(const std::string& color);
    void setBackgroundColor(const std::string& color);

    size_t getBufferCapacity() const { return _bufferCapacity; }
    bool isDecoded() const { return _decoded; }
    bool isDownloadPending() const { return _downloadPending; }
    bool isShown() const { return _shown; }
    // The address of the download under way or of the picture shown; "" when none.
    const std::string& getImageAddress() const { return _address; }

    // The decoded picture as the widget shows it: the largest centred square, transparent outside
    // the inscribed circle. Empty for an empty image.
    static engine::Image roundPicture(const engine::Image& image);

protected:
    explicit TagImage(size_t bufferCapacity) : _bufferCapacity(bufferCapacity) {}
    bool init() override;

private:
    engine::Sprite* _border = nullptr;      // child
    engine::Sprite* _background = nullptr;  // child
    engine::Sprite* _imageView = nullptr;   // child
    // The frame the picture fills: the size of the card picture at the picture's scale.
    float _pictureSide = 0;

    size_t _bufferCapacity;
    // The running download, its own buffer (which the storage writes into until it completes)
    // and the address it was started for.
    backend::Future<size_t> _download;
    std::shared_ptr<std::vector<uint8_t>> _buffer;
    std::string _address;
    bool _decoded = false;
    bool _downloadPending = false;
    bool _shown = false;
};

}  // namespace quorb
