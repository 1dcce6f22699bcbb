#include "engine/platform/HttpClient.h"

#include "base/HttpTransfer.h"

#include <curl/curl.h>

#include <algorithm>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Scheduler.h"

namespace engine {

// Everything the worker thread needs, copied out of the request on the main thread: the worker
// never touches a reference count.
struct HttpClient::Job {
    RefPtr<HttpRequest> request;  // touched on the main thread only
    HttpRequest::Type type = HttpRequest::Type::Get;
    std::string url;
    std::vector<std::string> headers;
    std::vector<char> body;
    long connectTimeoutMs = 0;
    long timeoutMs = 0;
    std::size_t maxBytes = 0;
    Scheduler* scheduler = nullptr;

    std::unique_ptr<base::HttpTransfer> transfer;  // touched on the worker thread only

    long code = 0;
    bool succeeded = false;
    std::vector<char> responseBody;
    std::string responseHeaders;
    std::string error;
};

namespace {

long toMs(double seconds) { return seconds > 0 ? long(seconds * 1000.0 + 0.5) : 0; }

}  // namespace

HttpClient* HttpClient::getInstance() {
    static HttpClient client;
    return &client;
}

HttpClient::HttpClient() {
    // The director (and its scheduler) is made first so that it outlives this client at exit:
    // the worker posts to its queue until the client's destructor has stopped it.
    Director::getInstance();
    base::initCurl();
    multi_ = curl_multi_init();
    std::lock_guard<std::mutex> lock(mutex_);
    start();
}

HttpClient::~HttpClient() {
    shutdown();
    curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

void HttpClient::start() {
    stopping_ = false;
    worker_ = std::thread([this] { run(); });
}

void HttpClient::shutdown() {
    std::thread worker;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!worker_.joinable()) return;
        stopping_ = true;
        worker = std::move(worker_);
    }
    wake_.notify_all();
    curl_multi_wakeup(static_cast<CURLM*>(multi_));
    worker.join();
    std::deque<std::shared_ptr<Job>> dropped;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        dropped.swap(queue_);
        pending_ -= std::min(pending_, dropped.size());
    }
    // The requests are released here, on the main thread. Answers already handed to the main
    // thread's queue still run there (or are cleared with it).
}

bool HttpClient::isRunning() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return worker_.joinable();
}

void HttpClient::setTimeoutForConnect(double seconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    connectTimeout_ = seconds;
}
double HttpClient::getTimeoutForConnect() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return connectTimeout_;
}
void HttpClient::setTimeoutForRead(double seconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    readTimeout_ = seconds;
}
double HttpClient::getTimeoutForRead() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return readTimeout_;
}
void HttpClient::setMaxResponseBytes(std::size_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    maxResponseBytes_ = bytes;
}
std::size_t HttpClient::getMaxResponseBytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return maxResponseBytes_;
}
void HttpClient::setScheduler(Scheduler* scheduler) {
    std::lock_guard<std::mutex> lock(mutex_);
    scheduler_ = scheduler;
}
std::size_t HttpClient::pendingRequests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pending_;
}

void HttpClient::send(HttpRequest* request) {
    if (!request) return;
    auto job = std::make_shared<Job>();
    job->request = request;
    job->type = request->getRequestType();
    job->url = request->getUrl();
    job->headers = request->getHeaders();
    job->body = request->getRequestData();
    Scheduler* fallback = Director::getInstance()->getScheduler();
    bool unsent = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        job->connectTimeoutMs =
            toMs(request->getConnectTimeout() > 0 ? request->getConnectTimeout() : connectTimeout_);
        job->timeoutMs = toMs(request->getTimeout() > 0 ? request->getTimeout() : readTimeout_);
        job->maxBytes =
            request->getMaxResponseBytes() > 0 ? request->getMaxResponseBytes() : maxResponseBytes_;
        job->scheduler = scheduler_ ? scheduler_ : fallback;
        ++pending_;
        // A header line that would smuggle in other headers fails the request unsent. Once
        // queued, the job belongs to the worker thread.
        job->error = request->headerError();
        unsent = !job->error.empty();
        if (!unsent) {
            queue_.push_back(job);
            if (!worker_.joinable()) start();
        }
    }
    if (unsent) {
        complete(std::move(job));
        return;
    }
    wake_.notify_all();
    curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

