#pragma once

#include "host/desktop/OverlayLook.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace quorb::services {
class LocalAccountSource;
}

namespace quorb {

// What the desktop host needs to know that a phone would know by itself: the language and
// country, whether the device is online, where to send feedback, which picture to pick, where the
// local accounts live.
struct DesktopHostSettings {
    // The host's localised texts, one <language>.json each.
    std::filesystem::path stringsDir = std::filesystem::path(QUORB_ASSET_DIR) / "strings";
    // A language ("fr") and a country ("FR"); empty reads them from the environment's locale.
    std::string language;
    std::string country;
    // Whether the device counts as a tablet (the app's layouts for large screens).
    bool tablet = false;
    // The connectivity test answers offline while this is set (see also DesktopHost::setOffline).
    bool offline = false;

    // The share address of a tag is this followed by the tag's name as one percent-encoded path
    // segment (base/ShareAddress.h).
    std::string shareBaseAddress = "https://quorb.app/";
    // Opened for "send feedback", "rate the app" and the offers mail.
    std::string feedbackAddress = "mailto:feedback@quorb.app?subject=Quorb%20feedback";
    std::string rateAddress = "https://quorb.app/rate";
    std::string offersAddress = "mailto:offers@quorb.app?subject=Quorb%20offers";

    // A picture that the picture pick takes without asking; otherwise the person chooses a file
    // with zenity when it is installed and a display is there, and the pick is cancelled when not.
    std::filesystem::path pickedPicture;
    bool useFilePicker = true;

    // The logo whose four colours the host replaces to draw a tag's logo.
    std::filesystem::path logoSource =
        std::filesystem::path(QUORB_SOURCE_DIR) / "res/icons/quorb.svg";

    // Where the local identity provider keeps its accounts (the services' data folder); sign-in
    // answers "failed" without one.
    std::filesystem::path dataDir;
    // Where the local accounts come from instead, when set: the local identity provider of the
    // server the app runs over.
    std::shared_ptr<services::LocalAccountSource> accountSource;

    // The height, in frame pixels, reported when the keyboard opens. The desktop has no keyboard
    // on the screen, so nothing covers the window by default.
    int keyboardHeight = 0;

    // The fonts and colours of the host's alerts, toasts and choosers.
    OverlayLook look;

    // Reads the host's options from the command line, leaving the others to the caller:
    // --offline, --tablet, --language=xx, --country=XX, --pick-picture=PATH,
    // --keyboard-height=PIXELS, --share-base=ADDRESS.
    static DesktopHostSettings fromArguments(const std::vector<std::string>& arguments);
    static DesktopHostSettings fromArguments(const std::vector<std::string>& arguments,
                                             DesktopHostSettings defaults);
};

}  // namespace quorb
