#include "base/QrCode.h"

#include <qrencode.h>

#include <memory>

namespace quorb {

std::optional<QrCode> QrCode::encode(const std::string& text) {
    if (text.empty()) return std::nullopt;
    // Byte mode keeps the text's bytes exactly as they are (an address may hold any of them).
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(static_cast<int>(text.size()),
                          reinterpret_cast<const unsigned char*>(text.data()), 0, QR_ECLEVEL_M),
        &QRcode_free);
    if (!code || code->width <= 0) return std::nullopt;
    QrCode qr;
    qr.size = code->width;
    qr.modules.resize(size_t(qr.size) * qr.size);
    for (size_t i = 0; i < qr.modules.size(); ++i) qr.modules[i] = (code->data[i] & 1) != 0;
    return qr;
}

}  // namespace quorb
