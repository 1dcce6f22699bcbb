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

bool CountWindow::claim(pg::Connection& db, const std::string& path, const std::string& visitor) {
    if (_window.count() <= 0) return true;
    const std::string who = hashOf(visitor);
    const std::string key = path + "\n" + who;
    const auto now = Clock::now();
    {
        std::lock_guard lock(_mutex);
        auto it = _taken.find(key);
        if (it != _taken.end() && now - it->second < _window) return false;
    }
    auto rows = db.exec(
        "INSERT INTO quorb_seen(counter, visitor, at) VALUES ($1, $2, now()) "
        "ON CONFLICT (counter, visitor) DO UPDATE SET at = now() "
        "WHERE quorb_seen.at <= now() - make_interval(secs => $3::int) RETURNING 1",
        {path, who, std::to_string(_window.count())});
    const bool counted = rows.rows() == 1;
    std::lock_guard lock(_mutex);
    if (_taken.size() >= kRemembered) {
        std::erase_if(_taken, [&](const auto& t) { return now - t.second >= _window; });
        if (_taken.size() >= kRemembered) _taken.clear();
    }
    // A turn someone else took (through another server) is remembered from now: at worst it
    // ends a little later here than there.
    _taken[key] = now;
    return counted;
}

void CountWindow::release(pg::Connection& db, const std::string& path, const std::string& visitor) {
    if (_window.count() <= 0) return;
    const std::string who = hashOf(visitor);
    {
        std::lock_guard lock(_mutex);
        _taken.erase(path + "\n" + who);
    }
    db.exec("DELETE FROM quorb_seen WHERE counter = $1 AND visitor = $2", {path, who});
}

}  // namespace quorb::server
