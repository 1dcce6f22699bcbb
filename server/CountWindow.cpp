#include "server/CountWindow.h"

#include "services/Random.h"

namespace quorb::server {

namespace {
// Past this many remembered turns, those older than the window are forgotten (and when all are
// recent, all of them: the database still knows).
constexpr size_t kRemembered = 200000;
}  // namespace

bool CountWindow::applies(const Location& counter) {
    if (counter.area != Area::Tags || counter.container) return false;
    const auto& k = counter.keys;
    if (k.size() == 1)
        return k[0] == "counter" || k[0] == "registeredCounter" || k[0] == "clicksCounter";
    return k.size() == 3 && k[0] == "links" && (k[2] == "counter" || k[2] == "registeredCounter");
}

std::string CountWindow::visitorOf(const Caller& caller, const std::string& address) {
    return caller.signedIn() ? "u:" + caller.uid : "a:" + address;
}

std::string CountWindow::hashOf(const std::string& visitor) const {
    // Addresses are not kept in the clear.
    return services::sha256Hex(_salt + "\n" + visitor).substr(0, 32);
}

bool CountWindow::takenHere(const std::string& path, const std::string& visitorHash) {
    if (_window.count() <= 0) return false;
    const std::string key = path + "\n" + visitorHash;
    std::lock_guard lock(_mutex);
    auto it = _taken.find(key);
    return it != _taken.end() && Clock::now() - it->second < _window;
}

void CountWindow::remember(const std::string& path, const std::string& visitorHash) {
    if (_window.count() <= 0) return;
    const std::string key = path + "\n" + visitorHash;
    const auto now = Clock::now();
    std::lock_guard lock(_mutex);
    if (_taken.size() >= kRemembered) {
        std::erase_if(_taken, [&](const auto& t) { return now - t.second >= _window; });
        if (_taken.size() >= kRemembered) _taken.clear();
    }
    // A turn someone else took (through another server) is remembered from now: at worst it
    // ends a little later here than there.
    _taken[key] = now;
}

}  // namespace quorb::server
