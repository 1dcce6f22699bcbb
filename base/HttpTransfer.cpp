/*
 * Runs one HTTP exchange on a libcurl easy handle. The constructor turns the exchange into handle
 * options, libcurl feeds headers and body through two callbacks into a sink, and finish combines
 * the sink with the result code into the answer. Some options point into the transfer's own copy
 * of the exchange and into the sink, so the transfer must stay alive while the handle runs.
 * performHttp does all of this in one blocking call; other callers can drive the handle
 * themselves.
 */
#include "base/HttpTransfer.h"

#include <curl/curl.h>

#include <mutex>

namespace base {

// Collects the answer while libcurl runs; its address is given to the callbacks, so it must not
// move. headerBytes counts the headers of all responses in the exchange, redirects included,
// although the stored headers start afresh with each response.
struct HttpTransfer::Sink {
    HttpAnswer answer;
    size_t maxBody = 0;
    size_t maxHeaders = 0;
    size_t headerBytes = 0;
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

namespace {

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<HttpTransfer::Sink*>(user);
    const size_t n = size * count;
    // Checked before appending, so the stored body never passes the limit; a body of exactly
    // maxBody bytes is accepted.
    if (sink->answer.body.size() + n > sink->maxBody) {
        sink->answer.tooLarge = true;
        return 0;  // libcurl ends the transfer
    }
    sink->answer.body.append(data, n);
    return n;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<HttpTransfer::Sink*>(user);
    const size_t n = size * count;
    sink->headerBytes += n;
    if (sink->headerBytes > sink->maxHeaders) {
        sink->answer.tooLarge = true;
        return 0;
    }
    std::string line(data, n);
    // A new status line starts the headers of a redirected or continued response.
    if (line.compare(0, 5, "HTTP/") == 0) {
        sink->answer.rawHeaders.clear();
        sink->answer.headers.clear();
    }
    sink->answer.rawHeaders += line;
    const auto colon = line.find(':');
    if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        for (char& c : name)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        std::string value = line.substr(colon + 1);
        const auto first = value.find_first_not_of(" \t");
        const auto last = value.find_last_not_of(" \t\r\n");
        value = first == std::string::npos ? "" : value.substr(first, last - first + 1);
        // A repeated header keeps only its last value here, while rawHeaders holds every line of
        // the response.
        sink->answer.headers[name] = value;
    }
    return n;
}

}  // namespace

void initCurl() {
    static std::once_flag once;
    // Other threads asking at the same time wait here until the set-up is finished.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

HttpTransfer::HttpTransfer(HttpExchange exchange, void* reuse)
    : _exchange(std::move(exchange)), _sink(std::make_unique<Sink>()) {
    initCurl();
    CURL* curl = static_cast<CURL*>(reuse);
    if (curl) {
        // Clears the options of the previous exchange but keeps the handle's open connections for
        // reuse.
        curl_easy_reset(curl);
    } else {
        curl = curl_easy_init();
        _owned = true;
    }
    _curl = curl;
    _sink->maxBody = _exchange.maxBodyBytes;
    _sink->maxHeaders = _exchange.maxHeaderBytes;
    // The object is still usable without a handle: handle() gives null and finish() answers with
    // an error.
    if (!curl) return;

    curl_slist* list = nullptr;
    for (const auto& h : _exchange.headers) list = curl_slist_append(list, h.c_str());
    // libcurl does not copy the list, so it is kept until the destructor frees it.
    _headerList = list;
    curl_easy_setopt(curl, CURLOPT_URL, _exchange.url.c_str());
    if (list) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    if (_exchange.method == "GET") {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else if (_exchange.method != "POST") {
        // Replaces only the method word in the request; whether a body is sent is decided below.
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, _exchange.method.c_str());
    }
    // POST and PUT come here even with an empty body, so that they are sent with a length of zero.
    if (_exchange.method == "POST" || _exchange.method == "PUT" || !_exchange.body.empty()) {
        // libcurl keeps this pointer without copying the bytes, so _exchange.body must not change
        // during the transfer. The explicit size lets the body contain zero bytes.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, _exchange.body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(_exchange.body.size()));
    }
    if (!_exchange.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, _exchange.caFile.c_str());
    // Every client of ours speaks http or https only, whatever an address names.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    if (_exchange.web) {
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
        // Proxies from the environment apply, but never to this machine's own addresses.
        curl_easy_setopt(curl, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
        curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    }
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, _exchange.connectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, _exchange.timeoutMs);
    // Stops a body whose announced length is already too large; onBody catches one that gives no
    // length or grows past the limit when decompressed.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(_exchange.maxBodyBytes));
    curl_easy_setopt(curl, CURLOPT_TCP_NODELAY, 1L);
    // Keeps libcurl from using signals for its timeouts, which would be unsafe with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, _sink.get());
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, _sink.get());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, _sink->errorBuffer);
}

HttpTransfer::~HttpTransfer() {
    CURL* curl = static_cast<CURL*>(_curl);
    if (curl) {
        // The handle may outlive this transfer; nothing of ours may stay in it.
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
        if (_owned) curl_easy_cleanup(curl);
    }
    // Freed last, when the handle no longer refers to it; a null list is accepted.
    curl_slist_free_all(static_cast<curl_slist*>(_headerList));
}

HttpAnswer HttpTransfer::finish(int result) {
    // The collected answer is moved out, so finish is meant to be called once for each transfer.
    HttpAnswer answer = std::move(_sink->answer);
    CURL* curl = static_cast<CURL*>(_curl);
    if (!curl) {
        answer.error = "libcurl could not start";
        return answer;
    }
    const auto code = static_cast<CURLcode>(result);
    // libcurl's own refusal by announced length gets the same flag that the callbacks set for
    // their limits.
    if (code == CURLE_FILESIZE_EXCEEDED) answer.tooLarge = true;
    // The partial answer is dropped as a whole, and the status stays 0 because this returns before
    // it is read.
    if (answer.tooLarge) {
        answer.body.clear();
        answer.body.shrink_to_fit();
        answer.headers.clear();
        answer.rawHeaders.clear();
        answer.error =
            "the answer is larger than " + std::to_string(_exchange.maxBodyBytes) + " bytes";
        return answer;
    }
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
    if (code == CURLE_OK) {
        answer.transferred = true;
    } else {
        // The buffer holds the more detailed message when libcurl wrote one; otherwise the general
        // text for the code is used.
        answer.error = _sink->errorBuffer[0] ? _sink->errorBuffer : curl_easy_strerror(code);
        // Set only for failures that come before any request is sent. After a timeout, for
        // example, it stays false, since the server may have received the request.
        answer.notSent = code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST;
    }
    return answer;
}

HttpAnswer performHttp(const HttpExchange& exchange) {
    // One handle per thread, freed when the thread ends.
    struct Handle {
        CURL* curl = nullptr;
        Handle() {
            initCurl();
            curl = curl_easy_init();
        }
        ~Handle() { curl_easy_cleanup(curl); }
    };
    thread_local Handle handle;
    // The thread's handle stays open when the transfer ends. If it is null, the transfer tries to
    // make one of its own, and the check below catches a second failure.
    HttpTransfer transfer(exchange, handle.curl);
    if (!transfer.handle()) return transfer.finish(CURLE_FAILED_INIT);
    return transfer.finish(curl_easy_perform(static_cast<CURL*>(transfer.handle())));
}

}  // namespace base
