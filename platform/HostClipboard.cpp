#include "platform/HostClipboard.h"

#include <memory>

#include "platform/QuorbHelper.h"

namespace quorb {

void HostClipboard::requestText(engine::ClipboardSelection selection, TextCallback answer) {
    if (!answer) return;
    // A host that answers twice pastes once.
    auto pending = std::make_shared<TextCallback>(std::move(answer));
    auto once = [pending](const std::string& text) {
        TextCallback run = std::move(*pending);
        *pending = nullptr;
        if (run && !text.empty()) run(text);
    };
    if (selection == engine::ClipboardSelection::Primary)
        QuorbHelper::getPrimarySelectionText(once);
    else
        QuorbHelper::getClipboardText(once);
}

void HostClipboard::putText(engine::ClipboardSelection selection, const std::string& text) {
    if (selection == engine::ClipboardSelection::Primary)
        QuorbHelper::savePrimarySelectionText(text);
    else
        QuorbHelper::saveClipboardText(text);
}

}  // namespace quorb
