#include "server/ListenerHub.h"

#include "server/Pg.h"
#include "server/Store.h"
#include "services/Json.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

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
    std::optional<Variant> last;
};

ListenerHub::ListenerHub(std::string conninfo, std::chrono::milliseconds keepAlive)
    : conninfo_(std::move(conninfo)), keepAlive_(keepAlive) {
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    thread_ = std::thread([this] { loop(); });
}

ListenerHub::~ListenerHub() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake();
    thread_.join();
    ::close(wakeFd_);
}

void ListenerHub::wake() {
    uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wakeFd_, &one, sizeof one);
}

void ListenerHub::add(std::shared_ptr<EventStream> stream, Caller caller,
                      backend::QuerySpec query) {
    auto l = std::make_shared<Listener>();
    l->stream = std::move(stream);
    l->caller = std::move(caller);
    l->query = std::move(query);
    {
        std::lock_guard lock(mutex_);
        added_.push_back(std::move(l));
    }
    wake();
}

void ListenerHub::changed(const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    {
        std::lock_guard lock(mutex_);
        changed_.insert(changed_.end(), paths.begin(), paths.end());
    }
    wake();
}

size_t ListenerHub::size() {
    std::lock_guard lock(mutex_);
    return count_;
}

void ListenerHub::loop() {
    pthread_setname_np(pthread_self(), "quorb-listen");
    std::unique_ptr<pg::Connection> db;
    std::vector<std::shared_ptr<Listener>> listeners;
    auto lastKeepAlive = std::chrono::steady_clock::now();
    auto connect = [&] {
        try {
            db = std::make_unique<pg::Connection>(conninfo_);
            db->exec("LISTEN quorb_change");
        } catch (const std::exception& e) {
            std::fprintf(stderr, "quorb-server: listener connection: %s\n", e.what());
            db.reset();
        }
    };
    connect();
    // Evaluates the listeners given, once per distinct (query, reader), and sends what changed.
    auto evaluate = [&](std::vector<std::shared_ptr<Listener>>& which) {
        if (!db || db->isBroken()) connect();
        if (!db) return;
        std::map<std::string, ReadResult> results;
        for (auto& l : which) {
            std::string group = l->query.path + "\n" + l->query.orderByChild + "\n" +
                                (l->query.equalTo ? services::dumpJson(*l->query.equalTo) : "") +
                                "\n" + l->caller.uid + (l->caller.admin ? "\na" : "\n");
            auto it = results.find(group);
            if (it == results.end()) {
                ReadResult r;
                try {
                    r = Store::read(*db, l->caller, l->query);
                } catch (const std::exception& e) {
                    r.outcome = Outcome::fail(503, e.what());
                }
                it = results.emplace(group, std::move(r)).first;
            }
            const ReadResult& r = it->second;
            if (r.outcome.status == 503) continue;  // looked at again at the next change
            if (!r.outcome.ok()) {
                nlohmann::json body = {{"code", r.outcome.code}, {"error", r.outcome.message}};
                l->stream->send(sseEvent("cancel", body.dump()));
                l->stream->close();
                continue;
            }
            if (l->last && *l->last == r.value) continue;
            l->last = r.value;
            nlohmann::json body = {{"value", services::toJson(r.value)}};
            l->stream->send(sseEvent(
                "value", body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
        }
    };
    while (true) {
        auto now = std::chrono::steady_clock::now();
        auto wait = keepAlive_ - (now - lastKeepAlive);
        int timeout = static_cast<int>(std::max<int64_t>(
            0, std::chrono::duration_cast<std::chrono::milliseconds>(wait).count()));
        pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {db ? PQsocket(db->raw()) : -1, POLLIN, 0}};
        ::poll(fds, db ? 2 : 1, db ? timeout : std::min(timeout, 1000));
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
            PQconsumeInput(db->raw());
            while (PGnotify* note = PQnotifies(db->raw())) {
                paths.emplace_back(note->extra);
                PQfreemem(note);
            }
        }
        evaluate(added);
        listeners.insert(listeners.end(), added.begin(), added.end());
        if (!paths.empty()) {
            std::vector<std::shared_ptr<Listener>> touched;
            for (auto& l : listeners) {
                for (const auto& p : paths) {
                    if (overlaps(p, l->query.path)) {
                        touched.push_back(l);
                        break;
                    }
                }
            }
            evaluate(touched);
        }
        if (std::chrono::steady_clock::now() - lastKeepAlive >= keepAlive_) {
            lastKeepAlive = std::chrono::steady_clock::now();
            for (auto& l : listeners) l->stream->send(": keep-alive\n\n");
        }
        std::erase_if(listeners, [](const auto& l) { return !l->stream->isOpen(); });
        std::lock_guard lock(mutex_);
        count_ = listeners.size();
    }
    for (auto& l : listeners) l->stream->close();
}

}  // namespace quorb::server