void HttpClient::run() {
    CURLM* multi = static_cast<CURLM*>(multi_);
    std::vector<std::shared_ptr<Job>> running;
    while (true) {
        std::deque<std::shared_ptr<Job>> incoming;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (running.empty()) wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (stopping_) break;
            incoming.swap(queue_);
        }
        for (auto& job : incoming) {
            static const char* const kMethods[] = {"GET", "POST", "PUT", "DELETE"};
            base::HttpExchange exchange;
            exchange.method = kMethods[static_cast<int>(job->type)];
            exchange.url = job->url;
            exchange.headers = job->headers;
            exchange.body.assign(job->body.begin(), job->body.end());
            exchange.connectTimeoutMs = job->connectTimeoutMs;
            exchange.timeoutMs = job->timeoutMs;
            exchange.maxBodyBytes = job->maxBytes;
            exchange.web = true;
            job->transfer = std::make_unique<base::HttpTransfer>(std::move(exchange));
            CURL* easy = static_cast<CURL*>(job->transfer->handle());
            if (!easy) {
                job->error = "libcurl could not start";
                job->transfer.reset();
                complete(std::move(job));
                continue;
            }
            curl_easy_setopt(easy, CURLOPT_PRIVATE, job.get());
            curl_multi_add_handle(multi, easy);
            running.push_back(std::move(job));
        }

        int active = 0;
        curl_multi_perform(multi, &active);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Job* raw = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &raw);
            const CURLcode result = msg->data.result;
            curl_multi_remove_handle(multi, msg->easy_handle);
            base::HttpAnswer answer = raw->transfer->finish(result);
            raw->transfer.reset();
            raw->code = answer.status;
            if (answer.tooLarge) {
                raw->error = "response body is over the limit of " + std::to_string(raw->maxBytes) +
                             " bytes";
            } else if (!answer.transferred) {
                raw->error = answer.error;
            } else if (raw->code < 200 || raw->code >= 300) {
                raw->error = "HTTP status " + std::to_string(raw->code);
            } else {
                raw->succeeded = true;
            }
            if (!answer.tooLarge) {
                raw->responseBody.assign(answer.body.begin(), answer.body.end());
                raw->responseHeaders = std::move(answer.rawHeaders);
            }
            for (auto it = running.begin(); it != running.end(); ++it) {
                if (it->get() == raw) {
                    std::shared_ptr<Job> done = std::move(*it);
                    running.erase(it);
                    complete(std::move(done));
                    break;
                }
            }
        }
        if (!running.empty()) curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
    // Shutting down: transfers still running are dropped with their requests.
    for (auto& job : running) {
        curl_multi_remove_handle(multi, static_cast<CURL*>(job->transfer->handle()));
        job->transfer.reset();
    }
    // The jobs hold references that are released on the main thread: the destructor drops them
    // after joining this thread.
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& job : running) queue_.push_back(std::move(job));
}

void HttpClient::complete(std::shared_ptr<Job> job) {
    Scheduler* scheduler = job->scheduler;
    scheduler->runOnMainThread([this, job = std::move(job)] {
        auto* response = new HttpResponse(job->request.get());
        response->succeeded_ = job->succeeded;
        response->code_ = job->code;
        response->body_ = std::move(job->responseBody);
        response->headers_ = std::move(job->responseHeaders);
        response->error_ = std::move(job->error);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            --pending_;
        }
        RefPtr<HttpRequest> request = job->request;
        job->request = nullptr;
        if (request && request->getResponseCallback() && !request->isResponseOwnerGone()) {
            RefPtr<Ref> owner(request->getResponseOwner());  // alive while its handler runs
            HttpRequest::ResponseCallback callback = request->getResponseCallback();
            callback(this, response);
        }
        response->release();
    });
}

}  // namespace engine
