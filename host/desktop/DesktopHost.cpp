#include "host/desktop/DesktopHost.h"

#include "platform/host/HostCallbacks.h"
#include "base/ShareAddress.h"
#include "host/desktop/DesktopOverlay.h"
#include "host/desktop/LogoCache.h"

#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"
#include "engine/platform/Clipboard.h"
#include "engine/platform/UrlOpener.h"
#include "engine/render/Image.h"
#include "services/LocalIdentityProvider.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace quorb {

namespace {

using namespace signature;

const std::string& arg(const std::vector<std::string>& args, size_t i) {
    static const std::string empty;
    return i < args.size() ? args[i] : empty;
}

// Every answer reaches the app on the main thread, in a later frame, as a phone host's would.
void answer(std::function<void()> work) {
    engine::Director::getInstance()->getScheduler()->runOnMainThread(std::move(work));
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The first locale variable that is set, in the order the C library reads them for messages.
std::string messagesLocale() {
    std::string language = environment("LANGUAGE");
    if (!language.empty()) return language.substr(0, language.find(':'));
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        std::string value = environment(name);
        if (!value.empty()) return value;
    }
    return "";
}

std::string territoryLocale() {
    for (const char* name : {"LC_ALL", "LC_ADDRESS", "LANG"}) {
        std::string value = environment(name);
        if (!value.empty()) return value;
    }
    return "";
}

std::map<std::string, std::string> readTexts(const std::filesystem::path& file) {
    std::map<std::string, std::string> texts;
    std::ifstream in(file);
    if (!in) return texts;
    nlohmann::json json = nlohmann::json::parse(in, nullptr, false);
    if (!json.is_object()) return texts;
    for (auto it = json.begin(); it != json.end(); ++it)
        if (it.value().is_string()) texts[it.key()] = it.value().get<std::string>();
    return texts;
}

// The program's path in PATH, or "" when it is not installed.
std::string findProgram(const std::string& name) {
    std::string path = environment("PATH");
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        std::filesystem::path candidate =
            std::filesystem::path(path.substr(start, end - start)) / name;
        if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate.string();
        start = end + 1;
    }
    return "";
}

// Runs a program with an argument vector (no shell) and gives what it printed, or nothing when it
// could not start or did not end well (the person cancelled).
std::optional<std::string> runForOutput(const std::vector<std::string>& argv) {
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (rc != 0) {
        ::close(pipeEnds[0]);
        return std::nullopt;
    }
    std::string output;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0 && output.size() < 64 * 1024)
        output.append(buffer, static_cast<size_t>(n));
    ::close(pipeEnds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return output;
}

// The picture at `path`, cropped to the largest centred square, as PNG bytes; nothing when the
// file is not a picture the engine decodes.
std::optional<std::vector<unsigned char>> croppedSquare(const std::filesystem::path& path) {
    engine::Image image = engine::Image::load(path.string());
    if (image.empty()) return std::nullopt;
    const int side = std::min(image.width(), image.height());
    const int left = (image.width() - side) / 2, top = (image.height() - side) / 2;
    std::vector<std::uint8_t> pixels(static_cast<size_t>(side) * side * 4);
    for (int y = 0; y < side; ++y) {
        const auto* from =
            image.pixels().data() + (static_cast<size_t>(top + y) * image.width() + left) * 4;
        std::copy(from, from + static_cast<size_t>(side) * 4,
                  pixels.data() + static_cast<size_t>(y) * side * 4);
    }
    std::vector<std::uint8_t> png = engine::Image(side, side, std::move(pixels)).encodePng();
    if (png.empty()) return std::nullopt;
    return std::vector<unsigned char>(png.begin(), png.end());
}

void answerPicture(std::optional<std::vector<unsigned char>> png) {
    answer([png = std::move(png)] {
        if (png)
            nativeCroppedTagImageCallback(std::span<const unsigned char>(*png));
        else
            nativeCroppedTagImageCallback(std::nullopt);
    });
}

}  // namespace

std::string localeLanguage(const std::string& locale) {
    if (locale.empty() || locale == "C" || locale == "POSIX" || locale.rfind("C.", 0) == 0)
        return "";
    std::string language = locale.substr(0, locale.find_first_of("_.@"));
    for (char& c : language) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return language;
}

std::string localeCountry(const std::string& locale) {
    const size_t underscore = locale.find('_');
    if (underscore == std::string::npos) return "";
    std::string country =
        locale.substr(underscore + 1, locale.find_first_of(".@", underscore) - underscore - 1);
    for (char& c : country) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return country;
}

