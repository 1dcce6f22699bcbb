#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quorb {

// A QR code of a text (libqrencode: byte mode, error correction level M, the smallest version
// that holds it): `size` modules a side, row by row from the top, true where a module is dark.
// The quiet zone around it is not included.
struct QrCode {
    int size = 0;
    std::vector<bool> modules;

    bool dark(int column, int row) const { return modules[size_t(row) * size + column]; }

    // Nothing for an empty text or one too long for any version.
    static std::optional<QrCode> encode(const std::string& text);
};

}  // namespace quorb
