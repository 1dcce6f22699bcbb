/*
 * Runs per-frame callbacks and timers, and carries work from other threads to the main thread.
 * update() walks the sorted update list, then the timers, with _updating set; meanwhile new
 * entries collect in pending lists and unscheduled ones are just marked dead. After the pass,
 * pending entries are merged and dead ones erased, so the lists keep their size and a running
 * callback's entry stays in memory. The posted-work queue is separate: it has its own mutex and is
 * run by drainMainThreadQueue(), not by update().
 */
#include "engine/core/Scheduler.h"

#include <algorithm>

#include "engine/core/Ref.h"

namespace engine {

namespace {
// Times are compared with this slack so that twelve frames of 1/60 s make exactly 0.2 s.
constexpr double kTimeEpsilon = 1e-6;
// A timer that fell far behind (a long stall) catches up at most this many calls per frame.
constexpr int kMaxCatchUp = 64;

// Retains an optional owner for the duration of one call.
class KeepAlive {
public:
    // The owner's count cannot reach zero inside the call; a node that removes itself is freed at
    // the earliest when this goes out of scope.
    explicit KeepAlive(Ref* r) : _r(r) {
        if (_r) _r->retain();
    }
    ~KeepAlive() {
        if (_r) _r->release();
    }
    KeepAlive(const KeepAlive&) = delete;
    KeepAlive& operator=(const KeepAlive&) = delete;

private:
    Ref* _r;
};
}  // namespace

struct Scheduler::UpdateEntry {
    const void* target;
    int priority;
    uint64_t sequence;
    UpdateFunction fn;
    Ref* owner;
    bool dead = false;
};

struct Scheduler::TimerEntry {
    const void* target;
    std::string key;
    UpdateFunction fn;
    double interval;
    double firstDue;
    unsigned left;  // 0: forever
    Ref* owner;
    double elapsed = 0.0;
    bool first = true;
    bool dead = false;
};

Scheduler::Scheduler() : _mainThread(std::this_thread::get_id()) {}

Scheduler::~Scheduler() = default;

void Scheduler::scheduleUpdate(const void* target, int priority, UpdateFunction fn, bool paused,
                               Ref* owner) {
    unscheduleUpdate(target);
    auto entry = std::make_unique<UpdateEntry>(
        UpdateEntry{target, priority, _sequence++, std::move(fn), owner});
    // Pausing covers the whole target, so its other entries stop too; passing false does not
    // resume a target already paused.
    if (paused) pauseTarget(target);
    if (_updating) {
        _pendingUpdates.push_back(std::move(entry));
        return;
    }
    // Lands after entries of equal priority: adding 0 to priorities 0, 0, 5 gives index 2, which
    // keeps scheduling order among equals.
    auto pos =
        std::upper_bound(_updates.begin(), _updates.end(), entry,
                         [](const auto& a, const auto& b) { return a->priority < b->priority; });
    _updates.insert(pos, std::move(entry));
}

void Scheduler::unscheduleUpdate(const void* target) {
    for (auto* list : {&_updates, &_pendingUpdates}) {
        for (auto& e : *list) {
            if (e->target == target && !e->dead) {
                e->dead = true;
                _hasDead = true;
            }
        }
    }
    // Erasing mid-pass would destroy the function being run and shift the indices in update(),
    // which does its own cleanup at the end.
    if (!_updating) removeDeadEntries();
}

bool Scheduler::isUpdateScheduled(const void* target) const {
    for (const auto* list : {&_updates, &_pendingUpdates})
        for (const auto& e : *list)
            if (e->target == target && !e->dead) return true;
    return false;
}

void Scheduler::schedule(const void* target, const std::string& key, UpdateFunction fn,
                         float interval, unsigned times, float delay, bool paused, Ref* owner) {
    unschedule(target, key);
    double iv = std::max(0.0f, interval);
    // With interval 0.5 and delay 2 the calls are due at 2, 2.5 and 3 seconds; with delay 0, at
    // 0.5, 1 and 1.5.
    auto entry = std::make_unique<TimerEntry>(TimerEntry{
        target, key, std::move(fn), iv, delay > 0.0f ? double(delay) : iv, times, owner});
    if (paused) pauseTarget(target);
    if (_updating)
        _pendingTimers.push_back(std::move(entry));
    else
        _timers.push_back(std::move(entry));
}

void Scheduler::scheduleOnce(const void* target, const std::string& key, UpdateFunction fn,
                             float delay, bool paused, Ref* owner) {
    schedule(target, key, std::move(fn), 0.0f, 1, 0.0f, paused, owner);
    // A one-shot call waits `delay`; with no delay it runs on the next update.
    auto& list = _updating ? _pendingTimers : _timers;
    // schedule() has just appended the entry, so it is the last one. Its firstDue of 0 is replaced
    // here, and a negative delay counts as 0.
    list.back()->firstDue = std::max(0.0f, delay);
}

void Scheduler::unschedule(const void* target, const std::string& key) {
    for (auto* list : {&_timers, &_pendingTimers}) {
        for (auto& e : *list) {
            if (e->target == target && !e->dead && e->key == key) {
                e->dead = true;
                _hasDead = true;
            }
        }
    }
    if (!_updating) removeDeadEntries();
}

bool Scheduler::isScheduled(const void* target, const std::string& key) const {
    for (const auto* list : {&_timers, &_pendingTimers})
        for (const auto& e : *list)
            if (e->target == target && !e->dead && e->key == key) return true;
    return false;
}

void Scheduler::unscheduleAllForTarget(const void* target) {
    for (auto* list : {&_updates, &_pendingUpdates})
        for (auto& e : *list)
            if (e->target == target) e->dead = _hasDead = true;
    for (auto* list : {&_timers, &_pendingTimers})
        for (auto& e : *list)
            if (e->target == target) e->dead = _hasDead = true;
    // The pause mark goes as well, so a later target at the same address does not start out
    // paused.
    _paused.erase(target);
    if (!_updating) removeDeadEntries();
}

void Scheduler::unscheduleAll() {
    for (auto* list : {&_updates, &_pendingUpdates})
        for (auto& e : *list) e->dead = _hasDead = true;
    for (auto* list : {&_timers, &_pendingTimers})
        for (auto& e : *list) e->dead = _hasDead = true;
    _paused.clear();
    if (!_updating) removeDeadEntries();
}

void Scheduler::pauseTarget(const void* target) { _paused[target] = 1; }

void Scheduler::resumeTarget(const void* target) { _paused.erase(target); }

bool Scheduler::isTargetPaused(const void* target) const { return _paused.count(target) != 0; }

void Scheduler::update(double frameDt) {
    const double dt = frameDt * _timeScale;
    _updating = true;
    const bool anyPaused = !_paused.empty();

    // Index loops: entries appended during the pass go to the pending lists, so the vectors do not
    // change size here.
    for (size_t i = 0; i < _updates.size(); ++i) {
        UpdateEntry* e = _updates[i].get();
        if (e->dead || (anyPaused && _paused.count(e->target))) continue;
        KeepAlive keep(e->owner);
        e->fn(float(dt));
    }

    for (size_t i = 0; i < _timers.size(); ++i) {
        TimerEntry* t = _timers[i].get();
        if (t->dead || (!_paused.empty() && _paused.count(t->target))) continue;
        // Reached after the pause check, so a paused timer gathers no time.
        t->elapsed += dt;
        // One long frame can owe several calls: from zero elapsed, interval 0.1 and a step of 0.25
        // give two calls of 0.1 and carry about 0.05 over. Past the cap, the remaining time stays
        // in elapsed for later frames.
        for (int n = 0; n < kMaxCatchUp && !t->dead; ++n) {
            double due = t->first ? t->firstDue : t->interval;
            if (t->elapsed + kTimeEpsilon < due) break;
            double passed = due > 0.0 ? due : t->elapsed;
            // Subtracting instead of zeroing keeps the remainder, so late frames do not make the
            // timer drift. The slack can leave this slightly below zero.
            t->elapsed = due > 0.0 ? t->elapsed - due : 0.0;
            t->first = false;
            bool last = t->left == 1;
            if (t->left > 1) --t->left;
            // Marked before the call, so isScheduled() is already false inside the last callback
            // and rescheduling the key there makes a fresh entry.
            if (last) t->dead = _hasDead = true;
            {
                KeepAlive keep(t->owner);
                // Copy: the callback may replace its own entry (scheduling the same key again).
                UpdateFunction fn = t->fn;
                fn(float(passed));
            }
            if (due <= 0.0) break;  // every-frame timers run once per frame
        }
    }

    _updating = false;
    for (auto& e : _pendingUpdates) {
        if (e->dead) continue;
        // Same placement as in scheduleUpdate(): a pending entry goes behind equal priorities, in
        // the order it was scheduled.
        auto pos = std::upper_bound(
            _updates.begin(), _updates.end(), e,
            [](const auto& a, const auto& b) { return a->priority < b->priority; });
        _updates.insert(pos, std::move(e));
    }
    _pendingUpdates.clear();
    for (auto& t : _pendingTimers)
        if (!t->dead) _timers.push_back(std::move(t));
    _pendingTimers.clear();
    removeDeadEntries();
}

void Scheduler::removeDeadEntries() {
    if (!_hasDead) return;
    auto deadU = [](const std::unique_ptr<UpdateEntry>& e) { return e->dead; };
    auto deadT = [](const std::unique_ptr<TimerEntry>& e) { return e->dead; };
    _updates.erase(std::remove_if(_updates.begin(), _updates.end(), deadU), _updates.end());
    _pendingUpdates.erase(std::remove_if(_pendingUpdates.begin(), _pendingUpdates.end(), deadU),
                          _pendingUpdates.end());
    _timers.erase(std::remove_if(_timers.begin(), _timers.end(), deadT), _timers.end());
    _pendingTimers.erase(std::remove_if(_pendingTimers.begin(), _pendingTimers.end(), deadT),
                         _pendingTimers.end());
    _hasDead = false;
}

void Scheduler::runOnMainThread(std::function<void()> fn) {
    // An empty function would throw when the queue is drained, so it is dropped here.
    if (!fn) return;
    std::lock_guard<std::mutex> lock(_queueMutex);
    _queue.push_back(std::move(fn));
}

void Scheduler::drainMainThreadQueue() {
    std::vector<std::function<void()>> work;
    {
        // The lock covers just the swap. Callbacks then run unlocked, so they can post more work
        // without deadlocking; it goes into the emptied _queue and waits for the next drain.
        std::lock_guard<std::mutex> lock(_queueMutex);
        work.swap(_queue);
    }
    for (auto& fn : work) fn();
}

size_t Scheduler::pendingMainThreadWork() const {
    std::lock_guard<std::mutex> lock(_queueMutex);
    return _queue.size();
}

void Scheduler::clearMainThreadQueue() {
    std::vector<std::function<void()>> work;
    {
        std::lock_guard<std::mutex> lock(_queueMutex);
        work.swap(_queue);
    }
    // Destroyed outside the lock: captured objects may post again from their destructors.
}

}  // namespace engine
