#pragma once

#include "backend/contract/Future.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace quorb::services {

// One service thread that runs posted tasks in order. Stopping runs what is queued first.
class SerialExecutor : public backend::Executor {
public:
    explicit SerialExecutor(std::string name);
    ~SerialExecutor() override;

    void post(std::function<void()> task) override;
    // Waits until everything queued so far has run; not from the executor's own thread.
    void drain();
    void stop();
    bool isCurrentThread() const { return std::this_thread::get_id() == threadId_; }

private:
    // Shared with the thread, so that the thread may outlive the executor when the executor's last
    // owner lets go of it on that very thread.
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        std::condition_variable idle;
        std::deque<std::function<void()>> tasks;
        bool running = false;
        bool stopping = false;
    };
    static void run(std::shared_ptr<State> state, std::string name);

    std::shared_ptr<State> state_;
    std::thread thread_;
    std::thread::id threadId_;
};

}  // namespace quorb::services
