#include "engine/platform/Clipboard.h"

#include <SDL2/SDL.h>

#include <cstring>
#include <mutex>

namespace engine {

namespace {

std::mutex clipboardMutex;
std::string localClipboard;

bool systemClipboard() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

}  // namespace

void Clipboard::setText(const std::string& text) {
    {
        std::lock_guard<std::mutex> lock(clipboardMutex);
        localClipboard = text;
    }
    if (systemClipboard()) SDL_SetClipboardText(text.c_str());
}

std::string Clipboard::getText() {
    if (systemClipboard()) {
        if (char* text = SDL_GetClipboardText()) {
            std::string result = text;
            SDL_free(text);
            if (!result.empty()) return result;
        }
    }
    std::lock_guard<std::mutex> lock(clipboardMutex);
    return localClipboard;
}

}  // namespace engine
