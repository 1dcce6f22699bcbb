#pragma once

#include "platform/host/HostChannel.h"
#include "host/desktop/DesktopHostSettings.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quorb {

class DesktopOverlay;
class LogoCache;

// The host activity of the desktop build, in the app's own process: it answers every host method
// of the bridge (texts, toasts and alerts drawn over the running scene, the window's clipboard,
// sharing, feedback, picture pick and crop, colour chooser, connectivity, country, links, the
// logo in a tag's colours, the keyboard height, the sign-in screens) and gives its answers to the
// app through the host callbacks, always on the main thread, in a later frame.
//
// Install it with QuorbHelper::setHostChannel. Build it after the Director is set up (it listens
// to the Director's keyboard). Main thread only.
class DesktopHost : public HostChannel {
public:
    explicit DesktopHost(DesktopHostSettings settings = {});
    ~DesktopHost() override;
    DesktopHost(const DesktopHost&) = delete;
    DesktopHost& operator=(const DesktopHost&) = delete;

    bool callVoid(const std::string& method, const std::string& signature,
                  const std::vector<std::string>& args) override;
    std::optional<bool> callBoolean(const std::string& method, const std::string& signature,
                                    const std::vector<std::string>& args) override;
    std::optional<std::string> callString(const std::string& method, const std::string& signature,
                                          const std::vector<std::string>& args) override;

    const DesktopHostSettings& settings() const { return settings_; }
    // The offline switch, for seeing the app's retry path.
    void setOffline(bool offline) { settings_.offline = offline; }
    void setPickedPicture(const std::filesystem::path& path) { settings_.pickedPicture = path; }

    // The language whose texts answer, and the country, as resolved from the settings and the
    // environment.
    const std::string& language() const { return language_; }
    const std::string& country() const { return country_; }
    // The host's text of `key` in that language (English when it has none there, else "").
    std::string text(const std::string& key) const;

    // What is drawn over the running scene (toasts, alerts, choosers), for tests and the tour.
    DesktopOverlay& overlay() { return *overlay_; }

    // Waits until the picture pick that runs on its own thread (the file chooser) has ended.
    void waitForPicker();

private:
    using Args = std::vector<std::string>;
    void registerMethods();
    // `chosen` is the language the person picked in the app ("" for the device's).
    void loadTexts(const std::string& chosen = "");
    void openAddress(const std::string& address);
    void pickPicture();
    void signIn(const std::string& provider);
    void drawLogo(const Args& colours);
    void launch(const std::string& link, const std::string& nativeLink);

    DesktopHostSettings settings_;
    std::string language_;
    std::string country_;
    std::map<std::string, std::string> texts_;
    std::map<std::string, std::string> englishTexts_;
    std::map<std::string, std::function<void(const Args&)>> voidMethods_;
    std::unique_ptr<DesktopOverlay> overlay_;
    int keyboardListener_ = -1;
    int frameSizeListener_ = -1;
    std::thread picker_;
    std::atomic<bool> picking_{false};
    std::unique_ptr<LogoCache> _logos;
    // The text key of the toast for an address nothing opens.
    static constexpr const char* kCannotOpenKey = "dialog_edit_link_test_failed";
    // Held while the host lives: an opener's end reported after it is dropped.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    // The number of the latest logo request: an answer to an earlier one is dropped.
    std::shared_ptr<std::atomic<uint64_t>> _logoRequests =
        std::make_shared<std::atomic<uint64_t>>(0);
};

// The language and the country of a locale name such as "fr_FR.UTF-8" ("fr" and "FR"); empty for
// "C", "POSIX" or nothing.
std::string localeLanguage(const std::string& locale);
std::string localeCountry(const std::string& locale);

}  // namespace quorb
