#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/platform/Clipboard.h"

namespace engine::ui {

// Where text fields and edit boxes paste from and copy to. An app whose host keeps the clipboard
// (a phone's) installs its own; until then the desktop's (engine::Clipboard) answers at once.
//
// Main thread only; answers come on the main thread, at once or later.
class TextClipboard {
public:
    using TextCallback = std::function<void(const std::string& text)>;

    virtual ~TextClipboard() = default;
    // The selection's text for `answer`, which is not called when there is none to give.
    virtual void requestText(ClipboardSelection selection, TextCallback answer);
    virtual void putText(ClipboardSelection selection, const std::string& text);

    // The installed one; nullptr puts the desktop's back.
    static void install(std::shared_ptr<TextClipboard> clipboard);
    static TextClipboard& current();
};

}  // namespace engine::ui
