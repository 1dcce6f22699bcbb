/*
 * Carries out database reads, writes and transactions as HTTP requests in worker_ jobs, and keeps
 * value listeners fed from long-lived event streams run by one thread over a curl multi handle.
 * Adding a listener puts an entry in listeners_; removing one clears its active flag; both wake
 * the stream thread, which opens, closes and drops entries. listenersMutex_ guards the list and
 * the stop flag, while a listener's own callMutex is held whenever its target is told something.
 * Promises settle through callbacks_, but listener targets are called directly on the stream
 * thread.
 */
#include "services/remote/RemoteDatabase.h"

#include "base/HttpTransfer.h"
#include "base/Percent.h"
#include "backend/contract/DatabasePath.h"
#include "services/Json.h"
#include "services/Random.h"

#include <curl/curl.h>
#include <nlohmann/json.hpp>
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <map>

namespace quorb::services::remote {

using backend::DataSnapshot;
using backend::ErrorCode;
using backend::Future;
using backend::Promise;
using backend::QuerySpec;
using backend::Variant;
using nlohmann::json;

namespace {

// Without equalTo there is no filter, even if orderByChild is set. The value goes as JSON so that
// its type survives: the text 5 becomes %225%22, the number 5 stays 5.
std::string queryString(const QuerySpec& q) {
    if (!q.equalTo) return "";
    return "?orderByChild=" + base::percentEncode(q.orderByChild) +
           "&equalTo=" + base::percentEncode(dumpJson(*q.equalTo));
}

// The answer's "value", or the error.
std::optional<Variant> valueOf(const HttpResponse& r, RemoteError& error, std::string* revision) {
    if (r.status != 200) {
        error = errorOf(r);
        return std::nullopt;
    }
    try {
        json body = json::parse(r.body);
        if (revision) *revision = body.value("revision", "");
        // An object without "value" gives null here, so it reads as a null value and not as an
        // error. A body that is an array or plain text throws and ends up as Failed.
        return fromJson(body["value"]);
    } catch (const std::exception& e) {
        error = {toInt(ErrorCode::Failed), std::string("a malformed answer: ") + e.what()};
        return std::nullopt;
    }
}

// Runs fn once and returns the value it left, or nullopt when nothing is to be written. One
// transaction may run fn several times, also on a number that was never stored, so fn should
// depend on nothing but the data it is given.
std::optional<Variant> runFunction(const backend::TransactionFunction& fn, const std::string& key,
                                   const Variant& current) {
    backend::MutableData data(key, current);
    try {
        if (fn(data) == backend::TransactionResult::Abort) return std::nullopt;
    } catch (...) {
        return std::nullopt;  // a throwing function aborts
    }
    return data.value();
}

}  // namespace

// One registration together with the state of its stream. The list and the stream thread share
// ownership, so the raw pointer given to curl stays valid while the stream is open, even after the
// listener has left the list.
struct RemoteDatabase::Listener {
    QuerySpec spec;
    backend::ValueListener* target = nullptr;
    // Recursive, so that a target may remove its own listener from inside a call.
    std::recursive_mutex callMutex;  // held while the target is told something
    bool active = true;              // under callMutex
    // Stream thread only:
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string server;  // where the stream was opened
    // buffer holds bytes not yet ended by a newline, event and data the fields of the event being
    // gathered, errorBody the text of an answer other than 200.
    std::string buffer, event, data, errorBody;
    long status = 0;
    // The value told last. It outlives a reconnection, so that the same value is not told again.
    std::optional<Variant> last;
    // Breaks since the last new value; sets the wait before the next opening.
    int failures = 0;
    std::chrono::steady_clock::time_point openAt{};
    bool done = false;  // cancelled or removed: never opened again
};

RemoteDatabase::RemoteDatabase(std::shared_ptr<RemoteSession> session)
    : session_(std::move(session)),
      callbacks_(std::make_shared<SerialExecutor>("quorb-rdb-cb")),
      worker_(std::make_unique<SerialExecutor>("quorb-rdb")) {
    // curl must be ready and multi_ made before the thread starts, since streamLoop reads multi_
    // straight away.
    base::initCurl();
    multi_ = curl_multi_init();
    streams_ = std::thread([this] { streamLoop(); });
}

RemoteDatabase::~RemoteDatabase() {
    worker_->stop();
    std::vector<std::shared_ptr<Listener>> listeners;
    {
        std::lock_guard lock(listenersMutex_);
        stopping_ = true;
        // Copied so that the call locks below are taken after listenersMutex_ is released.
        listeners = listeners_;
    }
    for (auto& l : listeners) {
        // Waits for a call in progress to end; after that this target is told nothing more.
        std::lock_guard call(l->callMutex);
        l->active = false;
    }
    wakeStreams();
    // The loop closes its streams on the way out, so the multi handle is freed after the join,
    // when no easy handle is attached to it.
    streams_.join();
    curl_multi_cleanup(static_cast<CURLM*>(multi_));
    callbacks_->stop();
}

std::string RemoteDatabase::generatePushKey() { return pushKeys_.next(); }

Future<void> RemoteDatabase::setValue(const std::string& path, const Variant& value) {
    Promise<void> promise(callbacks_);
    std::string p = backend::path::normalize(path);
    // Path and value are captured by copy, because the caller's references may be gone when the
    // job runs.
    worker_->post([this, promise, p, value]() mutable {
        HttpRequest r;
        r.method = "PUT";
        r.headers = {"Content-Type: application/json"};
        r.body = dumpJson(value);
        HttpResponse answer = session_->call(r, "/v1/db" + encodePath(p));
        if (answer.status == 200) {
            promise.complete();
        } else {
            auto e = errorOf(answer);
            promise.fail(e.code, e.message);
        }
    });
    return promise.future();
}

Future<DataSnapshot> RemoteDatabase::getValue(const QuerySpec& query) {
    Promise<DataSnapshot> promise(callbacks_);
    QuerySpec q = query;
    q.path = backend::path::normalize(query.path);
    worker_->post([this, promise, q]() mutable {
        HttpResponse answer = session_->call({}, "/v1/db" + encodePath(q.path) + queryString(q));
        RemoteError error;
        auto value = valueOf(answer, error, nullptr);
        if (!value) {
            promise.fail(error.code, error.message);
            return;
        }
        promise.complete(DataSnapshot(backend::path::lastKey(q.path), std::move(*value)));
    });
    return promise.future();
}

// Reads the value with its revision, runs fn on it, and writes the result on condition that the
// revision still holds. A 412 means another write came first, and the whole round starts again
// from a new read. A plain increment takes a shorter way with no revision, so competing writes
// cannot make it start over.
Future<DataSnapshot> RemoteDatabase::runTransaction(const std::string& path,
                                                    backend::TransactionFunction fn) {
    Promise<DataSnapshot> promise(callbacks_);
    std::string p = backend::path::normalize(path);
    worker_->post([this, promise, p, fn = std::move(fn)]() mutable {
        const std::string key = backend::path::lastKey(p);
        const std::string where = encodePath(p);
        for (int run = 0; run < kMaxTransactionRuns; ++run) {
            std::string revision;
            RemoteError error;
            auto current = valueOf(session_->call({}, "/v1/db" + where), error, &revision);
            if (!current) {
                promise.fail(error.code, error.message);
                return;
            }
            auto committed = runFunction(fn, key, *current);
            if (!committed) {
                promise.fail(ErrorCode::TransactionAborted, "the transaction was aborted");
                return;
            }
            // A function that adds one to a whole number, whatever the number, is an increment:
            // the server adds the one under its own lock, and a retry never counts twice.
            auto n = current->toInt64();
            // The bound leaves room for *n + 8 below without overflow.
            if (n && *n < INT64_MAX - 8 && *committed == Variant(*n + 1)) {
                // One result cannot tell an increment from other functions, so fn is tried on a
                // second number. If 5 became 6, it is now given 12: adding one yields 13 and
                // passes, while a function that stores 6, or stops at 10, does not and takes the
                // conditional write.
                auto probe = runFunction(fn, key, Variant(*n + 7));
                if (probe && *probe == Variant(*n + 8)) {
                    HttpRequest r;
                    r.method = "POST";
                    // Drawn once, outside the retry loop, so that repeated attempts carry the same
                    // key.
                    r.headers = {"Idempotency-Key: " + randomHex(16)};
                    HttpResponse answer;
                    for (int attempt = 0; attempt < 3; ++attempt) {
                        answer = session_->call(r, "/v1/increment" + where);
                        // Another attempt is made only when no answer came; an answer with an
                        // error status ends the loop too and is turned into a failure below.
                        if (answer.status != 0) break;
                    }
                    RemoteError e;
                    auto value = valueOf(answer, e, nullptr);
                    if (!value) {
                        promise.fail(e.code, e.message);
                        return;
                    }
                    // The number comes from the server and may be more than one above the value
                    // read: if 5 was read but 8 is stored by then, the result is 9.
                    promise.complete(DataSnapshot(key, std::move(*value)));
                    return;
                }
            }
            HttpRequest r;
            r.method = "PUT";
            // The revision belongs to the value fn was just given, which ties the write to that
            // read. HTTP wants the quotes around an entity tag.
            r.headers = {"Content-Type: application/json", "If-Match: \"" + revision + "\""};
            r.body = dumpJson(*committed);
            HttpResponse answer = session_->call(r, "/v1/db" + where);
            if (answer.status == 412) continue;  // changed meanwhile: run the function again
            if (answer.status != 200) {
                auto e = errorOf(answer);
                // The read in this run already accepted the path, so a path error at this point is
                // reported as one about the value.
                promise.fail(e.code == toInt(ErrorCode::InvalidPath)
                                 ? toInt(ErrorCode::InvalidValue)
                                 : e.code,
                             e.message);
                return;
            }
            promise.complete(DataSnapshot(key, std::move(*committed)));
            return;
        }
        // Reached when each run ended in a 412; other outcomes return inside the loop.
        promise.fail(ErrorCode::TransactionConflict, "the value kept changing");
    });
    return promise.future();
}

// Registers the listener and returns; the stream thread opens the stream and tells the first
// value. The same target and query added twice make two entries with a stream each, and one
// removeValueListener call ends both.
void RemoteDatabase::addValueListener(const QuerySpec& query, backend::ValueListener* target) {
    if (!target) return;
    auto l = std::make_shared<Listener>();
    l->spec = query;
    l->spec.path = backend::path::normalize(query.path);
    l->target = target;
    {
        std::lock_guard lock(listenersMutex_);
        listeners_.push_back(l);
    }
    wakeStreams();
}

// Marks the matching listeners inactive and leaves closing their streams to the stream thread.
// Taking callMutex waits for a call running on that thread, so once this returns the target is not
// called again for this query. From inside the target's own call the lock is already held, and
// that call simply runs on.
void RemoteDatabase::removeValueListener(const QuerySpec& query, backend::ValueListener* target) {
    QuerySpec spec = query;
    spec.path = backend::path::normalize(query.path);
    std::vector<std::shared_ptr<Listener>> removed;
    {
        std::lock_guard lock(listenersMutex_);
        for (auto& l : listeners_) {
            if (l->target == target && l->spec == spec) removed.push_back(l);
        }
    }
    for (auto& l : removed) {
        std::lock_guard call(l->callMutex);
        l->active = false;
    }
    wakeStreams();
}

// Same steps and same wait as removeValueListener, whoever the target is.
void RemoteDatabase::removeAllValueListeners(const QuerySpec& query) {
    QuerySpec spec = query;
    spec.path = backend::path::normalize(query.path);
    std::vector<std::shared_ptr<Listener>> removed;
    {
        std::lock_guard lock(listenersMutex_);
        for (auto& l : listeners_) {
            if (l->spec == spec) removed.push_back(l);
        }
    }
    for (auto& l : removed) {
        std::lock_guard call(l->callMutex);
        l->active = false;
    }
    wakeStreams();
}

// Worker first, since its jobs hand completions to callbacks_. Listener streams are not waited
// for.
void RemoteDatabase::waitIdle() {
    worker_->drain();
    callbacks_->drain();
}

// curl_multi_wakeup may be called from any thread. It ends the poll in streamLoop, or the next one
// if none is waiting, so a change to the list is not missed.
void RemoteDatabase::wakeStreams() { curl_multi_wakeup(static_cast<CURLM*>(multi_)); }

namespace {

// What one listener stream's bytes come to: whole events handed to `onEvent`.
size_t onStreamBytes(char* data, size_t size, size_t count, void* user);

}  // namespace

struct RemoteDatabase::Stream {
    // False for an event that cannot be read: the stream is then opened again (it starts with
    // the current value), as after any break.
    static bool handleEvent(Listener& l) {
        // Held until the target returns; this is what removal and destruction wait on.
        std::lock_guard call(l.callMutex);
        // Removed but not closed yet: the bytes are taken and ignored until the loop closes the
        // stream.
        if (!l.active) return true;
        if (l.event == "cancel") {
            // With exceptions off, bad JSON gives a value that is not an object, so the default
            // code and message are used.
            json body = json::parse(l.data, nullptr, false);
            int code = toInt(ErrorCode::Failed);
            std::string message = "the server ended the listener";
            if (body.is_object() && body.contains("code") && body["code"].is_number_integer()) {
                code = body["code"].get<int>();
            }
            if (body.is_object() && body.contains("error") && body["error"].is_string()) {
                message = body["error"].get<std::string>();
            }
            // Both are set before the target is told, so the listener has already ended if the
            // target adds or removes listeners during the call.
            l.active = false;
            l.done = true;
            l.target->OnCancelled(code, message);
            return true;
        }
        // Events of other names are passed over without breaking the stream.
        if (l.event != "value") return true;
        json body = json::parse(l.data, nullptr, false);
        // A "value" of null passes this test and is told like other values; a missing one does
        // not.
        if (!body.is_object() || !body.contains("value")) return false;
        Variant value;
        try {
            value = fromJson(body["value"]);
        } catch (const std::exception&) {
            return false;  // nested too deeply
        }
        // After a reconnection the stream starts again with the current value: told once.
        if (l.last && *l.last == value) return true;
        l.last = value;
        // A new value ends the growth of the reconnection waits. An unchanged one returned above
        // and leaves the count as it is.
        l.failures = 0;
        l.target->OnValueChanged(DataSnapshot(backend::path::lastKey(l.spec.path), value));
        return true;
    }
};

namespace {

// 16 << 20 is 16,777,216 bytes, the same limit as for a plain answer.
constexpr size_t kMaxEventBytes = HttpRequest::kMaxAnswerBytes;

// Called by libcurl with pieces cut anywhere, so a line may span two calls. After "event:
// value\nda", event is "value" and "da" stays in buffer; "ta: {\"value\":5}\n\n" then completes
// the data line, and the empty line hands the event over. Returning n goes on with the transfer,
// returning 0 ends it.
size_t onStreamBytes(char* data, size_t size, size_t count, void* user) {
    auto* l = static_cast<RemoteDatabase::Listener*>(user);
    size_t n = size * count;
    // Asked once per stream: the loop sets status back to 0 when it opens one.
    if (l->status == 0) curl_easy_getinfo(l->easy, CURLINFO_RESPONSE_CODE, &l->status);
    if (l->status != 200) {
        // An error answer is kept for its message instead of being read as events. Text past the
        // limit is dropped but still counted as taken, so the transfer can finish normally.
        if (l->errorBody.size() < 65536) l->errorBody.append(data, n);
        return n;
    }
    // One event, or a line, longer than this is no event of ours: the stream is cut (libcurl
    // ends the transfer when less than was given is taken) and opened again.
    if (l->buffer.size() + n > kMaxEventBytes) return 0;
    l->buffer.append(data, n);
    size_t start = 0;
    while (true) {
        size_t end = l->buffer.find('\n', start);
        if (end == std::string::npos) break;
        std::string line = l->buffer.substr(start, end - start);
        start = end + 1;
        // Lets lines ending in "\r\n" read the same as those ending in "\n".
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) {
            // An empty line with no fields before it, as after a keep-alive comment, tells
            // nothing.
            if ((!l->data.empty() || !l->event.empty()) &&
                !RemoteDatabase::Stream::handleEvent(*l)) {
                return 0;
            }
            l->event.clear();
            l->data.clear();
        } else if (line.rfind("event:", 0) == 0) {
            // One space after the colon is not part of the value: in "event: value" index 6 is the
            // space, so the text starts at 7; in "event:value" it starts at 6.
            l->event = line.substr(line.size() > 6 && line[6] == ' ' ? 7 : 6);
        } else if (line.rfind("data:", 0) == 0) {
            // An event may spread its data over several lines, which are joined by newlines.
            if (!l->data.empty()) l->data += '\n';
            l->data += line.substr(line.size() > 5 && line[5] == ' ' ? 6 : 5);
            // The check on buffer does not cover this: finished lines leave buffer, while data
            // goes on growing across calls until an empty line comes.
            if (l->data.size() > kMaxEventBytes) return 0;
        }
    }
    // Keeps the unfinished last line for the next call.
    l->buffer.erase(0, start);
    return n;
}

}  // namespace

