#include "services/SerialExecutor.h"

#include <pthread.h>

namespace quorb::services {

SerialExecutor::SerialExecutor(std::string name) : state_(std::make_shared<State>()) {
    thread_ = std::thread(&SerialExecutor::run, state_, std::move(name));
    threadId_ = thread_.get_id();
}

SerialExecutor::~SerialExecutor() { stop(); }

void SerialExecutor::post(std::function<void()> task) {
    {
        std::lock_guard lock(state_->mutex);
        state_->tasks.push_back(std::move(task));
    }
    state_->wake.notify_one();
}

void SerialExecutor::drain() {
    if (isCurrentThread()) return;
    std::unique_lock lock(state_->mutex);
    state_->idle.wait(lock, [&] { return state_->tasks.empty() && !state_->running; });
}

void SerialExecutor::stop() {
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    state_->wake.notify_one();
    if (thread_.joinable()) {
        if (isCurrentThread()) {
            thread_
                .detach();  // NOTE: we are running on it; it ends by itself once its queue is empty.
        } else {
            thread_.join();
        }
    }
}

void SerialExecutor::run(std::shared_ptr<State> state, std::string name) {
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
    std::unique_lock lock(state->mutex);
    while (true) {
        state->wake.wait(lock, [&] { return !state->tasks.empty() || state->stopping; });
        if (state->tasks.empty()) break;  // stopping, and nothing left
        auto task = std::move(state->tasks.front());
        state->tasks.pop_front();
        state->running = true;
        lock.unlock();
        task();
        task = nullptr;
        lock.lock();
        state->running = false;
        if (state->tasks.empty()) state->idle.notify_all();
    }
    state->idle.notify_all();
}

}  // namespace quorb::services
