#include "server/Sweeper.h"

#include "server/Log.h"

#include <memory>

namespace quorb::server {

namespace {

constexpr const char* kSweepLock = "7322";
constexpr int kBatch = 5000;

// Runs a batched DELETE (its $1 is the cutoff, its LIMIT the batch) until a batch comes short.
int64_t deleteInBatches(pg::Connection& db, const std::string& sql, const std::string& cutoff) {
    int64_t total = 0;
    for (;;) {
        auto r = db.exec(sql, {cutoff, std::to_string(kBatch)});
        int64_t n = r.int64(0, 0);
        total += n;
        if (n < kBatch) return total;
    }
}

std::string hoursText(std::chrono::hours h) { return std::to_string(h.count()); }

}  // namespace

Swept Sweeper::sweep(pg::Connection& db, const SweepSettings& s) {
    Swept out;
    out.idempotencyKeys = deleteInBatches(
        db,
        "WITH d AS (DELETE FROM quorb_increment WHERE key IN (SELECT key FROM quorb_increment "
        "WHERE at < now() - $1::int * interval '1 hour' LIMIT $2::int) RETURNING 1) "
        "SELECT count(*) FROM d",
        hoursText(s.idempotency));
    if (s.analytics.count() > 0) {
        out.events = deleteInBatches(
            db,
            "WITH d AS (DELETE FROM quorb_event WHERE id IN (SELECT id FROM quorb_event WHERE "
            "received < now() - $1::int * interval '1 hour' LIMIT $2::int) RETURNING 1) "
            "SELECT count(*) FROM d",
            hoursText(s.analytics));
    }
    // A tag's pictures are tags/K.png and tags/K/...; one is kept while its tag exists, and a
    // while after it was written (a picture may be stored just before its new tag).
    out.pictures = deleteInBatches(
        db,
        "WITH d AS (DELETE FROM quorb_object WHERE path IN (SELECT o.path FROM quorb_object o "
        "WHERE o.path LIKE 'tags/%' AND o.updated_ms < (extract(epoch FROM now()) * 1000)::bigint "
        "- $1::bigint * 3600000 AND NOT EXISTS (SELECT 1 FROM quorb_record r WHERE r.path = "
        "'/tags/' || substring(o.path FROM '^tags/([^./]*)')) LIMIT $2::int) RETURNING 1) "
        "SELECT count(*) FROM d",
        hoursText(s.orphanPictures));
    out.refreshTokens = deleteInBatches(
        db,
        "WITH d AS (DELETE FROM quorb_refresh WHERE hash IN (SELECT hash FROM quorb_refresh "
        "WHERE expires < now() - $1::int * interval '1 hour' LIMIT $2::int) RETURNING 1) "
        "SELECT count(*) FROM d",
        "0");
    out.counted = deleteInBatches(
        db,
        "WITH d AS (DELETE FROM quorb_seen WHERE (counter, visitor) IN (SELECT counter, visitor "
        "FROM quorb_seen WHERE at < now() - $1::int * interval '1 second' LIMIT $2::int) "
        "RETURNING 1) SELECT count(*) FROM d",
        std::to_string(s.countWindow.count()));
    return out;
}

Sweeper::Sweeper(std::string conninfo, SweepSettings settings)
    : _conninfo(std::move(conninfo)), _settings(settings), _thread([this] { loop(); }) {}

Sweeper::~Sweeper() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_all();
    _thread.join();
}

void Sweeper::update(SweepSettings settings) {
    {
        std::lock_guard lock(_mutex);
        _settings = settings;
    }
    _wake.notify_all();
}

void Sweeper::loop() {
    pthread_setname_np(pthread_self(), "quorb-sweep");
    std::unique_ptr<pg::Connection> db;
    std::unique_lock lock(_mutex);
    for (;;) {
        // The first round comes one interval after the start: the start itself is busy enough.
        auto interval = _settings.interval;
        if (interval.count() == 0) {
            _wake.wait(lock, [&] { return _stopping || _settings.interval.count() != 0; });
        } else {
            _wake.wait_for(lock, interval,
                           [&] { return _stopping || _settings.interval != interval; });
        }
        if (_stopping) return;
        if (_settings.interval != interval) continue;  // changed by a reload: wait anew
        SweepSettings settings = _settings;
        lock.unlock();
        try {
            if (!db || !db->checkAlive()) db = std::make_unique<pg::Connection>(_conninfo);
            if (db->exec(std::string("SELECT pg_try_advisory_lock(") + kSweepLock + ")")
                    .text(0, 0) == "t") {
                Swept s;
                try {
                    s = sweep(*db, settings);
                } catch (...) {
                    db->exec(std::string("SELECT pg_advisory_unlock(") + kSweepLock + ")");
                    throw;
                }
                db->exec(std::string("SELECT pg_advisory_unlock(") + kSweepLock + ")");
                Log::write(Log::Level::Info,
                           "sweep: " + std::to_string(s.idempotencyKeys) + " idempotency keys, " +
                               std::to_string(s.events) + " analytics events, " +
                               std::to_string(s.pictures) + " orphaned pictures, " +
                               std::to_string(s.refreshTokens) + " expired refresh tokens, " +
                               std::to_string(s.counted) + " counted views and clicks");
            }
        } catch (const std::exception& e) {
            Log::write(Log::Level::Error, std::string("sweep: ") + e.what());
            db.reset();
        }
        lock.lock();
    }
}

}  // namespace quorb::server