// Each turn drops removed listeners, closes their streams, opens those that are due, lets curl
// move bytes, handles finished streams and then sleeps. The easy handles and stream fields belong
// to this thread, so they need no lock.
void RemoteDatabase::streamLoop() {
    pthread_setname_np(pthread_self(), "quorb-rdb-sse");
    auto* multi = static_cast<CURLM*>(multi_);
    std::vector<std::shared_ptr<Listener>> open;
    // The handle leaves the multi handle before it is freed, and the header list goes last because
    // curl uses it without copying. A null easy then marks the listener as having no stream.
    auto close = [&](Listener& l) {
        if (!l.easy) return;
        curl_multi_remove_handle(multi, l.easy);
        curl_easy_cleanup(l.easy);
        curl_slist_free_all(l.headers);
        l.easy = nullptr;
        l.headers = nullptr;
    };
    while (true) {
        std::vector<std::shared_ptr<Listener>> all;
        {
            std::lock_guard lock(listenersMutex_);
            if (stopping_) break;
            all = listeners_;
        }
        // Removed listeners leave the list; their streams are closed below. NOTE: a listener's
        // call lock is never taken under listenersMutex_, since a listener that is told
        // something may add or remove listeners.
        std::vector<Listener*> removed;
        for (auto& l : all) {
            std::lock_guard call(l->callMutex);
            if (!l->active) removed.push_back(l.get());
        }
        if (!removed.empty()) {
            auto gone = [&](const auto& l) {
                return std::find(removed.begin(), removed.end(), l.get()) != removed.end();
            };
            {
                std::lock_guard lock(listenersMutex_);
                // Listeners added since the copy was taken stay, as only those found inactive are
                // erased. A dropped one with a stream lives on in open until it is closed.
                std::erase_if(listeners_, gone);
            }
            std::erase_if(all, gone);
        }
        auto now = std::chrono::steady_clock::now();
        for (auto& l : open) {
            bool active;
            {
                std::lock_guard call(l->callMutex);
                active = l->active;
            }
            // Also closes the stream of a listener that the server cancelled during the last turn.
            if (!active) close(*l);
        }
        std::erase_if(open, [](const auto& l) { return l->easy == nullptr; });
        // The longest sleep; a listener due earlier shortens it.
        auto next = now + std::chrono::seconds(1);
        for (auto& l : all) {
            // Skips listeners that already have a stream and those that have ended for good.
            if (l->easy || l->done) continue;
            if (l->openAt > now) {
                next = std::min(next, l->openAt);
                continue;
            }
            // The token is taken when the stream opens; an expired one gets a 401, and the
            // session refreshes before the next attempt.
            l->easy = curl_easy_init();
            l->status = 0;
            // What a broken stream left half read is not part of the new one.
            l->buffer.clear();
            l->event.clear();
            l->data.clear();
            l->errorBody.clear();
            // Remembered so that a later failure is reported against the server this stream used,
            // even if the session has moved to another by then.
            l->server = session_->baseUrl();
            std::string url =
                l->server + "/v1/listen" + encodePath(l->spec.path) + queryString(l->spec);
            curl_easy_setopt(l->easy, CURLOPT_URL, url.c_str());
            l->headers = curl_slist_append(nullptr, "Accept: text/event-stream");
            // Without a token the stream is opened with no Authorization header.
            if (auto token = session_->accessToken(); !token.empty()) {
                l->headers =
                    curl_slist_append(l->headers, ("Authorization: Bearer " + token).c_str());
            }
            // curl copies the URL string but not this list, so the list is kept in the listener
            // until close.
            curl_easy_setopt(l->easy, CURLOPT_HTTPHEADER, l->headers);
            curl_easy_setopt(l->easy, CURLOPT_WRITEFUNCTION, &onStreamBytes);
            curl_easy_setopt(l->easy, CURLOPT_WRITEDATA, l.get());
            curl_easy_setopt(l->easy, CURLOPT_TCP_NODELAY, 1L);
            curl_easy_setopt(l->easy, CURLOPT_NOSIGNAL, 1L);
            // Limits connecting alone: a total timeout would cut streams that are meant to stay
            // open.
            curl_easy_setopt(l->easy, CURLOPT_CONNECTTIMEOUT_MS, 5000L);
            // A stream that hears nothing, not even a keep-alive, for a minute is broken.
            curl_easy_setopt(l->easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
            curl_easy_setopt(l->easy, CURLOPT_LOW_SPEED_TIME, 60L);
            curl_multi_add_handle(multi, l->easy);
            open.push_back(l);
        }
        int running = 0;
        // Runs onStreamBytes, and through it the targets, on this thread. listenersMutex_ must not
        // be held here, because a target may add or remove listeners.
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            // NOTE: closing the stream removes its handle, which frees msg: keep the handle.
            CURL* finished = msg->easy_handle;
            for (auto& l : open) {
                if (l->easy != finished) continue;
                long status = l->status;
                std::string body = l->errorBody;
                close(*l);
                // A 401 whose refresh fails is left out of the next branch and ends in the last
                // one, where it is tried again later. Other refusals such as 403 or 404 end the
                // listener, while 429, 5xx, no answer at all and a 200 stream that stopped are
                // opened again.
                if (status == 401 && session_->refreshAccess()) {
                    l->openAt = now;  // open again at once with the new token
                } else if (status >= 400 && status < 500 && status != 401 && status != 429) {
                    HttpResponse r;
                    r.status = status;
                    r.body = body;
                    auto e = errorOf(r);
                    std::lock_guard call(l->callMutex);
                    l->done = true;
                    // The listener may have been removed meanwhile; its target is then not told of
                    // the error.
                    if (l->active) {
                        l->active = false;
                        l->target->OnCancelled(e.code, e.message);
                    }
                } else {
                    // Broken or ended: the server is likely gone (stopped, restarted), or busy
                    // (429: this address holds its share of streams), so the stream opens again
                    // on the next one, at once the first time, then after 0.1 s, 0.2 s, ... up to
                    // 5 s. It starts with the current value.
                    session_->serverFailed(l->server);
                    // The count is read before it grows, so the first break gives shift 0 and no
                    // wait, and the third gives 50 << 2 = 200 ms. The cap keeps the shift small
                    // however long the server is away.
                    int shift = std::min(l->failures++, 6);
                    l->openAt =
                        std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(shift == 0 ? 0 : std::min(5000, 50 << shift));
                    next = std::min(next, l->openAt);
                }
            }
        }
        auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
                        next - std::chrono::steady_clock::now())
                        .count();
        // A time already past becomes 1 ms instead of a negative number. Stream data or
        // wakeStreams ends the sleep early.
        curl_multi_poll(multi, nullptr, 0, static_cast<int>(std::clamp<int64_t>(wait, 1, 1000)),
                        nullptr);
    }
    // Reached when stopping_ is set; the destructor frees the multi handle after this.
    for (auto& l : open) close(*l);
}

}  // namespace quorb::services::remote
