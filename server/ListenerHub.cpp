#include "server/ListenerHub.h"

#include "server/Metrics.h"

#include "server/Pg.h"
#include "server/Store.h"
#include "services/Json.h"

#include <malloc.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>

namespace quorb::server {

using backend::Variant;

namespace {
bool overlaps(const std::string& a, const std::string& b) {
    auto under = [](const std::string& inner, const std::string& outer) {
        return outer == "/" || inner == outer ||
               (inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
                inner[outer.size()] == '/');
    };
    return under(a, b) || under(b, a);
}
}  // namespace

std::string sseEvent(const std::string& event, const std::string& data) {
    return "event: " + event + "\ndata: " + data + "\n\n";
}

struct ListenerHub::Listener {
    std::shared_ptr<EventStream> stream;
    Caller caller;
    backend::QuerySpec query;
    std::string owner;  // whose watch it counts as
    std::string key;    // of its watched query
    bool told = false;  // has been sent a value
};

namespace {

// The listeners of one query read by one reader: read once for all of them. A stream that joins
// makes the value be read again before it is told anything: the value kept here may predate a
// write whose change has not been told yet (the joiner's own write, say).
struct Watched {
    Caller caller;
    backend::QuerySpec query;
    std::optional<Variant> value;  // what every member was told last
    bool stale = true;             // to be read again
    std::vector<std::shared_ptr<ListenerHub::Listener>> members;
};

// Tags and the catalogue read alike for every caller (administrators apart), so their watched
// queries are shared by all who ask; what else a caller reads depends on who they are.
std::string watchKey(const Caller& caller, const backend::QuerySpec& q) {
    Area area = locate(q.path).area;
    bool shared = area == Area::Tags || area == Area::Catalogue;
    return q.path + "\n" + q.orderByChild + "\n" +
           (q.equalTo ? services::dumpJson(*q.equalTo) : "") + "\n" + (shared ? "" : caller.uid) +
           (caller.admin ? "\na" : "\n");
}

std::string valueEvent(const Variant& value) {
    nlohmann::json body = {{"value", services::toJson(value)}};
    return sseEvent("value", body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace

ListenerHub::ListenerHub(std::string conninfo, std::chrono::milliseconds keepAlive,
                         size_t watchesPerCaller)
    : conninfo_(std::move(conninfo)), keepAlive_(keepAlive), _watchesPerCaller(watchesPerCaller) {
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    thread_ = std::thread([this] { loop(); });
}

ListenerHub::~ListenerHub() {
    stop();
    ::close(wakeFd_);
}

void ListenerHub::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake();
    if (thread_.joinable()) thread_.join();
}

void ListenerHub::wake() {
    uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wakeFd_, &one, sizeof one);
}

bool ListenerHub::add(std::shared_ptr<EventStream> stream, Caller caller, backend::QuerySpec query,
                      const std::string& owner) {
    auto l = std::make_shared<Listener>();
    l->stream = std::move(stream);
    l->caller = std::move(caller);
    l->query = std::move(query);
    l->owner = owner;
    l->key = watchKey(l->caller, l->query);
    {
        std::lock_guard lock(mutex_);
        if (stopping_) {
            l->stream->close();
            return true;
        }
        auto& mine = _watchesByOwner[owner];
        if (_watchesPerCaller > 0 && !mine.count(l->key) && mine.size() >= _watchesPerCaller) {
            return false;
        }
        ++mine[l->key];
        ++_paths[l->query.path];
        added_.push_back(std::move(l));
    }
    wake();
    return true;
}

void ListenerHub::forget(const Listener& l) {
    if (auto path = _paths.find(l.query.path); path != _paths.end() && --path->second == 0) {
        _paths.erase(path);
    }
    auto owner = _watchesByOwner.find(l.owner);
    if (owner == _watchesByOwner.end()) return;
    auto key = owner->second.find(l.key);
    if (key != owner->second.end() && --key->second == 0) owner->second.erase(key);
    if (owner->second.empty()) _watchesByOwner.erase(owner);
}

size_t ListenerHub::watched() {
    std::lock_guard lock(mutex_);
    return _watched;
}

void ListenerHub::changed(const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    {
        std::lock_guard lock(mutex_);
        // A change nobody listens to goes no further: most writes (every view counted, say) are
        // of tags that no stream watches, and waking the listener thread for each costs the
        // writer a system call and a thread switch. A stream added after this reads the value
        // afresh when it joins, so it misses nothing.
        if (std::none_of(paths.begin(), paths.end(),
                         [&](const std::string& p) { return isWatched(p); })) {
            return;
        }
        changed_.insert(changed_.end(), paths.begin(), paths.end());
    }
    wake();
}

bool ListenerHub::isWatched(const std::string& path) const {
    // A query on the path, on a node above it, or on one below it.
    if (path == "/") return !_paths.empty();
    if (_paths.count("/")) return true;
    for (size_t end = path.size(); end != std::string::npos && end > 0;
         end = path.rfind('/', end - 1)) {
        if (_paths.count(path.substr(0, end))) return true;
    }
    auto below = _paths.lower_bound(path + "/");
    return below != _paths.end() && below->first.compare(0, path.size() + 1, path + "/") == 0;
}

size_t ListenerHub::size() {
    std::lock_guard lock(mutex_);
    return count_;
}

size_t ListenerHub::reconnections() {
    std::lock_guard lock(mutex_);
    return reconnections_;
}

void ListenerHub::loop() {
    pthread_setname_np(pthread_self(), "quorb-listen");
    using Clock = std::chrono::steady_clock;
    std::unique_ptr<pg::Connection> db;
    std::map<std::string, Watched> watched;
    auto lastKeepAlive = Clock::now();
    auto lastTrim = Clock::time_point{};
    bool trimDue = false;
    auto nextConnect = Clock::now();
    auto nextRetry = Clock::time_point::max();
    auto backoff = std::chrono::milliseconds(50);
    bool everConnected = false;
    // One connection to the primary that LISTENs; when it breaks (the primary stopped or failed
    // over) the streams stay open, and once it is back every watched value is read again, since
    // the changes told meanwhile were lost with the connection.
    auto connect = [&] {
        try {
            db = std::make_unique<pg::Connection>(conninfo_);
            db->exec("SET application_name = 'quorb-listen'");
            db->exec("LISTEN quorb_change");
            backoff = std::chrono::milliseconds(50);
            for (auto& [key, w] : watched) w.stale = true;
            if (everConnected) {
                std::lock_guard lock(mutex_);
                ++reconnections_;
            }
            everConnected = true;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "quorb-server: listener connection: %s\n", e.what());
            db.reset();
            nextConnect = Clock::now() + backoff;
            backoff = std::min<std::chrono::milliseconds>(backoff * 2, std::chrono::seconds(1));
        }
    };
    // Reads each stale watched value once and tells its members what changed.
    auto evaluate = [&] {
        nextRetry = Clock::time_point::max();
        for (auto it = watched.begin(); it != watched.end();) {
            Watched& w = it->second;
            if (!w.stale) {
                ++it;
                continue;
            }
            if (!db) {
                ++it;
                continue;
            }
            ReadResult r;
            auto began = Clock::now();
            try {
                r = Store::read(*db, w.caller, w.query);
            } catch (const std::exception& e) {
                r.outcome = Outcome::fail(503, e.what());
            }
            if (r.outcome.status == 503) {
                // Tried again soon, or after the reconnection when the connection broke.
                if (db->isBroken()) db.reset();
                nextRetry = Clock::now() + std::chrono::milliseconds(200);
                ++it;
                continue;
            }
            w.stale = false;
            if (!r.outcome.ok()) {
                nlohmann::json body = {{"code", r.outcome.code}, {"error", r.outcome.message}};
                for (auto& l : w.members) {
                    l->stream->send(sseEvent("cancel", body.dump()));
                    l->stream->close();
                }
                {
                    std::lock_guard lock(mutex_);
                    for (auto& l : w.members) forget(*l);
                }
                it = watched.erase(it);
                continue;
            }
            const bool changed = !w.value || *w.value != r.value;
            if (changed) w.value = std::move(r.value);
            auto event = std::make_shared<const std::string>(valueEvent(*w.value));
            for (auto& l : w.members) {
                if (changed || !l->told) l->stream->send(event);
                l->told = true;
            }
            if (changed) {
                Metrics::instance().fanOut(
                    std::chrono::duration<double>(Clock::now() - began).count(), w.members.size());
            }
            ++it;
        }
    };
    while (true) {
        auto now = Clock::now();
        if (!db && now >= nextConnect) connect();
        now = Clock::now();
        auto wake = std::min({lastKeepAlive + keepAlive_, db ? nextRetry : nextConnect,
                              now + std::chrono::seconds(1)});
        int timeout = static_cast<int>(std::max<int64_t>(
            0, std::chrono::duration_cast<std::chrono::milliseconds>(wake - now).count()));
        pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {db ? PQsocket(db->raw()) : -1, POLLIN, 0}};
        ::poll(fds, db ? 2 : 1, timeout);
        uint64_t drained;
        [[maybe_unused]] auto n = ::read(wakeFd_, &drained, sizeof drained);