DesktopHost::DesktopHost(DesktopHostSettings settings) : settings_(std::move(settings)) {
    loadTexts();
    country_ = !settings_.country.empty() ? settings_.country : localeCountry(territoryLocale());
    overlay_ = std::make_unique<DesktopOverlay>(
        [this](const std::string& key) { return text(key); }, settings_.look);
    registerMethods();
    keyboardListener_ =
        engine::Director::getInstance()->addSoftKeyboardListener([this](bool visible) {
            if (!visible) return;
            const int height = settings_.keyboardHeight;
            answer([height] { nativeKeyboardHeight(height); });
        });
    frameSizeListener_ = engine::Director::getInstance()->addFrameSizeListener(
        [this](const engine::Size&) { overlay_->relayout(); });
}

DesktopHost::~DesktopHost() {
    engine::Director::getInstance()->removeSoftKeyboardListener(keyboardListener_);
    engine::Director::getInstance()->removeFrameSizeListener(frameSizeListener_);
    waitForPicker();
}

void DesktopHost::waitForPicker() {
    if (picker_.joinable()) picker_.join();
}

void DesktopHost::loadTexts(const std::string& chosen) {
    englishTexts_ = readTexts(settings_.stringsDir / "en.json");
    // The person's choice in the app first, then the device's language (the flag standing in for
    // it, or the environment's locale).
    std::string wanted = !chosen.empty()               ? localeLanguage(chosen)
                         : !settings_.language.empty() ? localeLanguage(settings_.language)
                                                       : localeLanguage(messagesLocale());
    if (!wanted.empty() && wanted != "en" &&
        std::filesystem::exists(settings_.stringsDir / (wanted + ".json"))) {
        language_ = wanted;
        texts_ = readTexts(settings_.stringsDir / (wanted + ".json"));
    } else {
        language_ = "en";
        texts_ = englishTexts_;
    }
}

void DesktopHost::registerMethods() {
    auto add = [this](const std::string& name, const char* signature,
                      std::function<void(const Args&)> body) {
        voidMethods_[name + signature] = std::move(body);
    };
    add("vibratePhone", kNoArguments, [](const Args&) {});
    add("sendFeedback", kNoArguments,
        [this](const Args&) { openAddress(settings_.feedbackAddress); });
    add("rateApp", kNoArguments, [this](const Args&) { openAddress(settings_.rateAddress); });
    add("offersSendEmail", kNoArguments,
        [this](const Args&) { openAddress(settings_.offersAddress); });
    add("shareTag", kOneString, [this](const Args& a) {
        if (settings_.shareBaseAddress.empty()) {
            // No share address: a bare name would lead nowhere.
            auto missing =
                callString("getLocalizedString", "(Ljava/lang/String;)Ljava/lang/String;",
                           {std::string("dialog_share_no_address")});
            overlay_->showShareSheet("", missing.value_or(""));
            return;
        }
        overlay_->showShareSheet(shareAddress(settings_.shareBaseAddress, arg(a, 0)));
    });
    add("showExitToast", kNoArguments,
        [this](const Args&) { overlay_->showToast(text("host_exit")); });
    add("getClipboardText", kNoArguments, [](const Args&) {
        std::string text = engine::Clipboard::getText();
        answer([text] { nativeGetClipboardCallback(text); });
    });
    add("saveClipboardText", kOneString,
        [](const Args& a) { engine::Clipboard::setText(arg(a, 0)); });
    // The desktop's own: X11's primary selection (what is selected, pasted by the middle button),
    // answered as the clipboard is.
    add("getPrimarySelectionText", kNoArguments, [](const Args&) {
        std::string text = engine::Clipboard::getText(engine::ClipboardSelection::Primary);
        answer([text] { nativeGetClipboardCallback(text); });
    });
    add("savePrimarySelectionText", kOneString, [](const Args& a) {
        engine::Clipboard::setText(arg(a, 0), engine::ClipboardSelection::Primary);
    });
    add("showAlertDialog", kThreeStrings, [this](const Args& a) {
        // The JNI signature carries no style, so a destructive confirm is known by its text.
        const bool destructive = isDestructiveAnswer(arg(a, 2), {&texts_, &englishTexts_});
        overlay_->showAlert(
            arg(a, 0), arg(a, 1), arg(a, 2),
            [](int button) { answer([button] { nativeAlertDialogCallback(button); }); },
            destructive);
    });
    add("showToast", kOneString, [this](const Args& a) { overlay_->showToast(arg(a, 0)); });
    add("generateQuorbSVG", kFourStrings, [this](const Args& a) { drawLogo(a); });
    add("launchNativeUrl", kTwoStrings, [this](const Args& a) { launch(arg(a, 0), arg(a, 1)); });
    add("selectColorNative", kOneString, [this](const Args& a) {
        overlay_->showColourChooser(arg(a, 0), [](const std::string& colour) {
            answer([colour] { nativeTagImageColorCallback(colour); });
        });
    });
    add("getTagImageCropped", kNoArguments, [this](const Args&) { pickPicture(); });
    add("hasInternetConnection", kNoArguments, [this](const Args&) {
        const int online = settings_.offline ? 0 : 1;
        answer([online] { nativeInternetConnection(online); });
    });
    add("setAppLanguage", kOneString, [this](const Args& a) {
        // Only a language with texts of its own: anything else follows the device again.
        const std::string wanted = localeLanguage(arg(a, 0));
        const bool known = !wanted.empty() && wanted.find('/') == std::string::npos &&
                           std::filesystem::exists(settings_.stringsDir / (wanted + ".json"));
        loadTexts(known ? wanted : "");
    });
    add("authWithFacebook", kNoArguments, [this](const Args&) { signIn("facebook.com"); });
    add("authWithTwitter", kNoArguments, [this](const Args&) { signIn("twitter.com"); });
    add("authWithGoogle", kNoArguments, [this](const Args&) { signIn("google.com"); });
}

