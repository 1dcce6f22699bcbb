#include "engine/ui/TextClipboard.h"

namespace engine::ui {

namespace {
std::shared_ptr<TextClipboard>& installed() {
    static std::shared_ptr<TextClipboard> clipboard;
    return clipboard;
}
}  // namespace

void TextClipboard::requestText(ClipboardSelection selection, TextCallback answer) {
    const std::string text = Clipboard::getText(selection);
    if (answer && !text.empty()) answer(text);
}

void TextClipboard::putText(ClipboardSelection selection, const std::string& text) {
    Clipboard::setText(text, selection);
}

void TextClipboard::install(std::shared_ptr<TextClipboard> clipboard) {
    installed() = std::move(clipboard);
}

TextClipboard& TextClipboard::current() {
    static TextClipboard desktop;
    return installed() ? *installed() : desktop;
}

}  // namespace engine::ui
