#include "services/remote/Http.h"

#include "base/Percent.h"

#include <curl/curl.h>

#include <cstdlib>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>
#include <string>

namespace quorb::services::remote {

namespace {

std::once_flag curlInit;

// Where an answer's bytes go, and how many it may have.
struct Sink {
    HttpResponse* response;
    size_t maxBody;
    size_t headerBytes = 0;
    bool tooLarge = false;
};

size_t writeBody(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    if (sink->response->body.size() + size * count > sink->maxBody) {
        sink->tooLarge = true;
        return 0;  // libcurl ends the transfer
    }
    sink->response->body.append(data, size * count);
    return size * count;
}

size_t writeHeader(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    sink->headerBytes += size * count;
    if (sink->headerBytes > HttpRequest::kMaxHeaderBytes) {
        sink->tooLarge = true;
        return 0;
    }
    std::string line(data, size * count);
    auto colon = line.find(':');
    if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        std::string value = line.substr(colon + 1);
        auto first = value.find_first_not_of(" \t");
        auto last = value.find_last_not_of(" \t\r\n");
        value = first == std::string::npos ? "" : value.substr(first, last - first + 1);
        sink->response->headers[name] = value;
    }
    return size * count;
}

struct Handle {
    CURL* curl = nullptr;
    Handle() {
        std::call_once(curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        curl = curl_easy_init();
    }
    ~Handle() { curl_easy_cleanup(curl); }
};

}  // namespace

HttpResponse perform(const HttpRequest& request) {
    thread_local Handle handle;
    CURL* curl = handle.curl;
    curl_easy_reset(curl);
    HttpResponse response;
    curl_slist* headers = nullptr;
    for (const auto& h : request.headers) headers = curl_slist_append(headers, h.c_str());
    // An empty Expect keeps libcurl from waiting for "100 Continue" before a body.
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    // A server whose certificate comes from a private authority: QUORB_CA_FILE names its
    // certificate (PEM), trusted instead of the system's authorities.
    const char* caFile = std::getenv("QUORB_CA_FILE");
    if (caFile && *caFile) curl_easy_setopt(curl, CURLOPT_CAINFO, caFile);
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    if (request.method == "GET") curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    if (request.method == "PUT" || request.method == "POST" || !request.body.empty()) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.body.size()));
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    Sink sink{&response, request.maxBodyBytes};
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &writeBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &writeHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, request.timeoutMs);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 5000L);
    curl_easy_setopt(curl, CURLOPT_TCP_NODELAY, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    CURLcode result = curl_easy_perform(curl);
    if (result == CURLE_OK) {
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    } else if (sink.tooLarge) {
        response.body.clear();
        response.body.shrink_to_fit();
        response.headers.clear();
        response.error =
            "the answer is larger than " + std::to_string(request.maxBodyBytes) + " bytes";
    } else {
        response.error = curl_easy_strerror(result);
        response.notSent = result == CURLE_COULDNT_CONNECT || result == CURLE_COULDNT_RESOLVE_HOST;
    }
    curl_slist_free_all(headers);
    return response;
}

std::string encodePath(const std::string& path) {
    std::string out;
    size_t start = 0;
    while (start < path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        if (slash > start) out += "/" + base::percentEncode(path.substr(start, slash - start));
        start = slash + 1;
    }
    return out.empty() ? "/" : out;
}

}  // namespace quorb::services::remote
