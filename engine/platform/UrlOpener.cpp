#include "engine/platform/UrlOpener.h"

#include "base/Percent.h"
#include "base/Utf8.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>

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

void UrlOpener::reapLocked() {
    running_.erase(std::remove_if(running_.begin(), running_.end(),
                                  [](int pid) {
                                      int status = 0;
                                      return waitpid(pid, &status, WNOHANG) != 0;
                                  }),
                   running_.end());
}

bool UrlOpener::openUrl(const std::string& address) {
    if (!isAllowed(address)) return false;
    const std::string url = withoutAttachments(address);
    std::lock_guard<std::mutex> lock(mutex_);
    reapLocked();
    std::string program = program_;
    // The address is one argument of its own: no shell ever sees it.
    std::vector<char*> argv = {program.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    running_.push_back(pid);
    return true;
}

}  // namespace engine
