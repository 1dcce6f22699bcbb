#include "engine/platform/HttpClient.h"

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

    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    bool overLimit = false;

    long code = 0;
    bool succeeded = false;
    std::vector<char> responseBody;
    std::string responseHeaders;
    std::string error;
};

namespace {

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* job = static_cast<HttpClient::Job*>(user);
    const std::size_t n = size * count;
    if (job->responseBody.size() + n > job->maxBytes) {
        job->overLimit = true;
        return 0;  // makes libcurl stop the transfer
    }
    job->responseBody.insert(job->responseBody.end(), data, data + n);
    return n;
}

std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* job = static_cast<HttpClient::Job*>(user);
    const std::size_t n = size * count;
    // A new status line starts the headers of a redirected or continued response.
    if (n >= 5 && std::string(data, 5) == "HTTP/") job->responseHeaders.clear();
    job->responseHeaders.append(data, n);
    return n;
}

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
    curl_global_init(CURL_GLOBAL_DEFAULT);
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
            CURL* easy = curl_easy_init();
            job->easy = easy;
            curl_easy_setopt(easy, CURLOPT_URL, job->url.c_str());
            curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
            curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
            curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
            curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
            curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
            // Proxies from the environment apply, but never to this machine's own addresses.
            curl_easy_setopt(easy, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
            curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
            curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, job->connectTimeoutMs);
            curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, job->timeoutMs);
            curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(job->maxBytes));
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
            curl_easy_setopt(easy, CURLOPT_WRITEDATA, job.get());
            curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
            curl_easy_setopt(easy, CURLOPT_HEADERDATA, job.get());
            curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, job->errorBuffer);
            curl_easy_setopt(easy, CURLOPT_PRIVATE, job.get());
            for (const auto& h : job->headers)
                job->headerList = curl_slist_append(job->headerList, h.c_str());
            if (job->headerList) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, job->headerList);
            switch (job->type) {
                case HttpRequest::Type::Get:
                    break;
                case HttpRequest::Type::Post:
                case HttpRequest::Type::Put:
                    curl_easy_setopt(easy, CURLOPT_POST, 1L);
                    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                                     curl_off_t(job->body.size()));
                    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, job->body.data());
                    if (job->type == HttpRequest::Type::Put)
                        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "PUT");
                    break;
                case HttpRequest::Type::Delete:
                    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "DELETE");
                    break;
            }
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
            curl_easy_getinfo(msg->easy_handle, CURLINFO_RESPONSE_CODE, &raw->code);
            if (raw->overLimit || result == CURLE_FILESIZE_EXCEEDED) {
                raw->error = "response body is over the limit of " + std::to_string(raw->maxBytes) +
                             " bytes";
                raw->responseBody.clear();
            } else if (result != CURLE_OK) {
                raw->error = raw->errorBuffer[0] ? raw->errorBuffer : curl_easy_strerror(result);
            } else if (raw->code < 200 || raw->code >= 300) {
                raw->error = "HTTP status " + std::to_string(raw->code);
            } else {
                raw->succeeded = true;
            }
            curl_multi_remove_handle(multi, msg->easy_handle);
            curl_easy_cleanup(msg->easy_handle);
            raw->easy = nullptr;
            curl_slist_free_all(raw->headerList);
            raw->headerList = nullptr;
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
        curl_multi_remove_handle(multi, job->easy);
        curl_easy_cleanup(job->easy);
        curl_slist_free_all(job->headerList);
    }
    for (auto& job : running) job->easy = nullptr, job->headerList = nullptr;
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
