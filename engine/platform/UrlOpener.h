#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace engine {

// Opens an address in the desktop's handler for it (a browser, a mail program, ...). The opener
// program is started directly with the address as its one argument, never through a shell, and
// only for addresses whose scheme is allowed: http, https, mailto, tel, sms and the app schemes
// the app configures (the native apps' own schemes).
class UrlOpener {
public:
    static UrlOpener& instance();

    // Starts the opener for url; false, and nothing started, when the scheme is not allowed or
    // the opener cannot be started. Does not wait for the opener to finish: openers that have
    // ended are reaped at the next call (no thread waits for them).
    bool openUrl(const std::string& url);

    // True when url has a scheme (letters, digits, "+", "-", "." after a first letter, then ":")
    // that is allowed. Schemes compare without regard to case.
    bool isAllowed(const std::string& url) const;

    // The schemes, besides the standard ones, that may be opened (for example "twitter").
    void setAppSchemes(std::vector<std::string> schemes);
    // The program started for an address; "xdg-open" (looked up in PATH) unless changed.
    void setOpenerProgram(std::string program);

    // The address as it is opened: a mailto: address loses its "attach" and "attachment"
    // parameters (a mail program would attach the file they name, which the address's author
    // chose, not the person); any other address is unchanged.
    static std::string withoutAttachments(const std::string& url);

    // The scheme of url in lower case, or "" when it has none.
    static std::string schemeOf(const std::string& url);

private:
    UrlOpener() = default;

    // Reaps the openers that have ended; the caller holds mutex_.
    void reapLocked();

    mutable std::mutex mutex_;
    std::vector<std::string> appSchemes_;
    std::vector<int> running_;  // openers started and not yet reaped
    std::string program_ = "xdg-open";
};

}  // namespace engine
