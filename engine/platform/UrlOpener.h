#pragma once

#include <functional>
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

    // How an opener ended: its exit status (0 when it opened the address), or minus the signal
    // that ended it.
    using Ended = std::function<void(int status)>;

    // Starts the opener for url, with no input and its output dropped (a handler that fails
    // tells its caller through `ended`, not on the app's terminal); false, and nothing started,
    // when the scheme is not allowed or the opener cannot be started (`why`, when given, says
    // which). Does not wait for the opener to finish: no thread waits for it; while openers run,
    // the main thread's scheduler reaps those that have ended a few times a second (reapEnded),
    // so that `ended` is called on the main thread and no opener is left a zombie.
    bool openUrl(const std::string& url, Ended ended = nullptr, std::string* why = nullptr);

    // Reaps the openers that have ended and calls their `ended`, on the calling thread, outside
    // the opener's lock. The number still running.
    size_t reapEnded();

    // True when url has a scheme (letters, digits, "+", "-", "." after a first letter, then ":")
    // that is allowed. Schemes compare without regard to case.
    bool isAllowed(const std::string& url) const;

    // The schemes, besides the standard ones, that may be opened (for example "twitter").
    void setAppSchemes(std::vector<std::string> schemes);
    // The program started for an address; "xdg-open" (looked up in PATH) unless changed.
    void setOpenerProgram(std::string program);
    std::string openerProgram() const;

    // The address as it is opened: a mailto: address loses its "attach" and "attachment"
    // parameters (a mail program would attach the file they name, which the address's author
    // chose, not the person); any other address is unchanged.
    static std::string withoutAttachments(const std::string& url);

    // The scheme of url in lower case, or "" when it has none.
    static std::string schemeOf(const std::string& url);

private:
    UrlOpener() = default;

    void watchOnMainThread();

    struct Running {
        int pid;
        Ended ended;
    };

    mutable std::mutex mutex_;
    std::vector<std::string> appSchemes_;
    std::vector<Running> running_;  // openers started and not yet reaped
    std::string program_ = "xdg-open";
};

}  // namespace engine
