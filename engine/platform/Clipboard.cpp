#include "engine/platform/Clipboard.h"

#include <SDL2/SDL.h>

#include <cstring>
#include <mutex>

namespace engine {

namespace {

std::mutex clipboardMutex;
std::string localCopies[2];

std::string& localCopy(ClipboardSelection selection) {
    return localCopies[selection == ClipboardSelection::Primary ? 1 : 0];
}

}  // namespace

bool Clipboard::isSystemClipboard() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

void Clipboard::setText(const std::string& text, ClipboardSelection selection) {
    {
        std::lock_guard<std::mutex> lock(clipboardMutex);
        localCopy(selection) = text;
    }
    if (!isSystemClipboard()) return;
    if (selection == ClipboardSelection::Primary)
        SDL_SetPrimarySelectionText(text.c_str());
    else
        SDL_SetClipboardText(text.c_str());
}

std::string Clipboard::getText(ClipboardSelection selection) {
    if (isSystemClipboard()) {
        char* text = selection == ClipboardSelection::Primary ? SDL_GetPrimarySelectionText()
                                                              : SDL_GetClipboardText();
        if (text) {
            std::string result = text;
            SDL_free(text);
            if (!result.empty()) return result;
        }
    }
    std::lock_guard<std::mutex> lock(clipboardMutex);
    return localCopy(selection);
}

}  // namespace engine
