#include "engine/platform/UrlOpener.h"

#include "base/Percent.h"
#include "base/Utf8.h"
#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

extern char** environ;

namespace engine {

namespace {

const char* const kStandardSchemes[] = {"http", "https", "mailto", "tel", "sms"};

// A parameter name as a mail program reads it: percent-decoded, in lower case.
std::string decodedName(const std::string& name) {
    return base::asciiLower(base::percentDecodeLenient(name));
}

}  // namespace

std::string UrlOpener::withoutAttachments(const std::string& url) {
    if (schemeOf(url) != "mailto") return url;
    const auto question = url.find('?');
    if (question == std::string::npos) return url;
    const auto hash = url.find('#', question);
    const std::string query = url.substr(
        question + 1, hash == std::string::npos ? std::string::npos : hash - question - 1);
    std::string kept;
    std::size_t start = 0;
    while (start <= query.size()) {
        std::size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        const std::string param = query.substr(start, end - start);
        const std::string name = decodedName(param.substr(0, param.find('=')));
        if (!param.empty() && name != "attach" && name != "attachment") {
            if (!kept.empty()) kept += '&';
            kept += param;
        }
        start = end + 1;
    }
    return url.substr(0, question) + (kept.empty() ? "" : "?" + kept) +
           (hash == std::string::npos ? "" : url.substr(hash));
}

UrlOpener& UrlOpener::instance() {
    static UrlOpener opener;
    return opener;
}

std::string UrlOpener::schemeOf(const std::string& url) {
    const auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return {};
    if (!std::isalpha(static_cast<unsigned char>(url[0]))) return {};
    for (std::size_t i = 1; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(url[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return {};
    }
    return base::asciiLower(url.substr(0, colon));
}

bool UrlOpener::isAllowed(const std::string& url) const {
    const std::string scheme = schemeOf(url);
    if (scheme.empty()) return false;
    for (const char* s : kStandardSchemes) {
        if (scheme == s) return true;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    return std::any_of(appSchemes_.begin(), appSchemes_.end(),
                       [&](const std::string& s) { return base::asciiLower(s) == scheme; });
}

void UrlOpener::setAppSchemes(std::vector<std::string> schemes) {
    std::lock_guard<std::mutex> lock(mutex_);
    appSchemes_ = std::move(schemes);
}

void UrlOpener::setOpenerProgram(std::string program) {
    std::lock_guard<std::mutex> lock(mutex_);
    program_ = std::move(program);
}

std::string UrlOpener::openerProgram() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return program_;
}

size_t UrlOpener::reapEnded() {
    std::vector<std::pair<Ended, int>> ended;
    size_t left = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto still = std::remove_if(running_.begin(), running_.end(), [&](Running& opener) {
            int status = 0;
            const pid_t done = ::waitpid(opener.pid, &status, WNOHANG);
            if (done == 0 || (done < 0 && errno == EINTR)) return false;
            // Reaped, or not ours to wait for any more (ECHILD): either way it has ended.
            const int code = done < 0              ? -1
                             : WIFEXITED(status)   ? WEXITSTATUS(status)
                             : WIFSIGNALED(status) ? -WTERMSIG(status)
                                                   : -1;
            if (opener.ended) ended.emplace_back(std::move(opener.ended), code);
            return true;
        });
        running_.erase(still, running_.end());
        left = running_.size();
    }
    for (auto& [callback, code] : ended) callback(code);
    return left;
}

bool UrlOpener::openUrl(const std::string& address, Ended ended, std::string* why) {
    if (!isAllowed(address)) {
        if (why) *why = "its scheme is not one the app opens";
        return false;
    }
    reapEnded();
    const std::string url = withoutAttachments(address);
    std::lock_guard<std::mutex> lock(mutex_);
    std::string program = program_;
    // The address is one argument of its own: no shell ever sees it.
    std::vector<char*> argv = {program.data(), const_cast<char*>(url.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        if (why) *why = program + " cannot be started (" + std::strerror(rc) + ")";
        return false;
    }
    running_.push_back({pid, std::move(ended)});
    watchOnMainThread();
    return true;
}

void UrlOpener::watchOnMainThread() {
    constexpr float kReapInterval = 0.1f;
    Director::getInstance()->runOnMainThread([this] {
        Scheduler* scheduler = Director::getInstance()->getScheduler();
        scheduler->schedule(
            this, "reapOpeners",
            [this](float) {
                if (reapEnded() == 0)
                    Director::getInstance()->getScheduler()->unschedule(this, "reapOpeners");
            },
            kReapInterval);
    });
}

}  // namespace engine
