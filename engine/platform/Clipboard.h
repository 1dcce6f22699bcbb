#pragma once

#include <string>

namespace engine {

// The desktop clipboard (SDL's), with an in-process copy when no video subsystem runs (headless).
class Clipboard {
public:
    static void setText(const std::string& text);
    static std::string getText();
};

}  // namespace engine
