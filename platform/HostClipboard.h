#pragma once

#include "engine/ui/TextClipboard.h"

namespace quorb {

// The text fields' clipboard through the host (QuorbHelper): a phone's host keeps its own, the
// desktop host the window system's. Each paste is answered once, when the host answers; a host
// without the selection asked for (a phone has no primary selection) gives nothing.
class HostClipboard : public engine::ui::TextClipboard {
public:
    void requestText(engine::ClipboardSelection selection, TextCallback answer) override;
    void putText(engine::ClipboardSelection selection, const std::string& text) override;
};

}  // namespace quorb