bool DesktopHost::callVoid(const std::string& method, const std::string& signature,
                           const Args& args) {
    auto it = voidMethods_.find(method + signature);
    if (it == voidMethods_.end()) return false;
    it->second(args);
    return true;
}

std::optional<bool> DesktopHost::callBoolean(const std::string& method,
                                             const std::string& signature, const Args&) {
    if (method == "isTablet" && signature == "()Z") return settings_.tablet;
    return std::nullopt;
}

std::optional<std::string> DesktopHost::callString(const std::string& method,
                                                   const std::string& signature, const Args& args) {
    if (method == "getLocalizedString" && signature == "(Ljava/lang/String;)Ljava/lang/String;") {
        const std::string& key = arg(args, 0);
        if (auto it = texts_.find(key); it != texts_.end()) return it->second;
        if (auto it = englishTexts_.find(key); it != englishTexts_.end()) return it->second;
        return std::nullopt;
    }
    if (method == "getUserCountry" && signature == "()Ljava/lang/String;") return country_;
    if (method == "getAppLanguage" && signature == "()Ljava/lang/String;") return language_;
    return std::nullopt;
}

std::string DesktopHost::text(const std::string& key) const {
    if (auto it = texts_.find(key); it != texts_.end()) return it->second;
    if (auto it = englishTexts_.find(key); it != englishTexts_.end()) return it->second;
    return "";
}

void DesktopHost::openAddress(const std::string& address) {
    // Said once, in one line, with the scheme only: the address itself may be a person's number.
    auto cannotOpen = [this,
                       scheme = engine::UrlOpener::schemeOf(address)](const std::string& why) {
        std::fprintf(stderr, "quorb: cannot open the %s address: %s\n",
                     scheme.empty() ? "given" : (scheme + ":").c_str(), why.c_str());
        std::string text = texts_.count(kCannotOpenKey) ? texts_.at(kCannotOpenKey)
                                                        : englishTexts_[kCannotOpenKey];
        overlay_->showToast(text);
    };
    auto& opener = engine::UrlOpener::instance();
    std::string why;
    const bool started = opener.openUrl(
        address,
        [alive = std::weak_ptr<bool>(_alive), cannotOpen,
         program = opener.openerProgram()](int status) {
            if (status == 0 || !alive.lock()) return;
            cannotOpen(program + (status > 0
                                      ? " ended with status " + std::to_string(status)
                                      : " was stopped by signal " + std::to_string(-status)));
        },
        &why);
    if (!started) cannotOpen(why);
}

void DesktopHost::launch(const std::string& link, const std::string& nativeLink) {
    // The native apps' own schemes have no handler on a desktop; the first address that the
    // opener accepts is opened, and a web address typed without its scheme gets https.
    auto& opener = engine::UrlOpener::instance();
    for (const std::string& address : {nativeLink, link}) {
        if (!address.empty() && opener.isAllowed(address)) {
            openAddress(address);
            return;
        }
    }
    if (!link.empty() && engine::UrlOpener::schemeOf(link).empty())
        openAddress("https://" + link);
    else
        openAddress(!link.empty() ? link : nativeLink);
}