        std::vector<std::shared_ptr<Listener>> added;
        std::vector<std::string> paths;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) break;
            added.swap(added_);
            paths.swap(changed_);
        }
        if (db) {
            if (PQconsumeInput(db->raw()) == 0 || db->isBroken()) {
                std::fprintf(stderr, "quorb-server: the listener connection broke: %s",
                             PQerrorMessage(db->raw()));
                db.reset();
                nextConnect = Clock::now();
            } else {
                while (PGnotify* note = PQnotifies(db->raw())) {
                    paths.emplace_back(note->extra);
                    PQfreemem(note);
                }
            }
        }
        for (auto& l : added) {
            Watched& w = watched[l->key];
            if (w.members.empty() && !w.value) {
                w.caller = l->caller;
                w.query = l->query;
            }
            w.members.push_back(l);
            w.stale = true;
        }
        for (auto& [key, w] : watched) {
            if (w.stale) continue;
            for (const auto& p : paths) {
                if (overlaps(p, w.query.path)) {
                    w.stale = true;
                    break;
                }
            }
        }
        evaluate();
        if (Clock::now() - lastKeepAlive >= keepAlive_) {
            lastKeepAlive = Clock::now();
            for (auto& [key, w] : watched) {
                static const auto keepAlive =
                    std::make_shared<const std::string>(": keep-alive\n\n");
                for (auto& l : w.members) l->stream->send(keepAlive);
            }
        }
        size_t count = 0;
        std::vector<std::shared_ptr<Listener>> gone;
        for (auto it = watched.begin(); it != watched.end();) {
            std::erase_if(it->second.members, [&](const auto& l) {
                if (l->stream->isOpen()) return false;
                gone.push_back(l);
                return true;
            });
            count += it->second.members.size();
            it = it->second.members.empty() ? watched.erase(it) : std::next(it);
        }
        {
            std::lock_guard lock(mutex_);
            for (auto& l : gone) forget(*l);
            count_ = count;
            _watched = watched.size();
        }
        // What the streams that ended held goes back to the system, not only to the heap (at
        // most once a second).
        trimDue = trimDue || !gone.empty();
        if (trimDue && Clock::now() - lastTrim >= std::chrono::seconds(1)) {
            gone.clear();
            trimDue = false;
            lastTrim = Clock::now();
            malloc_trim(0);
        }
    }
    std::vector<std::shared_ptr<Listener>> all;
    {
        std::lock_guard lock(mutex_);
        all.swap(added_);
    }
    for (auto& [key, w] : watched) all.insert(all.end(), w.members.begin(), w.members.end());
    for (auto& l : all) l->stream->close();
    auto deadline = Clock::now() + std::chrono::seconds(2);
    for (auto& l : all) {
        while (!l->stream->isFinished() && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
}

}  // namespace quorb::server
