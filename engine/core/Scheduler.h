#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/core/RefPtr.h"

namespace engine {

using UpdateFunction = std::function<void(float dt)>;

// Per-frame updates, timers and the main-thread queue.
//
// Everything but runOnMainThread is main-thread only. Targets are opaque pointers (usually the
// node); a node unschedules everything of its own when it is destroyed. When an entry is given an
// `owner`, the owner is retained for the duration of each call so that a callback may remove (and
// release) its own node safely.
//
// Order inside Scheduler::update(dt): per-frame updates by ascending priority (equal priorities in
// scheduling order), then timers in scheduling order. Work scheduled during update starts on the
// next frame; work unscheduled during update does not run again.
class Scheduler {
public:
    static constexpr unsigned kForever = 0;

    Scheduler();
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // --- per-frame updates: one per target; scheduling again replaces it ---
    void scheduleUpdate(const void* target, int priority, UpdateFunction fn, bool paused = false,
                        Ref* owner = nullptr);
    void unscheduleUpdate(const void* target);
    bool isUpdateScheduled(const void* target) const;

    // --- timers, by key per target; scheduling an existing key replaces it ---
    // Calls fn every `interval` seconds (0: every frame), `times` times in all (kForever: until
    // unscheduled). The first call comes after `delay` when delay > 0, else after one interval.
    // fn receives the time since its previous call (or since it was scheduled).
    void schedule(const void* target, const std::string& key, UpdateFunction fn, float interval,
                  unsigned times = kForever, float delay = 0.0f, bool paused = false,
                  Ref* owner = nullptr);
    // Calls fn once, `delay` seconds from now.
    void scheduleOnce(const void* target, const std::string& key, UpdateFunction fn, float delay,
                      bool paused = false, Ref* owner = nullptr);
    void unschedule(const void* target, const std::string& key);
    bool isScheduled(const void* target, const std::string& key) const;

    // Removes the per-frame update and every timer of the target.
    void unscheduleAllForTarget(const void* target);
    void unscheduleAll();

    // Paused targets keep their entries but get no calls (and no time) until resumed.
    void pauseTarget(const void* target);
    void resumeTarget(const void* target);
    bool isTargetPaused(const void* target) const;

    // Speed of time for updates and timers (1 = real time).
    void setTimeScale(float scale) { _timeScale = scale; }
    float getTimeScale() const { return _timeScale; }

    // Runs one frame's updates and timers.
    void update(double dt);

    // --- the main-thread queue ---
    // Callable from any thread: fn runs on the main thread at the start of the next frame, in the
    // order posted. Typical use from a service thread:
    //     engine::Director::getInstance()->getScheduler()->runOnMainThread([=] { ... });
    // Work posted while the queue is being drained runs in the frame after.
    void runOnMainThread(std::function<void()> fn);
    // The same, for work on one object: dropped when the object is gone by the time it would run,
    // and the object is kept alive while it runs. Make the WeakRef on the main thread (for example
    // when the request is sent); copying it to another thread is fine.
    template <typename T>
    void runOnMainThread(WeakRef<T> target, std::function<void(T*)> fn) {
        runOnMainThread([target = std::move(target), fn = std::move(fn)] {
            if (T* object = target.get()) {
                RefPtr<T> keep(object);
                fn(object);
            }
        });
    }
    // Runs what was posted so far (the Director calls this at the start of every frame).
    void drainMainThreadQueue();
    size_t pendingMainThreadWork() const;
    // Drops queued work without running it.
    void clearMainThreadQueue();

    // The thread that called the constructor (or the last setMainThread) is the main thread.
    bool isMainThread() const { return std::this_thread::get_id() == _mainThread; }
    void setMainThread(std::thread::id id) { _mainThread = id; }

private:
    struct UpdateEntry;
    struct TimerEntry;

    void removeDeadEntries();

    std::vector<std::unique_ptr<UpdateEntry>> _updates;  // sorted by priority, then age
    std::vector<std::unique_ptr<TimerEntry>> _timers;    // in scheduling order
    std::vector<std::unique_ptr<UpdateEntry>> _pendingUpdates;
    std::vector<std::unique_ptr<TimerEntry>> _pendingTimers;
    std::unordered_map<const void*, int> _paused;  // paused targets
    bool _updating = false;
    bool _hasDead = false;
    uint64_t _sequence = 0;
    float _timeScale = 1.0f;

    mutable std::mutex _queueMutex;
    std::vector<std::function<void()>> _queue;
    std::thread::id _mainThread;
};

}  // namespace engine