void DesktopHost::drawLogo(const Args& colours) {
    // Drawn (or found) off the main thread, and handed over as pixels.
    if (!_logos) {
        _logos = std::make_unique<LogoCache>(
            settings_.logoSource,
            settings_.dataDir.empty() ? std::filesystem::path() : settings_.dataDir / "logos");
    }
    const double scale = engine::Director::getInstance()->getContentScaleFactor();
    const uint64_t id = ++*_logoRequests;
    _logos->request(colours, scale,
                    [latest = _logoRequests, id](std::shared_ptr<const engine::Image> picture) {
                        answer([latest, id, picture = std::move(picture)] {
                            if (latest->load() != id) return;
                            if (picture->empty())
                                nativeQuorbIconPicture(nullptr);
                            else
                                nativeQuorbIconPicture(std::make_unique<engine::Image>(*picture));
                        });
                    });
}

void DesktopHost::pickPicture() {
    if (!settings_.pickedPicture.empty()) {
        answerPicture(croppedSquare(settings_.pickedPicture));
        return;
    }
    const bool display = !environment("DISPLAY").empty() || !environment("WAYLAND_DISPLAY").empty();
    const std::string zenity = settings_.useFilePicker && display ? findProgram("zenity") : "";
    if (zenity.empty()) {
        // No way to ask the person: the pick is cancelled, and the person told why.
        if (settings_.useFilePicker) overlay_->showToast(text("host_no_picture_chooser"));
        answerPicture(std::nullopt);
        return;
    }
    // A chooser already open answers this request too (the app keeps only the latest callback).
    if (picking_) return;
    waitForPicker();
    picking_ = true;
    // The chooser blocks until the person is done; the frame loop goes on meanwhile.
    picker_ = std::thread([this, zenity] {
        auto output =
            runForOutput({zenity, "--file-selection", "--title=Quorb",
                          "--file-filter=Pictures | *.png *.PNG *.jpg *.JPG *.jpeg *.JPEG"});
        std::optional<std::vector<unsigned char>> png;
        if (output) {
            std::string path = *output;
            while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
            png = croppedSquare(path);
        }
        // Done before the answer is queued: a request the app makes once it has the answer opens
        // a chooser of its own instead of waiting on this one, which has already answered.
        picking_ = false;
        answerPicture(std::move(png));
    });
}

void DesktopHost::signIn(const std::string& provider) {
    auto fail = [provider] {
        answer([provider] {
            if (provider == "twitter.com")
                authTwitterCallback(std::string("failed"), std::string());
            else if (provider == "facebook.com")
                authFacebookCallback(std::string("failed"));
            else
                authGoogleCallback(std::string("failed"));
        });
    };
    if (settings_.dataDir.empty() && !settings_.accountSource) {
        fail();
        return;
    }
    // The identity store throws when its file cannot be opened or written; to the app that is a
    // sign-in that did not happen.
    std::shared_ptr<services::LocalAccountSource> identity = settings_.accountSource;
    std::vector<services::LocalAccount> accounts;
    try {
        if (!identity)
            identity = std::make_shared<services::LocalIdentityProvider>(settings_.dataDir);
        accounts = identity->accounts(provider);
    } catch (const std::exception&) {
        fail();
        return;
    }

    // A new local account for the person at the keyboard, unless it exists already.
    services::LocalAccount mine;
    mine.id = environment("USER").empty() ? "me" : environment("USER");
    mine.displayName = mine.id;
    mine.email = mine.id + "@localhost";
    if (std::none_of(accounts.begin(), accounts.end(),
                     [&](const auto& a) { return a.id == mine.id; }))
        accounts.push_back(mine);

    std::vector<DesktopOverlay::Choice> choices;
    for (const auto& account : accounts)
        choices.push_back(
            {account.displayName.empty() ? account.id : account.displayName, account.email});
    overlay_->showChooser(text("host_sign_in_" + provider.substr(0, provider.find('.'))), choices,
                          [this, identity, accounts, provider, fail](int index) {
                              if (index < 0 || static_cast<size_t>(index) >= accounts.size()) {
                                  fail();
                                  return;
                              }
                              services::IssuedToken token;
                              try {
                                  token = identity->issueToken(provider, accounts[index]);
                              } catch (const std::exception&) {
                                  // The person chose and nothing came: say so, not just stop.
                                  overlay_->showToast(text("host_no_local_accounts"));
                                  token = {};
                              }
                              if (token.token.empty()) {
                                  fail();
                                  return;
                              }
                              answer([provider, token] {
                                  if (provider == "twitter.com")
                                      authTwitterCallback(token.token, token.secret);
                                  else if (provider == "facebook.com")
                                      authFacebookCallback(token.token);
                                  else
                                      authGoogleCallback(token.token);
                              });
                          });
}

}  // namespace quorb
