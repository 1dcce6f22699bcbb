#pragma once

#include "backend/contract/ErrorCode.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace quorb::backend {

// Where completion callbacks run: a service thread, never the thread that started the operation.
class Executor {
public:
    virtual ~Executor() = default;
    virtual void post(std::function<void()> task) = 0;
};

enum class FutureStatus { Complete, Pending, Invalid };

template <typename T>
class Future;
template <typename T>
class Promise;

namespace detail {

template <typename T>
using FutureStorage = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template <typename T>
struct FutureState {
    std::mutex mutex;
    std::condition_variable changed;
    FutureStatus status = FutureStatus::Pending;
    int error = 0;
    std::string message;
    std::unique_ptr<FutureStorage<T>> result;
    std::vector<std::function<void(const Future<T>&)>> callbacks;
    std::weak_ptr<Executor> executor;
    bool hasExecutor = false;
};

}  // namespace detail

// The pending result of an asynchronous operation. A default-made future is Invalid and never
// completes. A completed future never changes again, so `result()` may be kept and read from any
// thread. The frame loop polls `status()`; callers that wait for a result register a completion
// callback, which runs on a service thread (also when the future completed before registration).
template <typename T>
class Future {
public:
    using CompletionFunction = void (*)(const Future<T>& result, void* userData);

    Future() = default;

    FutureStatus status() const {
        if (!state_) return FutureStatus::Invalid;
        std::lock_guard lock(state_->mutex);
        return state_->status;
    }
    bool isPending() const { return status() == FutureStatus::Pending; }
    bool isComplete() const { return status() == FutureStatus::Complete; }

    // 0 while pending, when invalid, or on success; an ErrorCode value otherwise.
    int error() const {
        if (!state_) return 0;
        std::lock_guard lock(state_->mutex);
        return state_->status == FutureStatus::Complete ? state_->error : 0;
    }
    std::string errorMessage() const {
        if (!state_) return {};
        std::lock_guard lock(state_->mutex);
        return state_->message;
    }

    // The result of a completed, successful operation; null otherwise.
    template <typename U = T>
    requires(!std::is_void_v<U>) const U* result() const {
        if (!state_) return nullptr;
        std::lock_guard lock(state_->mutex);
        if (state_->status != FutureStatus::Complete || state_->error != 0) return nullptr;
        return state_->result.get();
    }

    // Blocks until complete or until the timeout; true when complete. For tools and tests: the app
    // itself polls or registers a callback.
    bool wait(std::chrono::milliseconds timeout = std::chrono::milliseconds(10000)) const {
        if (!state_) return false;
        std::unique_lock lock(state_->mutex);
        return state_->changed.wait_for(lock, timeout,
                                        [&] { return state_->status == FutureStatus::Complete; });
    }

    // The service executor its completion callbacks run on (null when it has none or it is gone):
    // a promise that chains on this future takes it, so that its own callbacks run there too.
    std::shared_ptr<Executor> executor() const {
        if (!state_) return nullptr;
        return state_->executor.lock();
    }

    // Calls `fn(future, userData)` once the operation has completed, on a service thread.
    void onCompletion(CompletionFunction fn, void* userData) const {
        if (!fn) return;
        onCompletion([fn, userData](const Future<T>& f) { fn(f, userData); });
    }
    void onCompletion(std::function<void(const Future<T>&)> fn) const {
        if (!state_ || !fn) return;
        {
            std::lock_guard lock(state_->mutex);
            if (state_->status == FutureStatus::Pending) {
                state_->callbacks.push_back(std::move(fn));
                return;
            }
        }
        dispatch(state_, std::move(fn));
    }

private:
    friend class Promise<T>;
    explicit Future(std::shared_ptr<detail::FutureState<T>> state) : state_(std::move(state)) {}

    static void dispatch(const std::shared_ptr<detail::FutureState<T>>& state,
                         std::function<void(const Future<T>&)> fn) {
        Future<T> self(state);
        if (state->hasExecutor) {
            // NOTE: when the services have shut down, their executor is gone and the callback is
            // dropped: nobody is left to run it on a service thread.
            if (auto executor = state->executor.lock()) {
                executor->post([self, fn = std::move(fn)] { fn(self); });
            }
            return;
        }
        std::thread([self, fn = std::move(fn)] { fn(self); }).detach();
    }

    std::shared_ptr<detail::FutureState<T>> state_;
};

// The producing side of a Future, held by a service.
template <typename T>
class Promise {
public:
    explicit Promise(const std::shared_ptr<Executor>& executor = nullptr)
        : state_(std::make_shared<detail::FutureState<T>>()) {
        state_->executor = executor;
        state_->hasExecutor = executor != nullptr;
    }

    Future<T> future() const { return Future<T>(state_); }

    template <typename... Args>
    void complete(Args&&... args) {
        finish(0, {}, std::make_unique<detail::FutureStorage<T>>(std::forward<Args>(args)...));
    }
    void fail(ErrorCode code, std::string message) { fail(toInt(code), std::move(message)); }
    void fail(int code, std::string message) { finish(code, std::move(message), nullptr); }

private:
    void finish(int code, std::string message, std::unique_ptr<detail::FutureStorage<T>> value) {
        std::vector<std::function<void(const Future<T>&)>> callbacks;
        {
            std::lock_guard lock(state_->mutex);
            if (state_->status != FutureStatus::Pending) return;
            state_->status = FutureStatus::Complete;
            state_->error = code;
            state_->message = std::move(message);
            state_->result = std::move(value);
            callbacks.swap(state_->callbacks);
        }
        state_->changed.notify_all();
        for (auto& fn : callbacks) Future<T>::dispatch(state_, std::move(fn));
    }

    std::shared_ptr<detail::FutureState<T>> state_;
};

}  // namespace quorb::backend
