#pragma once

#include <functional>
#include <mutex>
#include <tuple>
#include <type_traits>
#include <utility>

#include "engine/core/Director.h"
#include "engine/core/Ref.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Scheduler.h"

namespace quorb {

template <typename Signature>
class CallbackSlot;

// The pending callback of one kind of request: the newest caller's callable, optionally bound to
// the object that asked (a scene, dialog or widget).
//
// - set() replaces whatever the slot held, so only the newest caller of a kind is answered.
// - call() copies the callable under the lock and runs the copy with the lock released, so a
//   callable may make a new request of its own kind (replacing itself) while it runs.
// - With an owner, an answer that arrives after the owner was destroyed is dropped; a live owner
//   is kept alive (retained) while its callable runs, so the callable may remove it from the scene.
//
// set() with an owner and call() belong on the main thread (engine objects are main-thread
// objects); set() without an owner, reset(), callOrPost() and the queries are safe from any
// thread. An answer that arrives on a service thread goes through callOrPost(): an owner is only
// ever looked at on the main thread.
template <typename R, typename... Args>
class CallbackSlot<R(Args...)> {
public:
    using Function = std::function<R(Args...)>;

    CallbackSlot() = default;
    CallbackSlot(const CallbackSlot&) = delete;
    CallbackSlot& operator=(const CallbackSlot&) = delete;

    // A callable that nobody owns: answered for as long as no newer caller replaces it.
    void set(Function fn) {
        std::lock_guard lock(_mutex);
        _fn = std::move(fn);
        _owned = false;
        _owner.reset();
    }

    // A callable bound to `owner`: dropped once the owner is gone. A null owner means no owner.
    void set(engine::Ref* owner, Function fn) {
        std::lock_guard lock(_mutex);
        _fn = std::move(fn);
        _owned = owner != nullptr;
        _owner = engine::WeakRef<engine::Ref>(owner);
    }

    void reset() {
        std::lock_guard lock(_mutex);
        _fn = nullptr;
        _owned = false;
        _owner.reset();
    }

    // True when a callable is held (whether or not its owner still lives).
    explicit operator bool() const {
        std::lock_guard lock(_mutex);
        return static_cast<bool>(_fn);
    }

    // True when call() would run a callable now.
    bool isAnswerable() const {
        std::lock_guard lock(_mutex);
        return _fn && (!_owned || _owner.get() != nullptr);
    }

    // Runs the held callable with `args`. Returns false (and runs nothing) when the slot is empty
    // or its owner is gone. The callable stays in the slot after the call.
    bool call(Args... args) const {
        Function fn;
        engine::RefPtr<engine::Ref> keep;
        {
            std::lock_guard lock(_mutex);
            if (!_fn) return false;
            if (_owned) {
                engine::Ref* owner = _owner.get();
                if (!owner) return false;
                keep = owner;
            }
            fn = _fn;
        }
        fn(std::forward<Args>(args)...);
        return true;
    }

    // From any thread (a service's completion): a callable without an owner runs here and now, as
    // call() does; one with an owner is handed to the main thread, where call() checks the owner
    // and runs whatever the slot holds then (the newest caller). The slot must outlive the frame
    // that runs it (slots are statics or live with their service). Returns false when the slot
    // is empty.
    bool callOrPost(Args... args) {
        bool owned;
        {
            std::lock_guard lock(_mutex);
            if (!_fn) return false;
            owned = _owned;
        }
        if (!owned) return call(std::forward<Args>(args)...);
        engine::Director::getInstance()->getScheduler()->runOnMainThread(
            [this, saved = std::make_tuple(std::decay_t<Args>(args)...)]() mutable {
                std::apply([this](auto&... a) { call(a...); }, saved);
            });
        return true;
    }

private:
    mutable std::mutex _mutex;
    Function _fn;
    bool _owned = false;
    engine::WeakRef<engine::Ref> _owner;
};

}  // namespace quorb
