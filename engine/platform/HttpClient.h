#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/platform/HttpRequest.h"

namespace engine {

class Scheduler;

// The shared HTTP client (libcurl). Requests run on one worker thread, several at a time; each
// response is handed to the main thread (through the scheduler's main-thread queue) and the
// request's handler runs there. Only http and https addresses are fetched, redirects included.
class HttpClient {
public:
    static HttpClient* getInstance();

    // Main thread. Keeps the request until its handler has run.
    void send(HttpRequest* request);

    // Client defaults for requests that set none.
    void setTimeoutForConnect(double seconds);
    double getTimeoutForConnect() const;
    void setTimeoutForRead(double seconds);
    double getTimeoutForRead() const;
    void setMaxResponseBytes(std::size_t bytes);
    std::size_t getMaxResponseBytes() const;

    // The scheduler whose main-thread queue gets the completions; the director's unless set.
    void setScheduler(Scheduler* scheduler);

    // Requests handed over and not yet answered on the main thread.
    std::size_t pendingRequests() const;

    // Main thread. Stops the worker and waits for it; transfers still running and answers not
    // yet handed over are dropped with their requests (their handlers never run). The process's
    // end calls it (and the destructor does, at the latest) so that no worker outlives it; a
    // later send() starts a new worker.
    void shutdown();
    bool isRunning() const;

    ~HttpClient();

    struct Job;

private:
    HttpClient();
    void run();
    void start();  // the caller holds mutex_
    void complete(std::shared_ptr<Job> job);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<Job>> queue_;
    bool stopping_ = false;
    void* multi_ = nullptr;
    double connectTimeout_ = 30;
    double readTimeout_ = 60;
    std::size_t maxResponseBytes_ = 16u * 1024u * 1024u;
    Scheduler* scheduler_ = nullptr;
    std::size_t pending_ = 0;
    std::thread worker_;
};

}  // namespace engine
